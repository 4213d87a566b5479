// One-electron integrals over primitive Cartesian Gaussian pairs by the Gaussian product theorem:
// the tables, the product polynomial, the one-centre pieces, the Boys function, the attraction of
// one term and the eight pair routines.
#include "legacy_integrals/intpack.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "data/cartesian_exponents.hpp"

namespace vorn::intpack {

namespace {

farray<int, 1> monomial_powers(int component) {
  static_assert(vorn::data::cartesian_exponents_size == 3 * 84);
  farray<int, 1> t(84);
  for (int k = 1; k <= 84; ++k) t(k) = vorn::data::cartesian_exponents[3 * (k - 1) + component];
  return t;
}

farray<double, 1> table0(std::initializer_list<double> values) {
  farray<double, 1> t(fbounds{0, static_cast<index_t>(values.size()) - 1});
  int k = 0;
  for (double v : values) t(k++) = v;
  return t;
}

}  // namespace

const farray<int, 1> lin = monomial_powers(0);
const farray<int, 1> min = monomial_powers(1);
const farray<int, 1> nin = monomial_powers(2);

const farray<int, 1> lmni = [] {
  farray<int, 1> t(35);
  for (int k = 1; k <= 35; ++k) t(k) = lin(k) + min(k) + nin(k);
  return t;
}();

const farray<double, 1> dftr = table0({1.0, 1.0, 3.0, 15.0, 105.0, 945.0, 10395.0});
const farray<double, 1> fn = table0({1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0});
const farray<double, 1> fd =
    table0({1.0, 1.0, 0.5, 0.1666666666667, 0.0416666666667, 0.00833333333333, 0.001388888888889});

namespace {

// Index of monomial x^px y^py z^pz for powers 0..6 (0 where the degree exceeds 6).
const farray<int, 3> monomial_of = [] {
  farray<int, 3> t(fbounds{0, 6}, fbounds{0, 6}, fbounds{0, 6});
  for (int k = 1; k <= 84; ++k) t(lin(k), min(k), nin(k)) = k;
  return t;
}();

// Gaussian product prefactors exp(-kappa) with kappa above ln(10^9) (to the digits held) are 0.
constexpr double kappa_cut = 20.723266;
// Product-polynomial coefficients of this size or less are left out of the pair sums.
constexpr double dd_cut = 1e-8;
// Components of E - C of this size or less count as zero in the attraction sum.
constexpr double pc_zero = 1e-6;

// x^k, k >= 0, by repeated multiplication (x^0 = 1 for every x).
double ipow(double x, int k) {
  double r = 1.0;
  for (int i = 0; i < k; ++i) r *= x;
  return r;
}

double binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

bool odd(int k) { return k % 2 != 0; }

// The one warning of the Boys function: order and argument of the value that did not converge.
void fmch_warning(int m, double t) { vorn::put_line(" no convergence for fmch" + ff::I(m, 6) + ff::D(t, 16, 9)); }

// F_m(T) given e = exp(-T) (0 for T >= 50).
double boys(int m, double t, double e) {
  if (t <= 20.0) {
    // Series: F_m(T) = e/2 sum_k T^k / (h (h+1) ... (h+k)), h = m + 1/2; J. Chem. Phys. 55, 3958 (1971).
    const double h = m + 0.5;
    double term = 1.0 / h;
    double sum = term;
    bool converged = false;
    for (int k = 1; k <= 59; ++k) {
      term = term * t / (h + k);
      sum += term;
      if (term / sum < 1e-8) {
        converged = true;
        break;
      }
    }
    if (!converged) fmch_warning(m, t);
    return 0.5 * e * sum;
  }
  // Asymptotic form: F_m(T) = Gamma(m+1/2)/(2 T^(m+1/2)) - e/(2T) (1 + A1 + A2 + ...),
  // A1 = (m - 1/2)/T, A(k) = A(k-1) (m - 1/2 - (k-1))/T; sqrt(pi)/2 held as 0.886226925428.
  double gamma_factor = 1.0;
  for (int k = 0; k < m; ++k) gamma_factor *= m - 0.5 - k;
  const double finf = ipow(1.0 / t, m) * 0.886226925428 * std::sqrt(1.0 / t) * gamma_factor;
  const double c = 0.5 * e / t;
  // The term limit grows with T; beyond 50 the correction vanishes after its first term anyway.
  const int nmax = m + (t < 1.0e6 ? static_cast<int>(t) : 1000000);
  double a = 1.0, b = 1.0;
  bool converged = false;
  for (int k = 1; k <= nmax - 1; ++k) {
    a = (k == 1) ? (m - 0.5) / t : a * (m - 0.5 - (k - 1)) / t;
    b += a;
    if (std::abs(c / finf * a / b) <= 1e-8) {
      converged = true;
      break;
    }
  }
  if (!converged) fmch_warning(m, t);
  return finf - b * c;
}

}  // namespace

int monomials_through(int l) { return (l + 1) * (l + 2) * (l + 3) / 6; }

int monomial_index(int px, int py, int pz) { return monomial_of(px, py, pz); }

// ---- Gaussian product and one-centre pieces ----

void rhftce(farray_view<double, 1> c, const double a[3], const double e[3], int idx) {
  if (idx <= 1 || idx > 20) return;
  const int ax = lin(idx), ay = min(idx), az = nin(idx);
  const double dx = e[0] - a[0], dy = e[1] - a[1], dz = e[2] - a[2];
  const double cidx = c(idx);
  // (x-Ax)^ax = sum_px binom(ax, px) dx^(ax-px) (x-Ex)^px, and likewise for y and z.
  for (int px = 0; px <= ax; ++px)
    for (int py = 0; py <= ay; ++py)
      for (int pz = 0; pz <= az; ++pz) {
        if (px == ax && py == ay && pz == az) continue;
        c(monomial_index(px, py, pz)) = binomial(ax, px) * ipow(dx, ax - px) * binomial(ay, py) * ipow(dy, ay - py) *
                                        binomial(az, pz) * ipow(dz, az - pz) * cidx;
      }
}

void prod(farray_view<const double, 1> a, farray_view<const double, 1> b, farray_view<double, 1> dd, int ia, int ib) {
  const int la = lmni(ia), lb = lmni(ib);
  const int na = monomials_through(la), nb = monomials_through(lb), nd = monomials_through(la + lb);
  for (int k = 1; k <= nd; ++k) dd(k) = 0.0;
  for (int p = 1; p <= na; ++p)
    for (int q = 1; q <= nb; ++q) dd(monomial_index(lin(p) + lin(q), min(p) + min(q), nin(p) + nin(q))) += a(p) * b(q);
}

void divpt(const double a[3], double alpha, const double b[3], double beta, double s1, double s2, double e[3],
           double& gamma, double& k) {
  gamma = alpha + beta;
  double r2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    e[c] = (alpha * a[c] + beta * b[c]) / gamma;
    r2 += (b[c] - a[c]) * (b[c] - a[c]);
  }
  const double kappa = alpha * beta * r2 / gamma;
  k = kappa > kappa_cut + s1 + s2 ? 0.0 : std::exp(-kappa);
}

