// The self-consistent-field calculation of one geometry: set-up of every density-independent
// quantity (coordination numbers, dispersion container, level energies, kernels, repulsion, core
// Hamiltonian, pair lists), the iterations with damping and DIIS of the Fock matrix, the results
// printout with the energy decomposition, and the restart, energy and fit-data files.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// One SCF for the molecule, basis and integrals held in bascom, intcom, ebascom, parcom and com.
// - prt: the printing SCF of the main program: iteration table, results, restart file read at the
//   start (when "vornrestart" exists and ".zr3_shell_occ" does not) and written after convergence,
//   the convergence verdict (non-convergence removes "vornrestart" and "energy", creates
//   "NOT_CONVERGED", prints "no SCF convergence"), the fit-data file ".data0" and "energy".
// - mode: 1 returns right after the iterations; 2 and above (above 10 with the electric-field term
//   of intcom::efielddir / efieldstr in the core Hamiltonian) after the dipole and fragment charges;
//   0 and below runs everything.
// - p (npk, nspin): packed density per spin channel; the start density of a silent SCF, on return
//   the density of the last iteration (alpha and beta for two channels).
// - etot: total energy of the last iteration; dip: dipole moment (a.u.), not for mode 1.
// - molden: write "molden.input" (mode 0 and below, converged SCF only); permocc: print the spin lines after every iteration.
// - maxdiis, maxiter: DIIS generations and iteration limit, below 1 the defaults (7 or 8, 1000).
// Returns whether the SCF converged: false when the loop ran up to the iteration limit
// (iter > 1 and iter >= the limit), the verdict the printing SCF reports.
// Records: reads bascom, intcom, ebascom, parcom, com, refcom; writes bascom (ndp, nqp, lshift,
// focc, fragc) and intcom (s_at: elements below 1e-9 set to 0).
bool scf(bool prt, int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip, bool molden, bool permocc,
         int maxdiis, int maxiter);

// The DIIS generations an SCF keeps when not told otherwise: 8 with two spin channels, else 7.
int default_diis_generations(bool open_shell);

// Gives back the storage of the workspace that the SCFs of the run share; the next SCF sizes it
// anew. The parent of the derivatives' worker processes holds none of it while they compute.
void release_scf_workspace();

// Error-function coordination numbers of the SCF: cn(A) = sum_B 0.5 (1 + erf(k (R_AB - R0) / R0)),
// k = parcom::zr3_glob(11), R0 = (zr3_rad(Z_A) + zr3_rad(Z_B)) / 2, every pair, no cutoff.
// Records: reads parcom (zr3_glob, zr3_rad).
void ncoord_scf(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn);

// Distance factor of the core Hamiltonian for atoms i and j of elements zi, zj and shell-type
// factors fi, fj: (1 + zr3_poly(zi) fi x)(1 + zr3_poly(zj) fj x), x = R_ij / ((rcov_i + rcov_j) / 2).
// Records: reads bascom (rab), parcom (zr3_poly) and com (rcov).
double rfactor(int i, int j, int zi, int zj, double fi, double fj);

}  // namespace vorn
