// Overlap, dipole and second-moment integrals over contracted Cartesian Gaussian shells: the
// module tables, the primitive-pair building blocks and the shell-pair blocks.
#include "integrals/intgrad.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/setupbas0.hpp"
#include "integrals/intgrad_detail.hpp"

namespace jov_intgrad {

namespace {

// Copies a plain array into an farray whose first index is lo, so v[k] lands at index lo + k. The
// default of 1 suits tables numbered by function, and lo = 0 lets a table be indexed directly by
// angular momentum.
template <class T, std::size_t N>
farray<T, 1> table(const T (&v)[N], vorn::index_t lo = 1) {
  farray<T, 1> a(vorn::fbounds{lo, lo + static_cast<vorn::index_t>(N) - 1});
  for (std::size_t k = 0; k < N; ++k) a(lo + static_cast<vorn::index_t>(k)) = v[k];
  return a;
}

// Gathers the three power lists into one array with a column per Cartesian function, column k + 1
// holding entry k of each list. The 84 columns equal 1 + 3 + 6 + 10 + 15 + 21 + 28, the number of
// Cartesian functions with l from 0 to 6.
farray<int, 2> make_lxyz() {
  farray<int, 2> a(3, 84);
  for (int k = 0; k < 84; ++k) {
    a(1, k + 1) = detail::cart_lx[k];
    a(2, k + 1) = detail::cart_ly[k];
    a(3, k + 1) = detail::cart_lz[k];
  }
  return a;
}

// The source is a flat 6 x 6 matrix with the row index fastest: u(2, 3), for example, comes from
// element 1 + 6 * 2 = 13.
farray<double, 2> make_trafo() {
  farray<double, 2> u(6, 6);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 6; ++r) u(r + 1, c + 1) = detail::dtrafo6[r + 6 * c];
  return u;
}

}  // namespace

// The shell-pair loops below index the raw detail arrays, 0-based, rather than these farray forms.
// These objects are built at start-up, so a namespace-scope initialiser in another source file
// cannot count on finding them filled.
const farray<int, 1> lx = table(detail::cart_lx);
const farray<int, 1> ly = table(detail::cart_ly);
const farray<int, 1> lz = table(detail::cart_lz);
const farray<int, 2> lxyz = make_lxyz();
// Indexed from 0 by angular momentum: itt(l) is the number of Cartesian functions listed before
// type l, so the x power of function k (1-based) of that type is lx(itt(l) + k).
const farray<int, 1> itt = table(detail::itt0, 0);
const farray<int, 1> llao = table(detail::llao0, 0);
const farray<int, 1> llao2 = table(detail::llao20, 0);
const farray<double, 1> dftr = table(detail::dftr0, 0);
const farray<double, 2> trafo = make_trafo();

// Exponent-weighted mean of the two centres. With a = 1 at x = 0 and b = 3 at x = 4 the centre is
// (0 + 12) / 4 = 3, nearer the tighter Gaussian. The sum a + b must not be zero.
void gpcenter(double p[3], double a, const double ra[3], double b, const double rb[3]) {
  const double ab = 1.0 / (a + b);
  for (int k = 0; k < 3; ++k) p[k] = (a * ra[k] + b * rb[k]) * ab;
}

// Hands back the summed exponent in p and the pair prefactor in k. The exponent argument is a b /
// (a + b) times the squared distance: a = 1, b = 3 and a squared distance of 4 give 4 / 4 * 1 * 3
// = 3. No threshold is applied here.
void build_kab(const double ra[3], double a, const double rb[3], double b, double& p, double& k) {
  p = a + b;
  double r2 = 0.0;
  for (int c = 0; c < 3; ++c) r2 += (ra[c] - rb[c]) * (ra[c] - rb[c]);
  k = detail::gauss_prefactor(r2 / p * a * b, p);
}

void horizontal_shift(double d, int l, double* c) { detail::shift(d, l, c); }

