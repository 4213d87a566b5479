// Result writers: the text reports line by line, the JSON object read back by two JSON parsers,
// the tagged records, and the Turbomole gradient files read back by ASE and rewritten in place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/reference_program.hpp"
#include "dispersion/io_math.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/output.hpp"
#include "report_inputs.hpp"
#include "support/scratch_dir.hpp"
#include "systems.hpp"

namespace {

using ondal_damping_rational::rational_damping_param;
using vorn::farray;

// Runs one writer on a string stream and returns everything it wrote, so a whole report can be
// compared as a single literal, blank lines and trailing newlines included.
template <class F>
std::string captured(F write) {
  std::ostringstream s;
  write(s);
  return s.str();
}

// c6(a, b) = 10 + a + b
farray<double, 2> c6_matrix(int n) {
  // Indices of farray start at 1, so c6(1, 1) is 12 and the diagonal for five atoms runs 12, 14,
  // 16, 18, 20. The matrix is symmetric, and its sum over every entry for n = 5 is 250 + 150 =
  // 400, which the molecular C6 below relies on.
  farray<double, 2> c6(n, n);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) c6(a, b) = 10.0 + a + b;
  return c6;
}

// Components are 1e-4 times -1.5, -0.5 and 0.5, scaled by the atom number, so each atom has its
// own row and a swapped atom or component shows in the output. For five atoms the squares add up
// to 2.75e-8 * 55, whose root 1.2298e-3 is the norm expected in the text report and in the cycle
// line of the gradient file.
farray<double, 2> gradient_of(int n) {
  farray<double, 2> g(3, n);
  for (int a = 1; a <= n; ++a)
    for (int c = 1; c <= 3; ++c) g(c, a) = 1.0e-4 * (c - 2.5) * a;
  return g;
}

// The tensor is symmetric, so the expected tables read the same by rows or by columns. It mixes
// zero, both signs and magnitudes from 1e-6 to 1e-2 to exercise the number formats.
farray<double, 2> virial() {
  return frontend_test::matrix3({{-1.5e-3, 2.0e-5, 0.0}, {2.0e-5, 3.25e-4, -7.0e-6}, {0.0, -7.0e-6, 1.0e-2}});
}

// Both tables have one row or block per element, not per atom: the five atoms of methane give one
// entry for C and one for H. The printed radii are converted from Bohr, so 0.5292 stands for 1 and
// 1.5875 for 3, and the r4/r2 column is scaled the same way.
TEST(TextReports, AtomicDataAndReferenceSystems) {
  const auto mol = frontend_test::methane();
  const auto model = frontend_test::hand_made_model();
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_atomic_radii(o, mol, model); }),
            "Atomic data, radii in \u00c5ngstr\u00f6m:\n"
            "------------------------------------------------------\n"
            "   Z          R(cov)      r4/r2   hardness         EN\n"
            "------------------------------------------------------\n"
            "   6 C        1.0584     1.5875     0.5000     2.5500\n"
            "   1 H        0.5292     1.0584     0.7500     2.2000\n"
            "------------------------------------------------------\n"
            "\n");
  // seven references take four lines; two take one, without an empty continuation
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_atomic_references(o, mol, model); }),
            "Atomic reference systems (in atomic units):\n"
            "----------------------------------------------------------------------\n"
            "   Z        #      CN     q+Z    C6(AA)   #      CN     q+Z    C6(AA)\n"
            "----------------------------------------------------------------------\n"
            "   6 C      1  0.0000  5.9900   41.0000   2  0.5000  5.9800   42.0000\n"
            "            3  1.0000  5.9700   43.0000   4  1.5000  5.9600   44.0000\n"
            "            5  2.0000  5.9500   45.0000   6  2.5000  5.9400   46.0000\n"
            "            7  3.0000  5.9300   47.0000\n"
            "   1 H      1  0.0000  1.0000    6.5000   2  0.9712  1.0500    3.0931\n"
            "----------------------------------------------------------------------\n"
            "\n");
}

