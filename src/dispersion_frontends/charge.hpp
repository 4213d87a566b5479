// Atomic partial charges of the dispersion drivers from the EEQ-2019 electronegativity-
// equilibration model, with their position and strain derivatives on request.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_charge {

// qvec (atom_count) := EEQ-2019 charges of mol, from coordination numbers over 25 Bohr capped
// smoothly at 8. With both dqdr (3, n, n) and dqdL (3, 3, n) given also the derivatives
// dqdr(c, j, k) = d q(k) / d xyz(c, j) and dqdL(:, :, k) = d q(k) / d strain; a single one given is
// left untouched. Arrays are sized here. Throws std::invalid_argument for an atom outside H..Rn or a
// lattice the translations cannot treat, std::runtime_error when the charge equations fail.
void get_charges(const zavo_io_structure::structure_type& mol, vorn::farray<double, 1>& qvec,
                 vorn::farray<double, 3>* dqdr = nullptr, vorn::farray<double, 3>* dqdL = nullptr);

}  // namespace ondal_charge
