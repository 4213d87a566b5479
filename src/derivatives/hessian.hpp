// Numerical Hessian from central differences of numerical gradients, with the dipole and
// polarizability derivatives of the same displaced geometries, the vibrational analysis and the
// spectra files.
#pragma once

#include "common/farray.hpp"
#include "derivatives/displaced.hpp"

namespace vorn {

// p: packed density of the converged main SCF. hess (3n, 3n): symmetrised Cartesian Hessian
// (Hartree/Bohr^2), translations and rotations projected out (five motions for a linear molecule); dipd
// (3, 3n) the dipole derivatives; alpd (6, 3n) with refcom::raman the packed polarizability
// derivatives. Prints the analysis and writes "vibspec", "g98.out" and with refcom::raman
// "ramanspec"; with a reference Hessian and "TZ/polgrad" also "TZ/ramanspectrum" and
// "g98_TM_RAMAN.out". Stops with "diag error in hess.f" when the diagonalisation fails, and as
// vibrational_analysis does. Before the analysis, one line says when the gradient at the geometry
// (the mean of the gradients of each coordinate's two displacements) is beyond
// stationary_gradient_bound.
// Records: reads bascom, refcom (raman, polgrad, href, hess_ref, alpd_ref); writes bascom (xyz
// moved and put back, grad and the geometry-dependent arrays of the last displaced geometry).
void hessian(const farray<double, 2>& p, farray<double, 2>& hess, farray<double, 2>& dipd, farray<double, 2>& alpd);

// Exit status of a run whose numerical Hessian is not symmetric beyond the noise of its
// displacements: no frequencies, and no file of them.
inline constexpr int exit_hessian_not_symmetric = 3;

// The largest asymmetry |H(i, j) - H(j, i)| of the raw finite-difference Hessian that its
// displacements' noise explains: the floor plus a fraction of the Hessian's largest element (the
// central differences' step error grows with the force constants). Evidence: the Hessians of 36
// molecules of H to Cl with the bundled parameters (water to octane, radicals such as CH3 and NO2,
// the water dimer) reach at most 6e-5 Hartree/Bohr^2, 5.8e-5 of their largest element; with the
// stiff test parameters (force constants up to 56) up to 9e-3, 1.6e-4 of the largest element (CO2).
// Displaced SCFs that fall into another electronic state make Hessians asymmetric by 1.4 to 4.8
// Hartree/Bohr^2, 0.08 to 0.9 of their largest element (the benzene cation and the cyclopentadienyl
// radical at their symmetric geometries, with eight imaginary modes down to -6448 cm-1). Between
// them, and results still, the methoxy radical and planar cyclooctatetraene, whose displaced SCFs
// follow their Jahn-Teller and charge-wave states less closely: 1.3e-3 of their largest element.
inline constexpr double asymmetry_fraction = 2e-3;  // of the largest element

// The floor, Hartree/Bohr^2: H(i, j) and H(j, i) both come from the energies at the geometries
// x +- h e_i +- h e_j (h = 0.01 Bohr, the step of the displacements and of their gradients), each
// geometry reached twice, by SCFs of different starts that settle to within about their energy
// threshold e (energy_convergence_threshold): an asymmetry up to e / h^2, 1e-4 for one spin channel
// and 4e-3 for two. Evidence for two, with the bundled parameters: radicals at the geometries of a
// reference set or with one hydrogen atom taken from a closed-shell molecule (methylthio, ethoxy,
// ethylthio, acetamidyl, triplet silylene) reach 1.3e-3 to 3.7e-3, where SCFs converged to 1e-10
// Hartree bring the methylthio, ethoxy and ethylthio radicals to 4e-5 to 7e-5 (acetamidyl and
// triplet silylene keep 1.7e-3 and 1.5e-3); displaced SCFs that fall into other states of radicals
// (pyrrolyl, ethoxy at the geometry of ethanol) give 1.9 to 3.0.
double asymmetry_floor(bool open_shell);

// The element pair of the raw Hessian hmw (3n, 3n) with the largest asymmetry, and its bound for
// the SCFs of one spin channel or (open_shell) two.
struct hessian_asymmetry {
  int i = 0, j = 0;    // H(i, j) and H(j, i), i > j
  double size = 0.0;   // |H(i, j) - H(j, i)|, Hartree/Bohr^2
  double bound = 0.0;  // asymmetry_floor + asymmetry_fraction * the largest |H|
};
hessian_asymmetry largest_asymmetry(const farray<double, 2>& hmw, bool open_shell);

// The gradient norm at the geometry of a Hessian above which the geometry is no stationary point
// for the frequencies (Hartree/Bohr). Evidence: moving water and acetic acid off their minima
// (optimised to 4e-6) shifts their largest wavenumber by 4700 to 9000 cm-1 per Hartree/Bohr of the
// gradient norm that results: 5 to 10 cm-1 at the bound, 240 cm-1 and more at 0.05 to 0.09 (acetic
// acid at a force-field geometry), where the analysis is that of no minimum or transition state.
inline constexpr double stationary_gradient_bound = 1e-3;

// The analysis of a raw finite-difference Hessian hmw (3n, 3n; column k from the displacements of
// coordinate k) of the molecule in bascom, with its dipole derivatives dipd (3, 3n) and, with raman,
// the packed polarizability derivatives alpd (6, 3n): symmetrisation, projection of the rigid
// motions (five for a linear molecule, six otherwise), normal modes, wavenumbers, IR intensities and
// Raman activities (zero for the rigid-body modes), their printout and the files "vibspec",
// "g98.out" and with raman "ramanspec". hess receives the projected Hessian, hmw the mass-weighted
// modes. Stops the run (status 1) before any file is written when a derivative or a result is not
// finite, naming it, and with status exit_hessian_not_symmetric when hmw is not symmetric beyond
// its bound (for the spin channels of bascom::nspin), naming the pair and how many of the silent SCFs
// `scfs` that made it needed another start.
void vibrational_analysis(bool linear, farray<double, 2>& hmw, const farray<double, 2>& dipd,
                          const farray<double, 2>& alpd, bool raman, farray<double, 2>& hess,
                          const silent_counts& scfs = {});

// Mass-weights the packed Hessian hpack (order 3n) into hmw, diagonalises it in place (modes in
// the columns) and converts the eigenvalues into wavenumbers freq; returns the LAPACK status.
int mass_weighted_modes(int n, const farray<int, 1>& at, const farray<double, 1>& hpack, farray<double, 2>& hmw,
                        farray<double, 1>& freq);

}  // namespace vorn
