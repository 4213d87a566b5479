// Parameters p1..p4 of the hyperbolic-tangent charge scaling p1 + p2 tanh(p3 q + p4) of the
// dispersion model's reference weights (elements 1..118; p2 = -p1; all zero for 104..118).
#pragma once

#include "common/farray.hpp"

namespace ondal_data_tanh {

extern const vorn::farray<double, 2> tanh_params;  // (4, 118)

// The four parameters of element num; four zeros for a number outside 1..118.
void get_tanh_params(int num, double& p1, double& p2, double& p3, double& p4);

}  // namespace ondal_data_tanh
