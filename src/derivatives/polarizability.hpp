// Static dipole polarizability by finite electric fields of +-0.02 a.u. along x, y and z.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Six field SCFs (mode 11) from the main SCF's packed density p (read only) at the main geometry,
// whose set-up the records hold; alp (6) receives xx, yy, zz, xy, xz, yz of the symmetrised tensor
// (Bohr^3). The six SCFs run as independent tasks (in worker processes when there are several); one
// that converges from none of its starts stops the run (derivatives/displaced.hpp). Prints the
// warning lines of field SCFs that needed a later start.
// Records: reads bascom; writes intcom (efielddir 3, efieldstr 0 on return, integrals), bascom (rab).
void runenergy3(const farray<double, 2>& p, farray<double, 1>& alp);

// As runenergy3 from any density p at the current coordinates, without the warning and within the
// caller's main density (a displaced geometry of the Hessian); returns the number of field SCFs
// that needed a later start.
int field_polarizability(const farray<double, 2>& p, farray<double, 1>& alp);

}  // namespace vorn
