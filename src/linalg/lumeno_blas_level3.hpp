// Matrix products C := alpha op(A) op(B) + beta C for the dispersion code, with three-index arrays
// seen as matrices over merged neighbouring indices, and the triangular solve. In index form with
// transa and transb "n" (alpha and beta left out, sums over repeated indices):
//   wrap_dgemm323   C(i, j, l) = A(i, j, k) B(k, l)
//   wrap_dgemm233   C(i, j, l) = A(i, k) B(k, j, l)
//   wrap_dgemm332   C(i, l)    = A(i, j, k) B(j, k, l)
// A transposition letter switches the view of its three-index argument so that the merged pair of
// indices stays on the side that meets C or the summation. Reshaped arrays are used in place and
// must be contiguous; a plain matrix of a product may be a strided view (worked on as a contiguous
// copy, C written back). Defaults: transa, transb, diag "n", side "l", uplo "u", alpha 1, beta 0.
#pragma once

#include <type_traits>

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace lumeno_blas_level3 {

namespace detail {

template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::real_scalar<T> && vrn_la::writable<C>
void gemm22(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', std::type_identity_t<T> alpha = 1,
            std::type_identity_t<T> beta = 0) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block bb(b);
  vrn_la::contiguous_block cb(c);
  vrn_la::view_gemm<T>(transa, transb, vrn_la::plain_view(ab, a), vrn_la::plain_view(bb, b), vrn_la::plain_view(cb, c),
                       alpha, beta);
  cb.put_back();
}

// A (a1 a2) x a3 for transa "n"/"N", else a1 x (a2 a3); B plain; C (c1 c2) x c3.
template <vrn_la::array_of_rank<3> A, vrn_la::matrix B, vrn_la::array_of_rank<3> C, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::real_scalar<T> && vrn_la::writable<C>
void gemm323(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', std::type_identity_t<T> alpha = 1,
             std::type_identity_t<T> beta = 0) {
  vrn_la::contiguous_block bb(b);
  vrn_la::view_gemm<T>(transa, transb, vrn_la::split_view(a, vrn_la::not_transposed(transa) ? 2 : 1),
                       vrn_la::plain_view(bb, b), vrn_la::split_view(c, 2), alpha, beta);
}

// A plain; B b1 x (b2 b3) for transb "n"/"N", else (b1 b2) x b3; C c1 x (c2 c3).
template <vrn_la::matrix A, vrn_la::array_of_rank<3> B, vrn_la::array_of_rank<3> C, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::real_scalar<T> && vrn_la::writable<C>
void gemm233(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', std::type_identity_t<T> alpha = 1,
             std::type_identity_t<T> beta = 0) {
  vrn_la::contiguous_block ab(a);
  vrn_la::view_gemm<T>(transa, transb, vrn_la::plain_view(ab, a),
                       vrn_la::split_view(b, vrn_la::not_transposed(transb) ? 1 : 2), vrn_la::split_view(c, 1), alpha,
                       beta);
}

// A a1 x (a2 a3) for transa "n"/"N", else (a1 a2) x a3; B (b1 b2) x b3 for transb "n"/"N", else
// b1 x (b2 b3); C plain.
template <vrn_la::array_of_rank<3> A, vrn_la::array_of_rank<3> B, vrn_la::matrix C, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::real_scalar<T> && vrn_la::writable<C>
void gemm332(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', std::type_identity_t<T> alpha = 1,
             std::type_identity_t<T> beta = 0) {
  vrn_la::contiguous_block cb(c);
  vrn_la::view_gemm<T>(transa, transb, vrn_la::split_view(a, vrn_la::not_transposed(transa) ? 1 : 2),
                       vrn_la::split_view(b, vrn_la::not_transposed(transb) ? 2 : 1), vrn_la::plain_view(cb, c), alpha,
                       beta);
  cb.put_back();
}

// B := solution X of op(A) X = alpha B (side "l") or X op(A) = alpha B; m x n = rows(B) x cols(B).
// A and B are used in place.
template <vrn_la::matrix A, vrn_la::matrix B, class T = vrn_la::element_t<A>>
  requires vrn_la::same_element<A, B> && vrn_la::real_scalar<T> && vrn_la::writable<B>
void trsm(const A& a, B&& b, char side = 'l', char uplo = 'u', char transa = 'n', char diag = 'n',
          std::type_identity_t<T> alpha = 1) {
  const int m = vrn_la::rows(b), n = vrn_la::cols(b);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldb = vrn_la::leading(m);
  vrn_la::pick_real<T>(strsm_, dtrsm_)(&side, &uplo, &transa, &diag, &m, &n, &alpha, vrn_la::in_place(a), &lda,
                                       vrn_la::in_place(b), &ldb, 1, 1, 1, 1);
}

}  // namespace detail

VRN_LA_NAMED_VARIANT(wrap_sgemm, detail::gemm22, float)
VRN_LA_NAMED_VARIANT(wrap_dgemm, detail::gemm22, double)
VRN_LA_NAMED_VARIANT(wrap_sgemm323, detail::gemm323, float)
VRN_LA_NAMED_VARIANT(wrap_dgemm323, detail::gemm323, double)
VRN_LA_NAMED_VARIANT(wrap_sgemm233, detail::gemm233, float)
VRN_LA_NAMED_VARIANT(wrap_dgemm233, detail::gemm233, double)
VRN_LA_NAMED_VARIANT(wrap_sgemm332, detail::gemm332, float)
VRN_LA_NAMED_VARIANT(wrap_dgemm332, detail::gemm332, double)
VRN_LA_NAMED_VARIANT(wrap_strsm, detail::trsm, float)
VRN_LA_NAMED_VARIANT(wrap_dtrsm, detail::trsm, double)

}  // namespace lumeno_blas_level3
