// One-electron integrals over pairs of primitive Cartesian Gaussians: overlap, kinetic energy,
// nuclear attraction, dipole and second moments.
//
// A pair chi_a = (x-Ax)^ax (y-Ay)^ay (z-Az)^az exp(-alpha |r-A|^2), chi_b (centre B, exponent beta)
// is reduced to one Gaussian exp(-gamma |r-E|^2) at the product centre E (Gaussian product theorem);
// both polynomial factors are re-expanded about E and multiplied into one polynomial in (r-E), and
// every monomial of that polynomial is integrated as a one-centre term. Positions in Bohr, exponents
// in Bohr^-2. Vectors of 20, 84 or more values are 1-based views; 3-vectors are plain x, y, z arrays.
//
// Function index (1..20): 1 s; 2 x, 3 y, 4 z; 5 xx, 6 yy, 7 zz, 8 xy, 9 xz, 10 yz; 11 xxx, 12 yyy,
// 13 zzz, 14 xxy, 15 xxz, 16 xyy, 17 yyz, 18 xzz, 19 yzz, 20 xyz: the program's Cartesian AO order.
// The monomial table extends it by degree to 84 monomials (degree 6).
//
// Not re-entrant: the pair routines write the process-wide pair record `abfunc`, which `opap4`
// reads; one pair evaluation at a time.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace vorn::intpack {

// Powers of x, y and z of monomial k = 1..84. The x table is unrelated to the packed index vorn::lin.
extern const farray<int, 1> lin, min, nin;  // (84)
extern const farray<int, 1> lmni;           // (35) degree of monomial k
extern const farray<double, 1> dftr;        // (0:6) (2h-1)!!: 1, 1, 3, 15, 105, 945, 10395
inline constexpr double pi = 3.141592653589793;
inline constexpr double thehlf = 0.5;

// Factorials and reciprocal factorials of the attraction sum, indexed 0..6. fd keeps the 13
// significant digits the package holds (0.1666666666667, ...), not 1/k! to full precision.
extern const farray<double, 1> fn, fd;  // (0:6)

// Number of monomials of degree at most l: 1, 4, 10, 20, 35, 56, 84 for l = 0..6.
int monomials_through(int l);
// Index (1..84) of the monomial x^px y^py z^pz, px + py + pz <= 6.
int monomial_index(int px, int py, int pz);

// ---- Gaussian product and one-centre pieces ----

// Re-expands c(idx) times function idx centred at A about E: c(idx) is kept and the coefficient of
// every lower monomial of (x-Ex+dx)^ax (y-Ey+dy)^ay (z-Ez+dz)^az, d = E - A, times c(idx) is stored
// into that monomial's entry. Entries of monomials that do not occur keep their values; idx = 1 or
// idx > 20 changes nothing.
void rhftce(farray_view<double, 1> c, const double a[3], const double e[3], int idx);
// dd(k) = sum of a(p) b(q) over function pairs whose monomials multiply to monomial k. Writes
// exactly dd(1 .. monomials_through(la + lb)), la and lb the degrees of ia and ib; reads a(1..20),
// b(1..20) only as far as those degrees reach.
void prod(farray_view<const double, 1> a, farray_view<const double, 1> b, farray_view<double, 1> dd, int ia, int ib);
// Gaussian product of exp(-alpha|r-A|^2) and exp(-beta|r-B|^2): gamma = alpha + beta,
// E = (alpha A + beta B)/gamma, kappa = alpha beta |B-A|^2 / gamma, K = exp(-kappa), or 0 when kappa
// exceeds 20.723266 + s1 + s2 (the shifts only raise the threshold).
void divpt(const double a[3], double alpha, const double b[3], double beta, double s1, double s2, double e[3],
           double& gamma, double& k);

// Overlap of the monomial (x-Ex)^l (y-Ey)^m (z-Ez)^n exp(-gamma|r-E|^2): 0 for any odd power, else
// (pi/gamma)^(3/2) (1/(2 gamma))^(l/2+m/2+n/2) dftr(l/2) dftr(m/2) dftr(n/2). Powers up to 12.
double olap(int l, int m, int n, double gamma);
void opad1(int l, int m, int n, double gamma, double& out);
// p h^(l/2+m/2+n/2) dftr(l/2) dftr(m/2) dftr(n/2), 0 for any odd power.
double olap2(int l, int m, int n, double p, double h);
// q = l/2 + m/2 + n/2 and f = dftr(l/2) dftr(m/2) dftr(n/2) for even powers; q = 0, f = 0 otherwise.
void lmnpre(int l, int m, int n, int& q, double& f);
// Kinetic energy <-1/2 nabla^2 chi_a | term> with the bra centre, exponent and function taken from
// abfunc (ra, ga, ia): alpha (2 la + 3) <term> - 2 alpha^2 <term |r-A|^2>. Exact for s and p bras and
// for the spherical d combinations; for a lone xx, yy or zz bra it lacks -<exp(-alpha|r-A|^2)|term>.
void opap4(int l, int m, int n, double gamma, double& out, const double e[3]);
// Moments of x-Cx, y-Cy, z-Cz of the term, D = E - C.
void opab1(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]);
// Moments of (x-Cx)^2, (y-Cy)^2, (z-Cz)^2 of the term into out(1..3).
void opab4(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]);
// The second moments xx, yy, zz, xy, xz, yz about C into out(4..9); out(1..3) untouched.
void opab46(int l, int m, int n, double gamma, farray_view<double, 1> out, const double d[3]);
// Value of the term at C: (-Dx)^l (-Dy)^m (-Dz)^n exp(-gamma |D|^2), a zero power giving 1.
void opac3(int l, int m, int n, double gamma, double& out, const double d[3]);

