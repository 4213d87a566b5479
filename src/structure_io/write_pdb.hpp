// Writer of PDB atom records.
#pragma once

#include <optional>
#include <ostream>

#include "structure_io/io_support.hpp"

namespace zavo_io_write_pdb {

// With a model number the atoms are framed by MODEL and ENDMDL, without one followed by END.
void write_pdb(const zavo_io_structure::structure_type& mol, std::ostream& unit,
               std::optional<int> number = std::nullopt);

// Number of TER records the writer puts between the atoms (a change of record kind or chain).
int ter_count(const zavo_io_structure::structure_type& mol);

}  // namespace zavo_io_write_pdb
