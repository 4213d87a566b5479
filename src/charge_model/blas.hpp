// Matrix-vector and matrix-matrix products of the charge model, y := alpha op(A) x + beta y and
// C := alpha op(A) op(B) + beta C, with every size taken from the arrays and one BLAS call each.
// The reshaping members see three-index arrays as matrices over merged neighbouring indices; in
// index form with the default options (alpha and beta left out, sums over repeated indices):
//   qorv_dgemv312   y(i, j)    = a(i, j, k) x(k)          trans "t": y(j, k) = a(i, j, k) x(i)
//   qorv_dgemv321   y(i)       = a(i, j, k) x(j, k)       trans "t": y(k)    = a(i, j, k) x(i, j)
//   qorv_dgemm323   c(i, j, l) = a(i, j, k) b(k, l)       transa "t": c(j, k, l) = a(i, j, k) b(i, l)
//   qorv_dgemm233   c(i, j, k) = a(i, l) b(l, j, k)       transb "t": c(i, j, k) = a(i, l) b(j, k, l)
//   qorv_dgemm332   c(i, l)    = a(i, j, k) b(j, k, l)
// A transposition letter switches the view of its three-index argument so that the merged pair of
// indices stays the one that meets the result or the summation. Three-index arrays, and a two-index
// array read or written as a vector, are used in place and must be contiguous; every other argument
// may be a strided view, passed as a packed copy (the result is copied back into the view).
// Defaults: alpha 1, beta 0, trans/transa/transb "n", uplo "u". Every member has a single-precision
// (qorv_s...) and a double-precision (qorv_d...) form.
#pragma once

#include <type_traits>

#include "common/array_args.hpp"
#include "common/blas_lapack.hpp"

