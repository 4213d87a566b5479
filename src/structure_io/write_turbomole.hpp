// Writer of Turbomole coord files (Bohr, Cartesian).
#pragma once

#include <ostream>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_turbomole {

void write_coord(const zavo_io_structure::structure_type& mol, std::ostream& unit);

}  // namespace zavo_io_write_turbomole
