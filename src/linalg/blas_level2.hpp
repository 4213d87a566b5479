// BLAS level 2 with sizes and band widths taken from the arrays: matrix-vector products, rank-1 and
// rank-2 updates, triangular products and solves, for general, band, symmetric, Hermitian, packed and
// triangular matrices, in single and double precision, real and complex.
//
// Layouts, all column by column: a full matrix a (lda = max(1, rows(a))); a general band matrix with
// kl + ku + 1 rows; a symmetric, Hermitian or triangular band matrix with k + 1 rows; a packed
// triangle ap of n(n + 1)/2 elements, n taken from x.
//
// The products (gbmv, gemv, ger*, sbmv, hbmv, spmv, hpmv, symv, hemv) hand their arrays to the
// library in place, so those must be contiguous. The rank updates and the triangular routines also
// take strided views: a view whose elements are not adjacent is worked on as a contiguous copy, and
// the copy of the updated array is written back into the view afterwards.
#pragma once

#include <optional>
#include <type_traits>

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace vrn_la_level2 {

using vrn_la::element_t;
using vrn_la::real_t;

// ---------------------------------------------------------------------------------------------
// Products: y := alpha op(A) x + beta y, arrays in place.

// General band matrix: n = cols(a); kl defaults to (lda - 1)/2, which centres the band;
// ku = lda - kl - 1 always; m defaults to n.
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y>
void la_gbmv(const A& a, const X& x, Y&& y, std::optional<int> kl = std::nullopt,
             std::optional<int> m = std::nullopt, std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0), char trans = 'n') {
  const int lda = vrn_la::leading(vrn_la::rows(a)), n = vrn_la::cols(a), one = 1;
  const int lower = kl.value_or((lda - 1) / 2);
  const int upper = lda - lower - 1;
  const int mm = m.value_or(n);
  vrn_la::pick<T>(sgbmv_, cgbmv_, dgbmv_, zgbmv_)(&trans, &mm, &n, &lower, &upper, &alpha, vrn_la::in_place(a), &lda,
                                                 vrn_la::in_place(x), &one, &beta, vrn_la::in_place(y), &one, 1);
}

// General matrix: m = rows(a), n = cols(a) whatever trans is; the library applies the transpose.
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y>
void la_gemv(const A& a, const X& x, Y&& y, std::type_identity_t<T> alpha = T(1), std::type_identity_t<T> beta = T(0),
             char trans = 'n') {
  const int m = vrn_la::rows(a), n = vrn_la::cols(a), lda = vrn_la::leading(m), one = 1;
  vrn_la::pick<T>(sgemv_, cgemv_, dgemv_, zgemv_)(&trans, &m, &n, &alpha, vrn_la::in_place(a), &lda,
                                                 vrn_la::in_place(x), &one, &beta, vrn_la::in_place(y), &one, 1);
}

namespace detail {

// Symmetric (real) or Hermitian (complex) band matrix of k + 1 stored diagonals; n = size(x).
template <class A, class X, class Y, class T>
void band_mv(const A& a, const X& x, Y& y, char uplo, T alpha, T beta) {
  const int n = vrn_la::size(x), k = vrn_la::rows(a) - 1, lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  vrn_la::pick<T>(ssbmv_, chbmv_, dsbmv_, zhbmv_)(&uplo, &n, &k, &alpha, vrn_la::in_place(a), &lda,
                                                 vrn_la::in_place(x), &one, &beta, vrn_la::in_place(y), &one, 1);
}

// Symmetric or Hermitian packed triangle; n = size(x).
template <class P, class X, class Y, class T>
void packed_mv(const P& ap, const X& x, Y& y, char uplo, T alpha, T beta) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(sspmv_, chpmv_, dspmv_, zhpmv_)(&uplo, &n, &alpha, vrn_la::in_place(ap), vrn_la::in_place(x), &one,
                                                 &beta, vrn_la::in_place(y), &one, 1);
}

// Symmetric or Hermitian full matrix; n = cols(a).
template <class A, class X, class Y, class T>
void full_mv(const A& a, const X& x, Y& y, char uplo, T alpha, T beta) {
  const int n = vrn_la::cols(a), lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  vrn_la::pick<T>(ssymv_, chemv_, dsymv_, zhemv_)(&uplo, &n, &alpha, vrn_la::in_place(a), &lda, vrn_la::in_place(x),
                                                 &one, &beta, vrn_la::in_place(y), &one, 1);
}

