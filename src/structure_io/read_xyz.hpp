// Reader of XYZ files: atom count, comment line, one line per atom (element, x, y, z in Angstrom).
#pragma once

#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io_read_xyz {

void read_xyz(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

}  // namespace zavo_io_read_xyz
