// Reference atomic charges and dipole from the outputs of reference programs, and a placeholder
// fit-data file, for the parametrisation of the charge model.
#pragma once

namespace vorn {

// Reads reference atomic charges into refcom::q_ref(1..n) (allocated by the caller) and their sum
// into qsum: from "TZ/multiwfn.chg" (source true; the last number of line i is the charge of atom
// i; a file shorter than the molecule, or a line without a number, ends the reading and the other
// atoms keep their charges) or from "SZ/pop.out" (source false; the second number of each of the
// n lines that follow the line "atomic populations from total density:" and two more lines; a
// later block overwrites an earlier one and adds to qsum again; a block cut short stops the run).
// Then the three numbers after "$dipole" in "TZ/control", if there, go to refcom::dip_ref.
// ok is false when the file is missing, when a charge exceeds 3 in magnitude, or when a molecule
// of three or more atoms has only zero charges (then the marker file ".PROBLEM" is created).
// Records: reads bascom (n); writes refcom (q_ref, dip_ref).
void rdtmeeq(bool source, double& qsum, bool& ok);

// Writes ".data" as the single list-directed line " 0.0 0.0 " followed by the working directory.
// Records: none.
void writedatazero1();

}  // namespace vorn
