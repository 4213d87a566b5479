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

// The effective charge that the contraction coefficients of atom i take in the basis of modbas(mode):
// bascom::qeff for the ordinary basis, the charge rescaled term by term for mode 1.
// Records: reads bascom (at, q_eeq, cn_eeq, qeff, bas_par) and parcom (zr3_kqdryl).
double coefficient_charge(int mode, int i);

// The contraction coefficient of every primitive of the basis of modbas(mode) split by the
// effective charge of its atom: prim_cnt(k) = fixed(k) + coefficient_charge(mode, atom(k))
// per_charge(k) to rounding. Sized npr here.
// Records: reads bascom (n, at, npr, bas_*) and parcom (zr3_pln).
void coefficient_parts(int mode, farray<double, 1>& fixed, farray<double, 1>& per_charge, farray<int, 1>& atom);

// mode 1: rebuilds the primitives with the per-element exponent scalings parcom::zr3_pln and the
// effective charge rescaled term by term with parcom::zr3_kqdryl; any other mode: rebuilds the
// ordinary primitives from the stored bascom::qeff, exactly as setupbas made them.
// Records: reads bascom (n, at, q_eeq, cn_eeq, qeff, bas_*) and parcom (zr3_pln, zr3_kqdryl);
// writes bascom (prim_npr, prim_exp, prim_cnt, ncao, npr).
void modbas(int mode);

// Coordination numbers cn(A) = sum over B /= A of 0.5 (1 + erf(-3.75 (R_AB - R0_AB) / R0_AB)),
// R0_AB the sum of the two covalent radii of this counting function's own table; rab packed.
void ncoord_basq(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn);

// Covalent radius of element z (1..118) in Bohr, as ncoord_basq uses it; stops outside that range.
double rcov_basq(int z);

// Normalised coefficient of a primitive of exponent alpha, coefficients c0 + c1 q, in Cartesian
// function j (1-based, in the Cartesian order) of a shell of angular momentum l.
double primitive_coefficient(double c0, double c1, double q, double alpha, int l, int j);

}  // namespace vorn
