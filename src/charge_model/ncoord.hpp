// Coordination numbers of the charge model: error-function counting over neighbours and their
// lattice images within a cutoff (the dispersion library's counting, which serves both), with
// optional position and strain derivatives and an optional smooth cap from above.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace quorvane_ncoord {

using vorn::farray;
using structure_type = zavo_io_structure::structure_type;

// cn (atom_count) of the structure over the translations (3, ntrans) within cutoff (Bohr), with
// the covalent radii rcov (species_count, Bohr): with both dcndr (3, n, n) and dcndL (3, 3, n)
// given also the derivatives (ncoord_derf), otherwise the numbers alone (ncoord_erf; a single
// derivative array is left as it is). With cn_max given the numbers are then capped smoothly and
// the given derivative arrays scaled by the chain rule.
void get_coordination_number(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                             const farray<double, 1>& rcov, farray<double, 1>& cn, farray<double, 3>* dcndr = nullptr,
                             farray<double, 3>* dcndL = nullptr, const double* cn_max = nullptr);

// cn = sum over pairs and images of 0.5 (1 + erf(-7.5 (r - r0)/r0)), r0 the sum of the radii.
void ncoord_erf(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                const farray<double, 1>& rcov, farray<double, 1>& cn);

// The same with dcndr(k, a, b) = d cn(b)/d x_k(a) and dcndL(:, :, b) = d cn(b)/d strain.
void ncoord_derf(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                 const farray<double, 1>& rcov, farray<double, 1>& cn, farray<double, 3>& dcndr,
                 farray<double, 3>& dcndL);

// cn := log_cn_cut(cn, cn_max) for every element of cn; the blocks (:, :, a) of the given derivative
// arrays are multiplied first by dlog_cn_cut of the uncapped cn(a).
void cut_coordination_number(double cn_max, farray<double, 1>& cn, farray<double, 3>* dcndr = nullptr,
                             farray<double, 3>* dcndL = nullptr);

// 0.5 (1 + erf(-k (r - r0)/r0)) and its derivative by r, -(k/sqrt(pi))/r0 exp(-k^2 (r - r0)^2/r0^2).
double erf_count(double k, double r, double r0);
double derf_count(double k, double r, double r0);

// Smooth cap ln(1 + e^cn_max) - ln(1 + e^(cn_max - cn)), and its derivative by cn,
// e^cn_max / (e^cn + e^cn_max).
double log_cn_cut(double cn, double cn_max);
double dlog_cn_cut(double cn, double cn_max);

}  // namespace quorvane_ncoord