// Checks the derived columns as well as the layout. C8(AA) is 3 * C6(AA) times the square of
// r4/r2, which is 3 for C and 2 for H in atomic units: atom 1 gives 3 * 12 * 9 = 324 and atom 2
// gives 3 * 14 * 4 = 168.
TEST(TextReports, SystemProperties) {
  const auto mol = frontend_test::methane();
  const auto model = frontend_test::hand_made_model();
  const auto cn = dispersion_test::values({3.9, 0.97, 0.97, 0.97, 0.97});
  const auto q = dispersion_test::values({-0.2, 0.05, 0.05, 0.05, 0.05});
  // The molecular coefficients sum over all ordered pairs, off-diagonal ones included. C6 gives
  // 400, and C8 is 3 * (108 + 696 + 1088) = 5676, the three terms being C-C, C-H counted in both
  // directions, and H-H. Summing only the diagonal would give 80 and 1140.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_system_properties(o, mol, model, cn, q, c6_matrix(5)); }),
            "Atomic properties (in atomic units):\n"
            "-------------------------------------------------------------\n"
            "     #    Z              CN          q     C6(AA)     C8(AA)\n"
            "-------------------------------------------------------------\n"
            "     1    6 C        3.9000    -0.2000    12.0000   324.0000\n"
            "     2    1 H        0.9700     0.0500    14.0000   168.0000\n"
            "     3    1 H        0.9700     0.0500    16.0000   192.0000\n"
            "     4    1 H        0.9700     0.0500    18.0000   216.0000\n"
            "     5    1 H        0.9700     0.0500    20.0000   240.0000\n"
            "-------------------------------------------------------------\n"
            "\n"
            "Molecular properties (in atomic units):\n"
            "----------------------------------------\n"
            " molecular C6                 400.0000\n"
            " molecular C8                5676.0000\n"
            "----------------------------------------\n"
            "\n");
  // no atoms: headings only, zero molecular coefficients
  const zavo_io_structure::structure_type empty;
  // The arrays have zero extent to match the atom count, so no element may be touched. The rule
  // under the headings is followed at once by the closing rule, and both sums stay at their
  // starting value of zero.
  EXPECT_EQ(captured([&](std::ostream& o) {
              ondal_output::ascii_system_properties(o, empty, model, farray<double, 1>(0), farray<double, 1>(0),
                                                    farray<double, 2>(0, 0));
            }),
            "Atomic properties (in atomic units):\n"
            "-------------------------------------------------------------\n"
            "     #    Z              CN          q     C6(AA)     C8(AA)\n"
            "-------------------------------------------------------------\n"
            "-------------------------------------------------------------\n"
            "\n"
            "Molecular properties (in atomic units):\n"
            "----------------------------------------\n"
            " molecular C6                   0.0000\n"
            " molecular C8                   0.0000\n"
            "----------------------------------------\n"
            "\n");
}

// Energies and the norm are printed with 13 decimals, table entries with three. The norm runs over
// all 15 components together, not over one atom at a time.
TEST(TextReports, DispersionResult) {
  const auto mol = frontend_test::methane();
  const auto g = gradient_of(5);
  const auto s = virial();
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_results(o, mol, -1.234567e-3, &g, &s); }), "Dispersion energy:      -1.2345670000000E-03 Eh\n"
                                                                                                           "\n"
                                                                                                           "Gradient norm:           1.2298373876249E-03 Eh/a0\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "     #    Z           dE/dx      dE/dy      dE/dz\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "     1    6 C    -1.500E-04 -5.000E-05  5.000E-05\n"
                                                                                                           "     2    1 H    -3.000E-04 -1.000E-04  1.000E-04\n"
                                                                                                           "     3    1 H    -4.500E-04 -1.500E-04  1.500E-04\n"
                                                                                                           "     4    1 H    -6.000E-04 -2.000E-04  2.000E-04\n"
                                                                                                           "     5    1 H    -7.500E-04 -2.500E-04  2.500E-04\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "\n"
                                                                                                           "Virial:\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "      component           x          y          z\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "          x      -1.500E-03  2.000E-05  0.000E+00\n"
                                                                                                           "          y       2.000E-05  3.250E-04 -7.000E-06\n"
                                                                                                           "          z       0.000E+00 -7.000E-06  1.000E-02\n"
                                                                                                           "--------------------------------------------------\n"
                                                                                                           "\n");
  // With a gradient but no virial, the expected report is the energy line and a blank line only:
  // the gradient table appears only when both pointers are given.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_results(o, mol, -1.234567e-3, &g); }),
            "Dispersion energy:      -1.2345670000000E-03 Eh\n\n");
}

