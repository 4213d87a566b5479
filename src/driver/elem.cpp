// Element symbols of H (1) to Lr (103), from the list of element_symbols.
#include "driver/elem.hpp"

namespace vorn {

namespace {

constexpr int nelem = 103;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string asym(int z) {
  if (z < 1 || z > nelem) return "XX";
  return std::string(element_symbols[static_cast<std::size_t>(z - 1)]);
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
    const std::string_view s = element_symbols[static_cast<std::size_t>(k - 1)];
    if (lower(s[0]) == key[0] && s[1] == key[1]) {
      z = k;
      return;
    }
  }
}

}  // namespace vorn
