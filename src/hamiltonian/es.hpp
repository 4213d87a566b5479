// Isotropic shell electrostatics: the shell-pair Coulomb kernels of a geometry and the first-,
// second- and third-order potentials of the shell charges (derivatives of the energies of electro).
#pragma once

#include <vector>

#include "common/farray.hpp"

namespace vorn {

// Generalised mean 2^(c-1) (a b)^(c/2) / (a + b)^(c-1): c = 1 the geometric, c = 2 the harmonic
// mean; ujo_av(a, a, c) = a.
double ujo_av(double a, double b, double c);

// Kernels of the current geometry from the coordination numbers cn(n): the packed shell-pair
// Coulomb kernel gab and third-order kernel gab3rd (nsh(nsh+1)/2 each) and the range-separated
// kernel lrao(ndim, ndim), every AO pair carrying the value of its pair of shells. A shell whose
// hardness is zero or whose kernel strength is not positive stops the run naming the element and
// the shell.
// Records: reads bascom (n, at, rab, nsh, bas_nsh, bas_lsh, bas_pol), com (gam) and parcom
// (zr3_gam2, zr3_fam, zr3_g2cn, zr3_aesr0, zr3_glob at gll_s, gll_pdf, short_range_exp,
// short_range_slope, hardness_damping, omega; omega_fx, alpha_fx).
void setgab_lrao(const farray<double, 1>& cn, farray<double, 1>& gab, farray<double, 1>& gab3rd,
                 farray<double, 2>& lrao);

// The same kernels with the range-separated one as it is made, one value per pair of shells:
// lrsh (nsh(nsh+1)/2) packed over shell numbers (lin), the value that every AO pair of the two
// shells carries in lrao.
void setgab_lrsh(const farray<double, 1>& cn, farray<double, 1>& gab, farray<double, 1>& gab3rd,
                 farray<double, 1>& lrsh);

// The first AO of every shell of the molecule, shells in the order of lin and the AOs of each
// following one another (2l + 1 of them), and after the last shell ndim + 1.
// Records: reads bascom (n, at, nsh, bas_nsh, bas_lsh).
std::vector<int> shell_first_aos();

// Second-order potential pot2_i = sum_j gab(i, j) q_j of the shell charges q.
// Records: reads bascom (nsh).
void setespot(const farray<double, 1>& gab, const farray<double, 1>& q, farray<double, 1>& pot2);

// First-order potential per shell, pot1_j = sum over shells m of other atoms of gab(j, m) refpop_m
// plus the on-site value o_j, and w_A, the derivative of the on-site first-order energy by the
// atomic charge qat_A.
// Records: reads bascom (n, at, nsh, bas_nsh) and parcom (zr3_gam1, zr3_e1cn).
void set1espot(const farray<double, 1>& gab, const farray<double, 1>& refpop, const farray<double, 1>& q,
               const farray<double, 1>& qat, const farray<double, 1>& cn, farray<double, 1>& pot1,
               farray<double, 1>& w);

// Potential dE3/dq_i of the third-order energy E3 = 1/3 sum_ij gab3rd(i, j) q_i q_j x_i Q_A(i),
// Q_A the sum of the shell charges of atom A.
// Records: reads bascom (n, at, nsh, bas_nsh).
void set3espot(const farray<double, 1>& gab3rd, const farray<double, 1>& x, const farray<double, 1>& q,
               farray<double, 1>& pot3);

// On-site first-order value of element shell k of an atom of element z with atomic charge qat and
// coordination number cn: o = 0.5 (N + M + S (N - M)), N = 1.024 zr3_gam1 f, M = 0.976 zr3_gam1 f,
// f = 1 + zr3_e1cn cn, with the switch S = 0.5 (erf(qat - c) + erf(qat + c)), c = 0.666666666;
// and its derivative dodq = do/dqat.
// Records: reads parcom (zr3_gam1, zr3_e1cn).
struct first_order_onsite {
  double o;
  double dodq;
};
first_order_onsite es1_onsite(int z, int k, double qat, double cn);

}  // namespace vorn
