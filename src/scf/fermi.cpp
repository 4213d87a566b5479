// Aufbau and Fermi-Dirac orbital occupations.
#include "scf/fermi.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"

namespace vorn {

namespace {

// The HOMO criterion, held in single precision.
constexpr double homo_threshold = double(0.99f);

// Occupations f_i = 1 / (exp((e_i - e_F) / kT) + 1), zero once the exponent reaches 50, into fch;
// returns their sum N and adds dN/de_F = sum_i exp(x_i) / (kT (exp(x_i) + 1)^2) to deriv.
double fermi_occupations(int norb, double kt, double ef, farray_view<const double, 1> eig,
                         farray_view<double, 1> fch, double& deriv) {
  double total = 0.0;
  for (int i = 1; i <= norb; ++i) {
    const double x = (eig(i) - ef) / kt;
    if (x < 50.0) {
      const double e = std::exp(x);
      fch(i) = 1.0 / (e + 1.0);
      deriv += e / (kt * ((e + 1.0) * (e + 1.0)));
    } else {
      fch(i) = 0.0;
    }
    total += fch(i);
  }
  return total;
}

// Fermi level with N(e_F) = nelch by bisection on the monotone electron count, for the rare
// spectra on which the Newton iteration does not settle. The bracket starts where every exponent
// is beyond +-60 (N = 0 and N = norb); the occupations of the returned level are left in fch.
double fermi_level_bisection(int norb, int nelch, double kt, farray_view<const double, 1> eig,
                             farray_view<double, 1> fch) {
  double lo = eig(1), hi = eig(1);
  for (int i = 2; i <= norb; ++i) lo = std::min(lo, eig(i)), hi = std::max(hi, eig(i));
  lo -= 60.0 * kt;
  hi += 60.0 * kt;
  double mid = 0.5 * (lo + hi);
  for (int sweep = 0; sweep < 2000; ++sweep) {
    double unused = 0.0;
    const double count = fermi_occupations(norb, kt, mid, eig, fch, unused);
    if (std::fabs(nelch - count) <= 1e-9) break;
    (count < nelch ? lo : hi) = mid;
    const double next = 0.5 * (lo + hi);
    if (next == lo || next == hi) break;  // the bracket is one rounding step wide
    mid = next;
  }
  double unused = 0.0;
  fermi_occupations(norb, kt, mid, eig, fch, unused);
  return mid;
}

}  // namespace

void occu(int ndim, int nel, int nopen, int& ihomoa, int& ihomob, farray_view<double, 1> focca,
          farray_view<double, 1> foccb) {
  const int nh = nel / 2;
  // Every orbital the filling touches must exist: 1 .. max(nh + 1 + k, nh - k) for odd nel,
  // nh - k + 1 .. nh + k for even nel with k = nopen / 2 pairs opened.
  bool fits = true;
  int k = 0;
  if (nel % 2 != 0) {
    k = (nopen - 1) / 2;
    fits = std::max(nh + 1 + k, nh - k) <= ndim;
  } else {
    fits = nh <= ndim;
    if (nopen > 1) k = nopen / 2, fits = fits && k <= nh && nh + k <= ndim;
  }
  if (!fits) stop("internal error in occu");

  farray<int, 1> count(std::max(ndim, 0));
  for (int i = 1; i <= ndim; ++i) focca(i) = 0.0, foccb(i) = 0.0;
  if (nel % 2 != 0) {
    for (int i = 1; i <= nh + 1 + k; ++i) count(i) += 1;
    for (int i = 1; i <= nh - k; ++i) count(i) += 1;
  } else {
    for (int i = 1; i <= nh; ++i) count(i) = 2;
    if (nopen > 1) {
      for (int i = nh - k + 1; i <= nh; ++i) count(i) -= 1;
      for (int i = nh + 1; i <= nh + k; ++i) count(i) += 1;
    }
  }
  ihomoa = 0, ihomob = 0;
  for (int i = 1; i <= ndim; ++i) {
    if (count(i) >= 1) focca(i) = 1.0;
    if (count(i) == 2) foccb(i) = 1.0;
    if (focca(i) > homo_threshold) ihomoa = i;
    if (foccb(i) > homo_threshold) ihomob = i;
  }
  if (ihomoa < 1) stop("internal error in occu");
}

bool fermismear(bool prt, int norb, int nelch, double temp, farray_view<const double, 1> eig,
                farray_view<double, 1> fch, double& fod, double& efermi, double& ets) {
  if (nelch < 1 || nelch > norb - 1 || !(temp > 0.0)) stop("internal error in fermismear");
  const double kt = k_boltzmann_hartree * temp;

  // Newton iteration on N(e_F) = nelch from the HOMO-LUMO midpoint. The step is taken in the
  // stopping sweep as well, so e_F ends one step beyond the level of the occupations.
  double ef = (eig(nelch) + eig(nelch + 1)) * 0.5;
  double count = 0.0;
  for (int sweep = 1;; ++sweep) {
    double deriv = 0.0;
    count = fermi_occupations(norb, kt, ef, eig, fch, deriv);
    ef += (nelch - count) / (deriv + 1e-14);
    if (std::fabs(nelch - count) <= 1e-9 || sweep >= 200) break;
  }
  const bool bisected = std::fabs(nelch - count) > 1e-9;
  if (bisected) ef = fermi_level_bisection(norb, nelch, kt, eig, fch);
  efermi = ef;

  // Holes below and electrons above the Fermi level.
  fod = 0.0;
  for (int i = 1; i <= norb; ++i) fod += eig(i) < efermi ? 1.0 - fch(i) : fch(i);

  // -T S = kT sum_i [f_i ln f_i + (1 - f_i) ln(1 - f_i)] over the fractionally occupied orbitals
  double s = 0.0;
  for (int i = 1; i <= norb; ++i) {
    const double f = fch(i);
    if (f > 1e-9 && 1.0 - f > 1e-9) s += f * std::log(f) + (1.0 - f) * std::log(1.0 - f);
  }
  ets = k_boltzmann_hartree * temp * s;

  if (prt) put_line(" T,E(Fermi),NFOD : " + ff::F(temp, 10, 3) + ff::F(efermi, 10, 3) + ff::F(fod, 10, 6));
  return bisected;
}

void get_perm_occ(int ndim, int nel, int nwin, farray_view<const double, 1> pocc, farray_view<double, 2> focc2) {
  const int nh = nel % 2 != 0 ? (nel + 1) / 2 : nel / 2;
  const int kh = nwin / 2;
  const int m = nh - kh;
  const bool fits = kh <= nh && m <= ndim &&
                    (kh < 1 || (nh + kh <= ndim && pocc.extent(1) >= std::int64_t{nwin} + 2 * kh));
  if (!fits) stop("internal error in get_perm_occ");

  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= ndim; ++i) focc2(i, j) = 0.0;
  if (m != 0)
    for (int i = 1; i <= m; ++i) focc2(i, 1) = focc2(i, 2) = 1.0;
  for (int j = 1; j <= 2 * kh; ++j) {
    focc2(m + j, 1) = pocc(j);
    focc2(m + j, 2) = pocc(nwin + j);
  }
}

}  // namespace vorn
