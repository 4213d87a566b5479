// Element symbols: the one list of the symbols of the periodic table, the atomic number to its
// two-character symbol for output, and the symbol text of an input line to an atomic number. The
// two conversions here cover H (1) to Lr (103); the structure and dispersion libraries build their
// own conversions (dispersion/symbols.hpp, which also read "D" and "T" as hydrogen) from the same list.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vorn {

// The IUPAC symbols of H (1) to Og (118), element z at index z - 1: capital first, second letter
// lower case, a one-letter symbol followed by a blank.
inline constexpr std::array<std::string_view, 118> element_symbols = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar",
    "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs",
    "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// The IUPAC symbol of element z as two characters, capital first, a one-letter symbol followed by a
// blank ("H ", "Cl", "Lr"). Outside 1..103: "XX", the usual dummy-atom label (which elem reads as 0).
std::string asym(int z);

// The atomic number of the symbol in `text`: the first two letters of the text, in either case,
// with every other character skipped ("Cl1", " cl-" and "CL" give 17; "H2O" reads as "ho", 67).
// 0 when the letters name no element (no isotope or dummy labels, no numbers).
void elem(std::string_view text, int& z);

}  // namespace vorn
