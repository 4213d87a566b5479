// Reference occupation of the molecular orbitals: doubly occupied orbitals from the bottom, the
// unpaired electrons directly above them.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Fills focc(1..ndim) (a column of bascom::focc) with 2, 1 or 0 per orbital for nel electrons of which nopen are requested to
// be unpaired, and returns the alpha and beta counts and the highest occupied orbital. For even nel
// the unpaired count is nopen rounded down to an even number; for odd nel it is 1 for nopen 0, 1 or
// 2 and otherwise nopen rounded down to an odd number. Stops the run when the electrons cannot be
// placed: a negative electron count, more electrons of one spin than orbitals, or more unpaired
// electrons than the count allows.
void occ(int ndim, int nel, int nopen, int& ihomo, int& nela, int& nelb, farray_view<double, 1> focc);

}  // namespace vorn
