// The main program of vorn: start-up, the order of the calculation and the end of run.
#pragma once

#include <string>
#include <string_view>

#include "common/farray.hpp"

namespace vorn {

// Parameter directory of the fit mode (-fit), ending in "/". Fixed for users; tests of the fit mode
// hand run_program and startup a directory of their own.
inline constexpr std::string_view default_fit_dir = "/tmp1/darnek/";

// Run settings of the main program, fixed after start-up, and the main SCF's results that the steps
// after it read (density, energy, dipole, verdict).
struct run_settings {
  std::string cname = "coord";  // coordinate file
  std::string pname;            // parameter file ".vorn"
  std::string bname;            // basis file ".basisq"
  std::string hname;            // charge-model parameter file ".eeq"
  std::string basepath;         // value of the directory variable
  std::string prefix;           // parameter directory, ending in "/"
  double symthr = 0.01;         // symmetry threshold of the point-group search, Bohr
  int diisgen = 0;              // DIIS generations for the SCF; 0 lets the SCF choose
  int maxiter = 0;              // SCF iterations; 0 lets the SCF choose
  bool grad = false;            // numerical gradient requested
  bool hess = false;            // numerical Hessian requested
  bool molden = false;          // Molden file requested
  bool fit = false;             // fit mode
  bool tmocc = false;           // stop after the reference block
  bool desy = false;            // symmetry probe
  bool eeq_only = false;        // charge-only mode
  bool permute = false;         // occupation-permutation switch (never set)
  double cpu0 = 0.0, wall0 = 0.0;  // clock readings at start
  // Arrays the main program owns for the run (allocated during the set-up, filled by the SCF).
  farray<double, 2> p;  // (ndim(ndim+1)/2, nspin) packed density matrix of each spin channel
  double etot = 0.0;    // total energy of the main SCF, Hartree
  farray<double, 1> dip{3};  // dipole moment of the main SCF, atomic units
  bool scf_converged = false;  // the main SCF converged to a physical solution
};

// Runs one calculation with the command-line words argv[1..argc-1]; returns the exit status.
// Every stop of the run arrives here as a run_stop and is reported by this function. fit_dir is
// the parameter directory of the fit mode.
int run_program(int argc, char** argv, std::string_view fit_dir = default_fit_dir);

// The directory of the installed parameter files, ending in "/": share/vorn beside the bin
// directory of the running binary (the path from the one to the other is fixed when the build is
// configured), where make install puts the bundled set; empty when the binary's path cannot be read.
std::string installed_parameter_prefix();

// Start-up: floating-point mode, clocks, the linear algebra's work buffer, defaults, parameter paths,
// options, control files, banner.
// The parameter directory is VORNHOME's, else HOME's, else the working directory; one that holds
// none of the three files gives way to installed_prefix when that holds all three.
// With -fit the parameter files are taken from fit_dir (ending in "/").
// Records: writes bascom (scf_tel, lshift, nspin, and chrg, nopen from ".CHRG" and ".UHF"), refcom
// (raman, polgrad), molsym (ntrans) and parcom (omega_fx).
void startup(int argc, char** argv, run_settings& rs, std::string_view fit_dir = default_fit_dir,
             const std::string& installed_prefix = installed_parameter_prefix());

// The calculation after start-up, in its fixed order, up to the normal end.
void run_calculation(run_settings& rs);

// Reading and set-up: parameter, basis and coordinate files, distances, fragments, checksum,
// fit-mode early end, basis dimensions, electron counts, occupations, the check that the
// calculation's arrays fit the memory (not for -eeq) and the arrays sized by them.
// Records: writes parcom (rdpar), bascom (the per-element basis, the molecule, its fragments, basis
// dimensions, electron counts and occupations), refcom (checksum; allocate) and intcom (allocate);
// reads com (valel).
void read_and_set_up(run_settings& rs);

// Stops naming the element when an element of the molecule has its shells in another layout than
// s, p, d, f in this order (shell k of angular momentum k - 1), which the basis set-up relies on.
// Records: reads bascom (n, at, bas_nsh, bas_lsh).
void check_shell_layout();

// Stops naming the element and the shell when the basis of an element of the molecule lacks a shell
// to which the element's reference occupation gives electrons (an s, p basis for Mg, whose d shell
// holds 0.35): shell charges and the start density would silently miss those electrons.
// Records: reads bascom (n, at, bas_nsh).
void check_reference_shells();

// Charges and the charge-adaptive basis: pair radii, EEQ-BC parameters and charges, the charge-only
// end (short end), the charge check, the energy banner, the basis, the charge and electron lines and,
// with unpaired electrons, the spin constants.
// Records: writes parcom (zr3_aesr0), eeqcom (rdpar_eeq), bascom (q_eeq, cn_eeq, fragc, qeff and
// the primitives and maps of setupbas; wll for open shells) and refcom (fragc_ref); reads bascom
// (chrg, nopen and the counts).
void charges_and_basis(run_settings& rs);

// Stops with "EEQ - Vorn total charge inconsistency" when the EEQ-BC charges miss the total charge
// by more than 1e-6.
// Records: reads bascom (n, q_eeq, chrg).
void check_total_charge();

// Integrals: the one-time scaling of com::gmunu, the projector basis, the "UKS ?" line, the
// overlap, dipole and second-moment integrals with the copies the SCF reads, and the set-up time.
// Records: writes com (gmunu, scaled once), ebascom (setupcbas0, setupcbas) and intcom
// (build_integrals); reads bascom (nspin).
void projector_basis_and_integrals(const run_settings& rs);

// Reference block (reference data read from "TZ" only): the reference dipole and the end line;
// with -tmocc the run ends here (status 0, no message).
// Records: reads refcom (rdref, dip_ref).
void reference_block(const run_settings& rs);

// The single-point SCF of the main program: the printing SCF in run mode 0 from rs.p, its total
// energy and dipole kept in rs. A main SCF that did not converge (or found no physical solution)
// ends the run (not_converged_end) before any derivative step.
// Records: as vorn::scf.
void main_scf(run_settings& rs);

// "fragment charges      :" with bascom::fragc, ten per line (F8.4), for more than one fragment.
// Records: reads bascom (nmol, fragc).
void print_fragment_charges();

// Removes the result files of an earlier run that this run's derivative steps write ("gradient",
// "vibspec", "g98.out", "ramanspec", the reference Raman files), before the first of those steps
// runs: a step that does not finish (a stop, a signal, a killed worker, a full disk) then leaves
// none of them beside this run's "energy", and one that finishes writes its own.
// Records: reads refcom (gref, href, raman, polgrad).
void remove_earlier_derivative_files(const run_settings& rs);

// Symmetry probe (-desy): the point group, its operations and " gradsize ", then the short end.
// Records: writes molsym.
void symmetry_probe(const run_settings& rs);

// Polarizability (refcom::raman): the finite-field tensor printed as the packed matrix "alpha".
// Records: as vorn::runenergy3, except that bascom::fragc keeps the main SCF's fragment charges.
void polarizability_step(run_settings& rs);

// Point group for the gradient (dropped, with one line, when the SCF density breaks it), the
// gradient ("gradient") and its fit-data pairs, when the gradient is requested or reference
// gradients were read.
// Records: writes molsym, bascom (grad, xyz restored), intcom; appends to the fit-data file.
void gradient_steps(run_settings& rs);

// Hessian with its vibrational analysis and files, then its fit-data pairs, when requested or a
// reference Hessian was read.
// Records: as vorn::hessian; appends to the fit-data file.
void hessian_step(run_settings& rs);

// Fit-mode early end: ends the run (normal end) when "energy" holds the current checksum.
// Records: reads refcom (checksum).
void fit_mode_early_end(const run_settings& rs);

// Exit status of a run whose main SCF did not converge or found no physical solution.
inline constexpr int exit_not_converged = 2;

// End after a main SCF without a result (its files already removed and marked by the SCF): an empty
// line and the total wall time, exit status exit_not_converged. No derivative step runs.
[[noreturn]] void not_converged_end(const run_settings& rs);

// Short end: an empty line and the total wall time, exit status 0.
[[noreturn]] void short_end(const run_settings& rs);

// Normal end: closes and moves the fit-data file, then the short end.
[[noreturn]] void normal_end(const run_settings& rs);

}  // namespace vorn
