// Coordination numbers of the dispersion model: for every atom a sum of error-function counting
// terms over its neighbours and their lattice images within a cutoff, optionally with the
// derivatives by every atomic position and by the lattice strain.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_ncoord {

// Counting function 0.5 (1 + erf(-k (r - r0)/r0)) and its derivative by r.
double erf_count(double k, double r, double r0);
double derf_count(double k, double r, double r0);

// cn (nat); with both dcndr (3, nat, nat) and dcndL (3, 3, nat) given, also the derivatives
// (ncoord_derf), otherwise the numbers alone (ncoord_erf) and a single array given is left as it
// is. dcndr(c, X, Y) = d cn(Y) / d xyz(c, X); dcndL(a, b, Y) = d cn(Y) / d strain(a, b).
// rcov (nid) are the species' covalent radii in Bohr; en (nid) is accepted and not used.
void get_coordination_number(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                             double cutoff, const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& en,
                             vorn::farray<double, 1>& cn, vorn::farray<double, 3>* dcndr = nullptr,
                             vorn::farray<double, 3>* dcndL = nullptr);

void ncoord_erf(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans, double cutoff,
                const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& en, vorn::farray<double, 1>& cn);

void ncoord_derf(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans, double cutoff,
                 const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& en, vorn::farray<double, 1>& cn,
                 vorn::farray<double, 3>& dcndr, vorn::farray<double, 3>& dcndL);

}  // namespace ondal_ncoord
