// Commutator error vector of the DIIS extrapolation, e = S P F - F P S, per spin channel.
// Records: none are read or written.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// E(:, s) = the packed lower triangle of S P_s F_s - F_s P_s S for s = 1..nspin, from the packed
// overlap S (npack) and the packed Fock and density matrices F, P (npack, nspin); npack =
// ndim(ndim+1)/2. Each channel of P is read before the same channel of E is written, so E may be P.
void fpcom(int ndim, int nspin, farray_view<const double, 1> S, farray_view<const double, 2> F,
           farray_view<const double, 2> P, farray_view<double, 2> E);

}  // namespace vorn