// The share columns need care: each is rounded on its own, so the two shares of a line need not
// add up to 100, as 88 and 13 show.
TEST(TextReports, PairEnergiesWithSharesRoundedHalfAwayFromZero) {
  const auto mol = frontend_test::methane();
  farray<double, 2> e2(5, 5), e3(5, 5);
  // Fills both triangles, since the report walks over ordered pairs: each pair is listed once from
  // either atom and counted twice in the total. The values are multiples of 1/1024 times an
  // eighth, so both nonzero totals are exactly -1/1024 and the shares are true ties. Rounding half
  // to even would print 12, 112 and -12 where 13, 113 and -13 are expected.
  auto set = [](farray<double, 2>& m, int i, int j, double v) { m(i, j) = m(j, i) = v; };
  set(e2, 1, 2, -0.875 / 1024), set(e3, 1, 2, -0.125 / 1024);  // shares 87.5 and 12.5
  set(e2, 1, 3, -1.125 / 1024), set(e3, 1, 3, 0.125 / 1024);   // 112.5 and -12.5
  set(e2, 2, 4, 1e-3), set(e3, 2, 4, -1e-3);                   // a zero total: not printed, but summed
  // Each listed total is -1/1024 Eh, or -0.613 kcal/mol. The additive sum is 2 * (-2/1024 + 0.001)
  // = -0.00190625 Eh, or -1.20 kcal/mol; the non-additive one is -0.002 Eh, or -1.26. The pair 2-4
  // enters both sums though it has no line, and leaving it out would change the additive sum to
  // -2.45 and the non-additive one to zero.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_pairwise(o, mol, e2, e3); }), "Pairwise representation of dispersion (in kcal/mol):\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "     #    Z          #    Z        additive  (rel.)   non-add.  (rel.)      total\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "     1    6 C        2    1 H     -5.36E-01 (  88%)  -7.66E-02 (  13%)  -6.13E-01\n"
                                                                                              "     1    6 C        3    1 H     -6.89E-01 ( 113%)   7.66E-02 ( -13%)  -6.13E-01\n"
                                                                                              "     2    1 H        1    6 C     -5.36E-01 (  88%)  -7.66E-02 (  13%)  -6.13E-01\n"
                                                                                              "     3    1 H        1    6 C     -6.89E-01 ( 113%)   7.66E-02 ( -13%)  -6.13E-01\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              " total dispersion energy          -1.20E+00 (  49%)  -1.26E+00 (  51%)  -2.45E+00\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "\n");
  // totals that cancel: the total line's shares are asterisks
  farray<double, 2> f2(5, 5), f3(5, 5);
  set(f2, 2, 4, 1e-3), set(f3, 2, 4, -1e-3);
  // The only pair set has a zero total, so the table body is empty while the two sums stay at plus
  // and minus 0.002 Eh. A share of a zero total has no finite value, hence the filled field in
  // place of a number.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_pairwise(o, mol, f2, f3); }), "Pairwise representation of dispersion (in kcal/mol):\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "     #    Z          #    Z        additive  (rel.)   non-add.  (rel.)      total\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              " total dispersion energy           1.26E+00 (****%)  -1.26E+00 (****%)   0.00E+00\n"
                                                                                              "----------------------------------------------------------------------------------\n"
                                                                                              "\n");
}

TEST(TextReports, DampingParameters) {
  // The arguments come in the order of the printed lines: s6, s8, s9, a1, a2, alp. The values are
  // distinct enough after s9 that a swapped pair would show in the four printed decimals.
  const rational_damping_param atm(1.0, 2.02929367, 1.0, 0.40868035, 4.53807137, 16.0);
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_damping_param(o, atm, "b3lyp"); }), "Rational (Becke-Johnson) damping: b3lyp-D4-ATM\n"
                                                                                                    "---------------------\n"
                                                                                                    "  s6         1.0000\n"
                                                                                                    "  s8         2.0293\n"
                                                                                                    "  s9         1.0000\n"
                                                                                                    "  a1         0.4087\n"
                                                                                                    "  a2         4.5381\n"
                                                                                                    " alp        16.0000\n"
                                                                                                    "--------------------\n"
                                                                                                    "\n");
  // These two sets differ only in s9, which decides the suffix of the method label: zero gives D4,
  // any other value tried here gives D4-ATM. The negative case makes sure that the test is for
  // nonzero and not for positive.
  const rational_damping_param two_body(1.0, 0.4727337, 0.0, 0.5467502, 4.4955068, 16.0);
  const rational_damping_param negative_s9(1.0, 0.4727337, -1.0, 0.5467502, 4.4955068, 16.0);
  // Keeps only the first line of the report. The name argument is left out here, so the heading
  // must also drop the hyphen that would join the name to the method label.
  auto heading = [](const ondal_damping::damping_param& p) {
    const std::string text = captured([&](std::ostream& o) { ondal_output::ascii_damping_param(o, p); });
    return text.substr(0, text.find('\n'));
  };
  EXPECT_EQ(heading(two_body), "Rational (Becke-Johnson) damping: D4");
  EXPECT_EQ(heading(negative_s9), "Rational (Becke-Johnson) damping: D4-ATM");
  // another kind of damping record, one derived from the rational one included, prints nothing
  struct derived : rational_damping_param {};
  // The derived struct adds nothing, yet the expected text is empty, so the writer has to go by
  // the exact dynamic type. A dynamic_cast to the rational record would succeed for it and print a
  // table.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::ascii_damping_param(o, derived{}, "x"); }), "");
}

// ---- JSON and tagged records ------------------------------------------------------------------------

