// Frequency output files: the spectrum tables and the normal modes in the layout of a Gaussian 98
// frequency job, which spectrum viewers read.
#pragma once

#include <string>

#include "common/farray.hpp"

namespace vorn {

// Writes the file `name`: the geometry (Bohr in, Angstrom out) and every mode with |wavenumber| >
// 0.5 cm^-1, three to a block, with its reduced mass (amu), force constant (mDyne/A), IR intensity,
// Raman activity and mode column (3n, 3n), the Cartesian displacement that viewers animate; the
// file ends with the line of a job that terminated normally.
void g98fake(const std::string& name, int n, const farray<int, 1>& at, const farray<double, 2>& xyz,
             const farray<double, 1>& freq, const farray<double, 1>& irint, const farray<double, 1>& ramact,
             const farray<double, 1>& redmass, const farray<double, 1>& frc, const farray<double, 2>& modes);

// One line of "vibspec": wavenumber and IR intensity (2F14.4).
std::string vibspec_line(double freq, double irint);

// One line of "ramanspec": wavenumber, Raman activity (2F14.4) and Raman intensity (D18.10).
std::string ramanspec_line(double freq, double activity, double intensity);

}  // namespace vorn
