// Exchange-type Fock term of the density with itself, with the two-electron integrals in the
// Mulliken approximation over an AO-pair kernel W.
#pragma once

#include <cstdint>
#include <vector>

#include "common/farray.hpp"

namespace vorn {

// For each spin channel s (bascom::nspin of them, bascom::ndim AOs):
//   X_s  = S P_s, returned as a full matrix for the one-centre term and the spin contamination;
//   Fx_s = -f Kx_s, Kx_mu,nu = sum_lambda,sigma P_lambda,sigma (mu lambda|nu sigma) with
//          (mu nu|lambda sigma) ~ 1/4 S_mu,nu S_lambda,sigma (W_mu,lambda + W_mu,sigma + W_nu,lambda + W_nu,sigma),
//          packed, overwritten;
//   E    = sum_s 1/2 sum_ij P_s,ij Fx_s,ij.
// f = 0.5 with one channel (P the total density), 1.0 per channel with two.
// W (ndim, ndim) symmetric; S packed overlap; P (ndim(ndim+1)/2, nspin); X (ndim, ndim, nspin);
// Fx (ndim(ndim+1)/2, nspin).
// Records: reads bascom (ndim, nspin).
void setfock_mat(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E);

// The AO-pair kernel W as the Coulomb kernels make it (setgab_lrsh): one value per pair of shells,
// packed over shell numbers (lin), which every AO pair of the two shells carries; first_ao holds
// the first AO of each shell and then ndim + 1 (shell_first_aos). A fifth of the storage of the full
// matrix with two thirds of a shell per AO (C and H), a ninth with d shells.
struct shell_pair_kernel {
  farray<double, 1> values;
  std::vector<int> first_ao;
};

// The full matrices the term works on, which an SCF keeps over its iterations: Sf, the expanded
// overlap (blowsym of S, set by the caller) unless `overlap` names the caller's full overlap
// matrix, and the density and product matrices of one channel.
struct exchange_scratch {
  farray<double, 2> Sf, Pf, A, B;
  const farray<double, 2>* overlap = nullptr;
  const farray<double, 2>& S() const { return overlap ? *overlap : Sf; }
  std::vector<double> wcol;  // one column of a shell-pair kernel
  // With onsite_only, X is not written: of S P only the on-site blocks are kept, in onsite
  // (onsite_size() values per channel, nspin channels), which is all the one-centre term reads. A
  // closed shell, whose spin contamination is zero, then holds no full S P.
  bool onsite_only = false;
  farray<double, 2> onsite;
  // Which blocks of Sf, cut into panels of overlap_panel AOs, hold a non-zero element; made from Sf
  // on the first call after new_overlap(). The products with S then skip the blocks of zeros that
  // a large molecule's overlap has between distant atoms.
  std::vector<char> nonzero_blocks;
  int panels = 0;
  bool sparse = false;
  double fill = 1.0;  // the part of the blocks that hold a non-zero element
  bool pattern_ready = false;
  void new_overlap() { pattern_ready = false; }
  // With defer_fock and one channel, setfock_mat forms the energy and the kernel-scaled matrices
  // (in Pf, A and B) but leaves the two closing products with S and the packing of Fx to
  // finish_exchange_fock: the last density of an SCF needs its energy only. fock_pending says that
  // Pf, A and B hold such matrices (with spin factor pending_f) and Fx is not yet written.
  bool defer_fock = false;
  bool fock_pending = false;
  double pending_f = 0.0;
};

// The on-site blocks of an n x n matrix, atom by atom (bascom::aostart..aoend), each block column-major:
// block A starts at the sum of m_B^2 over the atoms B < A, m the atom's AO count.
std::int64_t onsite_size();

// AOs per panel of the overlap's block pattern: small enough that a chain of 300 atoms keeps 29%
// of its blocks (48% with panels of 64), large enough for efficient block products.
inline constexpr int overlap_panel = 32;

// The density of one channel as P = Y Y^T, Y (ndim, k) column-major with leading dimension ndim: the
// occupation-scaled orbitals the diagonalisation step formed it from.
struct density_factor {
  const double* y = nullptr;
  int k = 0;
  const double* sy = nullptr;  // S Y, the same layout, where the caller has it (null: formed here)
};

// setfock_mat with the caller's scratch; scratch.Sf must hold the expanded S. With factors (one per
// channel, P(:, s) the packed Y_s Y_s^T) S P and S P S are formed from S Y where that takes fewer
// operations than the two products with S (fewer occupied orbitals than about 4/5 of the basis in
// a dense overlap), from the factors' S Y where they carry it; the results agree to rounding.
// With scratch.onsite_only X is neither read nor written, and scratch.onsite receives the on-site
// blocks of S P instead. With scratch.defer_fock and one channel, Fx is left to
// finish_exchange_fock and E is formed from S P and S P S alone,
// E = -f/4 sum_ij W_ij (P_ij (S P S)_ij + (S P)_ij (S P)_ji), the same energy to rounding.
void setfock_mat(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E, exchange_scratch& scratch,
                 const density_factor* factors = nullptr);
// The same with the kernel in its shell-pair form.
void setfock_mat(const shell_pair_kernel& W, const farray<double, 1>& S, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E, exchange_scratch& scratch,
                 const density_factor* factors = nullptr);

// Writes the deferred Fock term of the last setfock_mat call into Fx(:, 1) (packed, overwritten)
// when one is pending (scratch.fock_pending), and clears the mark; nothing otherwise. Fx is then
// what setfock_mat without deferral writes, bit for bit.
void finish_exchange_fock(farray<double, 2>& Fx, exchange_scratch& scratch);

// The same for one density in single-precision products, without X and with f = 1: Fx is the
// single-precision -1/4 (K + K^T). P and Fx are packed (ndim(ndim+1)/2).
// Records: reads bascom (ndim).
void setfock_mat4(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 1>& P,
                  farray<double, 1>& Fx, double& E);

}  // namespace vorn
