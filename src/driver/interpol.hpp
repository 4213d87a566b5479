// Parameter interpolation: per-element method parameters of a run of elements replaced by the
// parabola in the atomic number through three anchor elements.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Coefficients (a, b, c) of y = a + b x + c x^2 through the points (x(i), y(i)), i = 1..3. The
// three abscissae must be distinct; two equal ones stop the run.
void qinterpolate(const farray<double, 1>& x, const farray<double, 1>& y, farray<double, 1>& coef);

// For every interpolated parameter of parcom and every element z1..z3, replaces the value by the
// parabola through its values at z1, z2 and z3 (anchors rewritten with their fitted values).
// Nothing changes when z3 < z1; otherwise anchors outside 1..103 or two equal anchors stop the
// run. Not touched: zr3_g2cn, zr3_acpcn, the f-shell projector pair, the
// global values and the built-in arrays.
// Records: reads and writes parcom (the interpolated per-element arrays).
void zr3_interpol(int z1, int z2, int z3);

}  // namespace vorn
