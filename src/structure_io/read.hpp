// Reading front end: a structure from a named file or an open input, in a format given by code or
// implied by the file name.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "structure_io/io_support.hpp"
#include "structure_io/structure_reader.hpp"

namespace zavo_io_read {

void read_structure_from_file(zavo_io_structure::structure_type& mol, const std::string& filename,
                              zavo_io_support::error_slot& error, std::optional<int> format = std::nullopt);
void read_structure_from_unit(zavo_io_structure::structure_type& mol, std::istream& unit, int format,
                              zavo_io_support::error_slot& error);
// The reader of a format code, or nullptr for a code that names no format.
zavo_io::structure_reader get_structure_reader(int format);

}  // namespace zavo_io_read
