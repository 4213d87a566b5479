// Overlap and dipole matrices of the molecule over its spherical AO basis from the primitive pair
// routines: contraction, spherical d functions and renormalisation to unit self-overlap, stored as
// packed lower triangles (element (mu, nu) at vorn::lin(mu, nu)).
//
// The drivers handle s, p and d shells; a basis with an f shell ends the run with "no f-fkt."
// before anything is written.
#pragma once

#include "common/farray.hpp"

namespace vorn::intpack {

// Overlap of the renormalised AOs into intcom::s and the factors 1/sqrt(S_mumu) into intcom::norm.
// Atom pairs beyond 40 Bohr and primitive pairs with R^2 alpha beta/(alpha + beta) > 20 are left out.
// Reads bascom (molecule, distances, shells and primitives); writes intcom::s, intcom::norm.
void stint();
// The same overlap into the caller's packed array s (ndim(ndim+1)/2 values), atom pairs beyond
// 30 Bohr left out. Reads bascom; touches no record.
void sintm(vorn::farray<double, 1>& s);
// -<mu|x|nu>, -<mu|y|nu>, -<mu|z|nu> about the origin of the AOs renormalised with the factors
// already in intcom::norm (run stint first), into the columns of intcom::d; atom pairs beyond
// 30 Bohr left out. Reads bascom, intcom::norm; writes intcom::d.
void dipint();

}  // namespace vorn::intpack
