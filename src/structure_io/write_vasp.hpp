// Writer of VASP POSCAR files (VASP 5 layout with the species line).
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_vasp {

// Line 1 is `comment` when given, else the structure's comment, else empty.
void write_vasp(const zavo_io_structure::structure_type& mol, std::ostream& unit,
                std::optional<std::string_view> comment = std::nullopt);

// The scale the writer applies: the structure's scaling factor, or 1 when that is 0.
double written_scale(const zavo_io_structure::structure_type& mol);

}  // namespace zavo_io_write_vasp
