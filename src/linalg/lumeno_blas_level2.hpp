// Matrix-vector products y := alpha op(A) x + beta y for the dispersion code, with three- and
// four-index arrays seen as matrices over merged neighbouring indices and two-index arrays seen as
// vectors, in index form (alpha and beta left out, sums over repeated indices):
//   wrap_dgemv422   y(i, j) = A(i, j, k, l) x(k, l)     transposed  y(k, l) = A(i, j, k, l) x(i, j)
//   wrap_dgemv312   y(i, j) = A(i, j, k) x(k)           transposed  y(j, k) = A(i, j, k) x(i)
//   wrap_dgemv321   y(i)    = A(i, j, k) x(j, k)        transposed  y(k)    = A(i, j, k) x(i, j)
// Reshaped arrays are used in place and must be contiguous. A plain vector or matrix argument may be
// a strided view: it is worked on as a contiguous copy, and a copy of y is written back.
// Defaults: alpha 1, beta 0, trans "n", uplo "u".
#pragma once

#include <type_traits>

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace lumeno_blas_level2 {

namespace detail {

// Plain matrix and vectors: m = rows(A), n = cols(A).
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::real_scalar<T> && vrn_la::writable<Y>
void gemv11(const A& a, const X& x, Y&& y, std::type_identity_t<T> alpha = 1, std::type_identity_t<T> beta = 0,
            char trans = 'n') {
  vrn_la::gemv_plain<T>(a, x, y, alpha, beta, trans);
}

// Symmetric plain matrix: n = cols(A), lda = max(1, rows(A)).
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::real_scalar<T> && vrn_la::writable<Y>
void symv(const A& a, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = 1,
          std::type_identity_t<T> beta = 0) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block xb(x);
  vrn_la::contiguous_block yb(y);
  const int n = vrn_la::cols(a), lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  vrn_la::pick_real<T>(ssymv_, dsymv_)(&uplo, &n, &alpha, ab.data(), &lda, xb.data(), &one, &beta, yb.data(), &one, 1);
  yb.put_back();
}

// Four-index A as (a1 a2) x (a3 a4) whatever trans is; x and y two-index arrays.
template <vrn_la::array_of_rank<4> A, vrn_la::matrix X, vrn_la::matrix Y, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::real_scalar<T> && vrn_la::writable<Y>
void gemv422(const A& a, const X& x, Y&& y, std::type_identity_t<T> alpha = 1, std::type_identity_t<T> beta = 0,
             char trans = 'n') {
  vrn_la::view_gemv<T>(trans, vrn_la::split_view(a, 2), vrn_la::in_place(x), vrn_la::in_place(y), alpha, beta);
}

// Three-index A as (a1 a2) x a3 for trans "n" or "N", else a1 x (a2 a3); x plain vector, y two-index.
template <vrn_la::array_of_rank<3> A, vrn_la::vector X, vrn_la::matrix Y, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::real_scalar<T> && vrn_la::writable<Y>
void gemv312(const A& a, const X& x, Y&& y, std::type_identity_t<T> alpha = 1, std::type_identity_t<T> beta = 0,
             char trans = 'n') {
  vrn_la::gemv_312<T>(a, x, y, alpha, beta, trans);
}

// Three-index A as a1 x (a2 a3) for trans "n" or "N", else (a1 a2) x a3; x two-index, y plain vector.
template <vrn_la::array_of_rank<3> A, vrn_la::matrix X, vrn_la::vector Y, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::real_scalar<T> && vrn_la::writable<Y>
void gemv321(const A& a, const X& x, Y&& y, std::type_identity_t<T> alpha = 1, std::type_identity_t<T> beta = 0,
             char trans = 'n') {
  vrn_la::gemv_321<T>(a, x, y, alpha, beta, trans);
}

}  // namespace detail

VRN_LA_NAMED_VARIANT(wrap_sgemv, detail::gemv11, float)
VRN_LA_NAMED_VARIANT(wrap_dgemv, detail::gemv11, double)
VRN_LA_NAMED_VARIANT(wrap_ssymv, detail::symv, float)
VRN_LA_NAMED_VARIANT(wrap_dsymv, detail::symv, double)
VRN_LA_NAMED_VARIANT(wrap_sgemv422, detail::gemv422, float)
VRN_LA_NAMED_VARIANT(wrap_dgemv422, detail::gemv422, double)
VRN_LA_NAMED_VARIANT(wrap_sgemv312, detail::gemv312, float)
VRN_LA_NAMED_VARIANT(wrap_dgemv312, detail::gemv312, double)
VRN_LA_NAMED_VARIANT(wrap_sgemv321, detail::gemv321, float)
VRN_LA_NAMED_VARIANT(wrap_dgemv321, detail::gemv321, double)

}  // namespace lumeno_blas_level2
