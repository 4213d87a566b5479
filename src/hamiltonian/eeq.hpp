// EEQ-BC atomic charges: electronegativity equilibration with bond capacities.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace vorn {

// Reads the 103 records of the EEQ-BC parameter file (one line of eight values per element, in
// order of atomic number; blank lines are skipped) into eeqcom. Prints "reading EEQ BC parameter
// file <name>". A missing file, a record that cannot be read, a line of fewer than eight values or
// a value beyond its bounds (driver/input_bounds.hpp) stops the run with a message naming the
// file, the record and the line; a file of fewer records stops it saying how many it holds.
// Records: writes eeqcom (all eight arrays).
void rdpar_eeq(std::string_view fname);

// Charges bascom::q_eeq and coordination numbers bascom::cn_eeq of the current geometry, the
// fragment charges bascom::fragc and refcom::fragc_ref; with pr the banner and the report.
// A singular system stops the run with "EEQ BC *SYSV failed".
// Records: reads bascom (n, at, xyz, rab, chrg, molvec, nmol), eeqcom, parcom (zr3_aesr0), com
// (pen, cnav) and refcom (q_ref); writes bascom (q_eeq, cn_eeq, fragc) and refcom (fragc_ref).
void eeq_bc(bool pr);

// Coordination numbers cn and coordination charges qcn of the charge model, with steepness k and
// radius exponent p of the counting function 0.5 (1 + erf(k (R - r0) / r0^p)) and total charge Q.
// Records: reads eeqcom (eeq_rad) and com (pen).
void ncoord_eeq(int n, const farray<int, 1>& at, double Q, double k, double p, const farray<double, 1>& rab,
                farray<double, 1>& cn, farray<double, 1>& qcn);

}  // namespace vorn
