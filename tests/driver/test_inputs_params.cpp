// The parameter file, the parameter checksum and the parabolic parameter interpolation.
#include <gtest/gtest.h>

#include "driver/interpol.hpp"
#include "driver/rdpar.hpp"
#include "driver/bascom.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

using params = scratch_dir;

const std::string globals = "1 2 3 4 5 6 7 8 9 10\n11 12 13 14 15 16 17 18 19 20\n";

// One element block of ten records: every value of record r (b .. j) is z + r / 10.
std::string block(int z) {
  std::string s = std::to_string(z) + "\n";
  // Lengths of the nine value records b to j that follow the line with the atomic number, 50
  // values in all.
  const int counts[] = {10, 4, 4, 4, 4, 4, 4, 8, 8};
  for (int r = 0; r < 9; ++r) {
    // Record r = 0 of element 6 gives "6.1". As r + 1 stays at 9 or below, one decimal digit is
    // enough, and all values of a record are equal, so a check identifies the record but not the
    // position within it.
    for (int k = 0; k < counts[r]; ++k) s += std::to_string(z) + "." + std::to_string(r + 1) + " ";
    s += "\n";
  }
  return s;
}

TEST_F(params, fixture_file_fills_globals_and_the_four_elements_and_leaves_fluorine_empty) {
  testing::internal::CaptureStdout();
  vorn::rdpar((fixtures / "params" / ".vorn").string());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " reading Vorn parameter file " + (fixtures / "params" / ".vorn").string() + "\n");
  EXPECT_DOUBLE_EQ(parcom::zr3_glob(1), 1.8);
  EXPECT_DOUBLE_EQ(parcom::zr3_glob(20), 1.0);
  for (int z : {1, 6, 7, 8}) {
    EXPECT_GT(parcom::zr3_rad(z), 0.0) << z;
    EXPECT_DOUBLE_EQ(parcom::zr3_pln(1, z), 1.0);
    EXPECT_DOUBLE_EQ(parcom::zr3_h0k(2, z), 1.0);
    EXPECT_DOUBLE_EQ(parcom::zr3_acp(2, 4, z), 0.5);
  }
  EXPECT_DOUBLE_EQ(parcom::zr3_lev(2, 8), -0.63);
  EXPECT_EQ(parcom::zr3_rad(9), 0.0);
}

TEST_F(params, every_record_lands_in_its_arrays_in_any_element_order) {
  // Carbon comes before hydrogen, so a reader that expects ascending atomic numbers would fail
  // here.
  write("p", globals + block(6) + block(1));
  testing::internal::CaptureStdout();
  vorn::rdpar("p");
  testing::internal::GetCapturedStdout();
  for (int z : {1, 6}) {
    // The repulsion parameters are split over two records: zr3_rep(5, z) comes from record b and
    // zr3_rep(6, z) from record i. For carbon that is 6.1 and 6.8.
    const double b = z + 0.1, c = z + 0.2, i = z + 0.8, j = z + 0.9;
    EXPECT_DOUBLE_EQ(parcom::zr3_rep(5, z), b);
    EXPECT_DOUBLE_EQ(parcom::zr3_rad(z), b);
    EXPECT_DOUBLE_EQ(parcom::zr3_atspin(z), b);
    EXPECT_DOUBLE_EQ(parcom::zr3_lev(4, z), c);
    EXPECT_DOUBLE_EQ(parcom::zr3_lev_cn(1, z), z + 0.3);
    EXPECT_DOUBLE_EQ(parcom::zr3_pln(2, z), z + 0.4);
    EXPECT_DOUBLE_EQ(parcom::zr3_fam(3, z), z + 0.5);
    EXPECT_DOUBLE_EQ(parcom::zr3_gam2(4, z), z + 0.6);
    EXPECT_DOUBLE_EQ(parcom::zr3_gam1(1, z), z + 0.7);
    EXPECT_DOUBLE_EQ(parcom::zr3_h0k(1, z), i);
    EXPECT_DOUBLE_EQ(parcom::zr3_kqdryl(3, z), i);
    EXPECT_DOUBLE_EQ(parcom::zr3_rep(6, z), i);
    EXPECT_DOUBLE_EQ(parcom::zr3_acpcn(z), i);
    EXPECT_DOUBLE_EQ(parcom::zr3_acp(1, 4, z), j);
    EXPECT_DOUBLE_EQ(parcom::zr3_acp(2, 1, z), j);
  }
  EXPECT_DOUBLE_EQ(parcom::zr3_glob(13), 13.0);
}

