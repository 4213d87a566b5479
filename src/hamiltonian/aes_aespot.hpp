// Anisotropic electrostatics: atoms as point charges, dipoles and traceless quadrupoles, with
// damped R^-3 .. R^-9 interaction kernels, the potentials of the multipoles at each atom referred
// to the coordinate origin of the integrals, the energy, and the one-electron Fock term.
//
// Layouts: dipoles dipm(3, n) as x, y, z; quadrupoles qp(6, n) packed xx, xy, yy, xz, yz, zz;
// second-moment integrals and quadrupole potentials vq(6, n) in the integral order xx, yy, zz, xy,
// xz, yz. AO-pair lists hold columns (i, j) with i >= j.
#pragma once

#include <array>
#include <vector>

#include "common/farray.hpp"
#include "driver/packed.hpp"

namespace jov_aespot {

using vorn::farray;

// Cartesian and spherical function counts per angular momentum 0..3.
inline constexpr int llao[4] = {1, 3, 6, 10};
inline constexpr int llao2[4] = {1, 3, 5, 7};

// Lists the AO pairs (i >= j) whose dipole norm |d|^2 or quadrupole norm (squared Frobenius norm
// of the symmetric second-moment tensor) exceeds 0.01 thr; ndp and nqp become the numbers stored.
// The lists must have room for them (count with count_dpint / count_qpint); a list too short stops
// the run instead of writing past its end.
void setdqlist(int ndim, int& ndp, int& nqp, double thr, const vorn::packed_components& d_at,
               const vorn::packed_components& qint_at, farray<int, 2>& dlist, farray<int, 2>& qlist);

// Damped kernels of every atom pair i /= j within 200 Bohr (distances from bascom::rab, pair
// radii parcom::zr3_aesr0, scales parcom::zr3_glob at glob::aes_gab3, aes_gab5, aes_gab7), packed
// (n(n+1)/2, at lin(i, j)):
//   gab3 = aes_gab3 f3 / R^3, f3 = 0.5 (1 - erf(-kdmp3 (R - R0)))
//   gab5, gab7 = aes_gab5, aes_gab7 f5 / R^5, R^7;  gab9 = -0.003 f5 / R^9,
//   f5 = 0.5 (1 - erf(-kdmp5 (R - R0))).
// The diagonal and farther pairs keep the caller's values. xyz and the sixth argument are unused.
// Records: reads bascom (rab) and parcom (zr3_aesr0, zr3_glob).
void mmomgaberf(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, double kdmp3, double kdmp5,
                int reserved, farray<double, 1>& gab3, farray<double, 1>& gab5, farray<double, 1>& gab7,
                farray<double, 1>& gab9);

// Atomic dipoles and traceless quadrupoles of the electrons of the total density (p packed,
// (ndim(ndim+1)/2, nspin)), each AO pair's moments split between the atoms of its two AOs and
// taken about each atom's centre: dipm = R_A P S - P D, second moment -(P Q - R_A P D - P D R_A
// + R_A R_A P S), then Theta = 3/2 q - 1/2 tr(q). dipm and qp are overwritten.
// With pairs (from moment_pairs of the same integrals), only the listed AO pairs are visited: the
// others add exact zeros, so the moments are the same to the last bit.
void mmompop(int n, int ndim, int nspin, const farray<int, 1>& aoat, const farray<double, 2>& xyz,
             const farray<double, 2>& p, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
             const vorn::packed_components& qint_at, farray<double, 2>& dipm, farray<double, 2>& qp,
             const std::vector<std::array<int, 2>>* pairs = nullptr);

// The AO pairs (mu, nu), nu <= mu, in the order of the packed lower triangle, for which the overlap,
// a dipole or a second-moment integral is not zero.
std::vector<std::array<int, 2>> moment_pairs(int ndim, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
                                             const vorn::packed_components& qint_at);

// Potentials that the charges q, dipoles and quadrupoles of all other atoms exert on each atom,
// from the packed kernels gab3 and gab5, with the shift of the expansion to the coordinate origin folded
// into vs and vd. vs(n), vd(3, n), vq(6, n) are overwritten. at is unused.
void setvsdq(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& q,
             const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
             const farray<double, 1>& gab5, farray<double, 1>& vs, farray<double, 2>& vd, farray<double, 2>& vq);

// The same potentials about each atom's own centre (no origin shift).
void setdvsdq(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& q,
              const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
              const farray<double, 1>& gab5, farray<double, 1>& vs, farray<double, 2>& vd, farray<double, 2>& vq);

// Anisotropic energy of all atom pairs: charge-dipole, charge-quadrupole, dipole-dipole,
// dipole-quadrupole and (one third of) quadrupole-quadrupole terms. e is assigned. at is unused.
void aniso_electro(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& q,
                   const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
                   const farray<double, 1>& gab5, const farray<double, 1>& gab7, const farray<double, 1>& gab9,
                   double& e);

// Adds to e the expectation value over the density p of the one-electron anisotropic term:
// e += 1/4 sum_s sum_mu,nu p_s(mu, nu) [S (vs_A + vs_B) + D.(vd_A + vd_B) + Q.(vq_A + vq_B)].
// The second argument is unused.
void fockelectro(int nspin, int reserved, int ndim, const farray<int, 1>& aoat, const farray<double, 2>& p,
                 const farray<double, 2>& s_at, const vorn::packed_components& d_at, const vorn::packed_components& qint_at,
                 const farray<double, 1>& vs, const farray<double, 2>& vd, const farray<double, 2>& vq, double& e);

}  // namespace jov_aespot

namespace vorn {

// Numbers of AO pairs i >= j whose dipole or quadrupole norm exceeds 0.009999999999 thr: a count
// never below what setdqlist stores for the same thr.
void count_dpint(int ndim, int& ndp, const vorn::packed_components& d_at, double thr);
void count_qpint(int ndim, int& nqp, const vorn::packed_components& qint_at, double thr);

// Adds the anisotropic potentials to the packed Fock matrix h of one spin channel over the listed
// AO pairs: h(i, j) += 1/2 [S_ij (vs_A + vs_B)] over slist(2, ns), 1/2 D_ij.(vd_A + vd_B) over
// dlist(2, ndp) and 1/2 Q_ij.(vq_A + vq_B) over qlist(2, nqp), A and B the atoms of i and j.
// n, at, nsh and ao2sh are unused.
void addanisotropich1(int n, const farray<int, 1>& at, int ndim, int nsh, int ns, int ndp, int nqp,
                      const farray<int, 2>& slist, const farray<int, 2>& dlist, const farray<int, 2>& qlist,
                      farray_view<double, 1> h, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
                      const vorn::packed_components& qint_at, const farray<double, 1>& vs, const farray<double, 2>& vd,
                      const farray<double, 2>& vq, const farray<int, 1>& aoat, const farray<int, 1>& ao2sh);

}  // namespace vorn