struct all_results {
  // One complete set of results for two atoms, shared by the JSON tests so that both parsers see
  // the same input. The members are kept here and not built inside json() because the tests
  // compare the parsed numbers with them.
  double energy = -2.5e-3;
  farray<double, 2> gradient = gradient_of(2), sigma = virial(), c6 = c6_matrix(2), p2, p3;
  // NaN has no JSON number form, so the second entry checks that the writer replaces it and that
  // the document still parses.
  farray<double, 1> cn = dispersion_test::values({3.9, std::numeric_limits<double>::quiet_NaN()});
  farray<double, 1> q = dispersion_test::values({-0.2, 0.2});
  farray<double, 1> alpha = dispersion_test::values({11.5, 1.0e-120});  // a three-digit exponent
  // The pair energies start as copies of the C6 matrix and are then scaled by -1e-4 and 1e-6,
  // which makes the two arrays differ in sign and size and keeps either from being mistaken for
  // c6.
  all_results() : p2(c6_matrix(2)), p3(c6_matrix(2)) {
    for (double& x : p2) x *= -1e-4;
    for (double& x : p3) x *= 1e-6;
  }
  // Passes every optional result, so all ten members are written. An empty optional selects the
  // one-line layout, a string the indented one with that string as the step.
  std::string json(std::optional<std::string_view> indentation) const {
    return captured([&](std::ostream& o) {
      ondal_output::json_results(o, indentation, energy, &gradient, &sigma, &cn, &q, &c6, &alpha, &p2, &p3);
    });
  }
};

// The keys in the order they must appear in the output. This is not the argument order of
// json_results, which takes the gradient before the virial.
const char* const member_order[] = {"version",         "energy",           "virial",
                                    "gradient",        "coordination numbers", "partial charges",
                                    "c6 coefficients", "polarizibilities", "additive pairwise energy",
                                    "non-additive pairwise energy"};

// The parser runs as a separate program and needs a real file, so these tests use a scratch
// directory; the layout tests below work on strings and do without one.
class JsonResults : public vorn_test::scratch_dir {};

TEST_F(JsonResults, PythonReadsEveryMemberInOrderWithItsNumbers) {
  const all_results r;
  for (std::optional<std::string_view> indentation : {std::optional<std::string_view>("  "),
                                                      std::optional<std::string_view>()}) {
    SCOPED_TRACE(indentation ? "indented" : "one line");
    const std::string text = r.json(indentation);
    // In the indented layout each item has its own line: 10 member lines, 33 array values (9 + 6 +
    // 2 + 2 + 4 + 2 + 4 + 4), 8 closing brackets and 2 braces. The one-line layout has just its
    // final newline. Adding a member or changing an array size means updating this sum.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), indentation ? 10 + 33 + 8 + 2 : 1);
    write("result.json", text);
    // The script prints one line per member: the key, a bar, then the value, or for an array its
    // length followed by its entries. The result must be checked for ten lines before any of them
    // is indexed.
    const auto lines = vorn::testing::run_reference(VORN_SYSTEM_PYTHON, {VORN_TEST_SOURCE_DIR "/json_members.py",
                                                                         "result.json"}, "", dir() / "members.txt");
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].substr(0, lines[k].find(" |")), member_order[k]);
    EXPECT_EQ(lines[0], "version | '3.2.0'");
    EXPECT_EQ(lines[1], "energy | -0.0025");
    // the gradient x1, y1, z1, x2, y2, z2, every number read back exactly
    std::istringstream gradient(lines[3].substr(lines[3].find('|') + 1));
    // The length comes first on the line and has to be taken off before the six components. Atoms
    // are the outer loop because the three components of one atom lie next to each other in the
    // array.
    int count = 0;
    gradient >> count;
    ASSERT_EQ(count, 6);
    for (int a = 1; a <= 2; ++a)
      for (int c = 1; c <= 3; ++c) {
        std::string value;
        gradient >> value;
        // Exact equality is meant: the writer gives 17 significant digits, which is enough for a
        // double to survive being written and read again.
        EXPECT_EQ(std::stod(value), r.gradient(c, a));
      }
    EXPECT_EQ(lines[4], "coordination numbers | 2 3.9 None");  // NaN as null
    EXPECT_EQ(lines[7], "polarizibilities | 2 11.5 1e-120");
  }
}

TEST(JsonResultsLayout, NlohmannJsonReadsTheSameObject) {
  const all_results r;
  for (std::optional<std::string_view> indentation : {std::optional<std::string_view>("    "),
                                                      std::optional<std::string_view>()}) {
    // The ordered variant keeps the members as they stand in the text. The plain nlohmann::json
    // sorts its keys, and the order check below would then fail whatever the writer did.
    const auto doc = nlohmann::ordered_json::parse(r.json(indentation));
    std::size_t k = 0;
    for (const auto& item : doc.items()) EXPECT_EQ(item.key(), member_order[k++]);
    // The loop alone would pass for an object that stops early, so the count is checked too.
    EXPECT_EQ(k, 10u);
    EXPECT_EQ(doc["energy"].get<double>(), r.energy);
    ASSERT_EQ(doc["c6 coefficients"].size(), 4u);
    // Arrays are written flat, in storage order, so entry m of the JSON array is entry m of
    // data(). Matrices are not nested, and a reader has to know their shape.
    for (int m = 0; m < 4; ++m) EXPECT_EQ(doc["c6 coefficients"][m].get<double>(), r.c6.data()[m]);
    for (int m = 0; m < 9; ++m) EXPECT_EQ(doc["virial"][m].get<double>(), r.sigma.data()[m]);
    EXPECT_TRUE(doc["coordination numbers"][1].is_null());
    EXPECT_EQ(doc["polarizibilities"][1].get<double>(), 1.0e-120);
  }
}

