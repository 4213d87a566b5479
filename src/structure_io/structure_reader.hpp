// The calling shape of every structure-file reader: the structure (reset and filled), an open text
// input standing at the first line of the structure, and the error slot (empty on success).
#pragma once

#include <istream>

#include "structure_io/io_support.hpp"

namespace zavo_io {

using structure_reader = void (*)(zavo_io_structure::structure_type& mol, std::istream& unit,
                                  zavo_io_support::error_slot& error);

}  // namespace zavo_io
