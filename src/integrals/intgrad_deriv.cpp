// Derivatives of the shell-pair overlap and multipole integrals with respect to the centre A of
// the first shell.
#include <cmath>

#include "integrals/intgrad.hpp"
#include "integrals/intgrad_detail.hpp"

namespace jov_intgrad {

namespace {

// d/dA [(x - A)^l exp(-a (x - A)^2)] = [2a (x - A)^(l+1) - l (x - A)^(l-1)] exp(-a (x - A)^2),
// re-expanded about P = A + da; each term is shifted from its own top coefficient.
void derivative_poly(double da, int l, double a, double* g) {
  // The caller's array arrives uninitialised, and the products read every power up to l + 1,
  // including those that no term sets.
  for (int k = 0; k < 8; ++k) g[k] = 0.0;
  g[l + 1] = 2.0 * a;
  if (l > 0) g[l - 1] = -static_cast<double>(l);
  // The lower term must be shifted first. The shift from l + 1 also adds to g[l - 1], and a later
  // shift from l - 1 would spread that sum as if it were the coefficient -l. With l = 2, a = 1, da
  // = 0.5, g starts as 2 at power 3 and -2 at power 1. The first shift sets g[0] = -1, the second
  // gives -0.75, -0.5, 3, 2.
  if (l >= 2) detail::shift(da, l - 1, g);
  // The shift has cases up to power 4 and silently does nothing above, so l may be at most 3.
  detail::shift(da, l + 1, g);
}

// Per direction: the product v of the two shifted functions and u of the derivative polynomial
// with the shifted function on B.
void direction_polys(double da, int la, double db, int lb, double a, double* v, double* u) {
  double ca[8] = {}, cb[8] = {}, g[8];
  ca[la] = 1.0, cb[lb] = 1.0;
  detail::shift(da, la, ca);
  detail::shift(db, lb, cb);
  detail::product(ca, cb, la, lb, v);
  derivative_poly(da, la, a, g);
  // The derivative raises the power on A by one, so u runs to la + lb + 1 and v only to la + lb.
  // Entries above those degrees stay unset.
  detail::product(g, cb, la + 1, lb, u);
}

// Loops over the primitive pairs of shells i and j as the shell-pair blocks do (pair cut,
// primitive cut, prefactor K and product centre P) and hands each function pair to
// f(ki, kj, w, p, m) with the weight w = c_i c_j K and the moment table m up to `mmax`.
template <class F>
void primitive_pairs(const shell_ref& si, const shell_ref& sj, double thr, const prim_basis& basis, int mmax, F f) {
  const double* ri = si.centre;
  const double* rj = sj.centre;
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) r2 += (ri[k] - rj[k]) * (ri[k] - rj[k]);
  // f is then not called at all, so callers that accumulate must zero their results beforehand.
  if (r2 > detail::pair_cut_r2) return;
  for (int ip = 1; ip <= basis.npr(si.cao + 1); ++ip) {
    // Exponents are read through the shell's first Cartesian function and serve all of its
    // functions. Only the contraction coefficients are looked up per function.
    const double a = basis.exps(basis.count(si.cao + 1) + ip);
    for (int jp = 1; jp <= basis.npr(sj.cao + 1); ++jp) {
      detail::product_gaussian g;
      // Screening, K, P and the moments depend on the primitive pair alone, so they are formed
      // once here and shared by all function pairs below.
      if (!detail::reduce_pair(a, ri, basis.exps(basis.count(sj.cao + 1) + jp), rj, r2, thr, mmax, g)) continue;
      for (int ki = 1; ki <= si.ncart; ++ki) {
        const double wi = basis.cnt(basis.count(si.cao + ki) + ip) * g.kab;
        for (int kj = 1; kj <= sj.ncart; ++kj) f(ki, kj, basis.cnt(basis.count(sj.cao + kj) + jp) * wi, a, g.p, g.m);
      }
    }
  }
}

void powers(int l, int k, int out[3]) {
  // k counts from 1 within the block of l. For l = 2, k = 1 this gives 4 + 1 - 1 = 4, the first
  // entry after the one s and three p functions.
  const int c = detail::itt0[l] + k - 1;
  out[0] = detail::cart_lx[c], out[1] = detail::cart_ly[c], out[2] = detail::cart_lz[c];
}

}  // namespace