double olap(int l, int m, int n, double gamma) {
  if (odd(l) || odd(m) || odd(n)) return 0.0;
  const double pg = pi / gamma;
  return pg * std::sqrt(pg) * ipow(thehlf / gamma, l / 2 + m / 2 + n / 2) * dftr(l / 2) * dftr(m / 2) * dftr(n / 2);
}

void opad1(int l, int m, int n, double gamma, double& out) { out = olap(l, m, n, gamma); }

double olap2(int l, int m, int n, double p, double h) {
  int q = 0;
  double f = 0.0;
  lmnpre(l, m, n, q, f);
  if (f == 0.0) return 0.0;
  return p * ipow(h, q) * f;
}

void lmnpre(int l, int m, int n, int& q, double& f) {
  if (odd(l) || odd(m) || odd(n)) {
    q = 0, f = 0.0;
    return;
  }
  q = l / 2 + m / 2 + n / 2;
  f = dftr(l / 2) * dftr(m / 2) * dftr(n / 2);
}

void opap4(int l, int m, int n, double gamma, double& out, const double e[3]) {
  // M(a) M(b) M(c) with M(k) = dftr(k/2) (1/(2 gamma))^(k/2) for even k, 0 for odd k.
  const double h = 1.0 / (2.0 * gamma);
  auto moments = [h](int a, int b, int c) { return olap2(a, b, c, 1.0, h); };
  const double g = moments(l, m, n);
  const double fx = moments(l + 2, m, n), fy = moments(l, m + 2, n), fz = moments(l, m, n + 2);
  const double ix = moments(l + 1, m, n), iy = moments(l, m + 1, n), iz = moments(l, m, n + 1);
  const double px = e[0] - abfunc::ra[0], py = e[1] - abfunc::ra[1], pz = e[2] - abfunc::ra[2];
  const double alpha = abfunc::ga;
  const int la = lmni(abfunc::ia);
  // -1/2 nabla^2 on the bra Gaussian with a harmonic angular factor of degree la:
  //   alpha (2 la + 3) <term> - 2 alpha^2 <term |r-A|^2>,  r - A = (r - E) + P,  P = E - A.
  const double b0 = 2.0 * alpha * (px * px + py * py + pz * pz) - (2 * la + 3);
  const double pg = pi / gamma;
  out = pg * std::sqrt(pg) * (-alpha) * (b0 * g + 2.0 * alpha * (fx + fy + fz + 2.0 * (px * ix + py * iy + pz * iz)));
}

