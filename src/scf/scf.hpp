// The self-consistent-field calculation of one geometry: set-up of every density-independent
// quantity (coordination numbers, dispersion container, level energies, kernels, repulsion, core
// Hamiltonian, pair lists), the iterations with damping and DIIS of the Fock matrix, the results
// printout with the energy decomposition, and the restart, energy and fit-data files.
#pragma once

#include <string>
#include <utility>

#include "common/farray.hpp"
#include "common/stop.hpp"

namespace vorn {

// What a caller may give one silent SCF beyond the defaults: an electronic temperature of its own
// (Kelvin) for the Fermi-smeared occupations, in place of the run's (bascom::scf_tel). Smeared
// occupations change smoothly with the orbital energies, so orbitals of nearly equal energy that
// trade their occupation from one iteration to the next under the aufbau rule do not keep the
// iterations from settling; the solution at a few thousand Kelvin is a start near the solution at the
// run's temperature.
struct scf_aids {
  double electronic_temperature = -1.0;  // Kelvin; below 0: the run's
};

// The electronic temperature (Kelvin) of the Fermi-smeared SCF from which an SCF that failed is
// started again (a main SCF that settled in an unphysical state, a silent SCF that converged from
// none of its starts), for a run at `requested` Kelvin: 5000 K (kT = 0.016 Hartree, which smooths the
// occupations of orbitals within some 0.1 Hartree of the Fermi level and spreads the electrons of a
// charge-separated state over its near-degenerate levels), at least twice the requested temperature.
// The SCFs tried that converged from none of their first starts (finite-field SCFs of formaldehyde in
// twelve orientations and of acetaldehyde, field SCFs of CO2 and N2O that creep along a flat energy
// surface, the charge-separated states of pyrrole-like rings) converged from the solution at 5000 K
// (and at 8000 and 20000 K); from those at 2000 and 3000 K some still crept without settling.
double smeared_start_temperature(double requested);

// The end of a silent SCF that cannot go on: its DIIS system singular again within two iterations
// of a history cut, or a value it computes not finite. Its message names what broke ("the SCF
// energy is not finite at iteration 12: ..."); uncaught it stops the run like any error (status 1).
// The printing SCF stops with its own messages instead.
class scf_breakdown : public run_stop {
 public:
  explicit scf_breakdown(std::string message) : run_stop(std::move(message), 1, stop_stream::out) {}
};

// One SCF for the molecule, basis and integrals held in bascom, intcom, ebascom, parcom and com.
// - prt: the printing SCF of the main program: iteration table, results, restart file read at the
//   start (when "vornrestart" exists and ".zr3_shell_occ" does not) and written after convergence,
//   the convergence verdict (non-convergence removes "vornrestart" and "energy", creates
//   "NOT_CONVERGED", prints "no SCF convergence"), the fit-data file (".data" at the end of the run) and "energy".
// - mode: 1 returns right after the iterations; 2 and above (above 10 with the electric-field term
//   of intcom::efielddir / efieldstr in the core Hamiltonian) after the dipole and fragment charges;
//   0 and below runs everything.
// - p (npk, nspin): packed density per spin channel; the start density of a silent SCF, on return
//   the density of the last iteration (alpha and beta for two channels).
// - etot: total energy of the last iteration; dip: dipole moment (a.u.), not for mode 1.
// - molden: write "molden.input" (mode 0 and below, converged SCF only); permocc: print the spin lines after every iteration.
// - maxdiis, maxiter: DIIS generations and iteration limit, below 1 the defaults (7 or 8, 1000).
// - aids: the electronic temperature of a silent SCF (the printing SCF ignores them).
// The level shift of bascom::lshift (".UHF") is the printing SCF's alone; it goes off for the rest
// of that SCF when the energy settles, and that is written nowhere: every silent SCF starts without
// one, from the same settings whatever ran before it in the process.
// Returns whether the SCF gave a result: false when its iterations ran up to the limit (iter > 1 and
// iter >= the limit). The main SCF (prt, mode 0) that ran out of iterations or converged to a shell
// population outside its range is first searched again from Fermi-smeared starts; when none gives a
// physical solution it returns false after the non-convergence marking of scf_files.hpp (results of
// an earlier run removed, "NOT_CONVERGED", "no SCF convergence"), with neither "vornrestart" nor
// "energy" written. A silent SCF that cannot go on throws scf_breakdown; the printing SCF stops the
// run in that case.
// Records: reads bascom, intcom, ebascom, parcom, com, refcom; writes bascom (ndp, nqp, focc, fragc)
// and intcom (s_at: elements below 1e-9 set to 0).
bool scf(bool prt, int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip, bool molden, bool permocc,
         int maxdiis, int maxiter, const scf_aids& aids = {});

// The DIIS generations an SCF keeps when not told otherwise: 8 with two spin channels, else 7.
int default_diis_generations(bool open_shell);

// The change of the energy (Hartree) below which an iteration counts as settled: 4e-7 with two
// spin channels, else 1e-8.
double energy_convergence_threshold(bool open_shell);

// Gives back the storage of the workspace that the SCFs of the run share; the next SCF sizes it
// anew. The parent of the derivatives' worker processes holds none of it while they compute.
void release_scf_workspace();

// Whether a printing SCF that starts from the guess solves its first iterations in single precision
// (solve_precision); on unless switched off, as a comparison with the all-double SCF does.
void allow_single_precision_solves(bool on);

// Error-function coordination numbers of the SCF: cn(A) = sum_B 0.5 (1 + erf(k (R_AB - R0) / R0)),
// k = parcom::zr3_glob(glob::cn_steepness), R0 = (zr3_rad(Z_A) + zr3_rad(Z_B)) / 2, every pair, no
// cutoff.
// Records: reads parcom (zr3_glob, zr3_rad).
void ncoord_scf(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn);

// Distance factor of the core Hamiltonian for atoms i and j of elements zi, zj and shell-type
// factors fi, fj: (1 + zr3_poly(zi) fi x)(1 + zr3_poly(zj) fj x), x = R_ij / ((rcov_i + rcov_j) / 2).
// Records: reads bascom (rab), parcom (zr3_poly) and com (rcov).
double rfactor(int i, int j, int zi, int zj, double fi, double fj);

}  // namespace vorn