TEST(JsonResultsLayout, BareObjectAndEmptyArrays) {
  // With no results given, the object still holds the version, and with no indentation it takes
  // one line.
  EXPECT_EQ(captured([](std::ostream& o) { ondal_output::json_results(o); }), "{\"version\":  \"3.2.0\"}\n");
  // An empty array in the indented layout still breaks the line, so the closing bracket stands
  // alone at the given indentation.
  EXPECT_EQ(captured([](std::ostream& o) { ondal_output::write_json_array(o, {}, "  "); }), "[\n  ]");
  const double values[] = {1.0, -0.5};
  // No blank is added after the comma: the one before 1.0 is the place of the sign, which the
  // negative number fills.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::write_json_array(o, values); }),
            "[ 1.0000000000000000E+00,-5.0000000000000000E-01]");
  // Only members that have a value are written, and the last one carries no comma.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::json_results(o, "  ", -1.0); }),
            "{\n  \"version\":  \"3.2.0\",\n  \"energy\":    -1.0000000000000000E+00\n}\n");
}

TEST(TaggedResults, HeadersAndValueLines) {
  // Unlike the JSON object, this format has no fixed part, so a call without results writes
  // nothing at all.
  EXPECT_EQ(captured([](std::ostream& o) { ondal_output::tagged_result(o); }), "");
  const auto s = virial();
  // The header gives name, type, rank and shape, and the values follow three to a line. Absent
  // results leave no empty record behind. Endings such as 2.0000000000000002E-05 are the 17-digit
  // form of the double nearest to 2e-5.
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::tagged_result(o, std::nullopt, nullptr, &s); }),
            "virial             :real:2:3,3\n"
            " -1.5000000000000000E-03  2.0000000000000002E-05  0.0000000000000000E+00\n"
            "  2.0000000000000002E-05  3.2499999999999999E-04 -6.9999999999999999E-06\n"
            "  0.0000000000000000E+00 -6.9999999999999999E-06  1.0000000000000000E-02\n");
  // A scalar has rank 0 and an empty shape after the last colon. The gradient of one atom keeps
  // both dimensions, 3,1, with the component running fastest.
  const auto g = gradient_of(1);
  EXPECT_EQ(captured([&](std::ostream& o) { ondal_output::tagged_result(o, -1.5, &g); }),
            "energy             :real:0:\n"
            " -1.5000000000000000E+00\n"
            "gradient           :real:2:3,1\n"
            " -1.5000000000000001E-04 -5.0000000000000002E-05  5.0000000000000002E-05\n");
}

// ---- Turbomole gradient files ---------------------------------------------------------------------

class TurbomoleFiles : public vorn_test::scratch_dir {};

// Reads the three numbers of a gradient line written with D exponents.
std::vector<double> d_numbers(std::string line) {
  // C++ streams take only E as the exponent letter, so the D has to be replaced before the line is
  // parsed.
  for (char& c : line)
    if (c == 'D') c = 'E';
  std::istringstream in(line);
  std::vector<double> v;
  // Reading stops at the first field that is not a number, so a damaged line gives a shorter
  // vector and no error. Callers index the result on the assumption that three numbers were found.
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// A newline at the end of the text does not add an empty last line, so the line counts in the
// tests are counts of real lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The 13 lines are the heading, the cycle line, five coordinate lines (2 to 6), five gradient
// lines (7 to 11) and the end mark. The indices in this and the next test follow from that layout.
TEST_F(TurbomoleFiles, ANewGradientFileHoldsOneCycleThatAseReads) {
  const auto mol = frontend_test::methane();
  const auto g = gradient_of(5);
  // Starts at a value that means neither success nor refusal, so the check below also proves that
  // the writer set it.
  int stat = -1;
  ondal_output::turbomole_gradient(mol, "gradient", -1.25e-3, g, stat);
  EXPECT_EQ(stat, 0);
  const auto lines = lines_of(read("gradient"));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "$grad");
  EXPECT_EQ(lines[1], "  cycle =      1    SCF energy =    -0.00125000000   |dE/dxyz| =  0.001230");
  EXPECT_EQ(lines[2], "    0.00000000000000      0.00000000000000      0.00000000000000      C ");
  EXPECT_EQ(lines[3], "    1.18620000000000      1.18620000000000      1.18620000000000      H ");
  // The mantissa lies between 0.1 and 1, as in Fortran's D format, so -1.5e-4 appears as
  // -0.15D-03.
  EXPECT_EQ(lines[7], "  -0.1500000000000D-03  -0.5000000000000D-04   0.5000000000000D-04");
  EXPECT_EQ(lines[12], "$end");

  // An independent reader confirms that the columns can be parsed, not just that they match the
  // literals above. It returns the energy on the first line and then one line per atom.
  const auto ase = vorn::testing::run_reference(VORN_SYSTEM_PYTHON, {VORN_TEST_SOURCE_DIR "/ase_gradient.py",
                                                                     "gradient"}, "", dir() / "ase.txt");
  ASSERT_EQ(ase.size(), 6u);
  EXPECT_NEAR(std::stod(ase[0]), -1.25e-3, 1e-12);
  for (int a = 1; a <= 5; ++a) {
    std::istringstream in(ase[static_cast<std::size_t>(a)]);
    std::string symbol;
    double v[6];
    in >> symbol >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
    EXPECT_EQ(symbol, a == 1 ? "C" : "H");
    for (int c = 1; c <= 3; ++c) {
      // The first three numbers are the position and the next three the gradient, with its sign
      // kept. They are compared directly with the inputs, so the script has to print atomic units.
      // With c starting at 1, c + 2 covers indices 3 to 5.
      EXPECT_NEAR(v[c - 1], mol.xyz(c, a), 1e-10);
      EXPECT_NEAR(v[c + 2], g(c, a), 1e-15);
    }
  }
}

