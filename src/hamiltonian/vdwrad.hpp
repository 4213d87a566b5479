// Element-pair radii (Bohr) for the elements 1 to 103: the built-in packed table, its expansion
// into the full pair matrix, and lookups by atomic number or element symbol.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace data_vdwrad {

inline constexpr int vdwrad_size = 103 * 104 / 2;

// Packed lower triangle, pair (i, j), i >= j, at i(i-1)/2 + j (1-based); constant data.
extern const vorn::farray_view<const double, 1> vdwrad;

// r(i, j) = r(j, i) = vdwrad(lin(i, j)) for every i, j in 1..103; r must be 103 x 103.
void set_aesr0ab(vorn::farray<double, 2>& r);

// Half the homonuclear pair radius of element z.
double get_vdw_rad_num(int z);
// Pair radius of the elements z1 and z2, in either order.
double get_vdw_rad_pair_num(int z1, int z2);
// The same by element symbol ("d" and "t" read as hydrogen, case ignored).
double get_vdw_rad_sym(std::string_view sym);
double get_vdw_rad_pair_sym(std::string_view sym1, std::string_view sym2);

// The lookups accept atomic numbers 1..103 only; any other number (an unknown symbol gives 0)
// stops the run with a message naming it.

}  // namespace data_vdwrad
