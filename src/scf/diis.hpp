// DIIS (direct inversion in the iterative subspace) of one real vector: linear mixing for the first
// iterations, then the combination of stored vectors whose residuals have the least norm.
// P. Pulay, Chem. Phys. Lett. 73, 393 (1980).
// Records: none are read or written.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Before iteration istart: x += damp r, nothing stored. From istart on, x and r go into the ring
// slot k = mod(iter - istart, maxgen) + 1 of xhist, rhist (maxgen, n; one generation per row) and
// x becomes sum_i c_i (x_i + r_i) over the m stored generations, with the c_i that minimise
// |sum_i c_i r_i| under sum_i c_i = 1.
void diis(int n, int iter, int maxgen, double damp, int istart, farray_view<double, 1> x,
          farray_view<const double, 1> r, farray_view<double, 2> xhist, farray_view<double, 2> rhist);

// Solves the bordered DIIS system A x = b (order n, one right-hand side) with LU factorisation:
// A is overwritten by its factors and b by the solution. An exactly singular A prints
// "Error in DIIS matrix equation solver!" and "Error code" with the LAPACK code and ends the run.
void solveax_b(farray_view<double, 2> A, farray_view<double, 1> b, int n);

// The solve of solveax_b without the stop: returns LAPACK's code (0: solved).
int try_solveax_b(farray_view<double, 2> A, farray_view<double, 1> b, int n);

}  // namespace vorn
