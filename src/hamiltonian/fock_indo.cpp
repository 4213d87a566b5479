// One-centre Fock correction of the INDO kind.
#include "hamiltonian/fock_indo.hpp"

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

// Pair type of two angular momenta (l + 1, l' + 1): 1 sp, 2 pp, 3 sd, 4 pd, 5 dd, 6 sf, 7 pf,
// 8 df, 9 ff; 0 for s-s, which has no constant.
constexpr int IPOINT[4][4] = {{0, 1, 3, 6}, {1, 2, 4, 7}, {3, 4, 5, 8}, {6, 7, 8, 9}};
// Offset of a shell's first AO within its atom, and its AO count, by l + 1.
constexpr int ITT[4] = {0, 1, 4, 9};
constexpr int LLAO[4] = {1, 3, 5, 7};

double pair_constant(int la, int lb, int z) {
  const int t = IPOINT[la][lb];
  return t == 0 ? 0.0 : com::gmunu(t, z);
}

}  // namespace

void setfock_indo(const farray<double, 1>& S, const farray<double, 3>& X, const farray<double, 2>& /*P*/,
                  farray<double, 2>& Fx, double& E) {
  const int ndim = bascom::ndim;
  const int nspin = bascom::nspin;
  const double f = nspin == 1 ? 0.5 : 1.0;  // spin factor
  E = 0.0;
  if (ndim <= 0) return;
  farray<double, 2> Sf(ndim, ndim), M(ndim, ndim);
  blowsym(ndim, S, Sf);
  auto lao = [](int mu) { return bascom::bas_lsh(bascom::shell2ao(mu), bascom::at(bascom::aoat(mu))); };
  // Fx(row nu, every column k) += c S(nu, k)
  auto add_row = [&](int s, int nu, double c) {
    for (int k = 1; k <= ndim; ++k) Fx(lin(nu, k), s) += c * Sf(nu, k);
  };
  for (int s = 1; s <= nspin; ++s) {
    // M = 1/2 (X_s + X_s^T), the symmetrised Mulliken population matrix
    for (int j = 1; j <= ndim; ++j)
      for (int i = 1; i <= ndim; ++i) M(i, j) = 0.5 * (X(i, j, s) + X(j, i, s));
    for (int A = 1; A <= bascom::n; ++A) {
      const int z = bascom::at(A);
      const int first = bascom::aostart(A), last = bascom::aoend(A);
      // Off-diagonal one-centre populations: q = -2 g M(mu, nu)
      for (int nu = first; nu < last; ++nu)
        for (int mu = nu + 1; mu <= last; ++mu) {
          const double g = pair_constant(lao(mu), lao(nu), z);
          const double q = -2.0 * g * M(mu, nu);
          for (int k = 1; k <= ndim; ++k) {
            Fx(lin(nu, k), s) += 0.5 * f * q * Sf(mu, k);
            Fx(lin(mu, k), s) += 0.5 * f * q * Sf(nu, k);
          }
          E += f * q * M(mu, nu);
        }
      // Spread within a p, d or f shell: c_nu = -2 g (M(nu, nu) - mean over the shell of M(mu, mu))
      for (int sh = 1; sh <= bascom::bas_nsh(z); ++sh) {
        const int l = bascom::bas_lsh(sh, z);
        if (l < 1) continue;
        const double g = pair_constant(l, l, z);
        const int c = first + ITT[l];
        const int cl = c + LLAO[l] - 1;
        for (int nu = c; nu <= cl; ++nu) {
          for (int mu = c; mu <= cl; ++mu) {
            const double q = 2.0 * g / (2 * l + 1) * M(mu, mu);
            add_row(s, nu, f * q);
            E += 0.5 * f * q * M(nu, nu);
          }
          const double r = -2.0 * g * M(nu, nu);
          add_row(s, nu, f * r);
          E += 0.5 * f * r * M(nu, nu);
        }
      }
    }
  }
}

}  // namespace vorn