// a := alpha x y' + a (ger), x y^T (geru) or x y^H (gerc); m = rows(a), n = cols(a).
template <class F, class A, class X, class Y, class T>
void outer_update(F routine, A& a, const X& x, const Y& y, T alpha) {
  const int m = vrn_la::rows(a), n = vrn_la::cols(a), lda = vrn_la::leading(m), one = 1;
  routine(&m, &n, &alpha, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one, vrn_la::in_place(a), &lda);
}

}  // namespace detail

template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<A> && vrn_la::real_scalar<T>
void la_ger(A&& a, const X& x, const Y& y, std::type_identity_t<T> alpha = T(1)) {
  detail::outer_update(vrn_la::pick_real<T>(sger_, dger_), a, x, y, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<A> && vrn_la::complex_scalar<T>
void la_gerc(A&& a, const X& x, const Y& y, std::type_identity_t<T> alpha = T(1)) {
  detail::outer_update(vrn_la::pick_complex<T>(cgerc_, zgerc_), a, x, y, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<A> && vrn_la::complex_scalar<T>
void la_geru(A&& a, const X& x, const Y& y, std::type_identity_t<T> alpha = T(1)) {
  detail::outer_update(vrn_la::pick_complex<T>(cgeru_, zgeru_), a, x, y, alpha);
}

// Symmetric band matrix, k = rows(a) - 1 (a matrix with no rows gives k = -1), n = size(x).
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y> && vrn_la::real_scalar<T>
void la_sbmv(const A& a, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::band_mv(a, x, y, uplo, alpha, beta);
}

// Hermitian band matrix, as la_sbmv.
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y> && vrn_la::complex_scalar<T>
void la_hbmv(const A& a, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::band_mv(a, x, y, uplo, alpha, beta);
}

// Symmetric packed matrix; only the first n(n + 1)/2 elements of ap are read.
template <vrn_la::vector P, vrn_la::vector X, vrn_la::vector Y, class T = element_t<P>>
  requires vrn_la::same_element<P, X, Y> && vrn_la::writable<Y> && vrn_la::real_scalar<T>
void la_spmv(const P& ap, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::packed_mv(ap, x, y, uplo, alpha, beta);
}

// Hermitian packed matrix, as la_spmv.
template <vrn_la::vector P, vrn_la::vector X, vrn_la::vector Y, class T = element_t<P>>
  requires vrn_la::same_element<P, X, Y> && vrn_la::writable<Y> && vrn_la::complex_scalar<T>
void la_hpmv(const P& ap, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::packed_mv(ap, x, y, uplo, alpha, beta);
}

// Symmetric matrix, n = cols(a): an x longer than that contributes only its first n elements.
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y> && vrn_la::real_scalar<T>
void la_symv(const A& a, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::full_mv(a, x, y, uplo, alpha, beta);
}

// Hermitian matrix, as la_symv.
template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<Y> && vrn_la::complex_scalar<T>
void la_hemv(const A& a, const X& x, Y&& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1),
             std::type_identity_t<T> beta = T(0)) {
  detail::full_mv(a, x, y, uplo, alpha, beta);
}

// ---------------------------------------------------------------------------------------------
// Rank updates and triangular routines: strided views go through contiguous copies.

namespace detail {

// ap := alpha x y' + conj(alpha) y x' + ap (spr2, hpr2); n = size(x).
template <class P, class X, class Y, class T>
void packed_rank2(P& ap, const X& x, const Y& y, char uplo, T alpha) {
  vrn_la::contiguous_block p(ap);
  vrn_la::contiguous_block xb(x);
  vrn_la::contiguous_block yb(y);
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(sspr2_, chpr2_, dspr2_, zhpr2_)(&uplo, &n, &alpha, xb.data(), &one, yb.data(), &one, p.data(), 1);
  p.put_back();
}

// ap := alpha x x' + ap (spr, hpr with a real alpha); n = size(x).
template <class T, class P, class X>
void packed_rank1(P& ap, const X& x, char uplo, vrn_la::real_t<T> alpha) {
  vrn_la::contiguous_block p(ap);
  vrn_la::contiguous_block xb(x);
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(sspr_, chpr_, dspr_, zhpr_)(&uplo, &n, &alpha, xb.data(), &one, p.data(), 1);
  p.put_back();
}

// a := alpha x x' + a (syr, her with a real alpha); n = cols(a).
template <class T, class A, class X>
void full_rank1(A& a, const X& x, char uplo, vrn_la::real_t<T> alpha) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block xb(x);
  const int n = vrn_la::cols(a), lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  vrn_la::pick<T>(ssyr_, cher_, dsyr_, zher_)(&uplo, &n, &alpha, xb.data(), &one, ab.data(), &lda, 1);
  ab.put_back();
}

// a := alpha x y' + conj(alpha) y x' + a (syr2, her2); n = cols(a).
template <class A, class X, class Y, class T>
void full_rank2(A& a, const X& x, const Y& y, char uplo, T alpha) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block xb(x);
  vrn_la::contiguous_block yb(y);
  const int n = vrn_la::cols(a), lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  vrn_la::pick<T>(ssyr2_, cher2_, dsyr2_, zher2_)(&uplo, &n, &alpha, xb.data(), &one, yb.data(), &one, ab.data(), &lda,
                                                 1);
  ab.put_back();
}

// x := op(A) x or op(A)^-1 x for a full triangle; n = cols(a).
template <class F, class A, class X>
void triangle(F routine, const A& a, X& x, char uplo, char trans, char diag) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block xb(x);
  const int n = vrn_la::cols(a), lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  routine(&uplo, &trans, &diag, &n, ab.data(), &lda, xb.data(), &one, 1, 1, 1);
  xb.put_back();
}

// The same for a triangular band matrix of k + 1 stored diagonals, k = rows(a) - 1; n = cols(a).
template <class F, class A, class X>
void band_triangle(F routine, const A& a, X& x, char uplo, char trans, char diag) {
  vrn_la::contiguous_block ab(a);
  vrn_la::contiguous_block xb(x);
  const int n = vrn_la::cols(a), k = vrn_la::rows(a) - 1, lda = vrn_la::leading(vrn_la::rows(a)), one = 1;
  routine(&uplo, &trans, &diag, &n, &k, ab.data(), &lda, xb.data(), &one, 1, 1, 1);
  xb.put_back();
}

// The same for a packed triangle; n = size(x).
template <class F, class P, class X>
void packed_triangle(F routine, const P& ap, X& x, char uplo, char trans, char diag) {
  vrn_la::contiguous_block p(ap);
  vrn_la::contiguous_block xb(x);
  const int n = vrn_la::size(x), one = 1;
  routine(&uplo, &trans, &diag, &n, p.data(), xb.data(), &one, 1, 1, 1);
  xb.put_back();
}

}  // namespace detail

