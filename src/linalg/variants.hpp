// Specific names of the generic BLAS wrappers: la_gemm_rdp is la_gemm restricted to arrays of
// double, wrap_dgemv is the double-precision member of a generic gemv, and so on. The first
// argument of the generic is an array whose element type selects the variant; every argument,
// defaults included, is that of the generic.
#pragma once

#include <complex>
#include <utility>

#include "common/array_args.hpp"

// The wrappers' short name for the array-argument helpers of src/common, which the charge model's
// wrappers use too.
namespace vrn_la = vorn::blas_args;

#define VRN_LA_NAMED_VARIANT(name, generic, type)                \
  template <class A0, class... A>                                 \
    requires vrn_la::element_is<A0, type>                         \
  decltype(auto) name(A0&& a0, A&&... a) {                        \
    return generic(std::forward<A0>(a0), std::forward<A>(a)...);  \
  }

#define VRN_LA_VARIANT(generic, suffix, type) VRN_LA_NAMED_VARIANT(generic##suffix, generic, type)

#define VRN_LA_VARIANTS_SD(generic)     \
  VRN_LA_VARIANT(generic, _rsp, float)  \
  VRN_LA_VARIANT(generic, _rdp, double)

#define VRN_LA_VARIANTS_CZ(generic)                    \
  VRN_LA_VARIANT(generic, _csp, std::complex<float>)   \
  VRN_LA_VARIANT(generic, _cdp, std::complex<double>)

#define VRN_LA_VARIANTS_SCDZ(generic) \
  VRN_LA_VARIANTS_SD(generic)         \
  VRN_LA_VARIANTS_CZ(generic)
