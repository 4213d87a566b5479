// Cell wrapping of periodic structures: fractional coordinates folded into the unit interval and
// atoms moved into the central cell.
#pragma once

#include "common/farray.hpp"

namespace ondal_utils {

// One fractional coordinate folded into [0, 1): values below -1e-14 are shifted up and values
// above 1 + 1e-14 down by whole cells; a value within 1e-14 of 1 becomes its distance from 1, so
// the result may be a tiny number of either sign.
double shift_back_abc(double f);

// Moves every atom of xyz (3, nat, Bohr) into the central cell of lattice (3, 3, columns the
// lattice vectors) by folding all three fractional coordinates when any flag of periodic is set.
// Without a set flag nothing changes. Returns false, leaving xyz unchanged, when the lattice is not
// a regular 3 x 3 matrix.
bool wrap_to_central_cell(vorn::farray<double, 2>& xyz, const vorn::farray<double, 2>& lattice,
                          const vorn::farray<int, 1>& periodic);

}  // namespace ondal_utils
