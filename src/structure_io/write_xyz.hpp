// Writer of XYZ files (Angstrom).
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_xyz {

// Line 2 is `comment` when given, else the structure's comment, else empty.
void write_xyz(const zavo_io_structure::structure_type& mol, std::ostream& unit,
               std::optional<std::string_view> comment = std::nullopt);

}  // namespace zavo_io_write_xyz
