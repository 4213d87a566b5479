// Diagnostic coordination numbers on the parameter-file radii, with the weighted neighbour vectors.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// For every atom: number, coordination number sum_j 0.5 (1 + erf(k (R - R0) / R0)), R0 the mean of
// the two parcom::zr3_rad radii, and the sum of the same weights times the vectors to the
// neighbours; then ends the run (status 0). rab: packed distances.
// Records: reads bascom (xyz), parcom (zr3_rad).
[[noreturn]] void ncoord_xyz(int n, const farray<int, 1>& at, double k, const farray<double, 1>& rab);

}  // namespace vorn
