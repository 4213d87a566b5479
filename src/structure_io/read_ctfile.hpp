// Readers of MDL molfiles (V2000 connection tables) and of the first record of an SDF file.
#pragma once

#include <array>
#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io_read_ctfile {

// Formal charge of the atom-line charge code ccc = 0..7.
inline constexpr std::array<int, 8> ccc_to_charge = {0, 3, 2, 1, 0, -1, -2, -3};

void read_molfile(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);
void read_sdf(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

}  // namespace zavo_io_read_ctfile