// Works on one primitive pair without its weight w. The integrand is differentiated at fixed x, so
// K and P need no derivative terms of their own, although both depend on A. The table m must reach
// order li + lj + 1 in each direction.
void overlap_grad_3d(const double ra[3], const double rb[3], const double p[3], double a, double, const int li[3],
                     const int lj[3], const double* m, double& s, double ds[3]) {
  double sk[3], gk[3];
  for (int k = 0; k < 3; ++k) {
    double v[14], u[14];
    direction_polys(p[k] - ra[k], li[k], p[k] - rb[k], lj[k], a, v, u);
    sk[k] = 0.0, gk[k] = 0.0;
    for (int e = 0; e <= li[k] + lj[k]; ++e) sk[k] += m[e] * v[e];
    for (int e = 0; e <= li[k] + lj[k] + 1; ++e) gk[k] += m[e] * u[e];
  }
  s = sk[0] * sk[1] * sk[2];
  // A_x enters only the x factor, so each gradient component swaps a single factor for its
  // derivative.
  ds[0] = gk[0] * sk[1] * sk[2];
  ds[1] = sk[0] * gk[1] * sk[2];
  ds[2] = sk[0] * sk[1] * gk[2];
}

void multipole_grad_3d(const double ra[3], const double rb[3], const double c[3], const double p[3], double a, double,
                       const int li[3], const int lj[3], const double* m, double v[10], double g[30]) {
  double s[3], d[3], q[3], gs[3], gd[3], gq[3];
  for (int k = 0; k < 3; ++k) {
    double pv[14], pu[14];
    direction_polys(p[k] - ra[k], li[k], p[k] - rb[k], lj[k], a, pv, pu);
    detail::moments_1d(pv, li[k] + lj[k], p[k] - c[k], m, s[k], d[k], q[k]);
    // The polynomial has degree li + lj + 1 and the second moment adds two, so m must reach li +
    // lj + 3. The origin c is held fixed while A moves.
    detail::moments_1d(pu, li[k] + lj[k] + 1, p[k] - c[k], m, gs[k], gd[k], gq[k]);
  }
  detail::combine_ten(s, d, q, v);
  // d/dA_k: the factor of direction k replaced by its derivative.
  for (int k = 0; k < 3; ++k) {
    // Fresh copies for each k keep the derivative factor of one direction out of the next.
    double s2[3] = {s[0], s[1], s[2]}, d2[3] = {d[0], d[1], d[2]}, q2[3] = {q[0], q[1], q[2]}, r[10];
    s2[k] = gs[k], d2[k] = gd[k], q2[k] = gq[k];
    detail::combine_ten(s2, d2, q2, r);
    for (int c10 = 0; c10 < 10; ++c10) g[k + 3 * c10] = r[c10];
  }
}

void get_grad_overlap(const shell_ref& si, const shell_ref& sj, const double point[3], double thr,
                      const prim_basis& basis, farray_view<double, 2> sdq, farray_view<double, 3> dsdq) {
  (void)point;
  for (vorn::index_t j = 1; j <= sdq.extent(2); ++j)
    for (vorn::index_t i = 1; i <= sdq.extent(1); ++i) sdq(i, j) = 0.0;
  for (vorn::index_t j = 1; j <= dsdq.extent(3); ++j)
    for (vorn::index_t i = 1; i <= dsdq.extent(2); ++i)
      for (int k = 1; k <= 3; ++k) dsdq(k, i, j) = 0.0;
  // The extra order beyond si.l + sj.l serves the raised power in the derivative.
  primitive_pairs(si, sj, thr, basis, si.l + sj.l + 1,
                  [&](int ki, int kj, double w, double a, const double* p, const double* m) {
                    int pi[3], pj[3];
                    powers(si.l, ki, pi), powers(sj.l, kj, pj);
                    double s, ds[3];
                    overlap_grad_3d(si.centre, sj.centre, p, a, 0.0, pi, pj, m, s, ds);
                    // The second shell's function is the first index, here and in dsdq.
                    sdq(kj, ki) += w * s;
                    for (int k = 0; k < 3; ++k) dsdq(k + 1, kj, ki) += w * ds[k];
                  });
}

