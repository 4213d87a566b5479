// Cartesian-to-spherical transformation of shell-pair blocks, s to g.
//
// Spherical order inside a shell: s; p as x, y, z; d as x2-y2, z2, xy, xz, yz (m = 2, 0, -2, 1, -1);
// f and g as real solid harmonics m = -l .. l. The tables act on Cartesian functions that carry the
// normalisation the basis set-up puts into the contraction coefficients: for d each function is
// normalised by itself (sqrt(3) on xy, xz, yz), for f and g all functions carry the factor of x^l.
#pragma once

#include "common/farray.hpp"

namespace lumeno_integral_trafo {

using vorn::farray;
using vorn::farray_view;

// T(l): row m = spherical function, column a = Cartesian function (row index fastest).
extern const farray<double, 2> dtrafo;  // (5, 6)
extern const farray<double, 2> ftrafo;  // (7, 10)
extern const farray<double, 2> gtrafo;  // (9, 15)

// sphr(1:nsph(lj), 1:nsph(li)) = T(lj) cart T(li)^T; cart is ncart(lj) x ncart(li). No other element
// of sphr is written. An angular momentum outside 0..4 ends the run with an error stop.
void transform0(int lj, int li, farray_view<const double, 2> cart, farray_view<double, 2> sphr);

// transform0 on every slice cart(k, :, :) -> sphr(k, :, :), k = 1 .. extent(1) of cart.
void transform1(int lj, int li, farray_view<const double, 3> cart, farray_view<double, 3> sphr);

// transform0 on every slice (k, m, :, :), m outer, k inner.
void transform2(int lj, int li, farray_view<const double, 4> cart, farray_view<double, 4> sphr);

// The same transformation on raw column-major blocks: element (r, c) of cart at cart[r + ldc*c],
// of sphr at sphr[r + lds*c]. The integral drivers use this form on their scratch blocks.
void transform_block(int lj, int li, const double* cart, int ldc, double* sphr, int lds);

}  // namespace lumeno_integral_trafo
