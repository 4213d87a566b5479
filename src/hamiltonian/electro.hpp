// Energies of the isotropic shell electrostatics and the band energy of one SCF iteration.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// From the packed core Hamiltonian h0 and density p (ndim(ndim+1)/2 x nspin), the shell charges q,
// atomic charges qat, reference values refpop, coordination numbers cn, third- and fourth-order
// coefficients x and c4 per shell and the kernels gab and gab3rd:
//   es1  = sum_j q_j o_j + sum over shell pairs on different atoms of gab (refpop_m q_j + q_m refpop_j)
//   es23 = 1/2 E2 + 1/3 E3 + 1/4 E4 with E2 = sum_ij gab q_i q_j,
//          E3 = sum_ij gab3rd q_i qat_A(i) x_i q_j, E4 = sum_i c4_i q_i^4
//   eel  = Tr(P H0) over all spin channels + es23.
// Records: reads bascom (n, at, nsh, ndim, nspin, bas_nsh) and parcom (zr3_gam1, zr3_e1cn).
void electro(const farray<double, 1>& h0, const farray<double, 2>& p, const farray<double, 1>& q,
             const farray<double, 1>& qat, const farray<double, 1>& refpop, const farray<double, 1>& cn,
             const farray<double, 1>& x, const farray<double, 1>& c4, const farray<double, 1>& gab,
             const farray<double, 1>& gab3rd, double& es23, double& es1, double& eel);

}  // namespace vorn