// Writing to a file whose last cycle has the same geometry adds to that cycle and does not append
// another: the length stays at 13 lines and the cycle number at 1. Running a writer twice on one
// file therefore counts the contribution twice.
TEST_F(TurbomoleFiles, ASecondWriteSumsIntoTheSameCycle) {
  const auto mol = frontend_test::methane();
  const auto g = gradient_of(5);
  int stat = -1;
  ondal_output::turbomole_gradient(mol, "gradient", -1.25e-3, g, stat);
  ondal_output::turbomole_gradient(mol, "gradient", -1.25e-3, g, stat);
  EXPECT_EQ(stat, 0);
  const auto lines = lines_of(read("gradient"));
  ASSERT_EQ(lines.size(), 13u);
  // The norm is that of the summed gradient, 2 * 0.00122984 = 0.002460, not the one from the first
  // write.
  EXPECT_EQ(lines[1], "  cycle =      1    SCF energy =    -0.00250000000   |dE/dxyz| =  0.002460");
  for (int a = 1; a <= 5; ++a) {
    const auto v = d_numbers(lines[static_cast<std::size_t>(6 + a)]);
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(v[static_cast<std::size_t>(c - 1)], 2.0 * g(c, a), 1e-17);
  }
}

// Three cycles of another program for H2 along z, the last at 1.4 Bohr.
const std::string three_cycles =
    "$grad          cartesian gradients\n"
    "  cycle =      1    SCF energy =      -1.1000000000   |dE/dxyz| =  0.010000\n"
    "    0.00000000000000      0.00000000000000      0.00000000000000      h\n"
    "    0.00000000000000      0.00000000000000      1.50000000000000      h\n"
    "   0.00000000000000D+00   0.00000000000000D+00  -0.70710678118655D-02\n"
    "   0.00000000000000D+00   0.00000000000000D+00   0.70710678118655D-02\n"
    "  cycle =      2    SCF energy =      -1.1200000000   |dE/dxyz| =  0.002000\n"
    "    0.00000000000000      0.00000000000000      0.00000000000000      h\n"
    "    0.00000000000000      0.00000000000000      1.42000000000000      h\n"
    "   0.00000000000000D+00   0.00000000000000D+00  -0.14142135623731D-02\n"
    "   0.00000000000000D+00   0.00000000000000D+00   0.14142135623731D-02\n"
    "  cycle =      3    SCF energy =      -1.1300000000   |dE/dxyz| =  0.000707\n"
    "  0.0  0.0  0.0  h\n"
    "  0.0, 0.0, 1.4  h\n"
    "  0.1D-03  0.0  -0.5D-03\n"
    "  -0.1D-03  0.0  0.5D-03\n"
    "$end\n";

// Two hydrogen atoms on the z axis, z apart in Bohr. With 1.4 this matches the last cycle of the
// file above; another value makes the geometries differ.
zavo_io_structure::structure_type hydrogen(double z) {
  return dispersion_test::molecule({{1, 0.0, 0.0, 0.0}, {1, 0.0, 0.0, z}});
}

