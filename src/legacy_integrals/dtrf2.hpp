// Cartesian-to-spherical transformation of the d functions of a shell-pair block.
#pragma once

#include "common/farray.hpp"

namespace vorn::intpack {

// (6, 6) column p: transformed function p over the Cartesian d functions xx, yy, zz, xy, xz, yz;
// 1 is the trace (dropped), 2-6 are x2-y2, z2 (= zz - xx/2 - yy/2), xy, xz, yz.
extern const vorn::farray<double, 2> trafo;

// s: a 6 x 6 block, row = Cartesian function of the ket shell (angular momentum lj), column = that
// of the bra shell (li), l = 0..2. Each d index is replaced by the five spherical d functions in
// places 1-5; the rest of the block keeps its values. s-s, s-p and p-p blocks are left alone.
void dtrf2(vorn::farray<double, 2>& s, int li, int lj);

}  // namespace vorn::intpack
