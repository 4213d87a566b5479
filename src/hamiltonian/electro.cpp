// Energies of the isotropic shell electrostatics (first to fourth order) and the band energy.
#include "hamiltonian/electro.hpp"

#include <vector>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/es.hpp"

namespace vorn {

void electro(const farray<double, 1>& h0, const farray<double, 2>& p, const farray<double, 1>& q,
             const farray<double, 1>& qat, const farray<double, 1>& refpop, const farray<double, 1>& cn,
             const farray<double, 1>& x, const farray<double, 1>& c4, const farray<double, 1>& gab,
             const farray<double, 1>& gab3rd, double& es23, double& es1, double& eel) {
  const int nsh = bascom::nsh;
  std::vector<int> atom(static_cast<std::size_t>(nsh) + 1, 0);

  // First order: on-site values and the reference populations of the other atoms.
  es1 = 0.0;
  int first = 1;
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    const int nsha = bascom::bas_nsh(z);
    for (int k = 1; k <= nsha; ++k) {
      const int j = first + k - 1;
      atom[static_cast<std::size_t>(j)] = a;
      es1 += q(j) * es1_onsite(z, k, qat(a), cn(a)).o;
      for (int m = 1; m < first; ++m) es1 += gab(lin(j, m)) * (refpop(m) * q(j) + q(m) * refpop(j));
    }
    first += nsha;
  }

  // E2 = 2 sum_{i<j} gab q_i q_j + sum_i gab_ii q_i^2
  double e2 = 0.0;
  int k = 0;
  for (int i = 1; i <= nsh; ++i) {
    for (int j = 1; j < i; ++j) e2 += 2.0 * gab(++k) * q(i) * q(j);
    e2 += gab(++k) * q(i) * q(i);
  }
  // E3 = sum_ij gab3rd(i, j) q_i qat_A(i) x_i q_j, both orders of every pair
  double e3 = 0.0;
  for (int i = 1; i <= nsh; ++i) {
    const double qi = q(i) * qat(atom[static_cast<std::size_t>(i)]) * x(i);
    for (int j = 1; j <= nsh; ++j) e3 += gab3rd(lin(i, j)) * qi * q(j);
  }
  // E4 = sum_i c4_i q_i^4
  double e4 = 0.0;
  for (int i = 1; i <= nsh; ++i) e4 += c4(i) * q(i) * q(i) * q(i) * q(i);
  es23 = 0.5 * e2 + e3 / 3.0 + 0.25 * e4;

  // Band energy Tr(P H0): the packed diagonal counts half, so 2 b is the sum over both triangles.
  double b = 0.0;
  for (int s = 1; s <= bascom::nspin; ++s) {
    int kk = 0;
    for (int mu = 1; mu <= bascom::ndim; ++mu) {
      for (int nu = 1; nu < mu; ++nu) {
        ++kk;
        b += p(kk, s) * h0(kk);
      }
      ++kk;
      b += 0.5 * p(kk, s) * h0(kk);
    }
  }
  eel = 2.0 * b + es23;
}

}  // namespace vorn
