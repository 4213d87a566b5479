// The molecular dipole moment of a density matrix: nuclear point charges minus the electronic
// moment from the renormalised dipole integrals, about the coordinate origin.
#pragma once

namespace vorn {

// dip(k) = sum_A z_A x_k(A) - sum_ij P_ij D_k(i, j), with D = intcom::d_at; p is the packed total
// density (nsao(nsao+1)/2), dip three values in atomic units.
// Records: reads bascom (n, xyz, z, nsao) and intcom (d_at).
void dipmom_at(const double* p, double dip[3]);
// The older form on the packed dipole integrals intcom::d: the electronic term is added.
// Records: reads bascom (n, xyz, z, nsao) and intcom (d).
void dipmom(const double* p, double dip[3]);

}  // namespace vorn
