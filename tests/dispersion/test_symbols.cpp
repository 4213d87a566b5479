// Element symbols: symbol to number, number to symbol, species and growable lists.
#include <gtest/gtest.h>

#include <cctype>

#include "dispersion/symbols.hpp"
#include "driver/elem.hpp"

using namespace zavo_io_symbols;
using vorn::farray;

// Checks the conversions between element symbols and numbers in both directions, then the helpers
// built around lists of them: numbering species by first appearance, searching, and appending to
// arrays that grow. The library converters are also held against the program's own asym and elem,
// which stop at element 103 and do not know D or T. Searches and species count from 1, which
// leaves 0 free to mean unknown or not found.
TEST(ElementSymbols, SymbolToNumberNormalisesTheText) {
  // The cases fit one rule: take the first two letters in any case, skip other characters, and
  // stop at a blank or tab once a letter was found. "Carbon" therefore reads as Ca, 20, and "C-H"
  // as "ch", which is no element. "C\tl" stops at the tab and gives 6.
  const struct {
    const char* text;
    int z;
  } cases[] = {
      {"H", 1},     {"D", 1},     {"t", 1},    {"d ", 1},  {"Xx", 0},      {"", 0},      {"    ", 0},
      {" 1H", 1},   {"Cl1", 17},  {"C-H", 0},  {"[Cu]", 29}, {"He h", 2},  {"Heh", 2},   {"Fe", 26},
      {"FE", 26},   {"fe", 26},   {"Fe1", 26}, {" Fe3+", 26}, {"Carbon", 20}, {"Uuo", 0},  {"Og", 118},
      {"\tC", 6},   {"C\tl", 6},  {"Fe_pv", 26}, {"x\xe9y", 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that 0 was written for unknown text and not just left there.
    int z = -1;
    symbol_to_number(z, c.text);
    EXPECT_EQ(z, c.z) << "'" << c.text << "'";
    EXPECT_EQ(to_number(c.text), c.z) << "'" << c.text << "'";
  }
}

// Both conversions come from one list: they agree on every element the program's own reader
// knows, and differ only where their behaviour is meant to (D and T, elements beyond 103).
TEST(ElementSymbols, TheProgramsReaderAndTheLibraryConvertersAgreeExceptOnIsotopesAndHeavyElements) {
  for (int z = 1; z <= 103; ++z) {
    EXPECT_EQ(vorn::asym(z), to_symbol(z)) << z;
    int zr = 0;
    vorn::elem(to_lcsymbol(z), zr);
    EXPECT_EQ(zr, z) << to_lcsymbol(z);
    EXPECT_EQ(to_number(vorn::asym(z)), z) << z;
  }
  for (const char* isotope : {"D", "T"}) {
    int zr = -1;
    vorn::elem(isotope, zr);
    EXPECT_EQ(zr, 0) << isotope;
    EXPECT_EQ(to_number(isotope), 1) << isotope;
  }
  EXPECT_EQ(vorn::asym(104), "XX");
  EXPECT_EQ(to_symbol(104), "Rf");
}

TEST(ElementSymbols, NumberToSymbolCoversTheTableAndMarksOthers) {
  EXPECT_EQ(to_symbol(0), "--");
  EXPECT_EQ(to_symbol(119), "--");
  EXPECT_EQ(to_symbol(-3), "--");
  EXPECT_EQ(to_symbol(1), "H ");
  EXPECT_EQ(to_symbol(118), "Og");
  EXPECT_EQ(to_lcsymbol(26), "fe");
  EXPECT_EQ(to_lcsymbol(200), "--");
  std::string s;
  number_to_symbol(s, 113);
  EXPECT_EQ(s, "Nh");
  number_to_lcsymbol(s, 117);
  EXPECT_EQ(s, "ts");
  // Every symbol reads back as its own number; the lower-case table mirrors the printed one.
  for (int z = 1; z <= 118; ++z) {
    EXPECT_EQ(to_number(to_symbol(z)), z) << z;
    // The length must be certain before the loop indexes two characters.
    ASSERT_EQ(pse(z).size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(std::tolower(pse(z)[k]), lcpse(z)[k]) << z;
  }
}

TEST(ElementSymbols, SpeciesAreNumberedInOrderOfFirstAppearance) {
  farray<std::string, 1> sym(5);
  const char* texts[] = {"C", "H", "H", "C", "O"};
  for (int i = 1; i <= 5; ++i) sym(i) = texts[i - 1];
  farray<int, 1> id(5);
  int nid = 0;
  get_identity_symbol(nid, id, sym);
  EXPECT_EQ(nid, 3);
  EXPECT_EQ((std::vector<int>(id.begin(), id.end())), (std::vector<int>{1, 2, 2, 1, 3}));

  farray<std::string, 1> mixed(2);
  mixed(1) = "C";
  mixed(2) = "c";
  farray<int, 1> id2(2);
  get_identity_symbol(nid, id2, mixed);
  // Species are compared as text, case included, although both entries are carbon.
  EXPECT_EQ(nid, 2);

  farray<int, 1> none, id0;
  // A stale count must be overwritten with 0 even when the list is empty.
  nid = 7;
  get_identity_number(nid, id0, none);
  EXPECT_EQ(nid, 0);

  farray<int, 1> num(4), id4(4);
  num(1) = 8, num(2) = 1, num(3) = 1, num(4) = 8;
  get_identity_number(nid, id4, num);
  EXPECT_EQ(nid, 2);
  EXPECT_EQ((std::vector<int>(id4.begin(), id4.end())), (std::vector<int>{1, 2, 2, 1}));

  farray<int, 1> mapping(3);
  mapping(3) = -5;  // no entry of species 3: kept
  // Each species gets the index of its first atom: for the ids 1, 2, 2, 1 that is 1 and 2.
  collect_identical(id4, mapping);
  EXPECT_EQ((std::vector<int>(mapping.begin(), mapping.end())), (std::vector<int>{1, 2, -5}));
}

TEST(ElementSymbols, FindAndAppend) {
  farray<int, 1> empty;
  EXPECT_EQ(find_number(empty, 3), 0);
  farray<std::string, 1> list(2);
  list(1) = "H ";
  list(2) = "He";
  // Trailing blanks do not matter on either side of the comparison.
  EXPECT_EQ(find_symbol(list, "H"), 1);
  EXPECT_EQ(find_symbol(list, "He  "), 2);
  EXPECT_EQ(find_symbol(list, "Li"), 0);

  farray<int, 1> nums;
  int nlist = 0;
  append_number(nums, nlist, 42);
  EXPECT_EQ(nums.size(), 97);
  EXPECT_EQ(nlist, 1);
  EXPECT_EQ(nums(1), 42);
  EXPECT_EQ(find_number(nums, 42), 1);
  // This adds 97 values to the one already stored. The last finds all 97 places taken and forces
  // the growth, and value i lands at position i.
  for (int i = 2; i <= 98; ++i) append_number(nums, nlist, i);
  EXPECT_EQ(nums.size(), 146);  // 97 grows to 97 + 48 + 1
  EXPECT_EQ(nums(1), 42);
  EXPECT_EQ(nums(98), 98);

  farray<std::string, 1> syms;
  // The caller owns the count of used entries, which is separate from the array size, so a new
  // list needs it back at 0.
  nlist = 0;
  append_symbol(syms, nlist, "Fe_pv");
  append_symbol(syms, nlist, "C");
  EXPECT_EQ(syms.size(), 97);
  // Stored symbols are exactly four characters, cut when longer and padded when shorter.
  EXPECT_EQ(syms(1), "Fe_p");
  EXPECT_EQ(syms(2), "C   ");
}
