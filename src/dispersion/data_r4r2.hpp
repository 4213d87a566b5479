// <r^4>/<r^2> expectation-value ratios of the atoms (elements 1..118) and the factor
// sqrt(0.5 <r^4>/<r^2> sqrt(Z)) (Bohr) from which the dispersion model forms its C8/C6 ratios
// and damping radii.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_data_r4r2 {

extern const vorn::farray<double, 1> r4_over_r2;         // (118)
extern const vorn::farray<double, 1> sqrt_z_r4_over_r2;  // (118) sqrt(0.5 r4_over_r2(Z) sqrt(Z))

// sqrt_z_r4_over_r2 of an element (not r4_over_r2), 0.0 outside 1..118 or for an unknown symbol.
double get_r4r2_val_sym(std::string_view sym);
double get_r4r2_val_num(int num);

}  // namespace ondal_data_r4r2
