// Cartesian-to-spherical transformation of shell-pair blocks, s to g.
#include "integrals/integral_trafo.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>

#include "common/stop.hpp"

namespace lumeno_integral_trafo {

namespace {

// One non-zero entry T(m, a) of a transformation table: Cartesian function a (0-based), value c.
struct term {
  int a;
  double c;
};

// Sparse rows of T(l): the terms of spherical function m are terms[start[m] .. start[m + 1]).
template <int NSph, int NTerms>
struct sparse_table {
  std::array<int, NSph + 1> start;
  std::array<term, NTerms> terms;
};

// Each value is the double nearest to the exact expression.
constexpr double s3_2 = 0.8660254037844386;    // sqrt(3)/2
constexpr double s10_4 = 0.7905694150420949;   // sqrt(10)/4
constexpr double s10_34 = 2.3717082451262845;  // 3 sqrt(10)/4
constexpr double s15 = 3.872983346207417;      // sqrt(15)
constexpr double s6_4 = 0.6123724356957945;    // sqrt(6)/4
constexpr double s6 = 2.449489742783178;       // sqrt(6)
constexpr double s15_2 = 1.9364916731037085;   // sqrt(15)/2
constexpr double s35_2 = 2.958039891549808;    // sqrt(35)/2
constexpr double s70_4 = 2.091650066335189;    // sqrt(70)/4
constexpr double s70_34 = 6.274950199005566;   // 3 sqrt(70)/4
constexpr double s5_2 = 1.118033988749895;     // sqrt(5)/2
constexpr double s5_3 = 6.708203932499369;     // 3 sqrt(5)
constexpr double s10 = 3.1622776601683795;     // sqrt(10)
constexpr double s5_4 = 0.5590169943749475;    // sqrt(5)/4
constexpr double s5_32 = 3.3541019662496847;   // 3 sqrt(5)/2
constexpr double s35_8 = 0.739509972887452;    // sqrt(35)/8
constexpr double s35_34 = 4.437059837324712;   // 3 sqrt(35)/4

// d: xx yy zz xy xz yz -> x2-y2, z2, xy, xz, yz
constexpr sparse_table<5, 8> dtab{{0, 2, 5, 6, 7, 8},
                                  {{{0, s3_2}, {1, -s3_2},
                                    {0, -0.5}, {1, -0.5}, {2, 1.0},
                                    {3, 1.0}, {4, 1.0}, {5, 1.0}}}};

// f: xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz -> m = -3 .. 3
constexpr sparse_table<7, 16> ftab{{0, 2, 3, 6, 9, 12, 14, 16},
                                   {{{1, -s10_4}, {3, s10_34},
                                     {9, s15},
                                     {1, -s6_4}, {3, -s6_4}, {8, s6},
                                     {2, 1.0}, {4, -1.5}, {6, -1.5},
                                     {0, -s6_4}, {5, -s6_4}, {7, s6},
                                     {4, s15_2}, {6, -s15_2},
                                     {0, s10_4}, {5, -s10_34}}}};

// g: xxxx yyyy zzzz xxxy xxxz xyyy yyyz xzzz yzzz xxyy xxzz yyzz xxyz xyyz xyzz -> m = -4 .. 4
constexpr sparse_table<9, 28> gtab{{0, 2, 4, 7, 10, 16, 19, 23, 25, 28},
                                   {{{3, s35_2}, {5, -s35_2},
                                     {6, -s70_4}, {12, s70_34},
                                     {3, -s5_2}, {5, -s5_2}, {14, s5_3},
                                     {6, -s10_34}, {8, s10}, {12, -s10_34},
                                     {0, 0.375}, {1, 0.375}, {2, 1.0}, {9, 0.75}, {10, -3.0}, {11, -3.0},
                                     {4, -s10_34}, {7, s10}, {13, -s10_34},
                                     {0, -s5_4}, {1, s5_4}, {10, s5_32}, {11, -s5_32},
                                     {4, s70_4}, {13, -s70_34},
                                     {0, s35_8}, {1, s35_8}, {9, -s35_34}}}};


// A table seen through its sparse rows.
struct table_ref {
  const int* start;
  const term* terms;
};

constexpr int ncart(int l) { return (l + 1) * (l + 2) / 2; }
constexpr int nsph(int l) { return 2 * l + 1; }

table_ref table_of(int l) {
  switch (l) {
    case 2: return {dtab.start.data(), dtab.terms.data()};
    case 3: return {ftab.start.data(), ftab.terms.data()};
    default: return {gtab.start.data(), gtab.terms.data()};
  }
}

// out(m, c) = sum_a T(m, a) in(a, c), c = 0 .. ncol-1.
void apply_left(int l, const double* in, int ldi, double* out, int ldo, int ncol) {
  const table_ref t = table_of(l);
  for (int c = 0; c < ncol; ++c) {
    const double* col = in + static_cast<std::ptrdiff_t>(ldi) * c;
    double* res = out + static_cast<std::ptrdiff_t>(ldo) * c;
    for (int m = 0; m < nsph(l); ++m) {
      double s = 0.0;
      for (int k = t.start[m]; k < t.start[m + 1]; ++k) s += t.terms[k].c * col[t.terms[k].a];
      res[m] = s;
    }
  }
}

// out(r, n) = sum_b in(r, b) T(n, b), r = 0 .. nrow-1.
void apply_right(int l, const double* in, int ldi, double* out, int ldo, int nrow) {
  const table_ref t = table_of(l);
  for (int n = 0; n < nsph(l); ++n) {
    double* res = out + static_cast<std::ptrdiff_t>(ldo) * n;
    for (int r = 0; r < nrow; ++r) res[r] = 0.0;
    for (int k = t.start[n]; k < t.start[n + 1]; ++k) {
      const double c = t.terms[k].c;
      const double* col = in + static_cast<std::ptrdiff_t>(ldi) * t.terms[k].a;
      for (int r = 0; r < nrow; ++r) res[r] += col[r] * c;
    }
  }
}

template <int Rows, int Cols>
farray<double, 2> dense(const table_ref& t) {
  farray<double, 2> a(Rows, Cols);
  for (int m = 0; m < Rows; ++m)
    for (int k = t.start[m]; k < t.start[m + 1]; ++k) a(m + 1, t.terms[k].a + 1) = t.terms[k].c;
  return a;
}

// Raw pointer to element (1, 1) and the column stride of a view whose rows are contiguous; a view
// with strided rows is gathered into `scratch` first.
const double* contiguous_rows(const farray_view<const double, 2>& v, int rows, int cols, double* scratch, int& ld) {
  if (v.stride(1) == 1) {
    ld = static_cast<int>(v.stride(2));
    return v.data();
  }
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) scratch[r + rows * c] = v(r + 1, c + 1);
  ld = rows;
  return scratch;
}

}  // namespace

