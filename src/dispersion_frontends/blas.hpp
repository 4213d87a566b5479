// Matrix-vector products y := alpha op(A) x + beta y of the dispersion front ends, one BLAS call
// each. The reshaping members see a three-index array as a matrix over merged neighbouring indices
// and a two-index array as a vector; in index form (alpha and beta left out, sums over repeated
// indices):
//   d4_dgemv312   y(i, j) = A(i, j, k) x(k)         trans "t": y(j, k) = A(i, j, k) x(i)
//   d4_dgemv321   y(i)    = A(i, j, k) x(j, k)      trans "t": y(k)    = A(i, j, k) x(i, j)
// The drivers contract derivative arrays (3, n, n) and (3, 3, n) with a vector of energy
// derivatives through d4_dgemv312 with beta 1. Reshaped arguments are used in place and must be
// contiguous; a plain vector or matrix may be a strided view (packed copy, y copied back).
// Defaults: alpha 1, beta 0, trans "n".
#pragma once

#include "common/array_args.hpp"

namespace ondal_blas {

namespace args = vorn::blas_args;

template <args::matrix A, args::vector X, args::vector Y>
  requires args::same_element<A, X, Y> && args::element_is<A, float> && args::writable<Y>
void d4_sgemv(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  args::gemv_plain<float>(a, x, y, alpha, beta, trans);
}
template <args::matrix A, args::vector X, args::vector Y>
  requires args::same_element<A, X, Y> && args::element_is<A, double> && args::writable<Y>
void d4_dgemv(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  args::gemv_plain<double>(a, x, y, alpha, beta, trans);
}

template <args::array_of_rank<3> A, args::vector X, args::matrix Y>
  requires args::same_element<A, X, Y> && args::element_is<A, float> && args::writable<Y>
void d4_sgemv312(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  args::gemv_312<float>(a, x, y, alpha, beta, trans);
}
template <args::array_of_rank<3> A, args::vector X, args::matrix Y>
  requires args::same_element<A, X, Y> && args::element_is<A, double> && args::writable<Y>
void d4_dgemv312(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  args::gemv_312<double>(a, x, y, alpha, beta, trans);
}

template <args::array_of_rank<3> A, args::matrix X, args::vector Y>
  requires args::same_element<A, X, Y> && args::element_is<A, float> && args::writable<Y>
void d4_sgemv321(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  args::gemv_321<float>(a, x, y, alpha, beta, trans);
}
template <args::array_of_rank<3> A, args::matrix X, args::vector Y>
  requires args::same_element<A, X, Y> && args::element_is<A, double> && args::writable<Y>
void d4_dgemv321(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  args::gemv_321<double>(a, x, y, alpha, beta, trans);
}

}  // namespace ondal_blas
