// Reader of DFTB+ gen files (cluster C, periodic Cartesian S, periodic fractional F).
#pragma once

#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io_read_genformat {

void read_genformat(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

}  // namespace zavo_io_read_genformat
