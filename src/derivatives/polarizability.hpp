// Static dipole polarizability by finite electric fields of +-0.02 a.u. along x, y and z.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Six field SCFs (mode 11) from the packed density p (read only) at the current coordinates; alp
// (6) receives xx, yy, zz, xy, xz, yz of the symmetrised tensor (Bohr^3). The six SCFs run as
// independent tasks (in worker processes when there are several); one that does not converge stops
// the run (derivatives/displaced.hpp). Prints one warning line when field SCFs needed a second start.
// Records: reads bascom; writes intcom (efielddir 3, efieldstr 0 on return, integrals), bascom (rab).
void runenergy3(const farray<double, 2>& p, farray<double, 1>& alp);

// As runenergy3 without the warning; returns the number of field SCFs that needed a second start.
int field_polarizability(const farray<double, 2>& p, farray<double, 1>& alp);

}  // namespace vorn
