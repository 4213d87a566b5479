// Numerical gradient: central differences of silent-SCF total energies at displaced geometries,
// reduced by point-group symmetry, with the file "gradient"; the displaced-geometry energy runs.
#pragma once

#include <string>

#include "common/farray.hpp"
#include "derivatives/displaced.hpp"

namespace vorn {

// Gradient of the main run (step 0.0075 Bohr) into bascom::grad, computing only the first atom of
// each symmetry orbit among atoms 2..n; prints the progress lines and the norm, writes "gradient".
// A gradient that is not finite stops the run before the file is written.
// p: converged packed density of the main SCF (read only), called while the records hold the main
// geometry's set-up; etot: its total energy, written to the file.
// Records: reads molsym, bascom (n, at, ndim, nspin); writes bascom (xyz moved and put back, grad,
// and every geometry-dependent array of the last displaced geometry), intcom.
void numgrad(const farray<double, 2>& p, double etot);

// Gradient without symmetry (step 0.01 Bohr), silent, into bascom::grad. The displaced energies of
// both gradients run as independent tasks, in worker processes when there are several.
void numgrad2(const farray<double, 2>& p);

// The geometry-dependent set-up of the current coordinates: distances, EEQ-BC charges (silent),
// charge-adaptive basis (silent) and integrals with the primitive cut-off intcut.
// Records: reads bascom (n, at, xyz and the basis definitions); writes bascom (rab, q_eeq, cn_eeq,
// qeff, the AO basis), intcom.
void geometry_setup(double intcut);

// The primitive cut-offs of the integrals of runenergy and runenergy2.
inline constexpr double runenergy_cutoff = 35.0, runenergy2_cutoff = 25.0;

// Total energy at the current coordinates: distances, EEQ-BC charges, basis, integrals (cut-off
// 35.0) and a silent SCF (mode 1) starting from p, which returns the SCF's last density; an SCF
// that does not converge stops the run (derivatives/displaced.hpp).
void runenergy(farray<double, 2>& p, double& etot);

// As runenergy with the cut-off 25.0 and mode 2: also the dipole moment (3).
void runenergy2(farray<double, 2>& p, double& etot, farray<double, 1>& dip);

// One displaced coordinate: xyz(c, i) + step (sign > 0) or + step - 2 step (sign < 0).
struct displacement {
  int i, c, sign;
  std::string text(double step) const;  // "atom 3 displaced by +0.0100 Bohr along y"
};

// The displacement made for the lifetime of the object, the coordinate put back afterwards.
class displaced_coordinates {
 public:
  displaced_coordinates(const displacement& d, double step);
  ~displaced_coordinates();
  displaced_coordinates(const displaced_coordinates&) = delete;
  displaced_coordinates& operator=(const displaced_coordinates&) = delete;

 private:
  int i_, c_;
  double saved_;
};

// Symmetrises the gradient g (3, n) over the ntrans operations trans with the atom images ict and
// sets components below 1e-14 in size to zero.
void grdsym(farray<double, 2>& g, int n, int ntrans, const farray<int, 2>& ict, const farray<double, 3>& trans);

// Stops the run (status 1), naming the atom and direction, when a component of bascom::grad is not
// finite.
void stop_unless_finite_gradient();


}  // namespace vorn
