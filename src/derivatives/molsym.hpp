// Symmetry operations of the molecule, the image of every atom under each, and the orbit sizes.
// One process-wide record: the point-group driver fills the operations and the image table, the
// main program sizes the per-atom arrays (allocate) and computes the orbit sizes, and the numerical
// gradient reads all four members.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace molsym {

using vorn::farray;

inline constexpr int max_ops = 120;  // order of the largest point group handled (I_h)

inline farray<double, 3> trans(3, 3, max_ops);  // operation k: x' = trans(:, :, k) x
inline int ntrans = 1;                          // operations in use; 1 means no symmetry
inline farray<int, 2> ict;                      // (n, 120) image atom of atom i under operation k
inline farray<int, 1> dgen;                     // (n) orbit size of each atom

// Sizes the image table and the orbit sizes for n atoms, zero-filled (trans and ntrans unchanged).
inline void allocate(int n) {
  ict.allocate(n, max_ops);
  dgen.allocate(n);
}

// Back to the state at process start (tests).
inline void reset() {
  trans.allocate(3, 3, max_ops);
  ntrans = 1;
  ict.deallocate();
  dgen.deallocate();
}

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("molsym", &reset);

}  // namespace molsym
