// What the self-consistent dispersion container computes once per geometry (coordination numbers
// with their derivatives, the reference-resolved pair dispersion matrix, or with pair weights the
// pair damping it is made of) and the weight arrays its charge-dependent operations refill. All arrays are unallocated until the container's update.
#pragma once

#include "common/farray.hpp"

namespace lumeno_disp_cache {

struct dispersion_cache {
  vorn::farray<double, 4> disp_matrix;       // (mref, nat, mref, nat) damped reference pair coefficients
                                             // (per-atom weights only)
  vorn::farray<double, 2> pair_damping;      // (nat, nat) the damping of each pair (pair weights only),
                                             // whose product with the reference C6 gives the matrix
  vorn::farray<double, 2> mw_product;        // (mref, nat) matrix times weights (per-atom weights)
  vorn::farray<double, 2> ref_weights;       // (mref, nat) per-atom reference weights
  vorn::farray<double, 2> ref_weights_dq;    // (mref, nat) their charge derivative
  vorn::farray<double, 3> pair_weights_dcn;  // (mref, nat, nid) pair weights' coordination derivative
  vorn::farray<double, 3> pair_weights;      // (mref, nat, nid) pair-resolved reference weights, per
                                             // partner species (they depend on the partner through
                                             // its species only)
  vorn::farray<double, 3> pair_weights_dq;   // (mref, nat, nid) their charge derivative
  vorn::farray<double, 1> atom_cn;           // (nat) coordination numbers
  vorn::farray<double, 3> cn_dr;             // (3, nat, nat) (c, A, B): d cn(B) / d xyz(c, A)
  vorn::farray<double, 3> cn_dstrain;        // (3, 3, nat) (a, b, B): d cn(B) / d strain(a, b)
};

}  // namespace lumeno_disp_cache