void opab1(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]) {
  const double g = olap(l, m, n, gamma);
  out(1) = olap(l + 1, m, n, gamma) + d[0] * g;
  out(2) = olap(l, m + 1, n, gamma) + d[1] * g;
  out(3) = olap(l, m, n + 1, gamma) + d[2] * g;
}

namespace {

// (x-Cx)^2 = (x-Ex)^2 + 2 Dx (x-Ex) + Dx^2, and likewise for y and z: out(first .. first+2).
void squared_moments(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3], int first) {
  const double g = olap(l, m, n, gamma);
  out(first) = (2.0 * olap(l + 1, m, n, gamma) + g * d[0]) * d[0] + olap(l + 2, m, n, gamma);
  out(first + 1) = (2.0 * olap(l, m + 1, n, gamma) + g * d[1]) * d[1] + olap(l, m + 2, n, gamma);
  out(first + 2) = (2.0 * olap(l, m, n + 1, gamma) + g * d[2]) * d[2] + olap(l, m, n + 2, gamma);
}

}  // namespace

void opab4(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]) {
  squared_moments(l, m, n, gamma, out, d, 1);
}

void opab46(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]) {
  squared_moments(l, m, n, gamma, out, d, 4);
  const double g = olap(l, m, n, gamma);
  // (x-Cx)(y-Cy) = (x-Ex)(y-Ey) + Dx (y-Ey) + Dy (x-Ex) + Dx Dy, and the xz, yz pairs alike.
  out(7) = olap(l + 1, m + 1, n, gamma) + d[0] * olap(l, m + 1, n, gamma) + d[1] * olap(l + 1, m, n, gamma) +
           d[0] * d[1] * g;
  out(8) = olap(l + 1, m, n + 1, gamma) + d[0] * olap(l, m, n + 1, gamma) + d[2] * olap(l + 1, m, n, gamma) +
           d[0] * d[2] * g;
  out(9) = olap(l, m + 1, n + 1, gamma) + d[1] * olap(l, m, n + 1, gamma) + d[2] * olap(l, m + 1, n, gamma) +
           d[1] * d[2] * g;
}

void opac3(int l, int m, int n, double gamma, double& out, const double d[3]) {
  const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  out = ipow(-d[0], l) * ipow(-d[1], m) * ipow(-d[2], n) * std::exp(-gamma * d2);
}

// ---- Boys function and nuclear attraction ----

void fmc(int m, double t, double& e, double& f) {
  e = t < 50.0 ? std::exp(-t) : 0.0;
  f = boys(m, t, e);
}

