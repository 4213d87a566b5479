// Vibrational analysis: atomic masses, principal moments and rotational constants, projection of
// rigid translations and rotations out of a packed Hessian, wavenumbers, IR intensities, Raman
// activities and the temperature- and laser-dependent Raman intensity.
#pragma once

#include <vector>

#include "common/farray.hpp"
#include "driver/masses.hpp"

namespace vorn {

// Rotational constants in cm^-1 (r1 from the largest principal moment, r3 from the smallest; a
// moment below 0.0003 amu A^2 gives 0) of the atoms at xyz (3, n, Bohr) with the masses table.
void axis(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& masses, double& r1,
          double& r2, double& r3);

// h (packed, n3 = 3n) := (1 - P) h (1 - P), P the projector onto the three translations and the
// three rotations about the origin of xyz (the caller centres the coordinates).
void gtrprojm(int n, int n3, const farray<double, 2>& xyz, farray<double, 1>& h);

// The rigid motions of the atoms at xyz (3, n; the caller centres them) as the columns of v (3n, 6,
// allocated here): translations along x, y, z, then rotations about the origin, about x, y and z;
// for a linear molecule about the two axes perpendicular to its line, column 6 zero.
void rigid_body_vectors(int n, const farray<double, 2>& xyz, bool linear, farray<double, 2>& v);

// h (packed, order 3n) := (1 - P) h (1 - P), P the projector onto the rigid motions of
// rigid_body_vectors: six for a non-linear molecule, five for a linear one.
void project_rigid_motions(int n, const farray<double, 2>& xyz, bool linear, farray<double, 1>& h);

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

// Which of the normal modes l (3n, 3n; columns of the mass-weighted Hessian's eigenvectors) are the
// rigid translations and rotations: as many modes as there are independent rigid motions of the
// (centred) coordinates xyz (six, five for a linear molecule, three for one atom), those with the
// largest weight in their mass-weighted span.
std::vector<char> rigid_body_modes(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, bool linear,
                                   const farray<double, 2>& l);

// Normal modes as spectrum viewers take them: disp (3n, 3n) column m the Cartesian displacement of
// mode m (the mass-weighted mode l divided by the square roots of the masses, normalised), redmass
// the reduced mass (amu) and frc the force constant (mDyne/A, negative for a negative wavenumber)
// of the mode of wavenumber freq (cm^-1).
void cartesian_modes(int n, const farray<int, 1>& at, const farray<double, 2>& l, const farray<double, 1>& freq,
                     farray<double, 2>& disp, farray<double, 1>& redmass, farray<double, 1>& frc);

}  // namespace vorn
