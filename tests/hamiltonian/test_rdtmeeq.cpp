// Reference charges and dipole for the charge-model fitting, and the placeholder fit-data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/bascom.hpp"
#include "driver/refcom.hpp"
#include "hamiltonian/rdtmeeq.hpp"
#include "molecule_util.hpp"

namespace {

namespace fs = std::filesystem;

// The first argument of rdtmeeq selects the source: true reads TZ/multiwfn.chg, false reads
// SZ/pop.out. Each test writes the files it needs into its scratch directory.
class reference_charges : public vorn_test::scratch_dir {
 protected:
  // Sets the number of atoms the reader expects and sizes the array it fills, so it has to come
  // before rdtmeeq.
  void atoms(int n) {
    bascom::n = n;
    refcom::q_ref.allocate(n);
  }
  // Starts at a value no test expects, so a result of 0 proves that the call has set it.
  double qsum = -1.0;
  bool ok = false;
};

TEST_F(reference_charges, a_missing_file_is_not_usable) {
  atoms(3);
  vorn::rdtmeeq(true, qsum, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(qsum, 0.0);
  vorn::rdtmeeq(false, qsum, ok);
  EXPECT_FALSE(ok);
}

TEST_F(reference_charges, charge_file_gives_the_last_number_of_each_line_and_the_dipole) {
  atoms(3);
  refcom::q_ref(3) = 0.25;  // a short file leaves the third atom's charge as it was
  // The coordinates ahead of the charge are skipped: from the first line -0.6500 is taken, not
  // 0.120. The sum checked below is -0.65 + 0.31 = -0.34.
  write("TZ/multiwfn.chg", " O   0.000   0.000   0.120  -0.6500\n H   0.000   1.430  -0.950   0.3100\n");
  write("TZ/control", "$title\n$dipole from ridft\n  x     0.1   y   -0.2   z  0.75    a.u.\n$end\n");
  vorn::rdtmeeq(true, qsum, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(refcom::q_ref(1), -0.65);
  EXPECT_EQ(refcom::q_ref(2), 0.31);
  EXPECT_EQ(refcom::q_ref(3), 0.25);
  EXPECT_NEAR(qsum, -0.34, 1e-15);
  EXPECT_EQ(refcom::dip_ref(1), 0.1);
  EXPECT_EQ(refcom::dip_ref(2), -0.2);
  EXPECT_EQ(refcom::dip_ref(3), 0.75);
  EXPECT_FALSE(fs::exists(".PROBLEM"));
}

TEST_F(reference_charges, later_population_blocks_overwrite_the_charges_and_add_to_the_sum) {
  atoms(2);
  // Two lines after each heading are passed over, whatever they contain, and then one line per
  // atom is read. The charge is the second column, -0.40, not the population 6.40 at the end.
  write("SZ/pop.out",
        "header\n atomic populations from total density:\n\n atom  charge  population\n"
        " 1  -0.40  6.40\n 2  0.40  0.60\ntext\n"
        " atomic populations from total density:\n--\n--\n 1  -0.30  6.30\n 2  0.30  0.70\n");
  vorn::rdtmeeq(false, qsum, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(refcom::q_ref(1), -0.30);
  EXPECT_EQ(refcom::q_ref(2), 0.30);
  EXPECT_NEAR(qsum, 0.0, 1e-15);
  EXPECT_FALSE(fs::exists("TZ/control"));  // the dipole is looked for, no file is made
}

// Unlike a short charge file, which is accepted, a population block must have a line for each
// atom. With three atoms and two lines the stop names atom 3.
TEST_F(reference_charges, a_population_block_cut_short_stops_naming_the_file_and_the_atom) {
  atoms(3);
  write("SZ/pop.out", " atomic populations from total density:\n\n\n 1  -0.40  6.40\n 2  0.40  0.60\n");
  const std::string msg = vorn_test::stop_message([&] { vorn::rdtmeeq(false, qsum, ok); });
  EXPECT_NE(msg.find("SZ/pop.out"), std::string::npos) << msg;
  EXPECT_NE(msg.find("atom 3"), std::string::npos) << msg;
}

TEST_F(reference_charges, a_value_that_is_not_finite_an_overlong_line_or_a_directory_stops_naming_the_file) {
  atoms(2);
  struct bad_input {
    bool source;
    const char* file;
    std::string text;
    std::string message;
  };
  const std::string pop_head = " atomic populations from total density:\n\n\n";
  const bad_input cases[] = {
      {true, "TZ/multiwfn.chg", "O 0 0 0 -0.65\nH 0 0 0 1e999\n", "TZ/multiwfn.chg, line 2: a value that is not a finite number"},
      {false, "SZ/pop.out", pop_head + " 1 -0.4 6.4\n 2 -1d999 0.6\n", "SZ/pop.out, line 5: a value that is not a finite number"},
      {true, "TZ/control", "$dipole\n x 0.1 y 1e400 z 0.2\n", "TZ/control, line 2: a value that is not a finite number"},
      {true, "TZ/multiwfn.chg", "O " + std::string(std::size_t(1) << 21, '1'),
       "TZ/multiwfn.chg, line 1: line longer than 1048576 characters"},
  };
  for (const auto& c : cases) {
    // Both directories are cleared so that no file of the previous case is picked up.
    fs::remove_all("TZ");
    fs::remove_all("SZ");
    // The dipole case needs valid charges beside it, so that the bad value in the control file is
    // the one reported.
    if (std::string(c.file) == "TZ/control") write("TZ/multiwfn.chg", "O -0.65\nH 0.65\n");
    write(c.file, c.text);
    EXPECT_EQ(vorn_test::stop_message([&] { vorn::rdtmeeq(c.source, qsum, ok); }), c.message);
  }
  fs::remove_all("TZ");
  fs::create_directories("TZ/multiwfn.chg");
  EXPECT_EQ(vorn_test::stop_message([&] { vorn::rdtmeeq(true, qsum, ok); }),
            "reference charge file TZ/multiwfn.chg is a directory");
}

TEST_F(reference_charges, implausible_charges_are_not_usable) {
  // A charge beyond 3 e.
  atoms(2);
  // The two charges cancel, so it is the size of a single charge, 3.5 against the limit of 3, that
  // makes the set unusable and not the total.
  write("TZ/multiwfn.chg", "C 3.5\nH -3.5\n");
  vorn::rdtmeeq(true, qsum, ok);
  EXPECT_FALSE(ok);
  // All zero with three atoms: the marker file; with two atoms the charges stay usable.
  write("TZ/multiwfn.chg", "C 0.0\nH 0.0\nH 0.0\n");
  vorn::rdtmeeq(true, qsum, ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(fs::exists(".PROBLEM"));
  // The file stays the same and only the atom count changes, which shows that the all-zero test
  // depends on the number of atoms.
  atoms(3);
  vorn::rdtmeeq(true, qsum, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(fs::exists(".PROBLEM"));
}

TEST_F(reference_charges, placeholder_fit_data_names_the_working_directory) {
  // An existing file of this name must survive the call with its content unchanged.
  write("tmpvrn", "a user's file\n");
  vorn::writedatazero1();
  EXPECT_EQ(read(".data"), "  0.0 0.0 " + fs::current_path().string() + "\n");
  EXPECT_EQ(read("tmpvrn"), "a user's file\n");
}

}  // namespace
