// Element symbols: reading symbols from input text and writing them for output.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/elem.hpp"

// Digits, signs and blanks are passed over and the first two letters decide, so H2O reads as Ho
// (67) and Carbon as Ca (20). Letters that form no symbol, or no letters, give 0.
TEST(Elem, ReadsTheFirstTwoLettersInEitherCase) {
  struct row {
    std::string text;
    int z;
  };
  const std::vector<row> rows = {
      {"C", 6},      {"c", 6},     {" c ", 6},  {"CL", 17},   {"cl", 17}, {"Cl", 17}, {"Cl1", 17},
      {"cl-", 17},   {"C1", 6},    {"1H", 1},   {"H2O", 67},  {"Carbon", 20}, {"\tfe", 26}, {"lr", 103},
      {"D", 0},      {"T", 0},     {"X", 0},    {"Xx", 0},    {"6", 0},   {"", 0},    {"   ", 0},
  };
  for (const auto& r : rows) {
    // Starts at a value no row expects, so a call that left z untouched would fail.
    int z = -1;
    vorn::elem(r.text, z);
    EXPECT_EQ(z, r.z) << "'" << r.text << "'";
  }
}

TEST(Asym, TwoCharacterSymbolsAndTheRoundTrip) {
  EXPECT_EQ(vorn::asym(1), "H ");
  EXPECT_EQ(vorn::asym(17), "Cl");
  EXPECT_EQ(vorn::asym(103), "Lr");
  EXPECT_EQ(vorn::asym(0), "XX");
  EXPECT_EQ(vorn::asym(104), "XX");
  for (int z = 1; z <= 103; ++z) {
    int back = 0;
    vorn::elem(vorn::asym(z), back);
    EXPECT_EQ(back, z) << vorn::asym(z);
  }
  int dummy = -1;
  vorn::elem(vorn::asym(0), dummy);
  EXPECT_EQ(dummy, 0);
}

// The symbol table checked against ASE's table of chemical symbols (an independent source).
TEST(Asym, AgreesWithAse) {
  // The slice 1:104 leaves out ASE's entry for number 0 and ends with element 103.
  const std::string command = std::string(VORN_SYSTEM_PYTHON) +
                              " -c \"from ase.data import chemical_symbols as s; print(' '.join(s[1:104]))\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) text += buf;
  // The exit status is nonzero when Python or the import fails.
  ASSERT_EQ(pclose(pipe), 0) << "python3-ase is needed for this check";
  std::istringstream in(text);
  std::string symbol;
  int z = 0;
  while (in >> symbol) {
    ++z;
    // Padding and cutting to two characters turns "H" into "H " and leaves "Cl" as it is.
    EXPECT_EQ(vorn::asym(z), (symbol + " ").substr(0, 2)) << "Z=" << z;
  }
  // Output that stopped early would pass the loop, so the count is checked too.
  EXPECT_EQ(z, 103);
}
