// Numerical Hessian from central differences of numerical gradients, with the dipole and
// polarizability derivatives of the same displaced geometries, the vibrational analysis and the
// spectra files.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// p: packed density of the converged main SCF. hess (3n, 3n): symmetrised Cartesian Hessian
// (Hartree/Bohr^2), translations and rotations projected out unless the molecule is linear; dipd
// (3, 3n) the dipole derivatives; alpd (6, 3n) with refcom::raman the packed polarizability
// derivatives. Prints the analysis and writes "vibspec", "g98.out" and with refcom::raman
// "ramanspec"; with a reference Hessian and "TZ/polgrad" also "TZ/ramanspectrum" and
// "g98_TM_RAMAN.out". Stops with "diag error in hess.f" when the diagonalisation fails.
// Records: reads bascom, refcom (raman, polgrad, href, hess_ref, alpd_ref); writes bascom (xyz
// moved and put back, grad and the geometry-dependent arrays of the last displaced geometry).
void hessian(const farray<double, 2>& p, farray<double, 2>& hess, farray<double, 2>& dipd, farray<double, 2>& alpd);

// Mass-weights the packed Hessian hpack (order 3n) into hmw, diagonalises it in place (modes in
// the columns) and converts the eigenvalues into wavenumbers freq; returns the LAPACK status.
int mass_weighted_modes(int n, const farray<int, 1>& at, const farray<double, 1>& hpack, farray<double, 2>& hmw,
                        farray<double, 1>& freq);

}  // namespace vorn
