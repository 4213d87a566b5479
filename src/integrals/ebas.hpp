// The projector basis (ebas: the basis of core-potential projectors that stands beside the AO basis)
// and the projector potential V = S^T diag(c) S, S the overlap between the projector functions and
// the renormalised AOs, c strengths that grow linearly with the projector atom's coordination number.
#pragma once

#include <cstdint>

#include "common/farray.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

// Projector shells of every element (s, p, d, and f when |zr3_acp(1, 4, Z)| > 1e-6 and
// zr3_acp(2, 4, Z) > 0.001), the atom list, the counts and the arrays of ebascom.
// Records: reads bascom (n, at) and parcom (zr3_acp); writes ebascom (cbas_nsh, cbas_lsh,
// corelist, ncorelist, cnsao, cncao, cnpr; allocate).
void setupcbas0();
// Exponents, normalisation coefficients and offsets of the projector basis; prints "acpsao ".
// Records: reads bascom (at), parcom (zr3_acp) and ebascom (shells, atom list); writes ebascom
// (cprim_npr, cprim_count, cprim_exp, cprim_cnt, caoshellc, aoshellc, cnsao, cncao, cnpr).
void setupcbas();
// Normalisation coefficient of a projector primitive with l = k - 1 and exponent alpha.
void set_acp_prim(int k, double alpha, double& c);

// s(cnsao, ndim): overlap of every spherical projector function with every renormalised AO.
// Records: reads bascom (n, at, xyz, rab, the AO basis), intcom (norm) and ebascom.
void csint(int ndim, farray<double, 2>& s);
// h (packed, ndim(ndim+1)/2) += V, with the coordination numbers cn(n) of the projector atoms. The
// overlaps of atom pairs that stand where they stood at the making of the innermost kept
// projector overlaps (kept_projector_overlaps) come from those, when they serve the basis.
// Records: reads bascom (at, xyz, qeff, the AO basis), intcom (norm), parcom (zr3_acp, zr3_acpcn)
// and ebascom.
void calcvacp(int ndim, const farray<double, 1>& cn, farray<double, 1>& h);
// Keeps in kept (made by jov_intgrad::keep_pair_blocks for the present basis) the overlaps of the
// projector functions with the AOs at the present geometry, split into their fixed and per-charge
// parts; false (and none kept) without a projector basis or beyond limit bytes.
// Records: reads bascom (n, at, xyz, rab, the AO basis) and ebascom.
bool keep_projector_overlaps(jov_intgrad::kept_pair_blocks& kept, std::int64_t limit);

}  // namespace vorn
