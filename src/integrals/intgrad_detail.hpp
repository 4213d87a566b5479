// Inline building blocks shared by the integral kernels of this directory (not used elsewhere).
#pragma once

#include <cmath>

#include "data/cartesian_exponents.hpp"
#include "data/intgrad_dtrafo.hpp"

namespace jov_intgrad::detail {

// Cartesian exponents of the blocks l = 0 .. 6, in the program's Cartesian order
// (data/cartesian_monomials.dat, one "x y z" triple per function).
struct cartesian_exponent_table {
  int x[84], y[84], z[84];
};
inline constexpr cartesian_exponent_table cart_exponents = [] {
  static_assert(vorn::data::cartesian_exponents_size == 3 * 84);
  cartesian_exponent_table t{};
  for (int k = 0; k < 84; ++k) {
    t.x[k] = vorn::data::cartesian_exponents[3 * k];
    t.y[k] = vorn::data::cartesian_exponents[3 * k + 1];
    t.z[k] = vorn::data::cartesian_exponents[3 * k + 2];
  }
  return t;
}();
inline constexpr const int (&cart_lx)[84] = cart_exponents.x;
inline constexpr const int (&cart_ly)[84] = cart_exponents.y;
inline constexpr const int (&cart_lz)[84] = cart_exponents.z;
inline constexpr int itt0[4] = {0, 1, 4, 10};
inline constexpr int llao0[4] = {1, 3, 6, 10};
inline constexpr int llao20[4] = {1, 3, 5, 7};
inline constexpr double dftr0[8] = {1.0, 1.0, 3.0, 15.0, 105.0, 945.0, 10395.0, 135135.0};

// d-shell table of the alternative driver (data/intgrad_dtrafo.dat), column-major (Cartesian
// xx .. yz) x (six combinations).
static_assert(vorn::data::intgrad_dtrafo_size == 36);
inline constexpr const double (&dtrafo6)[36] = vorn::data::intgrad_dtrafo;

// Atom pairs farther apart than this (Bohr^2) have no integrals.
inline constexpr double pair_cut_r2 = 2000.0;
// Highest moment order any kernel reads.
inline constexpr int max_moment = 12;
inline constexpr double sqrt_pi = 1.7724538509055159;

// K = exp(-e) (pi/p)^(3/2), with (pi/p)^(3/2) as the cube of sqrt(1/p) sqrt(pi).
[[gnu::always_inline]] inline double gauss_prefactor(double e, double p) {
  const double s = std::sqrt(1.0 / p) * sqrt_pi;
  return std::exp(-e) * (s * s * s);
}

// One-dimensional Gaussian moments about P divided by sqrt(pi/p): m(k) = (1/(2p))^(k/2) (k-1)!!
// for even k, 0 for odd k; k = 0 .. kmax.
[[gnu::always_inline]] inline void moment_table(double p, int kmax, double* m) {
  const double h = 0.5 / p;
  double hk = 1.0;
  for (int k = 0; k <= kmax; ++k) {
    if (k % 2) {
      m[k] = 0.0;
    } else {
      m[k] = hk * dftr0[k / 2];
      hk *= h;
    }
  }
}

// A primitive pair (exponents a on A, b on B, |A - B|^2 = r2) reduced to its product Gaussian:
// prefactor K, product centre P and the moment table up to order mmax. False when the screening
// quantity e = r2 a b / (a + b) exceeds thr (e equal to thr is kept).
struct product_gaussian {
  double kab;
  double p[3];
  double m[max_moment + 1];
};

[[gnu::always_inline]] inline bool reduce_pair(double a, const double* ra, double b, const double* rb, double r2,
                                               double thr, int mmax, product_gaussian& g) {
  const double ab = a + b;
  const double e = r2 / ab * a * b;
  if (e > thr) return false;
  g.kab = gauss_prefactor(e, ab);
  for (int k = 0; k < 3; ++k) g.p[k] = (a * ra[k] + b * rb[k]) / ab;
  moment_table(ab, mmax, g.m);
  return true;
}

// (x - A)^l = ((x - P) + d)^l: adds binom(l, k) d^(l-k) c(l) to c(k), k < l.
[[gnu::always_inline]] inline void shift(double d, int l, double* c) {
  switch (l) {
    case 1: c[0] += d * c[1]; break;
    case 2: c[0] += d * d * c[2], c[1] += 2.0 * d * c[2]; break;
    case 3: c[0] += d * d * d * c[3], c[1] += 3.0 * d * d * c[3], c[2] += 3.0 * d * c[3]; break;
    case 4:
      c[0] += d * d * d * d * c[4], c[1] += 4.0 * d * d * d * c[4], c[2] += 6.0 * d * d * c[4],
          c[3] += 4.0 * d * c[4];
      break;
    default: break;
  }
}

// d(k) = sum_{i + j = k} a(i) b(j), k = 0 .. la + lb; d above la + lb is not touched.
[[gnu::always_inline]] inline void product(const double* a, const double* b, int la, int lb, double* d) {
  for (int k = 0; k <= la + lb; ++k) d[k] = 0.0;
  for (int i = 0; i <= la; ++i)
    for (int j = 0; j <= lb; ++j) d[i + j] += a[i] * b[j];
}

// (x - A)^la (x - B)^lb as a polynomial in (x - P), with da = P - A, db = P - B.
[[gnu::always_inline]] inline void pair_poly(double da, int la, double db, int lb, double* v) {
  double ca[7] = {0, 0, 0, 0, 0, 0, 0}, cb[7] = {0, 0, 0, 0, 0, 0, 0};
  ca[la] = 1.0, cb[lb] = 1.0;
  shift(da, la, ca);
  shift(db, lb, cb);
  product(ca, cb, la, lb, v);
}

// Moments of (x - C)^0, (x - C)^1, (x - C)^2 of a polynomial in (x - P), t = P - C.
[[gnu::always_inline]] inline void moments_1d(const double* v, int deg, double t, const double* m, double& s, double& d,
                                              double& q) {
  s = 0.0, d = 0.0, q = 0.0;
  for (int k = 0; k <= deg; ++k) {
    s += v[k] * m[k];
    d += v[k] * (m[k + 1] + t * m[k]);
    q += v[k] * (m[k + 2] + 2.0 * t * m[k + 1] + t * t * m[k]);
  }
}

// The ten integrals from the per-direction factors: overlap, dipole x y z, second moments
// xx yy zz xy xz yz.
inline void combine_ten(const double s[3], const double d[3], const double q[3], double v[10]) {
  v[0] = s[0] * s[1] * s[2];
  v[1] = d[0] * s[1] * s[2];
  v[2] = s[0] * d[1] * s[2];
  v[3] = s[0] * s[1] * d[2];
  v[4] = q[0] * s[1] * s[2];
  v[5] = s[0] * q[1] * s[2];
  v[6] = s[0] * s[1] * q[2];
  v[7] = d[0] * d[1] * s[2];
  v[8] = d[0] * s[1] * d[2];
  v[9] = s[0] * d[1] * d[2];
}

// One-dimensional overlap, dipole and second-moment factors of every power pair (la <= li on A,
// lb <= lj on B), per direction: s[k][la][lb].
struct pair_tables_1d {
  double s[3][4][4];
  double d[3][4][4];
  double q[3][4][4];
};

// The tables for fixed shell types: with li, lj and `moments` known at compile time every loop
// below unrolls, while each table entry is still formed by the same operations in the same order
// as pair_poly and moments_1d give it for run-time types.
template <int li, int lj, bool moments>
[[gnu::always_inline]] inline void fill_tables_fixed(const double* ra, const double* rb, const double* p,
                                                     const double* c, const double* m, pair_tables_1d& t) {
  for (int k = 0; k < 3; ++k) {
    const double da = p[k] - ra[k], db = p[k] - rb[k], tc = p[k] - c[k];
    for (int la = 0; la <= li; ++la)
      for (int lb = 0; lb <= lj; ++lb) {
        double v[13];
        pair_poly(da, la, db, lb, v);
        if constexpr (moments) {
          moments_1d(v, la + lb, tc, m, t.s[k][la][lb], t.d[k][la][lb], t.q[k][la][lb]);
        } else {
          double s = 0.0;
          for (int e = 0; e <= la + lb; ++e) s += v[e] * m[e];
          t.s[k][la][lb] = s;
        }
      }
  }
}

template <int li, int lj>
inline void fill_tables_fixed(const double* ra, const double* rb, const double* p, const double* c, const double* m,
                              bool moments, pair_tables_1d& t) {
  if (moments)
    fill_tables_fixed<li, lj, true>(ra, rb, p, c, m, t);
  else
    fill_tables_fixed<li, lj, false>(ra, rb, p, c, m, t);
}

// One-dimensional factors s (and d, q when `moments`, about c) of every power pair la <= li,
// lb <= lj for the product centre p of a primitive pair on ra and rb; li, lj = 0 .. 3.
inline void fill_tables(const double* ra, const double* rb, const double* p, const double* c, int li, int lj,
                        const double* m, bool moments, pair_tables_1d& t) {
  using fill = void (*)(const double*, const double*, const double*, const double*, const double*, bool,
                        pair_tables_1d&);
  static constexpr fill by_types[4][4] = {
      {fill_tables_fixed<0, 0>, fill_tables_fixed<0, 1>, fill_tables_fixed<0, 2>, fill_tables_fixed<0, 3>},
      {fill_tables_fixed<1, 0>, fill_tables_fixed<1, 1>, fill_tables_fixed<1, 2>, fill_tables_fixed<1, 3>},
      {fill_tables_fixed<2, 0>, fill_tables_fixed<2, 1>, fill_tables_fixed<2, 2>, fill_tables_fixed<2, 3>},
      {fill_tables_fixed<3, 0>, fill_tables_fixed<3, 1>, fill_tables_fixed<3, 2>, fill_tables_fixed<3, 3>}};
  by_types[li][lj](ra, rb, p, c, m, moments, t);
}

}  // namespace jov_intgrad::detail
