// Reader of the input layout of Gaussian's external-program interface (counts line, atom lines
// in Bohr).
#pragma once

#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io_read_gaussian {

void read_gaussian_external(zavo_io_structure::structure_type& mol, std::istream& unit,
                            zavo_io_support::error_slot& error);

}  // namespace zavo_io_read_gaussian
