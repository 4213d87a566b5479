// The state of one SCF calculation, held in one record that the set-up fills and the iterations
// reuse, and the stages of the calculation over it: set-up of the density-independent terms, the
// terms of a density (populations, charges, exchange and one-centre Fock terms, atomic multipoles),
// the Fock matrix of those terms, and the total energy of the density.
//
// Packed matrices hold the lower triangle row by row, npk = ndim(ndim+1)/2 values (`lin`), with a
// last dimension of nspin channels: one channel holds the total density, two the alpha and the
// beta density. The Fock matrix of a channel is the derivative of the total energy with respect to
// that channel's density, F_ij = dE/dP_ij with P_ij and P_ji varied together and counted once each.
#pragma once

#include <array>
#include <vector>

#include "common/farray.hpp"
#include "dispersion/disp_cache.hpp"
#include "dispersion/disp_d4.hpp"
#include "hamiltonian/fock.hpp"
#include "scf/solve.hpp"

namespace vorn {

struct scf_workspace {
  // Sizes of the molecule in bascom the arrays are laid out for.
  int n = 0, ndim = 0, nsh = 0, nspin = 0, npk = 0, ngen = 0;

  // Density-independent terms of the geometry.
  farray<double, 1> cn;      // (n) square roots of the SCF coordination numbers
  farray<double, 1> h0;      // (npk) core Hamiltonian, with the projector potential and a field term
  farray<double, 1> refpop;  // (nsh) reference shell populations
  farray<double, 1> g3, g4;  // (nsh) third- and fourth-order coefficients
  farray<double, 1> gab, gab3;           // packed shell-pair Coulomb kernels, second and third order
  shell_pair_kernel W;                   // AO-pair kernel of the exchange-type term, per shell pair
  farray<double, 1> gab3m, gab5m, gab7m, gab9m;  // packed atom-pair multipole kernels
  farray<int, 2> spairs, dpairs, qpairs;         // overlap, dipole and quadrupole AO-pair lists
  std::vector<std::array<int, 2>> mpairs;       // AO pairs with a non-zero moment integral
  int npairs = 0;
  lumeno_disp_d4::d4_dispersion disp;            // dispersion container and its cache
  lumeno_disp_cache::dispersion_cache cache;
  double erep = 0.0, einc = 0.0, edisp3 = 0.0;   // repulsion, core increments, three-body dispersion

  // The density and its terms.
  farray<double, 2> P;     // (npk, nspin) density of the last diagonalisation (or the start)
  farray<double, 2> psh;   // (nsh, nspin) shell populations: total, and alpha minus beta
  farray<double, 1> qsh, q;  // shell and atomic Mulliken charges
  farray<double, 3> SP;    // (ndim, ndim, nspin) S P per channel, with two channels only (a closed
                           // shell keeps its on-site blocks in xs.onsite)
  farray<double, 2> X;     // (npk, nspin) exchange-type plus one-centre Fock terms
  farray<double, 2> dpat, qpat;  // (3, n), (6, n) atomic dipoles and quadrupoles
  double ex = 0.0, eindo = 0.0;  // exchange-type and one-centre energies
  exchange_scratch xs;           // the exchange-type term's full matrices, with the expanded overlap

  // Potentials of the current charges and moments, and the Fock matrix.
  farray<double, 1> V1a, V1s, V2, V3, Vos, Vd4, vs, V;  // atomic, shell and AO potentials
  farray<double, 2> vd, vq;                             // dipole and quadrupole potentials
  farray<double, 2> F;      // (npk, nspin) Fock matrix: built, its residual F - Fold in the DIIS step,
                            // then the one diagonalised
  farray<double, 2> Fold;   // (npk, nspin) the matrix diagonalised in the previous iteration
  farray<double, 2> E;      // (npk, nspin) DIIS error vector (from the last ngen iterations before
                            // the commutator ones on, empty before)
  farray<double, 3> ehist;         // (npk, ngen, nspin) DIIS history of the error vectors E
  farray<float, 3> fhist, rhist;   // DIIS histories in single precision: the input matrices but the
                                   // newest as differences from Fnewest (npk, ngen - 1, nspin), the
                                   // residuals (npk, ngen, nspin)
  farray<double, 2> Fnewest;       // (npk, nspin) the input matrix of the newest history column

  // Orbitals.
  farray<double, 3> C, Cref;  // (ndim, ndim, nspin) orbitals and the reference orbitals (Cref only
                              // with a restart file or occupations by maximum overlap)
  solve_workspace diag;       // the diagonalisation's matrices and eigen-solver
  farray<double, 2> eps, occ; // (ndim, nspin) orbital energies and reference occupations
  double esmear = 0.0;        // electronic free-energy term -T S of the smeared occupations
  bool allroots = false;      // the last diagonalisation computed every orbital

  // Energies of the current density.
  double ees1 = 0.0, ees23 = 0.0, eh0 = 0.0, eaes = 0.0, edisp2 = 0.0, eos = 0.0, eel = 0.0, etot = 0.0;
};

// Sizes every array of w for the molecule in bascom (ngen DIIS generations, at least 1) and sets
// up every density-independent term of the geometry: coordination numbers, dispersion container
// with its three-body energy, core increments, level energies, shell kernels, repulsion, the
// diatomic-scaled core Hamiltonian with the projector potential, the AO-pair lists, the multipole
// kernels and, for mode > 10, the electric-field term of intcom::efielddir / efieldstr.
// The arrays keep their storage from one SCF to the next of the same size; only those that are
// read before they are written are cleared.
// Records: reads bascom, intcom, ebascom, parcom, com; writes bascom (ndp, nqp) and intcom (s_at:
// elements below 1e-9 set to 0 in both triangles).
void scf_setup(scf_workspace& w, int mode, int ngen);

// The terms of the density w.P: shell populations and charges, the exchange-type and one-centre
// Fock terms with their energies, the atomic multipoles. from_orbitals: w.P is the density the last
// diagonalisation formed (w.diag holds its scaled orbitals), from which the exchange-type term's
// products may start. With one channel the Fock terms in w.X are completed by the next
// scf_build_fock (w.xs.fock_pending), which is their only reader; the energies are set here.
// Records: reads bascom, intcom, com.
void scf_density_terms(scf_workspace& w, bool from_orbitals = false);

// The Fock matrix w.F of the current terms: shell potentials of the charges, anisotropic
// potentials of the charges and moments, dispersion potential, spin potential, and
// F = -1/2 S_mu,nu (V_mu + V_nu) + X + h0 + H1 (anisotropic) per channel (spin potential -/+ for alpha/beta),
// after it has completed the Fock terms in X that scf_density_terms left pending.
// Records: reads bascom, intcom, parcom.
void scf_build_fock(scf_workspace& w);

// The energy terms of the current density and its terms into w (ees1, ees23, eh0, eaes, edisp2,
// eos, eel, etot); w.esmear enters the electronic energy as it stands.
// Records: reads bascom, intcom.
void scf_energy(scf_workspace& w);

}  // namespace vorn