// ---- Boys function and nuclear attraction ----

// Boys function F_m(T) = int_0^1 t^(2m) exp(-T t^2) dt: e = exp(-T) (0 for T >= 50) and f = F_m(T),
// by the series for T <= 20 and the asymptotic expansion above. A value that does not converge
// within its term limit writes " no convergence for fmch" with m and T, and the partial sum is used.
void fmc(int m, double t, double& e, double& f);
// The Boys values F_0(T) .. F_6(T) of the attraction of one term: F_6 as fmc(6, T), the others by
// downward recursion F_k = (2T F_(k+1) + e)/(2k+1). fnu is indexed 0..6.
void boys_table(double t, farray_view<double, 1> fnu);
// Potential energy of the term in the field of a unit positive charge at C, PC = E - C:
// -int term / |r - C| d^3r (negative for an s term). l + m + n <= 5.
void opaa0(int l, int m, int n, double gamma, double& out, const double pc[3]);
// The attraction sum of opaa0 in general form: the tables start at index 0 (dp = 1, eps, eps^2, ...;
// fnu = F_0, F_1, ...; fact = 0!, 1!, ...; inv_fact = 1/0!, 1/1!, ..., the tables fn and fd).
double aainer(int i, int j, int k, int ii, int jj, int kk, const double pc[3], farray_view<const double, 1> dp,
              farray_view<const double, 1> fnu, farray_view<const double, 1> fact,
              farray_view<const double, 1> inv_fact);

// ---- Primitive pairs ----
// The bra has function index ia at A with exponent alpha, the ket ib at B with beta; no contraction
// coefficient or normalisation is applied. Pairs with kappa > 20.723266 give zeros. An f function
// (index above 10) ends the run with "no f-fkt." in the members that say so, and gives zeros in the
// others. nat and xyz (3, nat) are the atoms the attraction is taken to.

// Ends the run (status 1) with "no f-fkt.": the package meets a function it cannot handle.
[[noreturn]] void no_f_functions();

// v(1) overlap, v(2) kinetic energy, v(2+j) attraction to a unit charge at atom j. f: stops.
void propa_stv(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
               double beta, int ia, int ib, farray_view<double, 1> v);
// v(1) overlap, v(1+j) attraction to atom j. f: stops.
void propa_sv(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
              double beta, int ia, int ib, farray_view<double, 1> v);
// v(1) overlap, v(2) kinetic energy (nat and xyz unused). f: stops.
void propa_st(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
              double beta, int ia, int ib, farray_view<double, 1> v);
// s overlap (nat and xyz unused). f: s = 0.
void propa_s(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha, double beta,
             int ia, int ib, double& s);
// v(1..3) dipole moments x, y, z about the origin, v(4) overlap, v(5) kinetic energy. f: stops.
void propa_std(int nat, const farray<double, 2>& xyz, const double a[3], const double b[3], double alpha,
               double beta, int ia, int ib, farray_view<double, 1> v);
// d(1..3) = -<chi_a| x-Cx |chi_b>, ... (sign reversed). f: d = 0.
void propa_dip(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
               farray_view<double, 1> d);
// q(1..3) second moments (x-Cx)^2, (y-Cy)^2, (z-Cz)^2. f: q = 0.
void propa_sec(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
               farray_view<double, 1> q);
// q(1..3) dipole moments about C, q(4..9) second moments xx, yy, zz, xy, xz, yz about C, all with
// positive sign. f: stops.
void propa_dq(const double c[3], const double a[3], const double b[3], double alpha, double beta, int ia, int ib,
              farray_view<double, 1> q);

}  // namespace vorn::intpack

// The pair last handed to a pair routine: bra centre ra, exponent ga and function ia, ket rb, gb, ib.
// One process-wide record; opap4 reads the bra from it.
namespace vorn::intpack::abfunc {

inline double ra[3] = {0.0, 0.0, 0.0};  // Bohr
inline double rb[3] = {0.0, 0.0, 0.0};
inline double ga = 0.0;                 // Bohr^-2
inline double gb = 0.0;
inline int ia = 0;
inline int ib = 0;

// Back to the state at process start (tests).
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("abfunc", &reset);

}  // namespace vorn::intpack::abfunc
