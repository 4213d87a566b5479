// Lattice helpers of the writers.
#include "structure_io/lattice.hpp"

#include <cmath>

#include "dispersion/io_math.hpp"

namespace zavo_io_lattice {

// Answers what a writer must know about a cell before choosing an output form. Both lattice
// getters rest on the shape test has_3x3 but differ in their fallback, zeros or nothing. A writer
// takes the inverse once, checks that it exists, and then passes it to fractional for each atom.
int periodic_count(const zavo_io_structure::structure_type& mol) {
  int n = 0;
  for (const int p : mol.periodic) n += p ? 1 : 0;
  return n;
}

namespace {
bool has_3x3(const zavo_io_structure::structure_type& mol) {
  return mol.lattice.allocated() && mol.lattice.extent(1) == 3 && mol.lattice.extent(2) == 3;
}
}  // namespace

bool leading_periodic_block(const zavo_io_structure::structure_type& mol) {
  const int p = periodic_count(mol);
  if (p == 0) return true;
  // The true flags must come first: with p = 2, the flags 1 1 0 pass and 1 0 1 fail at k = 2.
  for (int k = 1; k <= mol.periodic.size(); ++k)
    if ((mol.periodic(k) != 0) != (k <= p)) return false;
  const auto lattice = lattice_3x3(mol);
  for (int j = 1; j <= p; ++j) {
    const double length =
        std::sqrt(lattice(1, j) * lattice(1, j) + lattice(2, j) * lattice(2, j) + lattice(3, j) * lattice(3, j));
    // The negated comparison also rejects NaN. For p = 3 this loop is empty.
    for (int k = p + 1; k <= 3; ++k)
      if (!(std::abs(lattice(k, j)) <= 1e-12 * length)) return false;
  }
  return true;
}

vorn::farray<double, 2> lattice_3x3(const zavo_io_structure::structure_type& mol) {
  if (has_3x3(mol)) return mol.lattice;
  return vorn::farray<double, 2>(3, 3);
}

std::optional<vorn::farray<double, 2>> inverse_lattice(const zavo_io_structure::structure_type& mol) {
  if (!has_3x3(mol)) return std::nullopt;
  auto inv = zavo_io_math::matinv_3x3(mol.lattice);
  // Dividing by a zero determinant leaves inf or NaN, which marks the lattice as singular.
  for (const double x : inv) {
    if (!std::isfinite(x)) return std::nullopt;
  }
  return inv;
}

void fractional(const vorn::farray<double, 2>& inv, const zavo_io_structure::structure_type& mol, int i,
                double (&f)[3]) {
  for (int r = 1; r <= 3; ++r) {
    f[r - 1] = inv(r, 1) * mol.xyz(1, i) + inv(r, 2) * mol.xyz(2, i) + inv(r, 3) * mol.xyz(3, i);
  }
}

}  // namespace zavo_io_lattice
