// Writing front end: a structure to a named file or an open output, in a format given by code,
// implied by the file name, or chosen from the structure's content.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "structure_io/io_support.hpp"

namespace zavo_io_write {

// The file gets the whole text or keeps what it held: "Cannot open '<name>'" when it cannot be
// created, "Cannot write '<name>'" when the text does not reach it whole (a full disk).
void write_structure_to_file(const zavo_io_structure::structure_type& mol, const std::string& filename,
                             zavo_io_support::error_slot& error, std::optional<int> format = std::nullopt);
void write_structure_to_unit(const zavo_io_structure::structure_type& mol, std::ostream& unit, int format,
                             zavo_io_support::error_slot& error);

}  // namespace zavo_io_write
