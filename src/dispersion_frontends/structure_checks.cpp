// Structure checks of the dispersion entry points.
#include "dispersion_frontends/structure_checks.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "dispersion/cutoff.hpp"
#include "dispersion/io_math.hpp"

namespace ondal_structure_checks {

// The ratio of determinant to vector lengths does not depend on the cell's size: a cube of side 10
// gives 1000 / 1000 = 1, and so does one of side 1. The shape is tested first because the code
// below reads all nine elements.
bool regular_lattice(const vorn::farray<double, 2>& lattice) {
  if (lattice.extent(1) != 3 || lattice.extent(2) != 3) return false;
  double lengths = 1.0;
  // Each column k is one lattice vector.
  for (int k = 1; k <= 3; ++k)
    lengths *= std::sqrt(lattice(1, k) * lattice(1, k) + lattice(2, k) * lattice(2, k) + lattice(3, k) * lattice(3, k));
  const double det = zavo_io_math::matdet_3x3(lattice);
  // The comparison is strict, so a zero vector fails as 0 > 0. Without the finiteness tests an
  // infinite determinant would pass beside a finite product.
  return std::isfinite(det) && std::isfinite(lengths) && std::abs(det) > 1e-10 * lengths;
}

void require_finite_geometry(const zavo_io_structure::structure_type& mol) {
  // An atom index of 0 means that no atom is out of range, which works because atoms count from 1.
  if (const int atom = zavo_io_structure::first_atom_beyond(mol, zavo_io_structure::max_geometry_magnitude))
    throw std::invalid_argument("dispersion: the coordinates of atom " + std::to_string(atom) +
                                " are not finite numbers (or not below 1e100 Bohr in magnitude)");
  if (!zavo_io_structure::lattice_within(mol, zavo_io_structure::max_geometry_magnitude))
    throw std::invalid_argument("dispersion: the lattice vectors are not finite numbers (or not below 1e100 Bohr)");
}

void require_countable_lattice(const zavo_io_structure::structure_type& mol, double cutoff) {
  const double count = ondal_cutoff::lattice_point_count(mol.periodic, mol.lattice, cutoff);
  // An infinite count also exceeds the limit and lands here; the message tests for it because
  // converting infinity to an integer is undefined.
  if (count > max_lattice_points)
    throw std::invalid_argument("dispersion: the cell is too small or too flat for the lattice sums: covering " +
                                std::to_string(cutoff) + " Bohr takes " +
                                (std::isfinite(count) ? std::to_string(static_cast<long long>(count))
                                                      : std::string("unboundedly many")) +
                                " lattice translations (at most 100000)");
}

void require_molecule_or_cell(const zavo_io_structure::structure_type& mol) {
  // This comes before the early return so that molecules without periodicity are checked too.
  require_finite_geometry(mol);
  int flags = 0;
  // Any nonzero value counts as one set flag, so negative entries cannot cancel positive ones.
  for (int k = 1; k <= mol.periodic.extent(1); ++k) flags += mol.periodic(k) != 0;
  if (flags == 0) return;
  if (!regular_lattice(mol.lattice))
    throw std::invalid_argument("dispersion: the lattice is not a regular 3 x 3 matrix (a cell without volume)");
}

void lattice_points(const zavo_io_structure::structure_type& mol, double cutoff, vorn::farray<double, 2>& trans) {
  // Counting first rejects an oversized cell before its list of translations is built.
  require_countable_lattice(mol, cutoff);
  int status = 0;
  ondal_cutoff::get_lattice_points_cutoff(mol.periodic, mol.lattice, cutoff, trans, &status);
  // The count alone does not settle the matter: the listing reports its own failure through
  // status, and trans must not be used then.
  if (status != 0)
    throw std::invalid_argument("dispersion: the cell is too thin to list its lattice translations within " +
                                std::to_string(cutoff) + " Bohr (1e6 or more cells along a lattice vector)");
}

void require_eeq_elements(const zavo_io_structure::structure_type& mol) {
  // The loop runs over atoms instead of species so that the message can name an atom.
  for (int a = 1; a <= mol.atom_count; ++a) {
    const int z = mol.species_number(mol.species_index(a));
    if (z < 1 || z > 86)
      throw std::invalid_argument("EEQ charges: atom " + std::to_string(a) + " has atomic number " +
                                  std::to_string(z) + ", outside the parametrised range 1..86");
  }
}

}  // namespace ondal_structure_checks
