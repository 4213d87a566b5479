// Integral matrices over the spherical AO basis: overlap, dipole and second moments about the
// coordinate origin, each renormalised so that every AO has unit self-overlap, and the homogeneous
// electric field of the finite-field runs. One process-wide record, sized by the main program's
// set-up once the basis dimension is known (allocate).
#pragma once

#include <cstdint>

#include "common/farray.hpp"
#include "common/kept_state.hpp"
#include "driver/packed.hpp"

namespace intcom {

using vorn::farray;

inline farray<double, 2> s_at;     // (ndim, ndim) overlap, unit diagonal
// The dipole and second-moment matrices are symmetric and held as packed triangles (half the
// storage of the full matrices, which at a thousand atoms would be the largest arrays of the run).
inline vorn::packed_components d_at;     // (3, ndim, ndim) dipole x, y, z about the origin, Bohr; no charge sign
inline vorn::packed_components qint_at;  // (6, ndim, ndim) second moments xx, yy, zz, xy, xz, yz, Bohr^2
inline farray<double, 1> norm;     // (ndim) 1/sqrt of each AO's self-overlap before renormalisation
inline farray<double, 3> d_diat;   // (3, ndim, ndim) dipole integrals of the electric-field term
inline farray<double, 1> s;        // (ndim(ndim+1)/2) s_at in packed lower-triangle form
inline farray<double, 2> d;        // (ndim(ndim+1)/2, 3) packed dipole integrals, one matrix per component
inline int efielddir = 0;          // direction of the homogeneous field: 1, 2, 3 for x, y, z
inline double efieldstr = 0.0;     // field strength, atomic units; 0 outside the finite-field steps

// Sizes the integral matrices of every calculation for ndim AOs (efielddir and
// efieldstr unchanged). d_diat and d are sized by the steps that fill them (the finite-field runs,
// the older packed dipole integrals), so a calculation without them does not hold them.
inline void allocate(int ndim) {
  const auto np = std::int64_t{ndim} * (ndim + 1) / 2;
  s.allocate(np), norm.allocate(ndim);
  // The integral builder clears and fills these itself.
  s_at.resize_for_overwrite(ndim, ndim), d_at.resize_for_overwrite(3, ndim);
  qint_at.resize_for_overwrite(6, ndim);
}

// Back to the state at process start (tests).
inline void reset() {
  s_at.deallocate();
  d_at.deallocate();
  qint_at.deallocate();
  norm.deallocate();
  d_diat.deallocate();
  s.deallocate();
  d.deallocate();
  efielddir = 0;
  efieldstr = 0.0;
}

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("intcom", &reset);

}  // namespace intcom
