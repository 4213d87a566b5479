// Lattice questions the writers ask of a structure.
#pragma once

#include <optional>

#include "common/farray.hpp"
#include "structure_io/io_support.hpp"

namespace zavo_io_lattice {

// Number of true periodic flags.
int periodic_count(const zavo_io_structure::structure_type& mol);
// True when the structure is periodic in its first p directions only (p = periodic_count) and its
// lattice vectors 1..p lie in the space of those directions: the form a Turbomole "$lattice" group
// of p lines of p numbers holds. Components outside within 1e-12 of the vector's length count as
// zero. A molecule and a structure periodic in three directions always have that form.
bool leading_periodic_block(const zavo_io_structure::structure_type& mol);
// The lattice when the structure holds a 3 x 3 one, else the zero matrix.
vorn::farray<double, 2> lattice_3x3(const zavo_io_structure::structure_type& mol);
// Inverse of the structure's 3 x 3 lattice (adjugate over the determinant), or nothing when the
// structure has no 3 x 3 lattice or it is singular, so that a writer falls back to Cartesian output.
std::optional<vorn::farray<double, 2>> inverse_lattice(const zavo_io_structure::structure_type& mol);
// Fractional coordinates inv · r of atom i.
void fractional(const vorn::farray<double, 2>& inv, const zavo_io_structure::structure_type& mol, int i,
                double (&f)[3]);

}  // namespace zavo_io_lattice