// Expands c[l] (x + d)^l into its lower powers, d = e - a. Only c[l] is read, and c[0] to c[l-1]
// are overwritten, not added to. For l = 2, d = 3 and c[2] = 1 the result is 9, 6, 1. For l = 0 or
// l above 4 the array stays as it was.
void build_hshift2(double* c, double a, double e, int l) {
  const double d = e - a;
  switch (l) {
    case 1: c[0] = d * c[1]; break;
    case 2: c[0] = d * d * c[2], c[1] = 2.0 * d * c[2]; break;
    case 3: c[0] = d * d * d * c[3], c[1] = 3.0 * d * d * c[3], c[2] = 3.0 * d * c[3]; break;
    case 4:
      c[0] = d * d * d * d * c[4], c[1] = 4.0 * d * d * d * c[4], c[2] = 6.0 * d * d * c[4], c[3] = 4.0 * d * c[4];
      break;
    default: break;
  }
}

void form_product(const double* a, const double* b, int la, int lb, double* d) { detail::product(a, b, la, lb, d); }
void prod3(const double* a, const double* b, int la, int lb, double* d) { detail::product(a, b, la, lb, d); }

// Product of three one-dimensional overlaps, each the polynomial v in powers about p contracted
// with the moments m. The exponents are unnamed because p and m already carry what is needed from
// them; no contraction coefficient is multiplied in here.
void overlap_3d(const double ra[3], const double rb[3], const double p[3], double, double, const int li[3],
                const int lj[3], const double* m, double& s) {
  s = 1.0;
  for (int k = 0; k < 3; ++k) {
    // Room for powers 0 to 12, so the two powers of a direction may sum to at most 12.
    double v[13];
    detail::pair_poly(p[k] - ra[k], li[k], p[k] - rb[k], lj[k], v);
    double sk = 0.0;
    for (int e = 0; e <= li[k] + lj[k]; ++e) sk += v[e] * m[e];
    s *= sk;
  }
}

// Works per direction like overlap_3d but also takes the first and second moments about c, then
// lets combine_ten form the ten products. The second moment raises the polynomial by two powers,
// so m must reach li[k] + lj[k] + 2 in each direction.
void multipole_3d(const double ra[3], const double rb[3], const double c[3], const double p[3], double, double,
                  const int li[3], const int lj[3], const double* m, double v[10]) {
  double s[3], d[3], q[3];
  for (int k = 0; k < 3; ++k) {
    double poly[13];
    detail::pair_poly(p[k] - ra[k], li[k], p[k] - rb[k], lj[k], poly);
    detail::moments_1d(poly, li[k] + lj[k], p[k] - c[k], m, s[k], d[k], q[k]);
  }
  detail::combine_ten(s, d, q, v);
}