void boys_table(double t, farray_view<double, 1> fnu) {
  const double e = t < 50.0 ? std::exp(-t) : 0.0;
  fnu(6) = boys(6, t, e);
  for (int k = 5; k >= 1; --k) fnu(k) = (2.0 * t * fnu(k + 1) + e) / (2 * k + 1);
  fnu(0) = e + 2.0 * t * fnu(1);
}

void opaa0(int l, int m, int n, double gamma, double& out, const double pc[3]) {
  double pref = fn(l) * fn(m) * fn(n) * (6.283185307179586 / gamma);
  if (odd(l + m + n)) pref = -pref;
  const double eps = 0.25 / gamma;
  const double t = gamma * (pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2]);
  double fnu_store[7];
  farray_view<double, 1> fnu(fnu_store, {7});
  fnu.with_lbounds({0});
  boys_table(t, fnu);
  const double dp_store[3] = {1.0, eps, eps * eps};
  farray_view<const double, 1> dp(dp_store, {3});
  dp.with_lbounds({0});
  out = -pref * aainer(0, 0, 0, l, m, n, pc, dp, fnu, fn.view(), fd.view());
}

double aainer(int i, int j, int k, int ii, int jj, int kk, const double pc[3], farray_view<const double, 1> dp,
              farray_view<const double, 1> fnu, farray_view<const double, 1> fact,
              farray_view<const double, 1> inv_fact) {
  // V = sum over r, u (x), s, v (y), t, w (z) of Qx Qy Qz eps^(r+s+t) eps^(u+v+w) (-1)^(u+v+w) F_nu(T),
  // nu = N - 2(r+s+t) - (u+v+w); Qx = ii!/(r! (ii-2r)!) ... PCx^(e_x) / (u! e_x!), e_x = i+ii-2r-2u.
  // J. Phys. Soc. Jpn. 21, 2313 (1966).
  const int n = i + j + k + ii + jj + kk;
  const bool zx = std::abs(pc[0]) <= pc_zero, zy = std::abs(pc[1]) <= pc_zero, zz = std::abs(pc[2]) <= pc_zero;
  // One direction's factor, or false when its power is skipped (a zero component to a positive power).
  auto q = [&](int r, int u, int a, int aa, double p, bool zero, double& out) {
    const int ex = a + aa - 2 * r - 2 * u;
    if (zero && ex > 0) return false;
    out = inv_fact(r) * inv_fact(aa - 2 * r) * fact(a + aa - 2 * r) * inv_fact(u) * inv_fact(ex) *
          (zero ? 1.0 : ipow(p, ex));
    return true;
  };
  double sum = 0.0;
  for (int r = 0; r <= ii / 2; ++r)
    for (int s = 0; s <= jj / 2; ++s)
      for (int t = 0; t <= kk / 2; ++t)
        for (int u = 0; u <= (i + ii - 2 * r) / 2; ++u)
          for (int v = 0; v <= (j + jj - 2 * s) / 2; ++v)
            for (int w = 0; w <= (k + kk - 2 * t) / 2; ++w) {
              double qx = 0.0, qy = 0.0, qz = 0.0;
              if (!q(r, u, i, ii, pc[0], zx, qx) || !q(s, v, j, jj, pc[1], zy, qy) || !q(t, w, k, kk, pc[2], zz, qz))
                continue;
              const int nu = n - 2 * (r + s + t) - (u + v + w);
              const double sign = odd(u + v + w) ? -1.0 : 1.0;
              sum += qx * qy * qz * dp(r + s + t) * dp(u + v + w) * fnu(nu) * sign;
            }
  return sum;
}

// ---- Primitive pairs ----

void no_f_functions() { vorn::stop("no f-fkt."); }

