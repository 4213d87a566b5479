// Damping parameters by method name: the name table, both parameter tables and the lookup rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "data/d4_functional_names.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/param.hpp"

namespace {

using ondal_damping::damping_param;
using ondal_damping_rational::rational_damping_param;

// Decodes the flat int table into id-to-name pairs. A record is the id, the name length and then
// one int per character, so a two-letter name fills four ints and the next record starts at p + 2
// + 2. A multimap is needed because several names may share one id.
std::multimap<int, std::string> name_table() {
  std::multimap<int, std::string> names;
  const int* p = vorn::data::d4_functional_names;
  const int* end = p + vorn::data::d4_functional_names_size;
  while (p < end) {
    std::string name;
    for (int k = 0; k < p[1]; ++k) name.push_back(static_cast<char>(p[2 + k]));
    names.emplace(p[0], name);
    p += 2 + p[1];
  }
  return names;
}

// Gives null both for an empty pointer and for a record of another damping type, so one null check
// on the result covers both.
const rational_damping_param* as_rational(const std::unique_ptr<damping_param>& p) {
  return dynamic_cast<const rational_damping_param*>(p.get());
}

struct row {
  double s6, s8, s9, a1, a2;
};

// The values are compared exactly, which works because the parameters are table constants handed
// through without arithmetic. The ASSERT leaves this helper alone; the calling test carries on
// with its next check. The field alp has no place in row because 16.0 is expected for every record
// checked here.
void expect_record(const std::unique_ptr<damping_param>& p, const row& r) {
  const auto* rp = as_rational(p);
  ASSERT_NE(rp, nullptr);
  EXPECT_EQ(rp->s6, r.s6);
  EXPECT_EQ(rp->s8, r.s8);
  EXPECT_EQ(rp->s9, r.s9);
  EXPECT_EQ(rp->a1, r.a1);
  EXPECT_EQ(rp->a2, r.a2);
  EXPECT_EQ(rp->alp, 16.0);
}

TEST(FunctionalNames, TwoHundredDistinctNamesWithTheirIds) {
  const auto names = name_table();
  EXPECT_EQ(names.size(), 200u);
  std::set<std::string> distinct;
  for (const auto& [id, name] : names) {
    distinct.insert(name);
    EXPECT_EQ(ondal_param::get_functional_id(name), id) << name;
  }
  // The multimap would accept the same name twice, under one id or two; the set would then hold
  // fewer than 200 names.
  EXPECT_EQ(distinct.size(), 200u);
  // names per id 1..136 (none for 47, 129 and 130; the composite methods 76-79 are not listed)
  const std::string counts =
      "1214212321111111321111122223333211112321112112033131122222122112222222222220000112121111211111111111112111"
      "111111111111222111111200212422";
  ASSERT_EQ(counts.size(), 136u);
  // The digit at position id - 1 is the number of names: the fourth digit is 4, so id 4 has four
  // names.
  for (int id = 1; id <= 136; ++id) EXPECT_EQ(names.count(id), static_cast<std::size_t>(counts[id - 1] - '0')) << id;
}

TEST(FunctionalNames, ParameterRowsCoverTheStatedIds) {
  int three_body = 0, two_body = 0, named_without_row = 0;
  const auto names = name_table();
  // The range runs past 1..136 at both ends, so a row answered for id 0 or for 137 to 140 would
  // change the totals below.
  for (int id = 0; id <= 140; ++id) {
    std::unique_ptr<damping_param> a, b;
    ondal_param::get_d4eeq_bjatm_parameter(id, a);
    ondal_param::get_d4eeq_bj_parameter(id, b);
    three_body += a != nullptr;
    two_body += b != nullptr;
    if (b) {
      EXPECT_TRUE(id >= 82 && id <= 86) << id;
    }
    // Counts ids that have a name but no parameters in either table.
    if (!a && !b && names.count(id) > 0) ++named_without_row;
  }
  // The totals fit together: 136 ids less the seven without a name leave 129, less the 41 without
  // a row leave 88, and the rows of the unnamed ids 47 and 130 make 90.
  EXPECT_EQ(three_body, 90);
  EXPECT_EQ(two_body, 5);
  EXPECT_EQ(named_without_row, 41);
  std::unique_ptr<damping_param> p;
  ondal_param::get_d4eeq_bjatm_parameter(47, p);
  expect_record(p, {1.0, 1.69460052, 1.0, 0.28904684, 4.13407323});
  // The optional third argument becomes s9 of the record; without it s9 is 1.0, as for id 47
  // above.
  ondal_param::get_d4eeq_bjatm_parameter(130, p, 0.5);
  expect_record(p, {1.0, 0.50093024, 0.5, 0.41585097, 4.99154869});
}

TEST(FunctionalNames, SampleRowsByValue) {
  struct sample {
    int id;
    row three, two;  // two.s6 = 0: no two-body row
  };
  const sample samples[] = {
      {1, {1.0, 1.61679827, 1.0, 0.44959224, 3.35743605}, {}},
      {26, {1.0, 2.02929367, 1.0, 0.40868035, 4.53807137}, {}},
      {35, {1.0, 1.20065498, 1.0, 0.40085597, 5.02928789}, {}},
      {51, {1.0, 0.7761, 1.0, 0.7514, 2.7099}, {}},
      {60, {0.64, 1.16888646, 1.0, 0.44154604, 4.73114642}, {}},
      {82, {1.0, 0.6635015, 1.0, 0.552324, 4.3537076}, {1.0, 0.4727337, 0.0, 0.5467502, 4.4955068}},
      {83, {1.0, 1.2916225, 1.0, 0.5965326, 4.8778602}, {1.0, 1.1948145, 0.0, 0.6074567, 4.9336133}},
      {84, {1.0, 2.9692689, 1.0, 0.6068916, 5.4476789}, {1.0, 2.761132, 0.0, 0.6037249, 5.3900004}},
      {85, {1.0, 3.3157614, 1.0, 0.482633, 5.3811976}, {1.0, 2.7711819, 0.0, 0.4681712, 5.2918629}},
      {86, {1.0, 2.1667394, 1.0, 0.5646391, 4.9576353}, {1.0, 1.7303734, 0.0, 0.5546548, 4.7973454}},
      {133, {0.5132, 0.0, 1.0, 0.44, 3.6}, {}},
      {134, {0.6706, 0.0, 1.0, 0.4, 3.6}, {}},
      {135, {0.6141, 0.0, 1.0, 0.38, 3.52}, {}},
      {136, {0.5552, 0.0, 1.0, 0.44, 3.6}, {}},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.id);
    std::unique_ptr<damping_param> p;
    ondal_param::get_d4eeq_bjatm_parameter(s.id, p);
    expect_record(p, s.three);
    // The pointer still holds the three-body record here, so the null expected for an id without a
    // two-body row also shows that the call empties what it was given.
    ondal_param::get_d4eeq_bj_parameter(s.id, p);
    if (s.two.s6 == 0.0)
      EXPECT_EQ(p, nullptr);
    else
      expect_record(p, s.two);
  }
}

