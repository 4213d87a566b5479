// One-centre Fock correction of the INDO kind.
#include "hamiltonian/fock_indo.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/stop.hpp"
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

// The term over the on-site blocks of S P: x(A, s, i, j) is element (i, j) (0-based within the atom)
// of atom A's block of channel s.
template <class OnSite>
void one_centre(const farray<double, 1>& S, OnSite x, farray<double, 2>& Fx, double& E, bool fock = true) {
  const int ndim = bascom::ndim;
  const int nspin = bascom::nspin;
  const double f = nspin == 1 ? 0.5 : 1.0;  // spin factor
  E = 0.0;
  if (ndim <= 0) return;
  auto lao = [](int mu) { return bascom::bas_lsh(bascom::shell2ao(mu), bascom::at(bascom::aoat(mu))); };
  constexpr int max_ao = 16;  // s, p, d and f functions of one atom
  double M[max_ao][max_ao];
  // D of every atom, max_ao x max_ao each, for the Fock sweep after all atoms' energies.
  std::vector<double> Dall(static_cast<std::size_t>(bascom::n) * max_ao * max_ao);
  auto Dof = [&](int A) { return &Dall[static_cast<std::size_t>(A - 1) * max_ao * max_ao]; };
  auto D = [&](int A, int i, int j) -> double& { return Dof(A)[i * max_ao + j]; };
  for (int s = 1; s <= nspin; ++s) {
    for (int A = 1; A <= bascom::n; ++A) {
      const int z = bascom::at(A);
      const int first = bascom::aostart(A), last = bascom::aoend(A);
      const int m = last - first + 1;
      if (m > max_ao) stop("one-centre term: more than 16 AOs on atom " + std::to_string(A));
      // On-site block of the symmetrised population matrix M = 1/2 (S P + P S).
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) M[i][j] = 0.5 * (x(A, s, i, j) + x(A, s, j, i));
      // E_A = -f sum_{mu<nu} 2 g_l(mu)l(nu) M_mu,nu^2 - f sum_shells g_ll sum_nu (M_nu,nu - shell mean)^2.
      // D = 1/2 dE_A/dM (M symmetric): -f g M_mu,nu off the diagonal, -f g_ll (M_nu,nu - mean) on it.
      for (int i = 0; i < m; ++i) {
        D(A, i, i) = 0.0;
        for (int j = 0; j < i; ++j) {
          const double g = pair_constant(lao(first + i), lao(first + j), z);
          D(A, i, j) = D(A, j, i) = -f * g * M[i][j];
          E -= 2.0 * f * g * M[i][j] * M[i][j];
        }
      }
      for (int sh = 1; sh <= bascom::bas_nsh(z); ++sh) {
        const int l = bascom::bas_lsh(sh, z);
        if (l < 1) continue;
        const double g = pair_constant(l, l, z);
        const int c = ITT[l];
        double mean = 0.0;
        for (int k = c; k < c + LLAO[l]; ++k) mean += M[k][k];
        mean /= LLAO[l];
        for (int k = c; k < c + LLAO[l]; ++k) {
          const double dev = M[k][k] - mean;
          D(A, k, k) = -f * g * dev;
          E -= f * g * dev * dev;
        }
      }
    }
    if (!fock) continue;
    // The Fock term is the derivative of the energy with respect to the density, dM = 1/2 (S dP +
    // dP S): F = S D + D S with D block-diagonal by atoms. Element (a, b) collects (D S)_ab + (D S)_ba,
    // the diagonal element 2 (D S)_aa. Between atoms B < A, (D S)_ba is added before (D S)_ab, as
    // atom by atom; the packed triangle is swept row by row, where the rows of a's atom and row a
    // lie close together. The atoms' AOs follow one another, so the AOs b < a of other atoms are
    // those of the atoms before a's. Element lin(r, c), c <= r, of a packed array p is
    // p.data()[row_offset(r) + c].
    const double* s0 = S.data();
    double* f0 = &Fx(1, s);
    auto row_offset = [](int r) { return static_cast<std::ptrdiff_t>(r) * (r - 1) / 2 - 1; };
    for (int A = 1; A <= bascom::n; ++A) {
      const int fa = bascom::aostart(A), ma = bascom::aoend(A) - fa + 1;
      std::ptrdiff_t rows_a[max_ao];  // the packed rows fa + j of a's atom
      for (int j = 0; j < ma; ++j) rows_a[j] = row_offset(fa + j);
      for (int a = fa; a < fa + ma; ++a) {
        const double* da = Dof(A) + (a - fa) * max_ao;
        const std::ptrdiff_t ra = row_offset(a);  // s0[ra + c] = S(lin(a, c)) for c <= a
        for (int B = 1; B < A; ++B) {
          const int fb = bascom::aostart(B), mb = bascom::aoend(B) - fb + 1;
          for (int b = fb; b < fb + mb; ++b) {
            const double* db = Dof(B) + (b - fb) * max_ao;
            double r_ba = 0.0, r_ab = 0.0;
            for (int j = 0; j < mb; ++j) r_ba += db[j] * s0[ra + fb + j];
            for (int j = 0; j < ma; ++j) r_ab += da[j] * s0[rows_a[j] + b];
            f0[ra + b] += r_ba;
            f0[ra + b] += r_ab;
          }
        }
      }
    }
    for (int A = 1; A <= bascom::n; ++A) {
      const int first = bascom::aostart(A), last = bascom::aoend(A);
      const int m = last - first + 1;
      for (int i = 0; i < m; ++i) {
        const int nu = first + i;
        for (int k = first; k <= last; ++k) {
          double r = 0.0;
          for (int j = 0; j < m; ++j) r += D(A, i, j) * S(lin(first + j, k));
          Fx(lin(nu, k), s) += k == nu ? 2.0 * r : r;
        }
      }
    }
  }
}

}  // namespace

void setfock_indo(const farray<double, 1>& S, const farray<double, 3>& X, const farray<double, 2>& /*P*/,
                  farray<double, 2>& Fx, double& E) {
  one_centre(S, [&](int A, int s, int i, int j) {
    const int first = bascom::aostart(A);
    return X(first + i, first + j, s);
  }, Fx, E);
}

void setfock_indo_onsite(const farray<double, 1>& S, const farray<double, 2>& blocks, farray<double, 2>& Fx,
                         double& E, bool fock) {
  std::vector<std::int64_t> start(static_cast<std::size_t>(std::max(bascom::n, 0)) + 1, 0);
  for (int A = 1; A <= bascom::n; ++A) {
    const std::int64_t m = bascom::aoend(A) - bascom::aostart(A) + 1;
    start[static_cast<std::size_t>(A)] = start[static_cast<std::size_t>(A) - 1] + m * m;
  }
  one_centre(S, [&](int A, int s, int i, int j) {
    const std::int64_t m = bascom::aoend(A) - bascom::aostart(A) + 1;
    return blocks(start[static_cast<std::size_t>(A) - 1] + i + m * j + 1, s);
  }, Fx, E, fock);
}

}  // namespace vorn
