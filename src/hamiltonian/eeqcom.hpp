// Per-element parameters of the EEQ-BC charge model, read once from the ".eeq" file.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace eeqcom {

using vorn::farray;

// Indexed by atomic number 1..103, in the order of a record of the parameter file.
inline farray<double, 1> eeq_xi(103);    // electronegativity
inline farray<double, 1> eeq_gam2(103);  // constant part of the hardness
inline farray<double, 1> eeq_alp(103);   // charge width before its coordination correction
inline farray<double, 1> eeq_cn1(103);   // coordination-number coefficient of the electronegativity
inline farray<double, 1> eeq_rad(103);   // radius of the coordination counting function, Bohr
inline farray<double, 1> eeq_gamq(103);  // coordination-charge coefficient of the hardness
inline farray<double, 1> eeq_cn2(103);   // coordination-charge coefficient of the electronegativity
inline farray<double, 1> eeq_boca(103);  // bond capacity

// Back to the state at process start: all zero (tests).
inline void reset() {
  for (auto* a : {&eeq_xi, &eeq_gam2, &eeq_alp, &eeq_cn1, &eeq_rad, &eeq_gamq, &eeq_cn2, &eeq_boca}) a->fill(0.0);
}

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("eeqcom", &reset);

}  // namespace eeqcom
