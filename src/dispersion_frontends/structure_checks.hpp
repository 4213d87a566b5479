// Checks of a structure that the dispersion and charge entry points make before any lattice sum:
// the translation lists divide by the cell's face distances, and the charge model has parameters
// for H to Rn only.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_structure_checks {

// A 3 x 3 lattice whose vectors span a volume: |det| above 1e-10 times the product of the three
// vector lengths (a relative test, so rounding in a flat cell does not pass as a volume).
bool regular_lattice(const vorn::farray<double, 2>& lattice);

// Throws std::invalid_argument for a geometry that is not finite (require_finite_geometry), and
// when a periodicity flag is set but the lattice is not a regular 3 x 3 matrix (zero or non-finite
// volume). Any flag makes the lattice sums run over all three directions, so a structure flagged
// periodic in one or two needs a regular cell as well.
void require_molecule_or_cell(const zavo_io_structure::structure_type& mol);

// Most lattice translations one sum may run over. A sound cell needs far fewer for the default
// cutoffs (a diamond primitive cell some 36000 for 60 Bohr); a cell of 1 Angstrom^3, or one with
// an angle of a degree or two, needs more, and its sums would run for minutes.
inline constexpr double max_lattice_points = 1e5;

// Throws std::invalid_argument naming the first atom whose coordinates are not finite numbers below
// zavo_io_structure::max_geometry_magnitude, or for a lattice that is not.
void require_finite_geometry(const zavo_io_structure::structure_type& mol);

// Throws std::invalid_argument when the translations covering a sphere of radius cutoff (Bohr)
// would number more than max_lattice_points (a cell too small or too flat, or one that needs 1e6 or
// more cells along a direction).
void require_countable_lattice(const zavo_io_structure::structure_type& mol, double cutoff);

// trans := the lattice translations covering a sphere of radius cutoff (Bohr), after
// require_countable_lattice.
void lattice_points(const zavo_io_structure::structure_type& mol, double cutoff, vorn::farray<double, 2>& trans);

// Throws std::invalid_argument naming the first atom whose atomic number lies outside 1..86.
void require_eeq_elements(const zavo_io_structure::structure_type& mol);

}  // namespace ondal_structure_checks
