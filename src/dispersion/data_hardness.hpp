// Chemical hardness of the dispersion model (elements 1..118, Hartree; 0 for 104..118).
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_data_hardness {

extern const vorn::farray<double, 1> chemical_hardness;  // (118)

// chemical_hardness of an element, 0.0 outside 1..118 or for an unknown symbol.
double get_hardness_sym(std::string_view sym);
double get_hardness_num(int num);

}  // namespace ondal_data_hardness