namespace {

// The primitive-pair loop of shell_pair_blocks for shell types li, lj with ni, nj Cartesian
// functions; blocks zeroed and pair cut passed by the caller. With all four known at compile time
// (fixed_pair_blocks) the function loops unroll; every block element is still summed over the
// primitive pairs in the same order with the same operations.
template <class Types>
void accumulate_pair_blocks(const Types& types, const shell_ref& si, const shell_ref& sj, double r2,
                            const double point[3], double thr, const prim_basis& bi, const prim_basis& bj,
                            cart_blocks& b) {
  const int ni = types.ni(), nj = types.nj();
  constexpr bool moments = Types::moments;
  const double* ri = si.centre;
  const double* rj = sj.centre;

  // Primitive arrays seen 0-based: the primitives of Cartesian function k (0-based) of the shell
  // start at count[cao + k].
  const int* cnt_i = bi.count.data() + si.cao;
  const int* cnt_j = bj.count.data() + sj.cao;
  const double* exp_i = bi.exps.data();
  const double* exp_j = bj.exps.data();
  const double* cof_i = bi.cnt.data();
  const double* cof_j = bj.cnt.data();
  // The primitive count is read from the first Cartesian function alone, so all functions of a
  // shell must have the same number of primitives.
  const int npi = bi.npr.data()[si.cao];
  const int npj = bj.npr.data()[sj.cao];
  const int* fi_x = detail::cart_lx + detail::itt0[si.l];
  const int* fi_y = detail::cart_ly + detail::itt0[si.l];
  const int* fi_z = detail::cart_lz + detail::itt0[si.l];
  const int* fj_x = detail::cart_lx + detail::itt0[sj.l];
  const int* fj_y = detail::cart_ly + detail::itt0[sj.l];
  const int* fj_z = detail::cart_lz + detail::itt0[sj.l];
  // The moments raise the highest power by two: a d shell with an f shell needs order 5 for the
  // overlap alone and 7 with dipole and second moments.
  const int mmax = types.li() + types.lj() + (moments ? 2 : 0);

  for (int ip = 0; ip < npi; ++ip) {
    // Exponents, too, come from the first function, as the shell shares them; the coefficients are
    // looked up per function below because their normalisation may differ.
    const double a = exp_i[cnt_i[0] + ip];
    for (int jp = 0; jp < npj; ++jp) {
      detail::product_gaussian g;
      // A rejected primitive pair adds nothing, and g is read only after acceptance. A block can
      // therefore stay zero although shell_pair_blocks returns true.
      if (!detail::reduce_pair(a, ri, exp_j[cnt_j[0] + jp], rj, r2, thr, mmax, g)) continue;
      const double kab = g.kab;
      const double* p = g.p;
      const double* m = g.m;

      // One-dimensional integrals of every power pair (la on A, lb on B), per direction.
      detail::pair_tables_1d t;
      // Filled once per primitive pair, since the entries depend only on the two powers in a
      // direction. The 36 function pairs of a d-d block share 3 * 3 * 3 = 27 overlap entries.
      types.fill(ri, rj, p, point, m, t);

      for (int ki = 0; ki < ni; ++ki) {
        const double wi = cof_i[cnt_i[ki] + ip] * kab;
        const int ax = fi_x[ki], ay = fi_y[ki], az = fi_z[ki];
        for (int kj = 0; kj < nj; ++kj) {
          const double w = cof_j[cnt_j[kj] + jp] * wi;
          const int bx = fj_x[kj], by = fj_y[kj], bz = fj_z[kj];
          const double sx = t.s[0][ax][bx], sy = t.s[1][ay][by], sz = t.s[2][az][bz];
          // The stride is 10 whatever nj is, so neither shell may have more than ten functions (a
          // full f shell). Function ki = 2 with kj = 4 sits at 24. The clearing loops and put rely
          // on the same layout.
          const int o = kj + 10 * ki;
          b.s[o] += w * (sx * sy * sz);
          // Without moments b.d and b.q are left untouched here, and shell_pair_blocks does not
          // clear them either, so the caller must not read them.
          if constexpr (!moments) continue;
          const double dx = t.d[0][ax][bx], dy = t.d[1][ay][by], dz = t.d[2][az][bz];
          const double qx = t.q[0][ax][bx], qy = t.q[1][ay][by], qz = t.q[2][az][bz];
          b.d[0][o] += w * (dx * sy * sz);
          b.d[1][o] += w * (sx * dy * sz);
          b.d[2][o] += w * (sx * sy * dz);
          b.q[0][o] += w * (qx * sy * sz);
          b.q[1][o] += w * (sx * qy * sz);
          b.q[2][o] += w * (sx * sy * qz);
          // A mixed second moment is the product of first moments in two directions and the
          // overlap in the third; the order is xx, yy, zz, xy, xz, yz.
          b.q[3][o] += w * (dx * dy * sz);
          b.q[4][o] += w * (dx * sy * dz);
          b.q[5][o] += w * (sx * dy * dz);
        }
      }
    }
  }
}

// Shell types fixed at compile time.
template <int li_, int lj_, bool moments_>
struct fixed_types {
  static constexpr bool moments = moments_;
  static constexpr int li() { return li_; }
  static constexpr int lj() { return lj_; }
  static constexpr int ni() { return (li_ + 1) * (li_ + 2) / 2; }
  static constexpr int nj() { return (lj_ + 1) * (lj_ + 2) / 2; }
  static void fill(const double* ra, const double* rb, const double* p, const double* c, const double* m,
                   detail::pair_tables_1d& t) {
    detail::fill_tables_fixed<li_, lj_, moments_>(ra, rb, p, c, m, t);
  }
};

// Shell types and function counts as the call gives them.
template <bool moments_>
struct runtime_types {
  static constexpr bool moments = moments_;
  // The order matters: shell_pair_blocks fills this struct by position with si.l, sj.l, ni, nj.
  int li_, lj_, ni_, nj_;
  int li() const { return li_; }
  int lj() const { return lj_; }
  int ni() const { return ni_; }
  int nj() const { return nj_; }
  void fill(const double* ra, const double* rb, const double* p, const double* c, const double* m,
            detail::pair_tables_1d& t) const {
    detail::fill_tables(ra, rb, p, c, li_, lj_, m, moments_, t);
  }
};

// Gives every type combination the same plain signature, so that its address fits into the
// dispatch table.
template <int li, int lj, bool moments>
void fixed_pair_blocks(const shell_ref& si, const shell_ref& sj, double r2, const double point[3], double thr,
                       const prim_basis& bi, const prim_basis& bj, cart_blocks& b) {
  accumulate_pair_blocks(fixed_types<li, lj, moments>{}, si, sj, r2, point, thr, bi, bj, b);
}

using pair_blocks_fn = void (*)(const shell_ref&, const shell_ref&, double, const double*, double, const prim_basis&,
                                const prim_basis&, cart_blocks&);

// Row is the type of shell i, column that of shell j, s to f: entry [2][1] takes a d shell on i
// and a p shell on j.
template <bool moments>
constexpr pair_blocks_fn fixed_by_types[4][4] = {
    {fixed_pair_blocks<0, 0, moments>, fixed_pair_blocks<0, 1, moments>, fixed_pair_blocks<0, 2, moments>,
     fixed_pair_blocks<0, 3, moments>},
    {fixed_pair_blocks<1, 0, moments>, fixed_pair_blocks<1, 1, moments>, fixed_pair_blocks<1, 2, moments>,
     fixed_pair_blocks<1, 3, moments>},
    {fixed_pair_blocks<2, 0, moments>, fixed_pair_blocks<2, 1, moments>, fixed_pair_blocks<2, 2, moments>,
     fixed_pair_blocks<2, 3, moments>},
    {fixed_pair_blocks<3, 0, moments>, fixed_pair_blocks<3, 1, moments>, fixed_pair_blocks<3, 2, moments>,
     fixed_pair_blocks<3, 3, moments>}};

}  // namespace