namespace {

// A primitive pair reduced to its product Gaussian and product polynomial.
struct pair_product {
  double e[3];     // product centre E
  double gamma;    // alpha + beta
  double k;        // exp(-kappa), 0 beyond the cut
  double dd[84];   // product polynomial in (r - E), one coefficient per monomial
  int nterms;      // monomials of degree at most la + lb
};

// Writes the pair record and returns whether the pair holds an f function (index above 10).
bool enter_pair(const double a[3], const double b[3], double alpha, double beta, int ia, int ib) {
  for (int c = 0; c < 3; ++c) abfunc::ra[c] = a[c], abfunc::rb[c] = b[c];
  abfunc::ga = alpha, abfunc::gb = beta, abfunc::ia = ia, abfunc::ib = ib;
  return ia > 10 || ib > 10;
}

// Product centre, prefactor and the product of both functions re-expanded about E.
void product_polynomial(const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
                        pair_product& p) {
  double aa_store[20] = {}, bb_store[20] = {};
  farray_view<double, 1> aa(aa_store, {20}), bb(bb_store, {20});
  aa(ia) = 1.0, bb(ib) = 1.0;
  divpt(a, alpha, b, beta, 0.0, 0.0, p.e, p.gamma, p.k);
  rhftce(aa, a, p.e, ia);
  rhftce(bb, b, p.e, ib);
  prod(aa, bb, farray_view<double, 1>(p.dd, {84}), ia, ib);
  p.nterms = monomials_through(lmni(ia) + lmni(ib));
}

// Calls f(k, l, m, n) for every term of the product that enters the sums: the single term of an s-s
// pair always, any other term only when its coefficient exceeds 1e-8 in size.
template <class F>
void for_each_term(const pair_product& p, F&& f) {
  for (int k = 1; k <= p.nterms; ++k) {
    if (p.nterms > 1 && std::abs(p.dd[k - 1]) <= dd_cut) continue;
    f(k, lin(k), min(k), nin(k));
  }
}

// v(first .. first+nat-1) += w <term| attraction to atom j>, j = 1 .. nat.
void add_attraction(int nat, const farray<double, 2>& xyz, const pair_product& p, int l, int m, int n, double w,
                    farray_view<double, 1> v, int first) {
  for (int j = 1; j <= nat; ++j) {
    const double pc[3] = {p.e[0] - xyz(1, j), p.e[1] - xyz(2, j), p.e[2] - xyz(3, j)};
    double t = 0.0;
    opaa0(l, m, n, p.gamma, t, pc);
    v(first + j - 1) += w * t;
  }
}

void clear(farray_view<double, 1> v, int count) {
  for (int i = 1; i <= count; ++i) v(i) = 0.0;
}

// The opening every member shares: the pair record, the result places 1..count cleared, then the
// product of the pair; false (and no product) for a pair with an f function.
bool begin_pair(const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
                farray_view<double, 1> out, int count, pair_product& p) {
  const bool f = enter_pair(a, b, alpha, beta, ia, ib);
  clear(out, count);
  if (f) return false;
  product_polynomial(a, b, alpha, beta, ia, ib, p);
  return true;
}

// The energy members: v(1) overlap, v(2) kinetic energy when asked for, then the attraction to a unit
// charge at each of the nat atoms; every term weighted by K dd(k). An f function ends the run.
void energy_integrals(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
                      double beta, int ia, int ib, farray_view<double, 1> v, bool kinetic) {
  const int first_attraction = kinetic ? 3 : 2;
  pair_product p;
  if (!begin_pair(a, b, alpha, beta, ia, ib, v, first_attraction - 1 + nat, p)) no_f_functions();
  for_each_term(p, [&](int k, int l, int m, int n) {
    const double w = p.k * p.dd[k - 1];
    v(1) += w * olap(l, m, n, p.gamma);
    if (kinetic) {
      double t = 0.0;
      opap4(l, m, n, p.gamma, t, p.e);
      v(2) += w * t;
    }
    add_attraction(nat, xyz, p, l, m, n, w, v, first_attraction);
  });
}

}  // namespace

void propa_stv(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
               double beta, int ia, int ib, farray_view<double, 1> v) {
  energy_integrals(nat, xyz, a, b, alpha, beta, ia, ib, v, true);
}

void propa_sv(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
              double beta, int ia, int ib, farray_view<double, 1> v) {
  energy_integrals(nat, xyz, a, b, alpha, beta, ia, ib, v, false);
}

