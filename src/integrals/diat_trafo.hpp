// Bond-frame rotation of atom-pair blocks: a block coupling atom A with atom B is turned into the
// frame whose z axis runs from A to B, its sigma, pi and delta parts are scaled by their own
// factors, and it is turned back.
//
// Pair blocks are 16 x 16 over the slots s (1), p x y z (2-4), d x2-y2 z2 xy xz yz (5-9) and
// f m = -3 .. 3 (10-16); rows come from one atom, columns from the other. After the rotation the
// slots hold s, p_y', p_x', p_z', sqrt(3)/2 (x'^2 - y'^2), z'^2 - (x'^2 + y'^2)/2, sqrt(3) x'y',
// sqrt(3) x'z', sqrt(3) y'z'; f slots are not rotated.
#pragma once

#include <optional>

#include "common/farray.hpp"

namespace lumeno_integral_diat_trafo {

using vorn::farray;

// Unit bond direction vec / r, snapped onto an axis or a coordinate plane when it lies within
// 4e-8 of it.
void relvec(const double vec[3], double r, double evec[3]);

// Rotation T (16 x 16, leading (maxl + 1)^2 part orthogonal): column k = frame slot k expanded in
// the molecular-frame functions of the rows.
void harmtr(int maxl, const double evec[3], farray<double, 2>& trafo);

// Scales a block in the bond frame (leading dimension ld): ksig, kpi, kdel on sigma-sigma, pi-pi,
// delta-delta elements; ksigpi and kpidel, when given, on the sigma-pi and pi-delta couplings.
void scale_diatomic_frame(int ld, double* d, double ksig, double kpi, double kdel, int maxl,
                          std::optional<double> ksigpi = std::nullopt, std::optional<double> kpidel = std::nullopt);

// Rotates the leading (maxl + 1)^2 part of block (16 x 16) into the bond frame, scales it and
// rotates it back; every other element comes back 0. maxl = 0 .. 3.
void diat_trafo(farray<double, 2>& block, const double evec[3], double ksig, double kpi, double kdel, int maxl,
                std::optional<double> ksigpi = std::nullopt, std::optional<double> kpidel = std::nullopt);

// |a - b| <= 1e-12.
bool eff_equality(double a, double b);

// 9 x 9 rotation for s, p, d in an order of its own and its derivatives dtrafo(k, :, :) with
// respect to the components of the bond direction; stops for maxl > 2.
void d_harmtr(int maxl, const double evec[3], farray<double, 2>& trafo, farray<double, 3>& dtrafo);

}  // namespace lumeno_integral_diat_trafo

namespace vorn {

// Older stand-alone forms. relvec takes the two atoms and forms xyz(:, j) - xyz(:, i) itself.
// Records: reads bascom (xyz).
void relvec(int i, int j, double r, double evec[3]);
bool equal(double a, double b);
// 9 x 9 rotation for s, p, d; nsh counts shells (1 or less: s; 2: s, p; 3 or more: s, p, d). Frame
// columns sigma first (p: e, e_theta, e_phi; d: z'^2, x'z', y'z', x'^2-y'^2, x'y'), p rows x, y, z,
// d rows z2, xz, yz, x2-y2, xy.
void harmtr(int nsh, const double evec[3], farray<double, 2>& trafo);

}  // namespace vorn