TEST_F(params, records_span_lines_and_the_last_block_of_an_element_wins) {
  // Record b over two lines of five numbers, a comment after a record's last value, blank lines.
  std::string twice = block(8);
  // The replacement has the same 20 characters with the last blank turned into a line break, so
  // the first record must be continued on the next line to reach its ten values.
  twice.replace(twice.find("8.1 8.1 8.1 8.1 8.1 "), 20, "8.1 8.1 8.1 8.1 8.1\n");
  std::string later = block(8);
  later.replace(later.find("8.2 8.2 8.2 8.2"), 15, "9.5 9.5 9.5 9.5 trailing text");
  write("p", globals + twice + "\n" + later);
  testing::internal::CaptureStdout();
  vorn::rdpar("p");
  testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(parcom::zr3_atspin(8), 8.1);
  EXPECT_DOUBLE_EQ(parcom::zr3_lev(1, 8), 9.5);

  // A null value and an early "/" leave zeros, not the values of the record before.
  std::string nulls = block(7);
  // The first value is 7.3, the second is null, the third is 7.3 and the slash ends the record
  // before the fourth. The next record has to start on the following line, which zr3_pln(4, 7) =
  // 7.4 confirms.
  nulls.replace(nulls.find("7.3 7.3 7.3 7.3"), 15, "7.3,,7.3 /");
  std::string null_globals = globals;
  // The text becomes "11 ,,,, 15": the first comma only closes the 11, and the three gaps between
  // the four commas are the nulls for positions 12 to 14.
  null_globals.replace(null_globals.find("12 13 14"), 8, ",,,,");  // 11, three nulls, 15
  write("p", null_globals + nulls);
  testing::internal::CaptureStdout();
  vorn::rdpar("p");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parcom::zr3_glob(12), 0.0);
  EXPECT_EQ(parcom::zr3_glob(13), 0.0);
  EXPECT_EQ(parcom::zr3_glob(15), 15.0);
  EXPECT_DOUBLE_EQ(parcom::zr3_lev_cn(1, 7), 7.3);
  EXPECT_EQ(parcom::zr3_lev_cn(2, 7), 0.0);
  EXPECT_EQ(parcom::zr3_lev_cn(4, 7), 0.0);
  EXPECT_DOUBLE_EQ(parcom::zr3_pln(4, 7), 7.4);
}

TEST_F(params, only_globals_is_valid_and_a_broken_file_stops_naming_it) {
  write("globals", globals);
  // This capture stays open until the end of the test, so it also takes in what the failing calls
  // print.
  testing::internal::CaptureStdout();
  vorn::rdpar("globals");
  EXPECT_EQ(parcom::zr3_rad(1), 0.0);

  struct bad_case {
    const char* what;
    std::string text;
    const char* message;
  };
  std::string cut = block(6);
  cut.resize(cut.find("6.5"));
  const bad_case cases[] = {
      {"ends inside a block", globals + cut, "p, line 7: the file ends"},
      {"ends in the globals", "1 2 3\n", "p, line 1: the file ends"},
      {"not a number", globals + "6\n1 2 x 4 5 6 7 8 9 10\n", "p, line 4: 'x' is not"},
      {"element out of range", globals + block(104), "p, line 3: atomic number 104 outside 1..103"},
      {"element zero", globals + block(0), "atomic number 0 outside"},
  };
  for (const auto& c : cases) {
    write("p", c.text);
    // Only a part of the message is compared, so text before or after the expected piece does not
    // matter.
    EXPECT_NE(stop_message([] { vorn::rdpar("p"); }).find(c.message), std::string::npos) << c.what;
  }
  EXPECT_NE(stop_message([] { vorn::rdpar("nonexistent"); }).find("nonexistent"), std::string::npos);
  testing::internal::GetCapturedStdout();
}

