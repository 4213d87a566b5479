// Dimensions of the molecule's AO basis (shells, spherical and Cartesian functions, primitives) and
// the allocation of its index maps and primitive arrays: setupbas0, the counting step that comes
// before the charge-adaptive set-up setupbas (setupbas.hpp).
#pragma once

namespace vorn {

// Spherical (2l + 1) and Cartesian ((l + 1)(l + 2) / 2) functions of a shell of angular momentum l.
inline int spherical_count(int l) { return 2 * l + 1; }
inline int cartesian_count(int l) { return (l + 1) * (l + 2) / 2; }

// Counts nsh, nsao, ncao, npr and sets ndim = nsao from the atoms and the per-element basis
// definitions, allocates the ten index maps and the two primitive arrays of bascom, and fills
// aostart and aoend. Stops with "ndim <> nsao" when ndim was already set to another size.
// Records: reads bascom (n, at, bas_nsh, bas_lsh, bas_npr, ndim); writes bascom (nsh, nsao,
// ncao, npr, ndim, aostart, aoend; allocate_basis).
void setupbas0();

// Odd double factorial of the largest odd number not above k: 1 for k < 2, else 1 x 3 x ... x (2m - 1)
// with m = (k + 1) / 2. Used as (2l - 1)!!, so dex2(-1) = 1.
double dex2(int k);

}  // namespace vorn
