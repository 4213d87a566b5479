// 3 x 3 matrix routines for lattices and small tensors: determinant, cross product, inverse, and
// eigenvalues and eigenvectors of a symmetric matrix. Matrices are farray<double, 2> of shape
// (3, 3), element (r, c) in row r and column c; vectors farray<double, 1> of size 3.
#pragma once

#include "common/farray.hpp"

namespace zavo_io_math {

double matdet_3x3(const vorn::farray<double, 2>& a);

vorn::farray<double, 1> crossprod(const vorn::farray<double, 1>& a, const vorn::farray<double, 1>& b);

// Inverse as adjugate / determinant; no test for a singular matrix (a non-singular lattice is
// expected).
vorn::farray<double, 2> matinv_3x3(const vorn::farray<double, 2>& a);

// Eigenvalues of a symmetric matrix in ascending order (trigonometric closed form). Only the
// diagonal and a12, a13, a23 are read.
void eigval_3x3(const vorn::farray<double, 2>& a, vorn::farray<double, 1>& e);

// Eigenvalues in ascending order and the unit eigenvectors as the columns of v. The matrix is
// scaled by its largest element first; a is used as work space and holds intermediate values on
// return (pass a copy to keep it).
void eigvec_3x3(vorn::farray<double, 2>& a, vorn::farray<double, 1>& e, vorn::farray<double, 2>& v);

}  // namespace zavo_io_math