template <vrn_la::vector P, vrn_la::vector X, vrn_la::vector Y, class T = element_t<P>>
  requires vrn_la::same_element<P, X, Y> && vrn_la::writable<P> && vrn_la::real_scalar<T>
void la_spr2(P&& ap, const X& x, const Y& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::packed_rank2(ap, x, y, uplo, alpha);
}

template <vrn_la::vector P, vrn_la::vector X, vrn_la::vector Y, class T = element_t<P>>
  requires vrn_la::same_element<P, X, Y> && vrn_la::writable<P> && vrn_la::complex_scalar<T>
void la_hpr2(P&& ap, const X& x, const Y& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::packed_rank2(ap, x, y, uplo, alpha);
}

template <vrn_la::vector P, vrn_la::vector X, class T = element_t<P>>
  requires vrn_la::same_element<P, X> && vrn_la::writable<P> && vrn_la::real_scalar<T>
void la_spr(P&& ap, const X& x, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::packed_rank1<T>(ap, x, uplo, alpha);
}

// Hermitian packed rank-1 update; alpha is real.
template <vrn_la::vector P, vrn_la::vector X, class T = element_t<P>>
  requires vrn_la::same_element<P, X> && vrn_la::writable<P> && vrn_la::complex_scalar<T>
void la_hpr(P&& ap, const X& x, char uplo = 'u', real_t<T> alpha = 1) {
  detail::packed_rank1<T>(ap, x, uplo, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<A> && vrn_la::real_scalar<T>
void la_syr(A&& a, const X& x, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::full_rank1<T>(a, x, uplo, alpha);
}

// Hermitian rank-1 update; alpha is real.
template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<A> && vrn_la::complex_scalar<T>
void la_her(A&& a, const X& x, char uplo = 'u', real_t<T> alpha = 1) {
  detail::full_rank1<T>(a, x, uplo, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<A> && vrn_la::real_scalar<T>
void la_syr2(A&& a, const X& x, const Y& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::full_rank2(a, x, y, uplo, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, vrn_la::vector Y, class T = element_t<A>>
  requires vrn_la::same_element<A, X, Y> && vrn_la::writable<A> && vrn_la::complex_scalar<T>
void la_her2(A&& a, const X& x, const Y& y, char uplo = 'u', std::type_identity_t<T> alpha = T(1)) {
  detail::full_rank2(a, x, y, uplo, alpha);
}

template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<X>
void la_tbmv(const A& a, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::band_triangle(vrn_la::pick<T>(stbmv_, ctbmv_, dtbmv_, ztbmv_), a, x, uplo, trans, diag);
}

template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<X>
void la_tbsv(const A& a, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::band_triangle(vrn_la::pick<T>(stbsv_, ctbsv_, dtbsv_, ztbsv_), a, x, uplo, trans, diag);
}

template <vrn_la::vector P, vrn_la::vector X, class T = element_t<P>>
  requires vrn_la::same_element<P, X> && vrn_la::writable<X>
void la_tpmv(const P& ap, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::packed_triangle(vrn_la::pick<T>(stpmv_, ctpmv_, dtpmv_, ztpmv_), ap, x, uplo, trans, diag);
}

template <vrn_la::vector P, vrn_la::vector X, class T = element_t<P>>
  requires vrn_la::same_element<P, X> && vrn_la::writable<X>
void la_tpsv(const P& ap, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::packed_triangle(vrn_la::pick<T>(stpsv_, ctpsv_, dtpsv_, ztpsv_), ap, x, uplo, trans, diag);
}

template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<X>
void la_trmv(const A& a, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::triangle(vrn_la::pick<T>(strmv_, ctrmv_, dtrmv_, ztrmv_), a, x, uplo, trans, diag);
}

template <vrn_la::matrix A, vrn_la::vector X, class T = element_t<A>>
  requires vrn_la::same_element<A, X> && vrn_la::writable<X>
void la_trsv(const A& a, X&& x, char uplo = 'u', char trans = 'n', char diag = 'n') {
  detail::triangle(vrn_la::pick<T>(strsv_, ctrsv_, dtrsv_, ztrsv_), a, x, uplo, trans, diag);
}

// The specific routines of each precision.
VRN_LA_VARIANTS_SCDZ(la_gbmv)
VRN_LA_VARIANTS_SCDZ(la_gemv)
VRN_LA_VARIANTS_SD(la_ger)
VRN_LA_VARIANTS_CZ(la_gerc)
VRN_LA_VARIANTS_CZ(la_geru)
VRN_LA_VARIANTS_SD(la_sbmv)
VRN_LA_VARIANTS_CZ(la_hbmv)
VRN_LA_VARIANTS_SD(la_spmv)
VRN_LA_VARIANTS_CZ(la_hpmv)
VRN_LA_VARIANTS_SD(la_symv)
VRN_LA_VARIANTS_CZ(la_hemv)
VRN_LA_VARIANTS_SD(la_spr2)
VRN_LA_VARIANTS_CZ(la_hpr2)
VRN_LA_VARIANTS_SD(la_spr)
VRN_LA_VARIANTS_CZ(la_hpr)
VRN_LA_VARIANTS_SD(la_syr)
VRN_LA_VARIANTS_CZ(la_her)
VRN_LA_VARIANTS_SD(la_syr2)
VRN_LA_VARIANTS_CZ(la_her2)
VRN_LA_VARIANTS_SCDZ(la_tbmv)
VRN_LA_VARIANTS_SCDZ(la_tbsv)
VRN_LA_VARIANTS_SCDZ(la_tpmv)
VRN_LA_VARIANTS_SCDZ(la_tpsv)
VRN_LA_VARIANTS_SCDZ(la_trmv)
VRN_LA_VARIANTS_SCDZ(la_trsv)

}  // namespace vrn_la_level2