// The first ten columns of dsdq are derivatives of moments about the second centre. Columns 11 to
// 19 then receive the dipole and second moments about the first centre, so the second extent of
// dsdq must be at least 19.
void get_grad_multiint(const shell_ref& si, const shell_ref& sj, double thr, const prim_basis& basis,
                       farray_view<double, 3> sdq, farray_view<double, 4> dsdq) {
  const double* ri = si.centre;
  const double* rj = sj.centre;
  for (vorn::index_t j = 1; j <= sdq.extent(3); ++j)
    for (vorn::index_t i = 1; i <= sdq.extent(2); ++i)
      for (vorn::index_t c = 1; c <= sdq.extent(1); ++c) sdq(c, i, j) = 0.0;
  for (vorn::index_t j = 1; j <= dsdq.extent(4); ++j)
    for (vorn::index_t i = 1; i <= dsdq.extent(3); ++i)
      for (vorn::index_t c = 1; c <= dsdq.extent(2); ++c)
        for (int k = 1; k <= 3; ++k) dsdq(k, c, i, j) = 0.0;
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) r2 += (ri[k] - rj[k]) * (ri[k] - rj[k]);
  // Leaves the results zero and skips the origin shift as well, which the same cut inside
  // primitive_pairs could not do.
  if (r2 > detail::pair_cut_r2) return;
  primitive_pairs(si, sj, thr, basis, si.l + sj.l + 3,
                  [&](int ki, int kj, double w, double a, const double* p, const double* m) {
                    int pi[3], pj[3];
                    powers(si.l, ki, pi), powers(sj.l, kj, pj);
                    double v[10], g[30];
                    multipole_grad_3d(ri, rj, rj, p, a, 0.0, pi, pj, m, v, g);
                    for (int c = 0; c < 10; ++c) {
                      sdq(c + 1, kj, ki) += w * v[c];
                      for (int k = 0; k < 3; ++k) dsdq(k + 1, c + 1, kj, ki) += w * g[k + 3 * c];
                    }
                  });
  const double r[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  // The shift is linear in the integrals, so it is applied once to the contracted sums. It has to
  // wait until the primitive loop has finished, because it reads complete overlaps and dipoles.
  for (int ki = 1; ki <= si.ncart; ++ki)
    for (int kj = 1; kj <= sj.ncart; ++kj) {
      const double s[4] = {sdq(1, kj, ki), sdq(2, kj, ki), sdq(3, kj, ki), sdq(4, kj, ki)};
      // A view into dsdq itself, so the shifted columns are written in place.
      farray_view<double, 2> g(&dsdq(1, 1, kj, ki), {3, dsdq.extent(2)}, {dsdq.stride(1), dsdq.stride(2)});
      shiftintg(g, s, r);
    }
}

void get_grad_overlap(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                      const double rj[3], const double point[3], double thr, const farray<int, 1>& primcount_npr,
                      const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                      farray_view<double, 2> sdq, farray_view<double, 3> dsdq) {
  // In the braces the shell type precedes the function count, the reverse of the argument order.
  get_grad_overlap({icao, ishtyp, naoi, ri}, {jcao, jshtyp, naoj, rj}, point, thr,
                   {primcount_npr, primcount, alp, cont}, sdq, dsdq);
}

void get_grad_multiint(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                       const double rj[3], double thr, const farray<int, 1>& primcount_npr,
                       const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                       farray_view<double, 3> sdq, farray_view<double, 4> dsdq) {
  get_grad_multiint({icao, ishtyp, naoi, ri}, {jcao, jshtyp, naoj, rj}, thr, {primcount_npr, primcount, alp, cont}, sdq,
                    dsdq);
}

// Expands (x - A) as (x - B) - r with r = A - B. Since this origin moves with A, differentiating r
// adds the undifferentiated overlap s[0] and dipoles s[1..3] wherever k matches the component.
void shiftintg(farray_view<double, 2> g, const double s[4], const double r[3]) {
  // Component pairs in the order xy, xz, yz, matching columns 8 to 10.
  constexpr int cd[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (int k = 1; k <= 3; ++k) {
    auto delta = [k](int c) { return k == c ? 1.0 : 0.0; };
    for (int c = 1; c <= 3; ++c) {
      const double rc = r[c - 1];
      // With k = c, rc = 2, overlap 0.5, overlap derivative 0.1 and dipole derivative 0.6, this
      // gives 0.6 - 0.2 - 0.5 = -0.1.
      g(k, 10 + c) = g(k, 1 + c) - rc * g(k, 1) - delta(c) * s[0];
      g(k, 13 + c) = g(k, 4 + c) - 2.0 * rc * g(k, 1 + c) + rc * rc * g(k, 1) + 2.0 * delta(c) * (rc * s[0] - s[c]);
    }
    for (int nn = 0; nn < 3; ++nn) {
      const int c = cd[nn][0], d = cd[nn][1];
      const double rc = r[c - 1], rd = r[d - 1];
      // The product rule acts on both origin factors. As c and d differ, at most one delta is
      // non-zero, and for k outside the pair neither is.
      g(k, 17 + nn) = g(k, 8 + nn) - rd * g(k, 1 + c) - rc * g(k, 1 + d) + rc * rd * g(k, 1) +
                      delta(c) * (rd * s[0] - s[d]) + delta(d) * (rc * s[0] - s[c]);
    }
  }
}

}  // namespace jov_intgrad
