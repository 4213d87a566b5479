// The basis file: per element its shells (angular momentum, primitive exponents and the two
// contraction coefficients c0, c1 of each primitive) and the effective-charge coefficients.
#pragma once

#include <string_view>

namespace vorn {

// Reads the basis file into the per-element basis definitions of bascom (bas_nsh, bas_lsh, bas_npr,
// bas_ec, bas_par), all zeroed first. The file is a sequence of blocks, each opened and closed by a
// line containing "*"; the line after the opener holds Z, b, a, c; inside the block a line with
// exactly one number is a shell line (that many primitives; the angular momentum from a letter s,
// p, d or f, the later of s, p, d, f winning) followed by one free-format record per primitive
// (exponent, c0, c1; |c1| < 1e-6 becomes 0). A header with Z outside 1..103 ends the reading.
// Stops the run for a missing file, a header of an element without its three coefficients, a
// shell of fewer than 1 or more than 9 primitives, a fifth shell of one element, a shell line
// without an angular-momentum letter, a file ending inside a primitive list, and values out of
// their bounds (driver/input_bounds.hpp): header coefficients beyond max_charge_coefficient in
// magnitude, an exponent not in (0, max_exponent], a contraction coefficient beyond max_contraction.
// Records: writes bascom (bas_nsh, bas_lsh, bas_npr, bas_ec, bas_par).
void rdbas(std::string_view fname);

}  // namespace vorn
