// Reader of Turbomole coord files: the data groups $coord, $periodic, $lattice and $cell, up to $end.
#pragma once

#include <array>
#include <istream>
#include <string_view>

#include "common/farray.hpp"
#include "structure_io/io_support.hpp"

namespace zavo_io_read_turbomole {

// Number of "$cell" values and of "$lattice" values for 1, 2 and 3 periodic directions.
inline constexpr std::array<int, 3> p_ncp = {1, 3, 6};
inline constexpr std::array<int, 3> p_nlv = {1, 4, 9};

void read_coord(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

// Lattice (one vector per column) of the cell parameters (a, b, c in Bohr; alpha, beta, gamma in
// radians): a along x, b in the xy plane.
vorn::farray<double, 2> cell_to_dlat(const std::array<double, 6>& cellpar);
// Signed cell volume of the cell parameters (negative for an impossible set of angles).
double cell_to_dvol(const std::array<double, 6>& cellpar);

// Units of a group line: bohr is false when it holds " angs"; cartesian, when asked for, is false
// when it holds " frac".
void select_unit(std::string_view line, bool& bohr, bool* cartesian = nullptr);

}  // namespace zavo_io_read_turbomole