void propa_st(int /*nat*/, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
              double beta, int ia, int ib, farray_view<double, 1> v) {
  energy_integrals(0, xyz, a, b, alpha, beta, ia, ib, v, true);  // no attraction: the atoms are not read
}

void propa_s(int /*nat*/, const farray<double, 2>& /*xyz*/, const double a[3], const double b[3], double alpha,
             double beta, int ia, int ib, double& s) {
  s = 0.0;
  if (enter_pair(a, b, alpha, beta, ia, ib)) return;
  pair_product p;
  product_polynomial(a, b, alpha, beta, ia, ib, p);
  double sum = 0.0;
  for_each_term(p, [&](int k, int l, int m, int n) { sum += p.dd[k - 1] * olap(l, m, n, p.gamma); });
  s = p.k * sum;
}

void propa_std(int /*nat*/, const farray<double, 2>& /*xyz*/, const double a[3], const double b[3], double alpha,
               double beta, int ia, int ib, farray_view<double, 1> v) {
  pair_product p;
  if (!begin_pair(a, b, alpha, beta, ia, ib, v, 5, p)) no_f_functions();
  double sum[5] = {};
  for_each_term(p, [&](int k, int l, int m, int n) {
    double t_store[3];
    farray_view<double, 1> t(t_store, {3});
    opab1(l, m, n, p.gamma, t, p.e);  // moments about the origin: D = E
    double kin = 0.0;
    opap4(l, m, n, p.gamma, kin, p.e);
    const double dk = p.dd[k - 1];
    for (int c = 0; c < 3; ++c) sum[c] += dk * t_store[c];
    sum[3] += dk * olap(l, m, n, p.gamma);
    sum[4] += dk * kin;
  });
  for (int i = 1; i <= 5; ++i) v(i) = p.k * sum[i - 1];
}

namespace {

// The moment members: zero result places, f check, then K sum_k dd(k) t_k over `count` places of the
// term vector that fill(l, m, n, gamma, t, D) writes, D = E - C. Returns false for an f pair.
template <class Fill>
bool moments_about(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
                   farray_view<double, 1> out, int count, Fill&& fill) {
  pair_product p;
  if (!begin_pair(a, b, alpha, beta, ia, ib, out, count, p)) return false;
  const double d[3] = {p.e[0] - c[0], p.e[1] - c[1], p.e[2] - c[2]};
  double sum[9] = {};
  for_each_term(p, [&](int k, int l, int m, int n) {
    double t_store[9] = {};
    fill(l, m, n, p.gamma, farray_view<double, 1>(t_store, {9}), d);
    for (int i = 0; i < count; ++i) sum[i] += p.dd[k - 1] * t_store[i];
  });
  for (int i = 1; i <= count; ++i) out(i) = p.k * sum[i - 1];
  return true;
}

}  // namespace

void propa_dip(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
               farray_view<double, 1> d) {
  if (!moments_about(c, a, b, alpha, beta, ia, ib, d, 3, opab1)) return;
  // The package's dipole carries the electron's charge sign.
  for (int i = 1; i <= 3; ++i) d(i) = -d(i);
}

void propa_sec(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
               farray_view<double, 1> q) {
  moments_about(c, a, b, alpha, beta, ia, ib, q, 3, opab4);
}

void propa_dq(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
              farray_view<double, 1> q) {
  auto dipole_and_second = [](int l, int m, int n, double gamma, farray_view<double, 1> t, const double d[3]) {
    opab1(l, m, n, gamma, t, d);
    opab46(l, m, n, gamma, t, d);
  };
  if (!moments_about(c, a, b, alpha, beta, ia, ib, q, 9, dipole_and_second)) no_f_functions();
}

}  // namespace vorn::intpack

namespace vorn::intpack::abfunc {

void reset() {
  for (int c = 0; c < 3; ++c) ra[c] = 0.0, rb[c] = 0.0;
  ga = 0.0, gb = 0.0, ia = 0, ib = 0;
}

}  // namespace vorn::intpack::abfunc