// A molecule of the given atomic numbers, for the checksum.
void molecule(const std::vector<int>& zs) { atoms_on_a_line(zs); }

TEST_F(params, checksum_of_one_hydrogen_matches_the_value_worked_out_by_hand) {
  // Weights by repeated addition of the single-precision 0.01: globals 1.01 .. 1.20, the atom's
  // steps 1.21 .. 1.93. Non-zero terms: glob(1) = 1 (step 1), glob(20) = 2 (20), lev(1, H) = 3
  // (21), rad(H) = 5 (65), the built-in gam3(H) = -0.35f (74), rcov(H) = 0.418 * 1.889725949 (75),
  // lev(2, He) = 7 (77), lev(4, He) = 11 (93); plus 15.06619999731779.
  parcom::zr3_glob(1) = 1.0, parcom::zr3_glob(20) = 2.0;
  parcom::zr3_lev(1, 1) = 3.0, parcom::zr3_rad(1) = 5.0;
  // Helium is not in the molecule, yet two of its level energies enter the sum of a single
  // hydrogen atom.
  parcom::zr3_lev(2, 2) = 7.0, parcom::zr3_lev(4, 2) = 11.0;
  molecule({1});
  vorn::checkpar();
  // With exact hundredths the terms are 1.01 + 2.40 + 3.63 + 8.25 - 0.609 + 1.3823 + 12.39 + 21.23
  // = 49.6833, and the constant brings them to 64.7495. The later digits depend on 0.01f being
  // slightly smaller than 0.01, so a double-precision step would miss the tolerance.
  EXPECT_NEAR(refcom::checksum, 64.7495340869066, 1e-11);

  parcom::zr3_lev(3, 2) = 1.0;  // helium's third level energy enters for every atom, weight 1.78
  vorn::checkpar();
  EXPECT_NEAR(refcom::checksum, 64.7495340869066 + 1.0 + 78 * double(0.01f), 1e-11);
}

TEST_F(params, checksum_without_atoms_is_the_weighted_globals_plus_the_constant) {
  for (int k = 1; k <= 20; ++k) parcom::zr3_glob(k) = 1.0;
  molecule({});
  vorn::checkpar();
  double expected = 15.06619999731779;
  // The weights add up to about 20 + 210 * 0.01 = 22.1, which gives roughly 37.166 with the
  // constant.
  for (int k = 1; k <= 20; ++k) expected += 1.0 + k * double(0.01f);
  EXPECT_NEAR(refcom::checksum, expected, 1e-12);
}

TEST_F(params, checksum_follows_the_parameters_and_the_order_of_the_atoms_present) {
  testing::internal::CaptureStdout();
  vorn::rdpar((fixtures / "params" / ".vorn").string());
  testing::internal::GetCapturedStdout();
  molecule({8, 1, 1});
  vorn::checkpar();
  const double water = refcom::checksum;

  molecule({1, 8, 1});
  vorn::checkpar();
  // Both molecules contain the same parameters, so only weights that depend on the position of an
  // atom can tell them apart.
  EXPECT_GT(std::abs(refcom::checksum - water), 1e-6) << "swapping O and H";

  molecule({8, 1, 1});
  parcom::zr3_rep(3, 6) += 1.0;  // carbon is not in water
  vorn::checkpar();
  // Exact equality is right here: no term of the sum has changed, so not even the rounding may
  // differ.
  EXPECT_EQ(refcom::checksum, water);
  parcom::zr3_acp(2, 4, 8) += 1e-6;  // a projector exponent of oxygen
  vorn::checkpar();
  // The weights are above 1, so a change of 1e-6 moves the sum by more than that. The bound of
  // 1e-7 leaves room for rounding.
  EXPECT_GT(std::abs(refcom::checksum - water), 1e-7);
}

