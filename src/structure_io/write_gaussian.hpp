// Writer of the input layout of Gaussian's external-program interface.
#pragma once

#include <ostream>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_gaussian {

void write_gaussian_external(const zavo_io_structure::structure_type& mol, std::ostream& unit);

}  // namespace zavo_io_write_gaussian
