// Writer of DFTB+ gen files.
#pragma once

#include <ostream>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_genformat {

void write_genformat(const zavo_io_structure::structure_type& mol, std::ostream& unit);

}  // namespace zavo_io_write_genformat