TEST(interpolation, parabola_through_three_points) {
  vorn::farray<double, 1> x(3), y(3), c(3);
  // The points lie on y = x * x, so only the quadratic coefficient c(3) is non-zero.
  x(1) = 1, x(2) = 2, x(3) = 3, y(1) = 1, y(2) = 4, y(3) = 9;
  vorn::qinterpolate(x, y, c);
  EXPECT_NEAR(c(1), 0.0, 1e-12);
  EXPECT_NEAR(c(2), 0.0, 1e-12);
  EXPECT_NEAR(c(3), 1.0, 1e-12);
  // The first and third points now share the abscissa 1 but have the ordinates 1 and 9, which no
  // parabola can pass through.
  x(3) = 1;
  EXPECT_NE(stop_message([&] { vorn::qinterpolate(x, y, c); }).find("three distinct abscissae"), std::string::npos);
}

TEST_F(params, interpolation_rewrites_the_run_of_elements_and_leaves_the_rest) {
  for (int z : {10, 12, 14}) {
    parcom::zr3_rad(z) = 2 * z + 1;      // a straight line
    parcom::zr3_lev(4, z) = z * z;       // a parabola
    parcom::zr3_acp(2, 3, z) = 0.5 * z;  // d-shell projector exponent
    parcom::zr3_acp(2, 4, z) = 100 + z;  // f-shell projector: not interpolated
    parcom::zr3_g2cn(z) = 7 + z;         // not interpolated
  }
  vorn::zr3_interpol(10, 12, 14);
  // The loop includes the anchors, which are rewritten too and must come back with their own
  // values. Between them, element 11 gets a radius of 23 and a level energy of 121.
  for (int z = 10; z <= 14; ++z) {
    EXPECT_NEAR(parcom::zr3_rad(z), 2 * z + 1, 1e-9) << z;
    EXPECT_NEAR(parcom::zr3_lev(4, z), z * z, 1e-9) << z;
    EXPECT_NEAR(parcom::zr3_acp(2, 3, z), 0.5 * z, 1e-9) << z;
  }
  // Interpolation would have put 111 here and 18 into zr3_g2cn(11). The zeros show that these two
  // arrays are left out.
  EXPECT_EQ(parcom::zr3_acp(2, 4, 11), 0.0);
  EXPECT_EQ(parcom::zr3_g2cn(11), 0.0);
  EXPECT_EQ(parcom::zr3_rad(15), 0.0);

  // The middle anchor may lie outside the run; only z1..z3 are written.
  parcom::zr3_at(3) = 9, parcom::zr3_at(7) = 49, parcom::zr3_at(5) = 25;
  vorn::zr3_interpol(5, 7, 3);  // z3 < z1: nothing changes
  EXPECT_EQ(parcom::zr3_at(4), 0.0);
  // The anchors 9, 49 and 25 are the squares of 3, 7 and 5. Element 4 lies in the run 3 to 5 and
  // becomes 16, while element 6 would be 36 but lies outside it and keeps its zero.
  vorn::zr3_interpol(3, 7, 5);
  EXPECT_NEAR(parcom::zr3_at(4), 16.0, 1e-9);
  EXPECT_EQ(parcom::zr3_at(6), 0.0);

  // Two equal anchors or an anchor that is no element stop instead of writing NaN.
  EXPECT_NE(stop_message([] { vorn::zr3_interpol(3, 3, 5); }).find("three distinct abscissae"), std::string::npos);
  EXPECT_NE(stop_message([] { vorn::zr3_interpol(100, 102, 104); }).find("element 104 outside 1..103"),
            std::string::npos);
  // The stop for equal anchors comes before anything is written, so element 4, which lies in that
  // run, still holds its earlier value.
  EXPECT_NEAR(parcom::zr3_at(4), 16.0, 1e-9);
}

}  // namespace
