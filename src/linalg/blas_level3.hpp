// BLAS level 3 with sizes taken from the arrays: general, symmetric and Hermitian matrix products,
// rank-k and rank-2k updates, triangular products and solves with many right-hand sides, in single
// and double precision, real and complex. Every matrix goes to the library in place (contiguous,
// lda = max(1, rows)); each wrapper makes exactly one library call.
//
// The generalized eigen-solver back-transforms its eigenvectors with
//   la_trsm_rdp(l, b, 'L', 'L', 'T', 'N')        // b := transpose(L)^-1 b, L the lower triangle of l
#pragma once

#include <type_traits>

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace vrn_la_level3 {

using vrn_la::element_t;
using vrn_la::real_t;

namespace detail {

// Inner dimension of a product or update: cols(a) for "n" or "N", else rows(a).
template <class A>
int inner_dimension(const A& a, char trans) {
  return vrn_la::not_transposed(trans) ? vrn_la::cols(a) : vrn_la::rows(a);
}

// c := alpha a b + beta c or alpha b a + beta c with a symmetric or Hermitian; m x n = rows(c) x cols(c).
template <class F, class A, class B, class C, class T>
void symmetric_product(F routine, const A& a, const B& b, C& c, char side, char uplo, T alpha, T beta) {
  const int m = vrn_la::rows(c), n = vrn_la::cols(c);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldb = vrn_la::leading(vrn_la::rows(b)), ldc = vrn_la::leading(m);
  routine(&side, &uplo, &m, &n, &alpha, vrn_la::in_place(a), &lda, vrn_la::in_place(b), &ldb, &beta,
          vrn_la::in_place(c), &ldc, 1, 1);
}

// c := alpha op(a) op(a)' + beta c; n = cols(c), k from a and trans.
template <class F, class A, class C, class S, class R>
void rank_k(F routine, const A& a, C& c, char uplo, char trans, S alpha, R beta) {
  const int n = vrn_la::cols(c), k = inner_dimension(a, trans);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldc = vrn_la::leading(vrn_la::rows(c));
  routine(&uplo, &trans, &n, &k, &alpha, vrn_la::in_place(a), &lda, &beta, vrn_la::in_place(c), &ldc, 1, 1);
}

// c := alpha op(a) op(b)' + alpha' op(b) op(a)' + beta c; n = cols(c), k from a and trans.
template <class F, class A, class B, class C, class S, class R>
void rank_2k(F routine, const A& a, const B& b, C& c, char uplo, char trans, S alpha, R beta) {
  const int n = vrn_la::cols(c), k = inner_dimension(a, trans);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldb = vrn_la::leading(vrn_la::rows(b));
  const int ldc = vrn_la::leading(vrn_la::rows(c));
  routine(&uplo, &trans, &n, &k, &alpha, vrn_la::in_place(a), &lda, vrn_la::in_place(b), &ldb, &beta,
          vrn_la::in_place(c), &ldc, 1, 1);
}

// b := alpha op(a) b, alpha b op(a) (trmm), or the solutions of op(a) x = alpha b, x op(a) = alpha b
// (trsm); m x n = rows(b) x cols(b), a holds the triangle of order m (side "l") or n in its leading
// rows and columns.
template <class F, class A, class B, class T>
void triangular(F routine, const A& a, B& b, char side, char uplo, char transa, char diag, T alpha) {
  const int m = vrn_la::rows(b), n = vrn_la::cols(b);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldb = vrn_la::leading(m);
  routine(&side, &uplo, &transa, &diag, &m, &n, &alpha, vrn_la::in_place(a), &lda, vrn_la::in_place(b), &ldb, 1, 1,
          1, 1);
}

}  // namespace detail

// c := alpha op(a) op(b) + beta c; m x n = rows(c) x cols(c), k from a and transa (transb plays no
// part in the sizes).
template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::writable<C>
void la_gemm(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  const int m = vrn_la::rows(c), n = vrn_la::cols(c), k = detail::inner_dimension(a, transa);
  const int lda = vrn_la::leading(vrn_la::rows(a)), ldb = vrn_la::leading(vrn_la::rows(b)), ldc = vrn_la::leading(m);
  vrn_la::pick<T>(sgemm_, cgemm_, dgemm_, zgemm_)(&transa, &transb, &m, &n, &k, &alpha, vrn_la::in_place(a), &lda,
                                                 vrn_la::in_place(b), &ldb, &beta, vrn_la::in_place(c), &ldc, 1, 1);
}

template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::writable<C>
void la_symm(const A& a, const B& b, C&& c, char side = 'l', char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::symmetric_product(vrn_la::pick<T>(ssymm_, csymm_, dsymm_, zsymm_), a, b, c, side, uplo, alpha, beta);
}

template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::writable<C> && vrn_la::complex_scalar<T>
void la_hemm(const A& a, const B& b, C&& c, char side = 'l', char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::symmetric_product(vrn_la::pick_complex<T>(chemm_, zhemm_), a, b, c, side, uplo, alpha, beta);
}

template <vrn_la::matrix A, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, C> && vrn_la::writable<C>
void la_syrk(const A& a, C&& c, char uplo = 'u', char trans = 'n', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::rank_k(vrn_la::pick<T>(ssyrk_, csyrk_, dsyrk_, zsyrk_), a, c, uplo, trans, alpha, beta);
}

// Hermitian rank-k update; alpha and beta are real.
template <vrn_la::matrix A, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, C> && vrn_la::writable<C> && vrn_la::complex_scalar<T>
void la_herk(const A& a, C&& c, char uplo = 'u', char trans = 'n', real_t<T> alpha = 1, real_t<T> beta = 0) {
  detail::rank_k(vrn_la::pick_complex<T>(cherk_, zherk_), a, c, uplo, trans, alpha, beta);
}

template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::writable<C>
void la_syr2k(const A& a, const B& b, C&& c, char uplo = 'u', char trans = 'n', std::type_identity_t<T> alpha = T(1),
              std::type_identity_t<T> beta = T(0)) {
  detail::rank_2k(vrn_la::pick<T>(ssyr2k_, csyr2k_, dsyr2k_, zsyr2k_), a, b, c, uplo, trans, alpha, beta);
}

// Hermitian rank-2k update; alpha is complex, beta real.
template <vrn_la::matrix A, vrn_la::matrix B, vrn_la::matrix C, class T = element_t<A>>
  requires vrn_la::same_element<A, B, C> && vrn_la::writable<C> && vrn_la::complex_scalar<T>
void la_her2k(const A& a, const B& b, C&& c, char uplo = 'u', char trans = 'n', std::type_identity_t<T> alpha = T(1),
              real_t<T> beta = 0) {
  detail::rank_2k(vrn_la::pick_complex<T>(cher2k_, zher2k_), a, b, c, uplo, trans, alpha, beta);
}

template <vrn_la::matrix A, vrn_la::matrix B, class T = element_t<A>>
  requires vrn_la::same_element<A, B> && vrn_la::writable<B>
void la_trsm(const A& a, B&& b, char side = 'l', char uplo = 'u', char transa = 'n', char diag = 'n',
             std::type_identity_t<T> alpha = T(1)) {
  detail::triangular(vrn_la::pick<T>(strsm_, ctrsm_, dtrsm_, ztrsm_), a, b, side, uplo, transa, diag, alpha);
}

template <vrn_la::matrix A, vrn_la::matrix B, class T = element_t<A>>
  requires vrn_la::same_element<A, B> && vrn_la::writable<B>
void la_trmm(const A& a, B&& b, char side = 'l', char uplo = 'u', char transa = 'n', char diag = 'n',
             std::type_identity_t<T> alpha = T(1)) {
  detail::triangular(vrn_la::pick<T>(strmm_, ctrmm_, dtrmm_, ztrmm_), a, b, side, uplo, transa, diag, alpha);
}

// Triangular solves of the eigen-solver, spelled out: amat holds the triangle, bmat the right-hand
// sides and, on return, the solution.
template <vrn_la::matrix A, vrn_la::matrix B>
  requires vrn_la::element_is<A, double> && vrn_la::element_is<B, double> && vrn_la::writable<B>
void la_trsm_rdp(const A& amat, B&& bmat, char side = 'l', char uplo = 'u', char transa = 'n', char diag = 'n',
                 double alpha = 1.0) {
  la_trsm(amat, bmat, side, uplo, transa, diag, alpha);
}

template <vrn_la::matrix A, vrn_la::matrix B>
  requires vrn_la::element_is<A, float> && vrn_la::element_is<B, float> && vrn_la::writable<B>
void la_trsm_rsp(const A& amat, B&& bmat, char side = 'l', char uplo = 'u', char transa = 'n', char diag = 'n',
                 float alpha = 1.0f) {
  la_trsm(amat, bmat, side, uplo, transa, diag, alpha);
}

// The other specific routines of each precision.
VRN_LA_VARIANTS_SCDZ(la_gemm)
VRN_LA_VARIANTS_SCDZ(la_symm)
VRN_LA_VARIANTS_CZ(la_hemm)
VRN_LA_VARIANTS_SCDZ(la_syrk)
VRN_LA_VARIANTS_CZ(la_herk)
VRN_LA_VARIANTS_SCDZ(la_syr2k)
VRN_LA_VARIANTS_CZ(la_her2k)
VRN_LA_VARIANTS_CZ(la_trsm)
VRN_LA_VARIANTS_SCDZ(la_trmm)

}  // namespace vrn_la_level3