TEST_F(TurbomoleFiles, ComponentsWithThreeExponentDigitsKeepTheirExponentLetter) {
  // Below 1e-99 the exponent has three digits; the field keeps its letter, so the next write of the
  // file and ASE's reader read the component back.
  farray<double, 2> g(3, 2);
  // The two tiny components stand on either side of a zero in the same line, and the ordinary
  // 2.5e-3 on the other atom keeps the norm from vanishing.
  g(1, 1) = 1e-120, g(3, 1) = -3e-150, g(3, 2) = 2.5e-3;
  int stat = -1;
  ondal_output::turbomole_gradient(hydrogen(1.4), "gradient", -0.01, g, stat);
  ASSERT_EQ(stat, 0);
  EXPECT_EQ(lines_of(read("gradient"))[4], "  0.1000000000000D-119   0.0000000000000D+00 -0.3000000000000D-149");
  ondal_output::turbomole_gradient(hydrogen(1.4), "gradient", -0.01, g, stat);
  ASSERT_EQ(stat, 0);
  const auto v = d_numbers(lines_of(read("gradient"))[4]);
  // The second write read the first values back and added the same amounts. Had the field lost its
  // letter or its exponent, the sums could not come out as exactly twice the input.
  EXPECT_EQ(v[0], 2e-120);
  EXPECT_EQ(v[2], -6e-150);

  const auto ase = vorn::testing::run_reference(VORN_SYSTEM_PYTHON, {VORN_TEST_SOURCE_DIR "/ase_gradient.py",
                                                                     "gradient"}, "", dir() / "ase.txt");
  ASSERT_EQ(ase.size(), 3u);
  std::istringstream in(ase[1]);
  std::string symbol;
  double x[6];
  in >> symbol >> x[0] >> x[1] >> x[2] >> x[3] >> x[4] >> x[5];
  // The tolerances are about 1e-12 of the values. An ordinary absolute tolerance would accept zero
  // here and prove nothing.
  EXPECT_NEAR(x[3], 2e-120, 1e-132);
  EXPECT_NEAR(x[5], -6e-150, 1e-162);
}

// The coordinates and gradients of the last cycle are written loosely, with few digits and commas
// between some numbers, so the writer must read them by fields and not by columns. What it writes
// back is in its own format.
TEST_F(TurbomoleFiles, TheLastCycleOfAnotherProgramIsReplacedAndEarlierCyclesKept) {
  write("gradient", three_cycles);
  farray<double, 2> g(3, 2);
  g(3, 1) = -1e-4, g(3, 2) = 1e-4;
  int stat = -1;
  ondal_output::turbomole_gradient(hydrogen(1.4), "gradient", -0.01, g, stat);
  EXPECT_EQ(stat, 0);
  const std::string text = read("gradient");
  // Everything before this offset must survive byte for byte, including the spacing and lower-case
  // symbols of the other program.
  const std::size_t third = three_cycles.find("  cycle =      3");
  EXPECT_EQ(text.substr(0, third), three_cycles.substr(0, third));
  const auto lines = lines_of(text.substr(third));
  ASSERT_EQ(lines.size(), 6u);
  // The cycle keeps its number, and the energy becomes -1.13 - 0.01 = -1.14.
  EXPECT_EQ(lines[0].substr(0, 50), "  cycle =      3    SCF energy =    -1.14000000000");
  const auto v1 = d_numbers(lines[3]), v2 = d_numbers(lines[4]);
  // The x component is only in the old cycle and must be carried over unchanged. Along z the sums
  // are -5e-4 - 1e-4 = -6e-4 for the first atom and the opposite for the second.
  EXPECT_NEAR(v1[0], 1e-4, 1e-18);
  EXPECT_NEAR(v1[2], -6e-4, 1e-18);
  EXPECT_NEAR(v2[2], 6e-4, 1e-18);
  EXPECT_EQ(lines[5], "$end");
}

