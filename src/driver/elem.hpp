// Element symbols: atomic number to its two-character symbol for output, and the symbol text of an
// input line to an atomic number. Both cover H (1) to Lr (103).
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The IUPAC symbol of element z as two characters, capital first, a one-letter symbol followed by a
// blank ("H ", "Cl", "Lr"). Outside 1..103: "XX", the usual dummy-atom label (which elem reads as 0).
std::string asym(int z);

// The atomic number of the symbol in `text`: the first two letters of the text, in either case,
// with every other character skipped ("Cl1", " cl-" and "CL" give 17; "H2O" reads as "ho", 67).
// 0 when the letters name no element (no isotope or dummy labels, no numbers).
void elem(std::string_view text, int& z);

}  // namespace vorn
