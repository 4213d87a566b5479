// Vibrational analysis: atomic masses, principal moments and rotational constants, projection of
// rigid translations and rotations out of a packed Hessian, wavenumbers, IR intensities, Raman
// activities and the temperature- and laser-dependent Raman intensity.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Atomic masses in amu of the elements 1..118.
const farray<double, 1>& ams();

// Rotational constants in cm^-1 (r1 from the largest principal moment, r3 from the smallest; a
// moment below 0.0003 amu A^2 gives 0) of the atoms at xyz (3, n, Bohr) with the masses table.
void axis(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& masses, double& r1,
          double& r2, double& r3);

// h (packed, n3 = 3n) := (1 - P) h (1 - P), P the projector onto the three translations and the
// three rotations about the origin of xyz (the caller centres the coordinates).
void gtrprojm(int n, int n3, const farray<double, 2>& xyz, farray<double, 1>& h);

// As gtrprojm, centring a copy of the coordinates on their unweighted mean first.
void trproj(int n, int n3, const farray<double, 2>& xyz, farray<double, 1>& h);

// Orthonormalises the k columns of x (ldx, k; length m) by blocked modified Gram-Schmidt; a column
// of squared norm below the machine epsilon becomes zero.
void blckmgs(int m, int k, int ldx, double* x);

// h (packed, order n) := (1 - X X^T) h (1 - X X^T) for the k orthonormal columns X (ldx, k).
void dsyprj(int ldx, int k, const double* x, int n, double* h);

// Square n x n matrix a from the packed symmetric matrix hp (which may share a's storage).
void htosq(int n, double* a, const double* hp);

// Raman intensity of a mode of wavenumber nu (cm^-1) and activity s (A^4/amu) for the laser
// wavenumber nu0 (cm^-1) at temperature t (K); 0 at wavenumber 0.
void raman_exp_int(double nu0, double t, double nu, double s, double& intensity);

// Wavenumber (cm^-1, negative for a negative eigenvalue) of a mass-weighted Hessian eigenvalue
// (Hartree / (Bohr^2 amu)).
double wavenumber(double eigenvalue);

// IR intensity (km/mol) of mode m (column m of the modes l) from the dipole derivatives dipd (3, N)
// and the per-coordinate factors rsqmau (1 / sqrt(mass in electron masses)).
double ir_intensity(const farray<double, 2>& dipd, const farray<double, 2>& l, int m, const farray<double, 1>& rsqmau);

// Raman activity (A^4/amu) of mode m from the packed polarizability derivatives alpd (6, N).
double raman_activity(const farray<double, 2>& alpd, const farray<double, 2>& l, int m, const farray<double, 1>& rsqmau);

// Raman activity (A^4/amu) of a packed polarizability derivative (xx, xy, yy, xz, yz, zz).
double raman_activity_of(const double d[6]);

}  // namespace vorn
