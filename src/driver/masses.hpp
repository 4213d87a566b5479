// The atomic masses of the elements: the weights of the vibrational analysis and of the centre of
// mass about which the dipole of a charged molecule is given.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Atomic masses in amu of the elements 1..118.
const farray<double, 1>& ams();

}  // namespace vorn
