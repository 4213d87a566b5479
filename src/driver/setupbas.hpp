// Charge-adaptive minimal basis: contraction coefficients linear in an effective atomic charge
// built from the atom's partial charge and coordination number.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Effective charges bascom::qeff, the primitive exponents and normalised contraction coefficients
// of the molecule's basis and its index maps. With pr the q-dRYL table (fewer than 100 atoms) and
// the counts. Stops with "weird iish" when the shell count differs from bascom::nsh.
// Records: reads bascom (n, at, q_eeq, cn_eeq, nsh and the per-element basis bas_*); writes
// bascom (qeff, aoshell, caoshell, shmap, ao2sh, aoat, shell2ao, prim_npr, prim_count, prim_exp,
// prim_cnt, nsao, ncao, npr).
void setupbas(bool pr);

// mode 1: rebuilds the primitives with the per-element exponent scalings parcom::zr3_pln and the
// effective charge rescaled term by term with parcom::zr3_kqdryl; any other mode: rebuilds the
// ordinary primitives from the stored bascom::qeff, exactly as setupbas made them.
// Records: reads bascom (n, at, q_eeq, cn_eeq, qeff, bas_*) and parcom (zr3_pln, zr3_kqdryl);
// writes bascom (prim_npr, prim_exp, prim_cnt, ncao, npr).
void modbas(int mode);

// Coordination numbers cn(A) = sum over B /= A of 0.5 (1 + erf(-3.75 (R_AB - R0_AB) / R0_AB)),
// R0_AB the sum of the two covalent radii of this counting function's own table; rab packed.
void ncoord_basq(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn);

// Normalised coefficient of a primitive of exponent alpha, coefficients c0 + c1 q, in Cartesian
// function j (1-based, in the Cartesian order) of a shell of angular momentum l.
double primitive_coefficient(double c0, double c1, double q, double alpha, int l, int j);

}  // namespace vorn
