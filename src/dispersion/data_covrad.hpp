// Covalent radii of the dispersion model (elements 1..118, Bohr): the single-bond radii and the
// (4/3)-scaled radii its coordination numbers use.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_data_covrad {

extern const vorn::farray<double, 1> covalent_rad_2009;  // (118) single-bond radii, Bohr
extern const vorn::farray<double, 1> covalent_rad_d3;    // (118) (4/3) covalent_rad_2009, Bohr

// covalent_rad_d3 of an element, 0.0 outside 1..118 or for an unknown symbol.
double get_covalent_rad_sym(std::string_view sym);
double get_covalent_rad_num(int num);

}  // namespace ondal_data_covrad