namespace quorvane_blas {

namespace args = vorn::blas_args;

namespace detail {

template <class T, class... A>
concept arrays_of = args::real_scalar<T> && (args::element_is<A, T> && ...);

template <class T, class A, class X, class Y>
void gemv22(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  args::gemv_plain<T>(a, x, y, alpha, beta, trans);
}

template <class T, class A, class X, class Y>
void gemv312(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  args::gemv_312<T>(a, x, y, alpha, beta, trans);
}

template <class T, class A, class X, class Y>
void gemv321(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  args::gemv_321<T>(a, x, y, alpha, beta, trans);
}

// n = second extent of a, lda = max(1, first extent of a); only the uplo triangle is read.
template <class T, class A, class X, class Y>
void symv(const A& a, const X& x, Y& y, char uplo, T alpha, T beta) {
  args::contiguous_block ab(a);
  args::contiguous_block xb(x);
  args::contiguous_block yb(y);
  const int n = args::cols(a), lda = args::leading(args::rows(a)), one = 1;
  args::pick_real<T>(ssymv_, dsymv_)(&uplo, &n, &alpha, ab.data(), &lda, xb.data(), &one, &beta, yb.data(), &one, 1);
  yb.put_back();
}

template <class T, class A, class B, class C>
void gemm222(const A& a, const B& b, C& c, char transa, char transb, T alpha, T beta) {
  args::contiguous_block ab(a);
  args::contiguous_block bb(b);
  args::contiguous_block cb(c);
  args::view_gemm<T>(transa, transb, args::plain_view(ab, a), args::plain_view(bb, b), args::plain_view(cb, c), alpha,
                     beta);
  cb.put_back();
}

// a (a1 a2) x a3 for transa "n"/"N", else a1 x (a2 a3); b plain; c (c1 c2) x c3.
template <class T, class A, class B, class C>
void gemm323(const A& a, const B& b, C& c, char transa, char transb, T alpha, T beta) {
  args::contiguous_block bb(b);
  args::view_gemm<T>(transa, transb, args::split_view(a, args::not_transposed(transa) ? 2 : 1), args::plain_view(bb, b),
                     args::split_view(c, 2), alpha, beta);
}

// a plain; b b1 x (b2 b3) for transb "n"/"N", else (b1 b2) x b3; c c1 x (c2 c3).
template <class T, class A, class B, class C>
void gemm233(const A& a, const B& b, C& c, char transa, char transb, T alpha, T beta) {
  args::contiguous_block ab(a);
  args::view_gemm<T>(transa, transb, args::plain_view(ab, a), args::split_view(b, args::not_transposed(transb) ? 1 : 2),
                     args::split_view(c, 1), alpha, beta);
}

// a a1 x (a2 a3) for transa "n"/"N", else (a1 a2) x a3; b (b1 b2) x b3 for transb "n"/"N", else
// b1 x (b2 b3); c plain.
template <class T, class A, class B, class C>
void gemm332(const A& a, const B& b, C& c, char transa, char transb, T alpha, T beta) {
  args::contiguous_block cb(c);
  args::view_gemm<T>(transa, transb, args::split_view(a, args::not_transposed(transa) ? 1 : 2),
                     args::split_view(b, args::not_transposed(transb) ? 2 : 1), args::plain_view(cb, c), alpha, beta);
  cb.put_back();
}

}  // namespace detail

// ----------------------------------------------------------------------------------------------
// General matrix-vector products: m x n = rows x columns of the a view, increments 1.

template <args::matrix A, args::vector X, args::vector Y>
  requires detail::arrays_of<float, A, X, Y> && args::writable<Y>
void qorv_sgemv(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  detail::gemv22<float>(a, x, y, alpha, beta, trans);
}
template <args::matrix A, args::vector X, args::vector Y>
  requires detail::arrays_of<double, A, X, Y> && args::writable<Y>
void qorv_dgemv(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  detail::gemv22<double>(a, x, y, alpha, beta, trans);
}

template <args::array_of_rank<3> A, args::vector X, args::matrix Y>
  requires detail::arrays_of<float, A, X, Y> && args::writable<Y>
void qorv_sgemv312(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  detail::gemv312<float>(a, x, y, alpha, beta, trans);
}
template <args::array_of_rank<3> A, args::vector X, args::matrix Y>
  requires detail::arrays_of<double, A, X, Y> && args::writable<Y>
void qorv_dgemv312(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  detail::gemv312<double>(a, x, y, alpha, beta, trans);
}

template <args::array_of_rank<3> A, args::matrix X, args::vector Y>
  requires detail::arrays_of<float, A, X, Y> && args::writable<Y>
void qorv_sgemv321(const A& a, const X& x, Y&& y, float alpha = 1, float beta = 0, char trans = 'n') {
  detail::gemv321<float>(a, x, y, alpha, beta, trans);
}
template <args::array_of_rank<3> A, args::matrix X, args::vector Y>
  requires detail::arrays_of<double, A, X, Y> && args::writable<Y>
void qorv_dgemv321(const A& a, const X& x, Y&& y, double alpha = 1, double beta = 0, char trans = 'n') {
  detail::gemv321<double>(a, x, y, alpha, beta, trans);
}

// ----------------------------------------------------------------------------------------------
// Symmetric matrix-vector products.

template <args::matrix A, args::vector X, args::vector Y>
  requires detail::arrays_of<float, A, X, Y> && args::writable<Y>
void qorv_ssymv(const A& a, const X& x, Y&& y, char uplo = 'u', float alpha = 1, float beta = 0) {
  detail::symv<float>(a, x, y, uplo, alpha, beta);
}
template <args::matrix A, args::vector X, args::vector Y>
  requires detail::arrays_of<double, A, X, Y> && args::writable<Y>
void qorv_dsymv(const A& a, const X& x, Y&& y, char uplo = 'u', double alpha = 1, double beta = 0) {
  detail::symv<double>(a, x, y, uplo, alpha, beta);
}

// ----------------------------------------------------------------------------------------------
// Matrix-matrix products: m x n from the c view, k from the a view.

template <args::matrix A, args::matrix B, args::matrix C>
  requires detail::arrays_of<float, A, B, C> && args::writable<C>
void qorv_sgemm(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', float alpha = 1,
                float beta = 0) {
  detail::gemm222<float>(a, b, c, transa, transb, alpha, beta);
}
template <args::matrix A, args::matrix B, args::matrix C>
  requires detail::arrays_of<double, A, B, C> && args::writable<C>
void qorv_dgemm(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', double alpha = 1,
                double beta = 0) {
  detail::gemm222<double>(a, b, c, transa, transb, alpha, beta);
}

template <args::array_of_rank<3> A, args::matrix B, args::array_of_rank<3> C>
  requires detail::arrays_of<float, A, B, C> && args::writable<C>
void qorv_sgemm323(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', float alpha = 1,
                   float beta = 0) {
  detail::gemm323<float>(a, b, c, transa, transb, alpha, beta);
}
template <args::array_of_rank<3> A, args::matrix B, args::array_of_rank<3> C>
  requires detail::arrays_of<double, A, B, C> && args::writable<C>
void qorv_dgemm323(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', double alpha = 1,
                   double beta = 0) {
  detail::gemm323<double>(a, b, c, transa, transb, alpha, beta);
}

template <args::matrix A, args::array_of_rank<3> B, args::array_of_rank<3> C>
  requires detail::arrays_of<float, A, B, C> && args::writable<C>
void qorv_sgemm233(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', float alpha = 1,
                   float beta = 0) {
  detail::gemm233<float>(a, b, c, transa, transb, alpha, beta);
}
template <args::matrix A, args::array_of_rank<3> B, args::array_of_rank<3> C>
  requires detail::arrays_of<double, A, B, C> && args::writable<C>
void qorv_dgemm233(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', double alpha = 1,
                   double beta = 0) {
  detail::gemm233<double>(a, b, c, transa, transb, alpha, beta);
}

template <args::array_of_rank<3> A, args::array_of_rank<3> B, args::matrix C>
  requires detail::arrays_of<float, A, B, C> && args::writable<C>
void qorv_sgemm332(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', float alpha = 1,
                   float beta = 0) {
  detail::gemm332<float>(a, b, c, transa, transb, alpha, beta);
}
template <args::array_of_rank<3> A, args::array_of_rank<3> B, args::matrix C>
  requires detail::arrays_of<double, A, B, C> && args::writable<C>
void qorv_dgemm332(const A& a, const B& b, C&& c, char transa = 'n', char transb = 'n', double alpha = 1,
                   double beta = 0) {
  detail::gemm332<double>(a, b, c, transa, transb, alpha, beta);
}

}  // namespace quorvane_blas
