// BLAS level 1 with sizes taken from the arrays: vector updates, dot products, norms and plane
// rotations in single and double precision, real and complex.
//
// n = size(x) of the first vector x; every other vector holds at least n elements and only its first
// n take part. Vectors go to the library in place with increment 1, so they must be contiguous.
// Each operation has one generic name (la_axpy) that picks the routine from the element type, and
// the specific names of each precision (la_axpy_rsp, _csp, _rdp, _cdp; la_scal also _rcsp and
// _rcdp for a real factor on a complex vector; la_dsdot_rspdp).
#pragma once

#include <type_traits>

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace vrn_la_level1 {

using vrn_la::element_t;
using vrn_la::real_t;

// y := alpha x + y
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::writable<Y>
void la_axpy(const X& x, Y&& y, std::type_identity_t<T> alpha = T(1)) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(saxpy_, caxpy_, daxpy_, zaxpy_)(&n, &alpha, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// y := x
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::writable<Y>
void la_copy(const X& x, Y&& y) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(scopy_, ccopy_, dcopy_, zcopy_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// exchanges x and y
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::writable<X> && vrn_la::writable<Y>
void la_swap(X&& x, Y&& y) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(sswap_, cswap_, dswap_, zswap_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// x := alpha x, alpha of the vector's type (S, C, D, Z)
template <vrn_la::vector X, class T = element_t<X>>
  requires vrn_la::writable<X>
void la_scal(std::type_identity_t<T> alpha, X&& x) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(sscal_, cscal_, dscal_, zscal_)(&n, &alpha, vrn_la::in_place(x), &one);
}

// x := alpha x, a real alpha on a complex vector (CS, ZD)
template <vrn_la::vector X, class T = element_t<X>>
  requires vrn_la::writable<X> && vrn_la::complex_scalar<T>
void la_scal(real_t<T> alpha, X&& x) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick_complex<T>(csscal_, zdscal_)(&n, &alpha, vrn_la::in_place(x), &one);
}

// sum x_i y_i, real
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::real_scalar<T>
T la_dot(const X& x, const Y& y) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick_real<T>(sdot_, ddot_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// sum conj(x_i) y_i
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::complex_scalar<T>
T la_dotc(const X& x, const Y& y) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick_complex<T>(cdotc_, zdotc_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// sum x_i y_i, complex, without conjugation
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::complex_scalar<T>
T la_dotu(const X& x, const Y& y) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick_complex<T>(cdotu_, zdotu_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// sum x_i y_i of single-precision vectors, accumulated and returned in double precision
template <vrn_la::vector X, vrn_la::vector Y>
  requires vrn_la::element_is<X, float> && vrn_la::element_is<Y, float>
double la_dsdot(const X& x, const Y& y) {
  const int n = vrn_la::size(x), one = 1;
  return dsdot_(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// sb + sum x_i y_i, single precision (accumulated in double precision by the library)
template <vrn_la::vector X, vrn_la::vector Y>
  requires vrn_la::element_is<X, float> && vrn_la::element_is<Y, float>
float la_sdsdot(float sb, const X& x, const Y& y) {
  const int n = vrn_la::size(x), one = 1;
  return sdsdot_(&n, &sb, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one);
}

// plane rotation of the pairs (x_i, y_i): x_i := c x_i + s y_i, y_i := c y_i - s x_i, c and s real
template <vrn_la::vector X, vrn_la::vector Y, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::writable<X> && vrn_la::writable<Y>
void la_rot(X&& x, Y&& y, real_t<T> c, real_t<T> s) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick<T>(srot_, csrot_, drot_, zdrot_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one, &c, &s);
}

// modified plane rotation described by the five elements of param (flag, h11, h21, h12, h22)
template <vrn_la::vector X, vrn_la::vector Y, vrn_la::vector P, class T = element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::same_element<X, P> && vrn_la::real_scalar<T> &&
           vrn_la::writable<X> && vrn_la::writable<Y>
void la_rotm(X&& x, Y&& y, const P& param) {
  const int n = vrn_la::size(x), one = 1;
  vrn_la::pick_real<T>(srotm_, drotm_)(&n, vrn_la::in_place(x), &one, vrn_la::in_place(y), &one,
                                       vrn_la::in_place(param));
}

// sum |Re x_i| + |Im x_i|
template <vrn_la::vector X, class T = element_t<X>>
real_t<T> la_asum(const X& x) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick<T>(sasum_, scasum_, dasum_, dzasum_)(&n, vrn_la::in_place(x), &one);
}

// Euclidean norm
template <vrn_la::vector X, class T = element_t<X>>
real_t<T> la_nrm2(const X& x) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick<T>(snrm2_, scnrm2_, dnrm2_, dznrm2_)(&n, vrn_la::in_place(x), &one);
}

// 1-based index of the first element of largest |Re x_i| + |Im x_i| (0 for an empty x)
template <vrn_la::vector X, class T = element_t<X>>
int la_iamax(const X& x) {
  const int n = vrn_la::size(x), one = 1;
  return vrn_la::pick<T>(isamax_, icamax_, idamax_, izamax_)(&n, vrn_la::in_place(x), &one);
}

// The specific routines of each precision.
VRN_LA_VARIANTS_SCDZ(la_axpy)
VRN_LA_VARIANTS_SCDZ(la_copy)
VRN_LA_VARIANTS_SCDZ(la_swap)
VRN_LA_VARIANTS_SD(la_dot)
VRN_LA_VARIANTS_CZ(la_dotc)
VRN_LA_VARIANTS_CZ(la_dotu)
VRN_LA_VARIANTS_SCDZ(la_rot)
VRN_LA_VARIANTS_SD(la_rotm)
VRN_LA_VARIANTS_SCDZ(la_asum)
VRN_LA_VARIANTS_SCDZ(la_nrm2)
VRN_LA_VARIANTS_SCDZ(la_iamax)

template <vrn_la::vector X, vrn_la::vector Y>
double la_dsdot_rspdp(const X& x, const Y& y) {
  return la_dsdot(x, y);
}
template <vrn_la::vector X, vrn_la::vector Y>
float la_sdsdot_rsp(float sb, const X& x, const Y& y) {
  return la_sdsdot(sb, x, y);
}

// la_scal takes the factor first, so its variants are spelled out.
template <vrn_la::vector X>
  requires vrn_la::element_is<X, float>
void la_scal_rsp(float alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}
template <vrn_la::vector X>
  requires vrn_la::element_is<X, double>
void la_scal_rdp(double alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}
template <vrn_la::vector X>
  requires vrn_la::element_is<X, std::complex<float>>
void la_scal_csp(std::complex<float> alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}
template <vrn_la::vector X>
  requires vrn_la::element_is<X, std::complex<double>>
void la_scal_cdp(std::complex<double> alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}
template <vrn_la::vector X>
  requires vrn_la::element_is<X, std::complex<float>>
void la_scal_rcsp(float alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}
template <vrn_la::vector X>
  requires vrn_la::element_is<X, std::complex<double>>
void la_scal_rcdp(double alpha, X&& x) {
  la_scal(alpha, std::forward<X>(x));
}

}  // namespace vrn_la_level1
