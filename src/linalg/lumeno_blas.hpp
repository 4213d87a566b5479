// The dispersion code's BLAS front end as one include: dot products, matrix-vector and matrix-matrix
// products over reshaped arrays, and the triangular solve.
#pragma once

#include "linalg/lumeno_blas_level1.hpp"
#include "linalg/lumeno_blas_level2.hpp"
#include "linalg/lumeno_blas_level3.hpp"
