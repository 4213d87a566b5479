// Pairwise repulsion energy of the atoms of the current geometry.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// erep = sum_{A<B} exp(-alpha_AB d^1.5) Z_A^eff Z_B^eff (1 + (k_A + k_B) / (2R) + g13 / R^2
//        + g14 / R^3 + g15 / R^4), Hartree, with d = R + sqrt(rep2_A rep2_B),
// alpha_AB = 2 / (x_A + x_B), x_A = 1 / ((1 + rep4 cn_A) rep1), Z^eff = rep3 (1 - rep5 q - rep6 q^2)
// at the EEQ-BC charge q, and k the row prefactor of the element's period (g9 for period 1, g4
// otherwise).
// Records: reads bascom (n, at, rab, q_eeq), com (ipse) and parcom (zr3_rep, zr3_glob at
// rep_row_first, rep_row_heavy, rep_r2, rep_r3, rep_r4).
void repuls(const farray<double, 1>& cn, double& erep);

}  // namespace vorn
