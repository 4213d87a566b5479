// Covalent radii of the charge model (elements 1..118, Bohr): the single-bond radii of 2009 and the
// (4/3)-scaled radii of its coordination numbers. They are the dispersion library's tables.
#pragma once

#include <string_view>

#include "common/farray.hpp"
#include "dispersion/data_covrad.hpp"

namespace quorvane_data_covrad {

// (118) single-bond covalent radii, Bohr; and (118) 4/3 of them, the radii the coordination numbers
// use.
inline const vorn::farray<double, 1>& covalent_rad_2009 = ondal_data_covrad::covalent_rad_2009;
inline const vorn::farray<double, 1>& covalent_rad_d3 = ondal_data_covrad::covalent_rad_d3;

// covalent_rad_d3 of an element: 0.0 outside 1..118 or for an unknown symbol.
double get_covalent_rad_num(int number);
double get_covalent_rad_sym(std::string_view symbol);

}  // namespace quorvane_data_covrad
