// The charge-model reports byte for byte against the same reports written by the Fortran runtime
// (report_reference.f90), and the library version.
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <sstream>

#include "charge_model/output.hpp"
#include "charge_model/version.hpp"
#include "common/reference_program.hpp"
#include "eeq_systems.hpp"

namespace {

using namespace eeq_test;

// Two writers print the same data, and their text is compared line by line. A report_case holds
// hand-picked numbers as plain vectors; the test copies them into 1-based arrays and calls
// expect_reports_match. That function collects the library's reports in a string, writes the same
// inputs to a file for the Fortran program and compares the two outputs. Another test sends a
// computed result through the same function, and the remaining ones check fixed text and the
// version.
struct report_case {
  const char* name;
  std::vector<std::string> symbols;  // per atom
  std::vector<int> numbers;
  // gradient lists three values per atom and sigma nine, both in the storage order of the arrays
  // they are copied into. energy may be empty.
  std::vector<double> cn, q, energy, gradient, sigma;
  bool full;  // gradient and virial given
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and adds no entry after the last one, while blank lines inside the
  // text are kept and compared.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Writes the three reports with the library and with the Fortran runtime and compares every line.
void expect_reports_match(const structure_type& mol, const quorvane_model::qorv_model_type& model,
                          const farray<double, 1>& cn, const farray<double, 1>& q, const farray<double, 1>& energy,
                          const farray<double, 2>& gradient, const farray<double, 2>* sigma) {
  // All three reports go into one stream, so their order here has to match the order in which the
  // reference prints them.
  std::ostringstream out;
  quorvane_output::write_ascii_model(out, mol, model);
  quorvane_output::write_ascii_properties(out, mol, model, cn, q);
  quorvane_output::write_ascii_results(out, mol, energy, &gradient, sigma);

  const auto dir = vorn::testing::reference_dir();
  const auto input = dir / "eeq_report.in";
  {
    std::ofstream f(input);
    f << std::setprecision(17) << mol.species_count << '\n';
    // The quotes let Fortran list-directed input read the symbol as a character value.
    for (int s = 1; s <= mol.species_count; ++s)
      f << mol.species_number(s) << " '" << mol.species_symbol(s) << "' " << model.chi(s) << ' ' << model.kcn(s)
        << ' ' << model.eta(s) << ' ' << model.rad(s) << '\n';
    f << mol.atom_count << '\n';
    for (int i = 1; i <= mol.atom_count; ++i) f << mol.species_index(i) << ' ' << cn(i) << ' ' << q(i) << '\n';
    f << energy.size() << '\n';
    for (double e : energy) f << e << ' ';
    // In list-directed input a slash ends the list, so this line can be read even when there are
    // no energies.
    f << "/\n";
    for (double g : gradient) f << g << ' ';
    f << '\n';
    // Nine numbers are written even without a virial, followed by a 0 or 1 that tells whether they
    // count. The file layout thus stays the same in both cases.
    for (int i = 0; i < 9; ++i) f << (sigma ? sigma->data()[i] : 0.0) << ' ';
    f << '\n' << (sigma ? 1 : 0) << '\n';
  }
  const auto expected = vorn::testing::run_reference(VORN_REPORT_REFERENCE, {}, input, dir / "eeq_report.out");
  const auto actual = lines_of(out.str());
  // This has to stop the function on a mismatch, because the loop below indexes expected by the
  // length of actual.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t l = 0; l < actual.size(); ++l) EXPECT_EQ(actual[l], expected[l]) << "line " << l + 1;
}

TEST(EeqReports, MatchTheFortranRuntime) {
  // Values such as 1e-120, 1e100 and -1e-101 have three-digit exponents, for which a Fortran E
  // format drops the letter E. Zeros and negative numbers test sign and padding.
  const report_case cases[] = {
      {"two species, full results",
       {"C", "H", "H", "Na"},
       {6, 1, 1, 11},
       {3.9, 0.0, 1.2, 123.4567},
       {-0.25, 0.125, 0.0625, 12.5},
       {-0.3, 0.02, -1e-3, 4.5},
       {1e-120, -2.5e-3, 0.0, 3.25, -7.7e5, 1e100, -4e-7, 0.1, 9.99e-1, 5.0, -5.0, 1e-300},
       {1.5e-2, -2e-3, 3.0, -2e-3, 7.0, 0.0, 3.0, 0.0, -1e-101},
       true},
      {"one species, gradient without virial, no energies",
       {"O"},
       {8},
       {0.0},
       {-1.0},
       {},
       {0.5, -0.5, 0.25},
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.numbers.size());
    farray<int, 1> num(n);
    farray<std::string, 1> sym(n);
    farray<double, 2> xyz(3, n);
    // Only x is set, giving 2, 4, 6, 8 for four atoms, so no two of them coincide.
    for (int i = 1; i <= n; ++i) num(i) = c.numbers[i - 1], sym(i) = c.symbols[i - 1], xyz(1, i) = 2.0 * i;
    structure_type mol;
    zavo_io_structure::new_structure(mol, num, sym, xyz);
    farray<double, 1> cn(n), q(n), energy(static_cast<int>(c.energy.size()));
    farray<double, 2> gradient(3, n), sigma(3, 3);
    for (int i = 1; i <= n; ++i) cn(i) = c.cn[i - 1], q(i) = c.q[i - 1];
    for (std::size_t i = 0; i < c.energy.size(); ++i) energy(static_cast<int>(i + 1)) = c.energy[i];
    for (int i = 0; i < 3 * n; ++i) gradient.data()[i] = c.gradient[i];
    for (int i = 0; i < 9; ++i) sigma.data()[i] = c.sigma[i];
    // A null virial selects the report without it, even though the case lists nine zeros.
    expect_reports_match(mol, eeq2019(mol), cn, q, energy, gradient, c.full ? &sigma : nullptr);
  }
}

TEST(EeqReports, CallersPathFromStructureToReports) {
  // new_structure, new_eeq2019_model, coordination numbers with the covalent radii (cutoff 25,
  // cap 8), solve, then the three reports.
  const auto mol = random_molecule(8, 31, -1.0);
  const auto model = eeq2019(mol);
  const auto r = evaluate(mol, model);
  ASSERT_EQ(r.status, 0);
  expect_reports_match(mol, model, r.cn, r.q, r.energy, r.gradient, &r.sigma);
}

TEST(EeqReports, ParameterTableOfOneSpeciesHasOneLine) {
  const auto mol = molecule({1, 1}, {0, 0, 0, 0, 0, 1.4});
  std::ostringstream out;
  quorvane_output::write_ascii_model(out, mol, eeq2019(mol));
  const auto lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], std::string(54, '-'));
  EXPECT_EQ(lines[5], std::string(54, '-'));
  EXPECT_EQ(lines[4].substr(0, 9), "   1 H   ");
  // The empty energy list sums to zero.
  std::ostringstream res;
  quorvane_output::write_ascii_results(res, mol, farray<double, 1>(0));
  EXPECT_EQ(res.str(), "Electrostatic energy:    0.0000000000000E+00 Eh\n\n");
}

TEST(EeqVersion, NumbersAndText) {
  int major = -1, minor = -1, patch = -1;
  // Longer than the version text, so leftovers would show if the string were not replaced as a
  // whole.
  std::string text = "something longer";
  quorvane_version::get_quorvane_version(&major, &minor, &patch, &text);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(patch, 0);
  EXPECT_EQ(text, "0.1.0");
  std::string only = "x";
  quorvane_version::get_quorvane_version(nullptr, nullptr, nullptr, &only);
  EXPECT_EQ(only, "0.1.0");
  quorvane_version::get_quorvane_version();  // nothing given: nothing done
  // The outer parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(quorvane_version::quorvane_version_compact, (std::array<int, 3>{0, 1, 0}));
}

}  // namespace
