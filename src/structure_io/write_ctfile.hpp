// Writers of MDL molfiles (V2000) and SDF records.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_ctfile {

// Line 1 is `name` when given, else the structure's comment, else empty.
void write_molfile(const zavo_io_structure::structure_type& mol, std::ostream& unit,
                   std::optional<std::string_view> name = std::nullopt);
// The molfile, the data items "total energy / Eh" and "gradient norm / Eh/a0" when given, "$$$$".
void write_sdf(const zavo_io_structure::structure_type& mol, std::ostream& unit,
               std::optional<double> energy = std::nullopt, std::optional<double> gnorm = std::nullopt);

// Total charge as written: rounded to the nearest integer, halves away from zero.
long long rounded_charge(double charge);

}  // namespace zavo_io_write_ctfile