TEST(RationalDampingLookup, NamesAreCutAtTheSlashLowerCasedAndMatchedExactly) {
  // One call of the lookup: the method as a user types it, the s9 passed along, and the record
  // expected, with nullopt for none. An s9 of 0.0 picks the two-body row where there is one (dftb3
  // gets s8 = 0.4727337) and otherwise the three-body row with s9 set to 0, as for b3lyp.
  struct lookup {
    const char* method;
    std::optional<double> s9;
    std::optional<row> expected;
  };
  const row b3lyp{1.0, 2.02929367, 1.0, 0.40868035, 4.53807137};
  const row pbe0{1.0, 1.20065498, 1.0, 0.40085597, 5.02928789};
  const lookup cases[] = {
      {"B3LYP", std::nullopt, b3lyp},
      {"b3lyp", 0.0, row{1.0, 2.02929367, 0.0, 0.40868035, 4.53807137}},
      {"dftb3", std::nullopt, row{1.0, 0.6635015, 1.0, 0.552324, 4.3537076}},
      {"dftb3", 0.0, row{1.0, 0.4727337, 0.0, 0.5467502, 4.4955068}},
      {"dftb3", 2.0, row{1.0, 0.6635015, 2.0, 0.552324, 4.3537076}},
      {"PBE0/def2-TZVP", std::nullopt, pbe0},
      {"pbe0   ", std::nullopt, pbe0},
      {" pbe0", std::nullopt, std::nullopt},
      {"'PBE0'", std::nullopt, std::nullopt},
      {"/pbe0", std::nullopt, std::nullopt},
      {"revDSD-PBEP86", std::nullopt, row{0.5132, 0.0, 1.0, 0.44, 3.6}},
      {"M06-2X", std::nullopt, std::nullopt},
      {"no-such-functional", std::nullopt, std::nullopt},
      {"\xcf\x89" "B97M", std::nullopt, row{1.0, 0.7761, 1.0, 0.7514, 2.7099}},  // omega kept, B and M folded
      {"\xce\xa9" "B97M", std::nullopt, std::nullopt},                           // capital Omega is not folded
      {"R\xc2\xb2SCAN", std::nullopt, row{1.0, 0.6018749, 1.0, 0.51559235, 5.77342911}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    std::unique_ptr<damping_param> p = std::make_unique<rational_damping_param>();  // emptied on entry
    ondal_param::get_rational_damping(c.method, p, c.s9);
    if (c.expected)
      expect_record(p, *c.expected);
    else
      EXPECT_EQ(p, nullptr);
  }
  // The id tells a known method without parameters, 46, from an unknown name, 0;
  // get_rational_damping leaves the pointer null for both.
  EXPECT_EQ(ondal_param::get_functional_id("m06-2x"), 46);
  EXPECT_EQ(ondal_param::get_functional_id("no-such-functional"), 0);
}

TEST(RationalDampingLookup, LowercaseFoldsOutsideQuotesOnly) {
  struct fold {
    const char* in;
    const char* out;
  };
  // Either kind of quote switches folding off until the next one, and a quote that is never closed
  // keeps the rest as it stands. Blanks at the end are dropped.
  for (const auto& f : {fold{"ABC'DEF", "abc'DEF"}, fold{"AB'CD'EF", "ab'CD'ef"}, fold{"A\"B\"C  ", "a\"B\"c"},
                        fold{"PBE0-D4  ", "pbe0-d4"}, fold{"", ""}})
    EXPECT_EQ(ondal_param::lowercase(f.in), f.out) << f.in;
}

}  // namespace