// Smallest exponent, hence the widest Gaussian, among functions first + 1 to first + count; first
// is the number of functions before the shell. An empty range gives infinity.
double smallest_exponent(const prim_basis& b, int first, int count) {
  double e = std::numeric_limits<double>::infinity();
  for (int k = first + 1; k <= first + count; ++k)
    for (int p = 1; p <= b.npr(k); ++p) e = std::min(e, b.exps(b.count(k) + p));
  return e;
}

// The result is indexed by atom number from 1; e[0] is only padding. An atom whose element has no
// shells keeps infinity.
std::vector<double> smallest_exponents(const prim_basis& b, int n, const farray<int, 1>& at,
                                       const farray<int, 1>& nsh, const farray<int, 2>& lsh,
                                       const farray<int, 2>& first) {
  std::vector<double> e(static_cast<std::size_t>(n) + 1, std::numeric_limits<double>::infinity());
  for (int i = 1; i <= n; ++i) {
    const int z = at(i);
    for (int ish = 1; ish <= nsh(z); ++ish) {
      const int l = lsh(ish, z);
      e[i] = std::min(e[i], smallest_exponent(b, first(ish, i), vorn::cartesian_count(l)));
    }
  }
  return e;
}

// The tested quantity a b / (a + b) * r2 grows with either exponent, so a true result for the
// smallest exponents of two atoms holds for all their primitive pairs. With a = b = 0.1 and r2 =
// 400 it is 20. An infinite exponent gives 0 times infinity, a NaN that compares false, so such a
// pair is not cut.
bool beyond_pair_cut(double a, double b, const double ri[3], const double rj[3], double thr) {
  const double r2 = (ri[0] - rj[0]) * (ri[0] - rj[0]) + (ri[1] - rj[1]) * (ri[1] - rj[1]) +
                    (ri[2] - rj[2]) * (ri[2] - rj[2]);
  // The small margin keeps a pair that sits at the threshold within rounding, leaving it to the
  // finer test per primitive pair.
  return r2 / (a + b) * a * b > thr * (1.0 + 1e-10);
}

