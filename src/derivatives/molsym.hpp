// Symmetry operations of the molecule, the image of every atom under each, and the orbit sizes.
#pragma once

#include "common/farray.hpp"

namespace molsym {

using vorn::farray;

inline constexpr int max_ops = 120;  // order of the largest point group handled (I_h)

inline farray<double, 3> trans(3, 3, max_ops);  // operation k: x' = trans(:, :, k) x
inline int ntrans = 1;                          // operations in use; 1 means no symmetry
inline farray<int, 2> ict;                      // (n, 120) image atom of atom i under operation k
inline farray<int, 1> dgen;                     // (n) orbit size of each atom

inline void reset() {
  trans.allocate(3, 3, max_ops);
  ntrans = 1;
  ict.deallocate();
  dgen.deallocate();
}

}  // namespace molsym
