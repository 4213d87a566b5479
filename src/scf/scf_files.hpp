// What the main SCF leaves in the working directory beside the restart file: the energy file
// "energy", the fit-data pairs of ".data" and the marker of a failed SCF "NOT_CONVERGED".
#pragma once

#include <filesystem>
#include <string>

#include "common/farray.hpp"

namespace vorn {

// The three lines of "energy": "$energy", "  1 " with the total energy and the parameter checksum
// (F24.14 each) and "  99.9 99.9 99.9", "$end". Written whole or not at all (a failed write stops
// the run and leaves an earlier file as it was).
void write_energy_file(const std::filesystem::path& path, double etot, double checksum);

// The energy line's text of the energy file (its second line), as write_energy_file writes it.
std::string energy_file_line(double etot, double checksum);

// Non-convergence: removes "vornrestart" and "energy" and the other results of an earlier run
// ("molden.input", ".data", "gradient", "vibspec", "g98.out", "ramanspec"; plain files only), creates
// "NOT_CONVERGED" as an empty file if it is missing, prints "no SCF convergence".
void mark_not_converged();

// The working-directory name as the fit data tag it: its first 80 characters.
std::string working_directory_tag();

// Weight of the energy pair of the fit data, for n atoms of atomic numbers at(1), at(2), nel
// electrons and nspin channels against the reference energy etot_ref.
double fit_energy_weight(int n, int at1, int at2, int nel, int nspin, double etot_ref);

// Fit data at the end of the main SCF into the run's fit-data file: without reference data the single
// line "0.0 0.0" (closed); with it the energy pair with the directory tag, the fourth-shell
// population and spin-population pairs, the atomic-charge pairs and the dipole pairs (the file
// stays open for the main program). psh (nsh, nspin) shell populations, q (n) Mulliken charges,
// dip (3) dipole in a.u.
// Records: reads bascom (n, at, nel, nspin, chrg, bas_nsh, q_eeq) and refcom (rdref, etot_ref,
// psh_ref, dip_ref, orca).
void write_fit_data(double etot, const farray<double, 2>& psh, const farray<double, 1>& q, const farray<double, 1>& dip);

}  // namespace vorn
