// On-site spin polarisation of open shells: a quadratic form of the shell magnetisations with
// per-element constants for each pair of shells of one atom, and the spin-contamination measure.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Built-in spin constants (10, 103): per element the pair types ss, sp, sd, sf, pp, pd, pf, dd,
// df, ff, single-precision values widened to double (data/newspin.dat).
extern const farray<double, 2> NEWSPIN;
// Row of NEWSPIN for the pair of angular momenta (l + 1, l' + 1), symmetric.
extern const farray<int, 2> INDX;

// Fills bascom::wll(k', k, Z) = NEWSPIN(INDX(l_k + 1, l_k' + 1), Z) zr3_atspin(Z) for every pair of
// shells of every element present in the molecule.
// Records: reads bascom (n, at, bas_nsh, bas_lsh) and parcom (zr3_atspin); writes bascom (wll).
void get_spin_constants();

// Spin potential of each shell, v_i = sum over the shells k' of i's atom of W(k', k, Z) m_k', the
// derivative of energy_os with respect to m. m and v are (nsh); v is overwritten.
// Records: reads bascom (n, at, bas_nsh, shmap, wll).
void setospot(const farray<double, 1>& m, farray<double, 1>& v);

// Spin-polarisation energy of the shell magnetisations m (alpha minus beta populations, nsh):
// e = sum_A [ sum_{k<k'} W(k, k') m_k m_k' + 1/2 sum_k W(k, k) m_k^2 ].
// Records: reads bascom (n, at, bas_nsh, shmap, wll).
void energy_os(const farray<double, 1>& m, double& e);

// Spin contamination s = N_beta - tr(M1 M2), with pm(:, :, c) = S P_c of spin channel c
// (ndim, ndim, 2).
// Records: reads bascom (ndim, nelb).
void spin_contamination(const farray<double, 3>& pm, double& s);

}  // namespace vorn
