// Reader of the atom records of a PDB file, up to the first line that begins with "END".
#pragma once

#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io_read_pdb {

void read_pdb(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

}  // namespace zavo_io_read_pdb