bool shell_pair_blocks(const shell_ref& si, const shell_ref& sj, const double point[3], double thr,
                       const prim_basis& bi, const prim_basis& bj, bool moments, cart_blocks& b) {
  const int ni = si.ncart, nj = sj.ncart;
  // Cleared before the distance cut, since the primitive loop only adds and a pair that is cut
  // must still leave zeros. Only the ni x nj part is cleared; other elements of b are not set.
  for (int ki = 0; ki < ni; ++ki)
    for (int kj = 0; kj < nj; ++kj) b.s[kj + 10 * ki] = 0.0;
  if (moments)
    for (int ki = 0; ki < ni; ++ki)
      for (int kj = 0; kj < nj; ++kj) {
        for (int c = 0; c < 3; ++c) b.d[c][kj + 10 * ki] = 0.0;
        for (int c = 0; c < 6; ++c) b.q[c][kj + 10 * ki] = 0.0;
      }
  const double* ri = si.centre;
  const double* rj = sj.centre;
  const double r2 = (ri[0] - rj[0]) * (ri[0] - rj[0]) + (ri[1] - rj[1]) * (ri[1] - rj[1]) +
                    (ri[2] - rj[2]) * (ri[2] - rj[2]);
  // This cut looks at the squared distance alone, independent of thr and the exponents. False
  // tells the caller that the blocks are zero and need no copying.
  if (r2 > detail::pair_cut_r2) return false;

  // The usual shells, whose function counts follow from their types, take the unrolled loops.
  const bool usual = si.l >= 0 && si.l <= 3 && sj.l >= 0 && sj.l <= 3 && ni == (si.l + 1) * (si.l + 2) / 2 &&
                     nj == (sj.l + 1) * (sj.l + 2) / 2;
  // The table is used only if each count matches its type, because fixed_types derives the loop
  // bounds from l. A d shell passed with 5 functions instead of 6 takes the runtime loops, which
  // honour the given count.
  if (usual)
    (moments ? fixed_by_types<true> : fixed_by_types<false>)[si.l][sj.l](si, sj, r2, point, thr, bi, bj, b);
  else if (moments)
    accumulate_pair_blocks(runtime_types<true>{si.l, sj.l, ni, nj}, si, sj, r2, point, thr, bi, bj, b);
  else
    accumulate_pair_blocks(runtime_types<false>{si.l, sj.l, ni, nj}, si, sj, r2, point, thr, bi, bj, b);
  return true;
}

