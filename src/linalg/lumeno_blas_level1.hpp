// Dot products for the dispersion code, with two-index arrays seen as vectors over all their
// elements in storage order. A plain vector argument may be a strided view; it is then read from a
// contiguous copy. n is the element count of x; y holds at least n elements.
#pragma once

#include "common/blas_lapack.hpp"
#include "common/array_args.hpp"
#include "linalg/variants.hpp"

namespace lumeno_blas_level1 {

namespace detail {

template <class T>
T dot(int n, const T* x, const T* y) {
  const int one = 1;
  return vrn_la::pick_real<T>(sdot_, ddot_)(&n, x, &one, y, &one);
}

// x and y plain vectors
template <vrn_la::vector X, vrn_la::vector Y, class T = vrn_la::element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::real_scalar<T>
T dot11(const X& x, const Y& y) {
  vrn_la::contiguous_block xb(x);
  vrn_la::contiguous_block yb(y);
  return dot<T>(vrn_la::size(x), xb.data(), yb.data());
}

// x plain vector, y a two-index array
template <vrn_la::vector X, vrn_la::matrix Y, class T = vrn_la::element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::real_scalar<T>
T dot12(const X& x, const Y& y) {
  vrn_la::contiguous_block xb(x);
  return dot<T>(vrn_la::size(x), xb.data(), vrn_la::in_place(y));
}

// x a two-index array, y plain vector
template <vrn_la::matrix X, vrn_la::vector Y, class T = vrn_la::element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::real_scalar<T>
T dot21(const X& x, const Y& y) {
  vrn_la::contiguous_block yb(y);
  return dot<T>(vrn_la::size(x), vrn_la::in_place(x), yb.data());
}

// both two-index arrays
template <vrn_la::matrix X, vrn_la::matrix Y, class T = vrn_la::element_t<X>>
  requires vrn_la::same_element<X, Y> && vrn_la::real_scalar<T>
T dot22(const X& x, const Y& y) {
  return dot<T>(vrn_la::size(x), vrn_la::in_place(x), vrn_la::in_place(y));
}

}  // namespace detail

VRN_LA_NAMED_VARIANT(wrap_sdot, detail::dot11, float)
VRN_LA_NAMED_VARIANT(wrap_ddot, detail::dot11, double)
VRN_LA_NAMED_VARIANT(wrap_sdot12, detail::dot12, float)
VRN_LA_NAMED_VARIANT(wrap_ddot12, detail::dot12, double)
VRN_LA_NAMED_VARIANT(wrap_sdot21, detail::dot21, float)
VRN_LA_NAMED_VARIANT(wrap_ddot21, detail::dot21, double)
VRN_LA_NAMED_VARIANT(wrap_sdot22, detail::dot22, float)
VRN_LA_NAMED_VARIANT(wrap_ddot22, detail::dot22, double)

}  // namespace lumeno_blas_level1
