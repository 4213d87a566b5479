// The method-parameter file and the parameter checksum.
#pragma once

#include <string_view>

namespace vorn {

// Reads the parameter file into parcom: two records of ten global values, then up to 103 element
// blocks of ten free-format records (atomic number; repulsion, radius and slopes; level energies;
// their CN slopes; exponent scalings; Coulomb factors; hardness scalings; first-order terms;
// overlap factors, charge scalings, atomic energy, repulsion exponent, projector CN slope;
// projector strengths and exponents). An element given twice keeps its last block. Prints
// "reading Vorn parameter file " and the name. A missing file, a file ending inside a block, a
// value that is not a number, a value beyond max_parameter in magnitude (driver/input_bounds.hpp) or
// an atomic number outside 1..103 stops the run naming the file and the line.
// Records: writes parcom (zr3_glob and every per-element array of the file).
void rdpar(std::string_view fname);

// Folds the global parameters and the parameters of every atom's element, in atom order, into
// refcom::checksum with weights rising by the single-precision 0.01 before each term.
// Records: reads parcom, com (rcov) and bascom (n, at); writes refcom (checksum).
void checkpar();

}  // namespace vorn
