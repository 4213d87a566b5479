// The EEQ-2019 charge model of a structure's species.
#pragma once

#include "charge_model/model.hpp"

namespace quorvane_param {

// The record for the species of mol from the built-in EEQ-2019 tables. A species outside H..Rn
// gets -1.0 in all four fields; unknown_species, when given, receives the first such species
// (its species index), or 0 when every species has parameters, so a caller can stop before the
// model meets a structure it cannot describe.
void new_eeq2019_model(const zavo_io_structure::structure_type& mol, quorvane_model::qorv_model_type& self,
                       int* unknown_species = nullptr);

}  // namespace quorvane_param
