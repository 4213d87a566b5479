// Pauling electronegativities of the dispersion model (elements 1..118).
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_data_en {

extern const vorn::farray<double, 1> pauling_en;  // (118)

// pauling_en of an element, 0.0 outside 1..118 or for an unknown symbol.
double get_electronegativity_sym(std::string_view sym);
double get_electronegativity_num(int num);

}  // namespace ondal_data_en
