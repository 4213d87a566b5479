// Numerical gradient: central differences of silent-SCF total energies at displaced geometries,
// reduced by point-group symmetry, with the file "gradient"; the displaced-geometry energy runs.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Gradient of the main run (step 0.0075 Bohr) into bascom::grad, computing only the first atom of
// each symmetry orbit among atoms 2..n; prints the progress lines and the norm, writes "gradient".
// A gradient that is not finite stops the run before the file is written.
// p: converged packed density (read only); etot: its total energy, written to the file.
// Records: reads molsym, bascom (n, at, ndim, nspin); writes bascom (xyz moved and put back, grad,
// and every geometry-dependent array of the last displaced geometry), intcom.
void numgrad(const farray<double, 2>& p, double etot);

// Gradient without symmetry (step 0.01 Bohr), silent, into bascom::grad.
void numgrad2(const farray<double, 2>& p);

// Total energy at the current coordinates: distances, EEQ-BC charges, basis, integrals (cut-off
// 35.0) and a silent SCF (mode 1) starting from p, which returns the SCF's last density. Returns
// whether the SCF converged.
bool runenergy(farray<double, 2>& p, double& etot);

// As runenergy with the cut-off 25.0 and mode 2: also the dipole moment (3).
bool runenergy2(farray<double, 2>& p, double& etot, farray<double, 1>& dip);

// Symmetrises the gradient g (3, n) over the ntrans operations trans with the atom images ict and
// sets components below 1e-14 in size to zero.
void grdsym(farray<double, 2>& g, int n, int ntrans, const farray<int, 2>& ict, const farray<double, 3>& trans);

// Silent SCF runs of this process that did not converge (displaced and finite-field runs).
int& unconverged_runs();

// Silent SCF runs of this process (displaced and finite-field runs), converged or not.
int& silent_runs();

// Stops the run (status 1), naming the atom and direction, when a component of bascom::grad is not
// finite.
void stop_unless_finite_gradient();

// Prints one warning line when `failed` of `total` silent SCF runs did not converge.
void warn_unconverged(int failed, int total);

}  // namespace vorn
