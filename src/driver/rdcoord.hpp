// Coordinate input (Turbomole-style coord files in Bohr, xyz files in Angstrom) and the packed
// table of interatomic distances.
//
// A file is read as xyz when its name contains ".xyz", as coord otherwise; both passes use this one
// rule. In a coord file the atom block is the lines after the first one, up to a line holding
// "$redu", "$user" or "$end", a line starting another data group ("$..."), or the end of the file.
// Each line of the block is one of:
//   - an atom: three numbers (x, y, z in Bohr) and the element symbol, in any order, optionally
//     followed by the freeze marker "f" as a second word;
//   - a blank line or a comment line (first non-blank character "#"), skipped;
// anything else stops the run naming the file and the line. Counting and reading use this one rule.
// A first line "$coord angs" (a blank before "angs") gives the atom lines in Angstrom, converted
// like xyz coordinates. Periodic systems are not treated: "frac" on the "$coord" line, or a
// "$periodic" group with a periodicity other than 0 before "$end", stops the run. Every coordinate
// must lie within max_coordinate Bohr of the origin (driver/input_bounds.hpp), in xyz files too.
#pragma once

#include <string>
#include <string_view>

#include "common/farray.hpp"
#include "driver/input_file.hpp"

namespace vorn {

// Bohr radius, Angstrom, held in single precision as the xyz conversion uses it.
inline const double bohr_angstrom_single = double(0.52917726f);

// True when `fname` is read as an xyz file.
bool is_xyz_name(std::string_view fname);

// Number of atoms in the coordinate file; 0 when the file does not exist.
void rd0(std::string_view fname, int& n);
// The same for a coordinate file already open: the main program opens it once for both passes, so
// that a named pipe or standard input is read once.
void rd0(const input_text& file, int& n);

// Reads the n atoms of the file: coordinates in Bohr into xyz(3, n), atomic numbers into at(n).
// With echo set prints "reading ... " and the name. Stops the run when the file ends before n atoms
// or an element symbol is unknown.
void rd(bool echo, std::string_view fname, int n, farray<double, 2>& xyz, farray<int, 1>& at);
// The same from the start of a coordinate file already open (read again from what rd0 kept).
void rd(bool echo, const input_text& file, int n, farray<double, 2>& xyz, farray<int, 1>& at);

// Coordinates only (no elements): coord files as three numbers per atom line, xyz files as records
// of a discarded leading value and x, y, z in Angstrom.
void rdxyz(std::string_view fname, int n, farray<double, 2>& xyz);

// Packed distances rab(lin(i, j)), Bohr, diagonal 1e-12. Stops with "cold fusion!" at the first pair
// closer than 1e-6 Bohr, in packed order.
void calcrab(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, farray<double, 1>& rab);

// True for a coord file in Bohr (no "$coord angs"); false for xyz files and "$coord angs".
bool in_bohr(const input_text& file);

// Prints one line with "too close" for every pair of atoms closer than half the sum of their
// covalent radii (com::rcov), naming both atoms and their distance; the run goes on (a scan may
// take a geometry that close on purpose). When the molecule came from a coord file in Bohr
// (bohr_coord_file) whose every nearest-neighbour distance is a bond length in Angstrom, each line
// adds that Angstrom coordinates need "$coord angs". Reads the packed distances rab of calcrab.
void report_close_atoms(int n, const farray<int, 1>& at, const farray<double, 1>& rab, bool bohr_coord_file = false);

// Pairs closer than this fraction of the sum of their covalent radii (half the distance of the
// "too close" line) are no molecule: the shortest bonds lie at 0.77 (N2) to 0.9 (H2) times the
// sum. Nor can the calculation describe them. Scans of diatomics (H2, C2, N2, O2, CO, OH-, HF, HCl,
// SO, CH, SiH-, PN, HBr, CF+) with the bundled parameter set give a rising repulsive wall, or an
// SCF that does not converge, down to 0.15 times the sum; below 0.1 times it the damped multipole
// kernels, which grow as R^-3 to R^-9 inside their damping radius, take over with electrostatic
// energies of tens to thousands of Hartree, of the wrong sign for unlike atoms (HF at 0.003 Bohr
// converges to a total energy of -5e4 Hartree). The overlap marks no such bound: for unlike atoms
// its smallest eigenvalue stays near 0.02 (O-H) to 0.04 (F-H) down to 1e-5 Bohr, and for like atoms
// it falls as R^2 (H2: 2.5e-7 at 0.001 Bohr) while the energy is still that of the repulsive wall.
inline constexpr double fused_pair_fraction = 0.25;

// Stops the run at the first pair (in packed order) closer than fused_pair_fraction times the sum
// of its covalent radii, naming both atoms and their distance. Reads the packed distances rab.
void refuse_fused_atoms(int n, const farray<int, 1>& at, const farray<double, 1>& rab);

}  // namespace vorn
