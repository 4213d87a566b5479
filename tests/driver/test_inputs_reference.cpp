// Reference data of the directory TZ (Turbomole layout) and the fit-data file.
#include <gtest/gtest.h>

#include "driver/rdcoord.hpp"
#include "driver/rdtm.hpp"
#include "driver/bascom.hpp"
#include "driver/fitdata.hpp"
#include "driver/refcom.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

// A control file that holds only the reference energy.
constexpr const char* energy_only = "$subenergy  Etot\n-76.5 -120 45\n$end\n";

// Tests of this fixture call water() first, then put files into TZ below the working directory and
// run the reader on them.
class reference : public scratch_dir {
 protected:
  // The molecule of the TZ fixture (water of molecules/water.coord) with one s and one p shell on O.
  void water() {
    bascom::n = 3;
    // The arrays need their size before the coordinate reader is called, because it is handed them
    // to fill.
    bascom::at.allocate(3), bascom::xyz.allocate(3, 3);
    testing::internal::CaptureStdout();
    vorn::rd(false, (fixtures / "molecules" / "water.coord").string(), 3, bascom::xyz, bascom::at);
    testing::internal::GetCapturedStdout();
    // Shell counts are indexed by atomic number, not by atom, so one entry serves both hydrogens.
    bascom::bas_nsh(8) = 2, bascom::bas_nsh(1) = 1;
    // The dimensions are shell, atom and density, where density 1 is the total and 2 the unpaired
    // one. Four shells leave room for tests that raise the shell count of oxygen.
    refcom::psh_ref.allocate(4, 3, 2);
  }
  // Runs rdtm and returns what it printed.
  static std::string run_rdtm() {
    testing::internal::CaptureStdout();
    try {
      vorn::rdtm();
    } catch (...) {
      // GoogleTest allows one stdout capture at a time, so the capture must be ended before the
      // exception goes on, or the next call of this function would abort.
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(reference, fixture_directory_fills_every_reference_array) {
  water();
  fs::copy(fixtures / "TZ", "TZ");
  EXPECT_EQ(run_rdtm(), " reading energy/gradient/dipole from TZ/control\n reading reference (TM) grad ...\n");
  EXPECT_TRUE(refcom::rdref);
  EXPECT_FALSE(refcom::orca) << "the control file has an $atoms line";
  EXPECT_EQ(refcom::etot_ref, -76.4123456789);
  EXPECT_EQ(refcom::dip_ref(1), 0.0);
  EXPECT_DOUBLE_EQ(refcom::dip_ref(3), 0.8);
  EXPECT_EQ((std::vector{refcom::alp_ref(1), refcom::alp_ref(3), refcom::alp_ref(6)}), (std::vector{7.0, 8.0, 7.5}));
  ASSERT_TRUE(refcom::gref);
  EXPECT_EQ(refcom::grad_ref(3, 1), 2.21431408859262e-2) << "the last cycle is kept";
  EXPECT_EQ(refcom::grad_ref(2, 2), -1.71651457050311e-2);
  ASSERT_TRUE(refcom::href);
  EXPECT_EQ(refcom::hess_ref(1, 1), -0.02);
  EXPECT_EQ(refcom::hess_ref(2, 2), 0.6178661474);
  EXPECT_EQ(refcom::hess_ref(6, 9), 0.0010000000);
  // Three atoms have nine Cartesian coordinates, so this covers the whole matrix.
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(refcom::hess_ref(i, j), refcom::hess_ref(j, i)) << i << " " << j;
  EXPECT_EQ(refcom::dipd_ref(1, 1), -0.8);
  EXPECT_EQ(refcom::dipd_ref(2, 5), 0.4);
  EXPECT_EQ(refcom::dipd_ref(1, 5), 0.0);
  // The array has its six components although raman stays false, so its extent is no sign that
  // data were read.
  EXPECT_EQ(refcom::alpd_ref.extent(1), 6);
  EXPECT_FALSE(refcom::raman);
}

TEST_F(reference, control_keywords_and_their_value_lines) {
  water();
  // The value line follows its keyword line. The energy is the first of its numbers, while for the
  // dipole the letters between the three numbers are skipped. There is no $atoms line, which is
  // why orca becomes true below.
  write("TZ/control",
        "$subenergy  Etot ...\n-40.5 -80 30 -5 -0.2\n$dipole from ridft\nx 0.1 y 0.0 z -0.7 a.u.\n"
        "$charge from ridft\n0.000 (not to be modified here)\n$end\n");
  run_rdtm();
  EXPECT_TRUE(refcom::orca);
  EXPECT_FALSE(refcom::gref);
  EXPECT_EQ(refcom::etot_ref, -40.5);
  EXPECT_DOUBLE_EQ(refcom::dip_ref(1), 0.1);
  EXPECT_EQ(refcom::dip_ref(2), 0.0);
  EXPECT_DOUBLE_EQ(refcom::dip_ref(3), -0.7);

  // Fewer than three numbers on a value line leave the value at 0; the file may end after a keyword.
  write("TZ/control", "$subenergy\n-40.5 -80 1\n$dipole\nx 0.1\n$charge from ridft\n");
  run_rdtm();
  EXPECT_EQ(refcom::etot_ref, -40.5);
  // The line "x 0.1" has one number instead of three, so the component is 0 and not the 0.1 left
  // by the run before.
  EXPECT_EQ(refcom::dip_ref(1), 0.0);

  bascom::chrg = 1.0;
  write("TZ/control", std::string(energy_only) + "$charge from ridft\n0.000 (not to be modified here)\n");
  EXPECT_EQ(stop_message([] { run_rdtm(); }), "TZ charge inconsistency");
  // The charge in the file is 0, so a difference of 0.05 is accepted while the difference of 1
  // above stops the run.
  bascom::chrg = 0.05;
  run_rdtm();
}

// A control file without its energy would give the fit a reference energy of 0.
TEST_F(reference, control_without_an_energy_or_with_a_value_that_is_not_finite_stops) {
  water();
  // The third row has one number where three are needed, so it counts as no energy. In the fourth,
  // 1e999 exceeds the range of a double and stops the run although it is not the energy itself.
  // The last two rows hold no energy either, yet the message is about the bad value, so that check
  // comes before the one for a missing energy.
  const std::pair<const char*, const char*> rows[] = {
      {"", "TZ/control holds no reference energy"},
      {"garbage\n\x01\x02\n", "TZ/control holds no reference energy"},
      {"$subenergy  Etot\n-76.1\n$end\n", "TZ/control holds no reference energy"},
      {"$subenergy  Etot\n-76.1 1 1e999\n$end\n", "TZ/control, line 2: a value that is not a finite number"},
      // Written as words, which the number scanner would skip to take the next number instead.
      {"$subenergy  Etot\nnan -123 46\n$end\n", "TZ/control, line 2: a value that is not a finite number (\"nan\")"},
      {"$dipole from ridft\n  x 0.0 y -Inf z 0.8 a.u.\n",
       "TZ/control, line 2: a value that is not a finite number (\"-Inf\")"},
      {"$charge from ridft\n NaN (not to be modified here)\n",
       "TZ/control, line 2: a value that is not a finite number (\"NaN\")"},
  };
  for (const auto& [text, message] : rows) {
    write("TZ/control", text);
    const std::string got = stop_message([] { run_rdtm(); });
    EXPECT_NE(got.find(message), std::string::npos) << got;
  }
}

TEST_F(reference, without_control_nothing_is_read) {
  water();
  fs::copy(fixtures / "TZ", "TZ");
  // The other files of the directory stay in place, which shows that the control file decides
  // whether they are looked at.
  fs::remove("TZ/control");
  EXPECT_EQ(run_rdtm(), "");
  EXPECT_FALSE(refcom::rdref);
  EXPECT_FALSE(refcom::gref);
  EXPECT_FALSE(refcom::href);
  EXPECT_TRUE(refcom::orca);
}

TEST_F(reference, gradient_for_other_coordinates_or_without_a_cycle_stops) {
  water();
  write("TZ/control", energy_only);
  const std::string grad = read(fixtures / "TZ" / "gradient");
  std::string moved = grad;
  // Searching from the end changes the last cycle, the one that is kept. The number has 16
  // characters before and after, so the columns of the line do not move.
  moved.replace(moved.rfind("1.10715704429631      h"), 16, "1.10715704529631");  // 1e-9 off: passes
  write("TZ/gradient", moved);
  run_rdtm();
  EXPECT_TRUE(refcom::gref);
  moved.replace(moved.rfind("1.10715704529631      h"), 16, "1.10715706429631");  // 2e-8 off
  write("TZ/gradient", moved);
  // The tolerance lies between the accepted shift of 1e-9 and this one of 2e-8, both measured from
  // the original coordinate.
  EXPECT_EQ(stop_message([] { run_rdtm(); }), "inconsistent coordinates in gradient and coord");

  // A block without a cycle stops the run, unlike the empty file at the end of this test, which
  // only means that there is no gradient.
  write("TZ/gradient", "$grad\n$end\n");
  EXPECT_EQ(stop_message([] { run_rdtm(); }), "TZ/gradient holds no gradient cycle");
  // The cut removes the end of the last gradient row, so the file breaks off inside a cycle.
  write("TZ/gradient", grad.substr(0, grad.rfind("  0.0")));
  const std::string cut = stop_message([] { run_rdtm(); });
  EXPECT_NE(cut.find("TZ/gradient, line 14: the file ends inside"), std::string::npos) << cut;
  write("TZ/gradient", "");
  run_rdtm();
  // The first run in this test had set the flag, so the reader must also clear it.
  EXPECT_FALSE(refcom::gref) << "an empty gradient file";
}

// A Hessian block of order m with element (i, j) = i + j / 100, in lines of five fields.
std::string hessian_text(int m) {
  // The value tells row and column apart: element (3, 12) is 3.12 and element (12, 3) is 12.03, so
  // a transposed read would be noticed.
  std::string s = "$hessian\n";
  char field[32];
  for (int i = 1; i <= m; ++i)
    for (int j0 = 1, line = 1; j0 <= m; j0 += 5, ++line) {
      std::snprintf(field, sizeof field, "%2d%3d", i % 100, line);
      s += field;
      // The second condition shortens the last line of a row: for m = 12 the lines hold 5, 5 and 2
      // values.
      for (int j = j0; j < j0 + 5 && j <= m; ++j) {
        std::snprintf(field, sizeof field, "%15.10f", i + j / 100.0);
        s += field;
      }
      s += "\n";
    }
  return s + "$end\n";
}

using hessian_block = scratch_dir;

TEST_F(hessian_block, rows_of_twelve_are_read_from_lines_of_five_five_and_two) {
  const fs::path file = "hessian";
  // The stream is a temporary and is closed at the end of this statement, so the text is on disk
  // before rdhess opens the file. The title line in front makes the reader look for the start of
  // the block.
  std::ofstream(file) << "$title\n" << hessian_text(12);
  vorn::farray<double, 2> h(12, 12);
  vorn::rdhess(12, h, file.string());
  EXPECT_EQ(h(1, 1), 1.01);
  EXPECT_EQ(h(3, 12), 3.12);
  EXPECT_EQ(h(12, 6), 12.06);
  // Rows beyond 99 carry their number modulo 100 in the label's two columns.
  vorn::farray<double, 2> big(101, 101);
  std::ofstream(file) << hessian_text(101);
  vorn::rdhess(101, big, file.string());
  EXPECT_EQ(big(101, 100), 102.0);
}

// The rows are read by position: a line missing or out of place is found by its label.
TEST_F(hessian_block, a_missing_line_a_short_line_or_a_cut_file_stops_naming_the_line) {
  const std::string text = hessian_text(12);
  auto without_line = [&](int k) {  // text without its k-th line
    std::size_t b = 0;
    for (int i = 1; i < k; ++i) b = text.find('\n', b) + 1;
    return text.substr(0, b) + text.substr(text.find('\n', b) + 1);
  };
  std::string short_line = text;
  // The offset skips the header line, the five label columns and four fields of 15 characters, so
  // exactly the fifth value is erased and the line break stays.
  short_line.erase(short_line.find('\n') + 1 + 5 + 4 * 15, 15);  // row 1, line 1 with four values
  const std::pair<std::string, std::string> rows[] = {
      {without_line(4), "hessian, line 4: the label ' 2  1' is not that of row 1, line 3 of the Hessian (a line is "
                        "missing or out of place)"},
      {without_line(2), "hessian, line 2: the label ' 1  2' is not that of row 1, line 1 of the Hessian (a line is "
                        "missing or out of place)"},
      {short_line, "hessian, line 2: no value in column 5 of row 1"},
      {text.substr(0, text.find(" 4  1")), "hessian, line 10: the file ends inside the Hessian"},
      {"no block\n", "hessian, line 1: no $hessian block"},
  };
  vorn::farray<double, 2> h(12, 12);
  for (const auto& [content, message] : rows) {
    std::ofstream("hessian") << content;
    EXPECT_EQ(stop_message([&] { vorn::rdhess(12, h, "hessian"); }), message);
  }
}

TEST_F(reference, polarizability_derivatives_without_a_hessian) {
  water();
  write("TZ/control", energy_only);
  std::string text = "$polgrad\n header\n";
  char field[32];
  for (int c = 1; c <= 6; ++c) {
    text += " component\n";
    for (int k = 1; k <= 9; ++k) {
      // The number encodes its place: component 4, coordinate 5 is written as 45. A shifted or
      // transposed read would give another number.
      std::snprintf(field, sizeof field, "%22.14E", c * 10.0 + k);
      text += field;
      if (k % 3 == 0) text += "\n";
    }
  }
  write("TZ/polgrad", text);
  run_rdtm();
  EXPECT_TRUE(refcom::raman);
  EXPECT_FALSE(refcom::href);
  // The second extent is three times the number of atoms and has to be right even though no
  // Hessian was read.
  ASSERT_EQ(refcom::alpd_ref.extent(2), 9);
  EXPECT_EQ(refcom::alpd_ref(1, 1), 11.0);
  EXPECT_EQ(refcom::alpd_ref(6, 9), 69.0);
  EXPECT_EQ(refcom::alpd_ref(4, 5), 45.0);
}

// The first number after the element symbol is not a shell population: the s, p, d and f values
// start with the second one. The hydrogen rows stop after p, and the unpaired block lists only
// atom 1.
const char* populations =
    "some header\n"
    " atomic populations from total density:\n\n atom  charge  n(s)  n(p)  n(d)  n(f)\n"
    "   1 o  -0.60  1.90  4.70 -0.05 -0.01\n   2 h   0.30  0.65  0.05\n   3 h   0.30  0.60  0.10\n"
    " HOMO         :   -0.45 H\n LUMO         :    0.12 H\n"
    " Unpaired electrons from D(alpha)-D(beta)\n\n atom\n   1 o  0.0  0.1  0.2  0.3 -0.4\n\n";

TEST_F(reference, shell_populations_of_the_total_and_the_unpaired_density) {
  water();
  // With the two shells set by water(), the d and f columns of oxygen would not be requested.
  bascom::bas_nsh(8) = 4;
  write("TZ/control", energy_only);
  write("TZ/scf.out", populations);
  run_rdtm();
  using refcom::psh_ref;
  // The line scanner's digit arithmetic is not correctly rounded: compare to a few ulps.
  EXPECT_DOUBLE_EQ(psh_ref(1, 1, 1), 1.90);
  EXPECT_DOUBLE_EQ(psh_ref(2, 1, 1), 4.70);
  EXPECT_DOUBLE_EQ(psh_ref(3, 1, 1), -0.05) << "negative s, p and d populations are kept";
  EXPECT_EQ(psh_ref(4, 1, 1), 0.0) << "a negative f population becomes 0";
  EXPECT_DOUBLE_EQ(psh_ref(1, 3, 1), 0.60);
  EXPECT_EQ(psh_ref(2, 3, 1), 0.0) << "hydrogen has one shell";
  EXPECT_EQ(psh_ref(4, 1, 2), 0.0);
  EXPECT_DOUBLE_EQ(psh_ref(3, 1, 2), 0.3);
  EXPECT_EQ(psh_ref(1, 2, 2), 0.0) << "the unpaired block ends at a line without numbers";
  // The file does contain orbital energies, but rdtm leaves them at 0; the direct call of rdpop in
  // the next test fills them.
  EXPECT_EQ(refcom::eps_ref(1), 0.0);

  // The row has a charge but no population, while oxygen asks for four shells.
  write("TZ/scf.out", " atomic populations from total density:\n\n\n   1 o  -0.60\n");
  EXPECT_NE(stop_message([] { run_rdtm(); }).find("too few shell populations for atom 1"), std::string::npos);
}

TEST_F(reference, population_analysis_with_core_electrons_and_orbital_energies) {
  water();
  bascom::bas_nsh(8) = 4, bascom::bas_nsh(1) = 2;
  // The values are the angular momenta of the shells, 1 for p, 2 for d and 3 for f, indexed by
  // shell and atomic number.
  bascom::bas_lsh(2, 8) = 1, bascom::bas_lsh(3, 8) = 2, bascom::bas_lsh(4, 8) = 3, bascom::bas_lsh(2, 1) = 1;
  write("pop", populations);
  double excess = 0.0;
  vorn::rdpop("pop", false, excess);
  using refcom::psh_ref;
  EXPECT_NEAR(psh_ref(1, 1, 1), 1.90 - 2, 1e-12) << "oxygen's 1s core";
  EXPECT_DOUBLE_EQ(psh_ref(4, 1, 1), -0.01) << "no clamping";
  // The populations 0.65 and 0.05 are added to 0.70 in the first shell, and the second is left at
  // 0 so that nothing is counted twice.
  EXPECT_DOUBLE_EQ(psh_ref(1, 2, 1), 0.65 + 0.05) << "hydrogen's second shell joins its first";
  EXPECT_EQ(psh_ref(2, 2, 1), 0.0);
  EXPECT_DOUBLE_EQ(refcom::eps_ref(1), -0.45);
  EXPECT_DOUBLE_EQ(refcom::eps_ref(2), 0.12);
  // Valence electrons minus populations: O 6 - (-0.1 + 4.7 - 0.05 - 0.01), H 1 - 0.7 twice.
  EXPECT_NEAR(excess, 6 - 4.54 + 0.3 + 0.3, 1e-12);
}

TEST(core_electrons, noble_gas_cores_and_filled_inner_shells) {
  // Each row gives the core electrons of one angular momentum l, summed over the filled inner
  // shells. Bromine (35) has 2p and 3p in the core, so 12 for l = 1. The 3d shell is valence for
  // iron (26) and core for gallium (31), so the result goes from 0 to 10. For cerium (58) the flag
  // moves its single f electron into the core.
  const struct {
    int z, l;
    bool f_in_core;
    int core;
  } cases[] = {{1, 0, false, 0},  {6, 0, false, 2},  {6, 1, false, 0},   {11, 0, false, 4}, {11, 1, false, 6},
               {26, 2, false, 0}, {31, 2, false, 10}, {35, 1, false, 12}, {53, 2, false, 20}, {58, 3, false, 0},
               {58, 3, true, 1},  {71, 3, true, 14}, {79, 3, false, 14}, {82, 2, false, 30}, {92, 3, false, 14}};
  for (const auto& c : cases) EXPECT_EQ(vorn::core_electrons(c.z, c.l, c.f_in_core), c.core) << c.z << " " << c.l;
}

using fit_data = scratch_dir;

TEST_F(fit_data, a_file_this_run_wrote_is_renamed_at_the_end) {
  vorn::fit_data_file f;
  f.open();
  f.put_line("0.0 0.0");
  EXPECT_TRUE(f.is_open());
  // The pairs go to a temporary of the run's own beside ".data".
  const fs::path temporary = f.temporary();
  // An empty parent path means a plain file name, so the temporary lies in the same directory as
  // ".data" and can be renamed onto it.
  EXPECT_EQ(temporary.parent_path(), fs::path());
  EXPECT_NE(temporary, fs::path(".data0"));
  // No close() is needed before this call; the line written above is complete in ".data"
  // afterwards.
  f.finish();
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(read(".data"), "0.0 0.0\n");

  // An older ".data" is replaced; after the end nothing more is renamed.
  f.open();
  // Text sent to the stream directly needs its own line break, which put_line adds by itself.
  f.stream() << "1.0 2.0\n";
  f.close();
  EXPECT_TRUE(f.written());
  // Closing the file does not cancel the renaming, since the object still knows that it has
  // written one.
  f.finish();
  EXPECT_EQ(read(".data"), "1.0 2.0\n");
  f.finish();
  EXPECT_EQ(read(".data"), "1.0 2.0\n");
}

TEST_F(fit_data, a_file_left_by_an_earlier_run_stays_where_it_is) {
  write(".data0", "stale\n");
  write(".data", "previous\n");
  vorn::fit_data_file f;
  // This object has not opened a file, so finish() must neither rename nor delete anything.
  f.finish();
  EXPECT_EQ(read(".data0"), "stale\n");
  EXPECT_EQ(read(".data"), "previous\n");
  EXPECT_EQ(stop_message([&] { f.put_line("x"); }), "the fit-data file .data is not open");
}

// Two runs in one directory, one after the other's start: each writes its own temporary, and each
// moves whole pairs of its own to ".data".
TEST_F(fit_data, two_runs_in_one_directory_do_not_write_into_each_others_file) {
  vorn::fit_data_file first, second;
  first.open();
  first.put_line("first");
  // The second file is opened while the first is still unfinished, so a shared temporary name
  // would mix or truncate the pairs.
  second.open();
  second.put_line("second");
  EXPECT_NE(first.temporary(), second.temporary());
  first.finish();
  EXPECT_EQ(read(".data"), "first\n");
  second.finish();
  // The later finish replaces the whole file, so the result is the second run's pairs and not both
  // sets joined.
  EXPECT_EQ(read(".data"), "second\n");
}

TEST_F(fit_data, a_file_that_cannot_be_created_stops_the_run) {
  // A directory with the name of the final file blocks the later rename. The stop comes already in
  // open(), before any pairs are computed for nothing.
  fs::create_directory(".data");
  vorn::fit_data_file f;
  EXPECT_EQ(stop_message([&] { f.open(); }), "cannot write the file .data: Is a directory");
}

}  // namespace