TEST_F(TurbomoleFiles, FilesThatCannotTakeTheResultAreLeftAsTheyWere) {
  const farray<double, 2> g(3, 2);
  // The cut removes the last atom's gradient line and the end mark, so the final cycle has two
  // atoms but only one gradient line.
  auto cut_last_cycle = three_cycles.substr(0, three_cycles.find("  -0.1D-03"));
  auto unreadable = three_cycles;
  // Searching with the end mark attached picks the very last number; without it, the search would
  // stop at the -0.5D-03 one line earlier. Only the seven characters of the number are replaced.
  unreadable.replace(unreadable.find("0.5D-03\n$end"), 7, "0.5X-03");
  struct refused {
    const char* what;
    std::string text;
    double z;  // geometry of the structure
  };
  // A shift of 2e-8 Bohr already counts as another geometry. In the second case the word cycle
  // stands in the heading line, which must not be taken for a cycle.
  const refused cases[] = {{"empty file", "", 1.4},
                           {"no cycle after the first line", "$grad cycle\n$end\n", 1.4},
                           {"another geometry", three_cycles, 1.4 + 2e-8},
                           {"cut short", cut_last_cycle, 1.4},
                           {"an unreadable number", unreadable, 1.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("gradient", c.text);
    int stat = 0;
    ondal_output::turbomole_gradient(hydrogen(c.z), "gradient", -0.01, g, stat);
    EXPECT_EQ(stat, 1);
    // The content must be unchanged after a refusal, so the writer has to read and check the whole
    // last cycle before it opens the file for writing.
    EXPECT_EQ(read("gradient"), c.text);
  }
  // a directory that does not exist: nothing can be created
  int stat = 0;
  // The writer does not create directories: it reports the failure and leaves nothing behind.
  ondal_output::turbomole_gradient(hydrogen(1.4), "missing/gradient", -0.01, g, stat);
  EXPECT_EQ(stat, 1);
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

// The 9 lines are the heading, the cycle line, three lattice vectors (2 to 4), three gradient
// lines (5 to 7) and the end mark. One file is written twice and another once, so sums and single
// values can be compared side by side.
TEST_F(TurbomoleFiles, LatticeGradientFiles) {
  auto cell = frontend_test::two_atom_cell();
  const auto s = virial();
  int stat = -1;
  // an existing file first: the cycle of its lattice gets the sums
  ondal_output::turbomole_gradlatt(cell, "gradlatt", -0.5, s, stat);
  ondal_output::turbomole_gradlatt(cell, "gradlatt", -0.5, s, stat);
  EXPECT_EQ(stat, 0);
  // then a new file: only the new values
  ondal_output::turbomole_gradlatt(cell, "other", -0.5, s, stat);
  const auto twice = lines_of(read("gradlatt")), once = lines_of(read("other"));
  ASSERT_EQ(once.size(), 9u);
  ASSERT_EQ(twice.size(), 9u);
  EXPECT_EQ(once[0], "$gradlatt");
  EXPECT_EQ(once[1].substr(0, 65), "  cycle =      1    SCF energy =    -0.50000000000   |dE/dlatt| =");
  EXPECT_EQ(twice[1].substr(0, 50), "  cycle =      1    SCF energy =    -1.00000000000");
  EXPECT_EQ(once[2], "    5.60000000000000      0.30000000000000      0.10000000000000  ");
  // lattice gradient G = sigma (L^-1)^T: G L^T = sigma
  const auto inv = zavo_io_math::matinv_3x3(cell.lattice);
  for (int i = 1; i <= 3; ++i) {
    const auto v1 = d_numbers(once[static_cast<std::size_t>(4 + i)]);
    const auto v2 = d_numbers(twice[static_cast<std::size_t>(4 + i)]);
    for (int k = 1; k <= 3; ++k) {
      double expected = 0.0;
      // Line i of the gradient block belongs to lattice vector i and holds its components k, so
      // the element is the sum over m of sigma(k, m) * inv(i, m). The indices of inv are in this
      // order because of the transpose.
      for (int m = 1; m <= 3; ++m) expected += s(k, m) * inv(i, m);
      EXPECT_NEAR(v1[static_cast<std::size_t>(k - 1)], expected, 1e-15);
      EXPECT_NEAR(v2[static_cast<std::size_t>(k - 1)], 2.0 * expected, 1e-15);
    }
  }
  // a molecule, or a cell without volume, has no lattice gradient
  ondal_output::turbomole_gradlatt(frontend_test::methane(), "molecule", -0.5, s, stat);
  EXPECT_EQ(stat, 1);
  // Making the third lattice vector equal to the first gives a zero determinant, so the inverse
  // that the gradient needs does not exist.
  for (int c = 1; c <= 3; ++c) cell.lattice(c, 3) = cell.lattice(c, 1);
  ondal_output::turbomole_gradlatt(cell, "flat", -0.5, s, stat);
  EXPECT_EQ(stat, 1);
  // A refused call must not leave an empty or partial file, as a later write would find it and be
  // refused in turn.
  EXPECT_FALSE(std::filesystem::exists("molecule") || std::filesystem::exists("flat"));
}

// The status tells a blank line from the end of input: both leave an empty string or a short one,
// but only the end gives a negative value. The 1000 characters make sure that no line is cut or
// split.
TEST(LineReader, ReadsLinesOfAnyLengthAndReportsTheEnd) {
  const std::string long_line(1000, 'x');
  std::istringstream in(long_line + "\n\nlast");
  std::string line;
  int stat = 9;
  ondal_output::getline(in, line, &stat);
  EXPECT_EQ(line, long_line);
  EXPECT_EQ(stat, 0);
  ondal_output::getline(in, line, &stat);
  EXPECT_EQ(line, "");
  EXPECT_EQ(stat, 0);
  ondal_output::getline(in, line, &stat);
  EXPECT_EQ(line, "last");
  // The last line has no newline, so its text arrives together with the end status. A caller has
  // to use the line before it stops on a negative value, or the final line is lost.
  EXPECT_LT(stat, 0);
}

}  // namespace