namespace {

// Clears the full extents of the view, which may be larger than the shell block.
void zero(farray_view<double, 2> v) {
  for (vorn::index_t c = 1; c <= v.extent(2); ++c)
    for (vorn::index_t r = 1; r <= v.extent(1); ++r) v(r, c) = 0.0;
}
void zero(farray_view<double, 3> v) {
  for (vorn::index_t c = 1; c <= v.extent(3); ++c)
    for (vorn::index_t r = 1; r <= v.extent(2); ++r)
      for (vorn::index_t k = 1; k <= v.extent(1); ++k) v(k, r, c) = 0.0;
}

// Copies the leading nj x ni part of the scratch blocks into the caller's views.
void put(const double* blk, int ni, int nj, farray_view<double, 2> v) {
  for (int ki = 0; ki < ni; ++ki)
    for (int kj = 0; kj < nj; ++kj) v(kj + 1, ki + 1) = blk[kj + 10 * ki];
}
// The component becomes the first index of the view: blk[3][14] is kj = 4, ki = 1 and goes to v(4,
// 5, 2).
template <std::size_t NC>
void put(const double (&blk)[NC][100], int ni, int nj, farray_view<double, 3> v) {
  for (int ki = 0; ki < ni; ++ki)
    for (int kj = 0; kj < nj; ++kj)
      for (std::size_t c = 0; c < NC; ++c) v(static_cast<vorn::index_t>(c) + 1, kj + 1, ki + 1) = blk[c][kj + 10 * ki];
}

}  // namespace

// The views are cleared first, so a pair beyond the distance cut, or elements outside the nj x ni
// block, read as zero. Results are stored with the function of shell j before that of shell i, and
// both shells refer to the same basis.
void get_multiints(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& basis,
                   farray_view<double, 2> ss, farray_view<double, 3> dd, farray_view<double, 3> qq) {
  zero(ss), zero(dd), zero(qq);
  cart_blocks b;
  if (!shell_pair_blocks(si, sj, point, thr, basis, basis, true, b)) return;
  put(b.s, si.ncart, sj.ncart, ss);
  put(b.d, si.ncart, sj.ncart, dd);
  put(b.q, si.ncart, sj.ncart, qq);
}

void get_overlap(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& basis,
                 farray_view<double, 2> ss) {
  get_overlap_core(si, sj, point, thr, basis, basis, ss);
}

// Shell i is looked up in bi and shell j in bj, so each cao offset must belong to its own basis.
// The moments are switched off, and only b.s is filled and copied.
void get_overlap_core(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& bi,
                      const prim_basis& bj, farray_view<double, 2> ss) {
  zero(ss);
  cart_blocks b;
  if (!shell_pair_blocks(si, sj, point, thr, bi, bj, false, b)) return;
  put(b.s, si.ncart, sj.ncart, ss);
}

// Regroups the flat argument list into the two shell records and the basis record; naoi and naoj
// are the Cartesian function counts of the shells.
void get_multiints(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                   const double rj[3], const double point[3], double thr, const farray<int, 1>& primcount_npr,
                   const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                   farray_view<double, 2> ss, farray_view<double, 3> dd, farray_view<double, 3> qq) {
  get_multiints({icao, ishtyp, naoi, ri}, {jcao, jshtyp, naoj, rj}, point, thr, {primcount_npr, primcount, alp, cont},
                ss, dd, qq);
}

void get_overlap(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                 const double rj[3], const double point[3], double thr, const farray<int, 1>& primcount_npr,
                 const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                 farray_view<double, 2> ss) {
  get_overlap({icao, ishtyp, naoi, ri}, {jcao, jshtyp, naoj, rj}, point, thr, {primcount_npr, primcount, alp, cont},
              ss);
}

// The primitive arrays arrive alternating between i and j and are sorted here into one basis
// record per side.
void get_overlap_core(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                      const double rj[3], const double point[3], double thr, const farray<int, 1>& npr_i,
                      const farray<int, 1>& npr_j, const farray<int, 1>& count_i, const farray<int, 1>& count_j,
                      const farray<double, 1>& exp_i, const farray<double, 1>& exp_j,
                      const farray<double, 1>& cnt_i, const farray<double, 1>& cnt_j, farray_view<double, 2> ss) {
  get_overlap_core({icao, ishtyp, naoi, ri}, {jcao, jshtyp, naoj, rj}, point, thr, {npr_i, count_i, exp_i, cnt_i},
                   {npr_j, count_j, exp_j, cnt_j}, ss);
}

}  // namespace jov_intgrad
