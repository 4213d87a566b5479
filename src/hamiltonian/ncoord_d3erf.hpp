// Error-function coordination numbers of the converged geometry, as the SCF report prints them.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// cn(A) = sum_{B != A} 0.5 (1 + erf(-7.5 (R_AB - R0_AB) / R0_AB)), R0_AB the sum of the two
// covalent radii of the built-in 118-element table (Bohr), rab the packed distances (Bohr).
// Records: none.
void ncoord_d3erf(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn);

// Covalent radius of element z (1..118) in Bohr, as ncoord_d3erf uses it.
double rcov_d3erf(int z);

}  // namespace vorn
