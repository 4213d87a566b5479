// Numerical Hessian from central differences of numerical gradients, with the dipole and
// polarizability derivatives of the same displaced geometries, the vibrational analysis and the
// spectra files.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// p: packed density of the converged main SCF. hess (3n, 3n): symmetrised Cartesian Hessian
// (Hartree/Bohr^2), translations and rotations projected out (five motions for a linear molecule); dipd
// (3, 3n) the dipole derivatives; alpd (6, 3n) with refcom::raman the packed polarizability
// derivatives. Prints the analysis and writes "vibspec", "g98.out" and with refcom::raman
// "ramanspec"; with a reference Hessian and "TZ/polgrad" also "TZ/ramanspectrum" and
// "g98_TM_RAMAN.out". Stops with "diag error in hess.f" when the diagonalisation fails.
// Records: reads bascom, refcom (raman, polgrad, href, hess_ref, alpd_ref); writes bascom (xyz
// moved and put back, grad and the geometry-dependent arrays of the last displaced geometry).
void hessian(const farray<double, 2>& p, farray<double, 2>& hess, farray<double, 2>& dipd, farray<double, 2>& alpd);

// The analysis of a raw finite-difference Hessian hmw (3n, 3n; column k from the displacements of
// coordinate k) of the molecule in bascom, with its dipole derivatives dipd (3, 3n) and, with raman,
// the packed polarizability derivatives alpd (6, 3n): symmetrisation, projection of the rigid
// motions (five for a linear molecule, six otherwise), normal modes, wavenumbers, IR intensities and
// Raman activities (zero for the rigid-body modes), their printout and the files "vibspec",
// "g98.out" and with raman "ramanspec". hess receives the projected Hessian, hmw the mass-weighted
// modes. Stops the run (status 1) before any file is written when a derivative or a result is not
// finite, naming it.
void vibrational_analysis(bool linear, farray<double, 2>& hmw, const farray<double, 2>& dipd,
                          const farray<double, 2>& alpd, bool raman, farray<double, 2>& hess);

// Mass-weights the packed Hessian hpack (order 3n) into hmw, diagonalises it in place (modes in
// the columns) and converts the eigenvalues into wavenumbers freq; returns the LAPACK status.
int mass_weighted_modes(int n, const farray<int, 1>& at, const farray<double, 1>& hpack, farray<double, 2>& hmw,
                        farray<double, 1>& freq);

}  // namespace vorn
