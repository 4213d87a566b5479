// The diatomic-scaled overlap from which the core Hamiltonian is built, and the bond-frame scaling
// of whole AO matrices.
#pragma once

#include <cstdint>

#include "common/farray.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

// Packed lower triangle (nsao(nsao+1)/2) of the overlap of the normalised AOs of the current
// primitives, every atom-pair block within 40 Bohr scaled in its bond frame: sigma by the harmonic
// mean of the elements' zr3_h0k(1, Z), pi by that of zr3_h0k(2, Z), delta by 5. Unit diagonal,
// zero between different AOs of one atom. `cn` is not read. The blocks of atom pairs that stand where
// they stood at the making of the innermost kept scaled overlap (kept_scaled_overlaps) come from
// it, when it serves the primitives.
// Records: reads bascom (n, at, xyz, rab, the basis maps and primitives, q_eeq, cn_eeq) and parcom
// (zr3_h0k, zr3_kqdryl).
void sintm_diat(const farray<double, 1>& cn, farray<double, 1>& sdiat);

// Keeps in kept the bond-frame-scaled pair blocks of sintm_diat in the basis of modbas(1) at the
// present geometry, split by the atoms' coefficient charges; false (and none kept) beyond limit
// bytes. Leaves the ordinary basis (modbas(0)).
// Records: reads bascom (n, at, xyz, rab, the basis definitions) and parcom; writes bascom (the
// primitives, rebuilt as they were).
bool keep_scaled_overlap(jov_intgrad::kept_pair_blocks& kept, std::int64_t limit);

// The same with sigma scaled by zr3_glob(glob::kll_p) for every pair and pi and delta by 1.
// Records: reads bascom (as sintm_diat) and parcom (zr3_glob).
void sintm2_diat(farray<double, 1>& sdiat);

// b (ndim x ndim, every element written) = a with every block of two different atoms rotated into
// their bond frame, scaled (sigma, pi, delta, sigma-pi, pi-delta) and rotated back; the block is
// read from above the diagonal and written to both triangles. One-atom blocks are copied.
// Records: reads bascom (n, at, xyz, rab, bas_nsh, bas_lsh, aoshell).
void diat_scale_matrix(farray_view<const double, 2> a, double ksig, double kpi, double kdel, farray_view<double, 2> b,
                       double ksigpi, double kpidel);

}  // namespace vorn