const farray<double, 2> dtrafo = dense<5, 6>(table_of(2));
const farray<double, 2> ftrafo = dense<7, 10>(table_of(3));
const farray<double, 2> gtrafo = dense<9, 15>(table_of(4));

void transform_block(int lj, int li, const double* cart, int ldc, double* sphr, int lds) {
  if (lj < 0 || lj > 4 || li < 0 || li > 4)
    vorn::stop("[Fatal] Moments higher than g are not supported", 1, vorn::stop_stream::err);
  if (lj <= 1 && li <= 1) {
    for (int c = 0; c < ncart(li); ++c)
      for (int r = 0; r < ncart(lj); ++r) sphr[r + lds * c] = cart[r + ldc * c];
  } else if (li <= 1) {
    apply_left(lj, cart, ldc, sphr, lds, ncart(li));
  } else if (lj <= 1) {
    apply_right(li, cart, ldc, sphr, lds, ncart(lj));
  } else {
    // W = cart T(li)^T (at most 15 x 9), then sphr = T(lj) W.
    double w[15 * 9];
    apply_right(li, cart, ldc, w, ncart(lj), ncart(lj));
    apply_left(lj, w, ncart(lj), sphr, lds, nsph(li));
  }
}

void transform0(int lj, int li, farray_view<const double, 2> cart, farray_view<double, 2> sphr) {
  if (lj < 0 || lj > 4 || li < 0 || li > 4)
    vorn::stop("[Fatal] Moments higher than g are not supported", 1, vorn::stop_stream::err);
#ifdef VORN_BOUNDS_CHECK
  if (cart.extent(1) < ncart(lj) || cart.extent(2) < ncart(li) || sphr.extent(1) < nsph(lj) ||
      sphr.extent(2) < nsph(li))
    throw std::out_of_range("transform0: block smaller than its shells");
#endif
  double gathered[15 * 15];
  int ldc = 0;
  const double* c = contiguous_rows(cart, ncart(lj), ncart(li), gathered, ldc);
  if (sphr.stride(1) == 1) {
    transform_block(lj, li, c, ldc, sphr.data(), static_cast<int>(sphr.stride(2)));
    return;
  }
  double res[15 * 15];
  transform_block(lj, li, c, ldc, res, nsph(lj));
  for (int q = 0; q < nsph(li); ++q)
    for (int p = 0; p < nsph(lj); ++p) sphr(p + 1, q + 1) = res[p + nsph(lj) * q];
}

void transform1(int lj, int li, farray_view<const double, 3> cart, farray_view<double, 3> sphr) {
  const auto n = cart.extent(1);
  for (vorn::index_t k = 1; k <= n; ++k) {
    farray_view<const double, 2> c(&cart(k, 1, 1), {cart.extent(2), cart.extent(3)}, {cart.stride(2), cart.stride(3)});
    farray_view<double, 2> s(&sphr(k, 1, 1), {sphr.extent(2), sphr.extent(3)}, {sphr.stride(2), sphr.stride(3)});
    transform0(lj, li, c, s);
  }
}

void transform2(int lj, int li, farray_view<const double, 4> cart, farray_view<double, 4> sphr) {
  for (vorn::index_t m = 1; m <= cart.extent(2); ++m)
    for (vorn::index_t k = 1; k <= cart.extent(1); ++k) {
      farray_view<const double, 2> c(&cart(k, m, 1, 1), {cart.extent(3), cart.extent(4)}, {cart.stride(3), cart.stride(4)});
      farray_view<double, 2> s(&sphr(k, m, 1, 1), {sphr.extent(3), sphr.extent(4)}, {sphr.stride(3), sphr.stride(4)});
      transform0(lj, li, c, s);
    }
}

}  // namespace lumeno_integral_trafo
