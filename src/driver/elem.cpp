// Element symbols of H (1) to Lr (103).
#include "driver/elem.hpp"

#include <array>

namespace vorn {

namespace {

constexpr int nelem = 103;

constexpr std::array<const char*, nelem> symbols = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar",
    "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string asym(int z) {
  if (z < 1 || z > nelem) return "XX";
  return symbols[static_cast<std::size_t>(z - 1)];
}

void elem(std::string_view text, int& z) {
  z = 0;
  // The key is the first two letters, lower case; a single letter leaves a blank second character.
  std::string key = "  ";
  std::size_t filled = 0;
  for (char c : text) {
    if (filled == 2) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) key[filled++] = lower(c);
  }
  if (filled == 0) return;
  for (int k = 1; k <= nelem; ++k) {
    const char* s = symbols[static_cast<std::size_t>(k - 1)];
    if (lower(s[0]) == key[0] && s[1] == key[1]) {
      z = k;
      return;
    }
  }
}

}  // namespace vorn
