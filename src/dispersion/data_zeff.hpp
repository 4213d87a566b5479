// Effective nuclear charges of the dispersion model (elements 1..118): the number of electrons
// outside the effective core, Z minus the core size of its row.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_data_zeff {

extern const vorn::farray<double, 1> effective_nuclear_charge;  // (118)

// effective_nuclear_charge of an element, 0.0 outside 1..118 or for an unknown symbol.
double get_effective_charge_sym(std::string_view sym);
double get_effective_charge_num(int num);

}  // namespace ondal_data_zeff
