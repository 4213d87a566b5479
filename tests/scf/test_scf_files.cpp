// The fit-data pairs and their weights, the energy file and the working-directory tag.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/fitdata.hpp"
#include "driver/refcom.hpp"
#include "scf/scf_files.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vorn_test;

// A file that can't be opened gives an empty vector, so a missing file shows up as a wrong line
// count or content in the caller's check.
std::vector<std::string> lines_of(const fs::path& f) {
  std::ifstream is(f);
  std::vector<std::string> v;
  for (std::string l; std::getline(is, l);) v.push_back(l);
  return v;
}

// Rows sit on both sides of each limit: 84 atoms still weigh 20 and 85 weigh 0, and a reference
// energy of 0.0009 or -0.0005 counts as absent. Two spin channels cancel the weight for the
// two-atom H2 but not for three atoms.
TEST(fit_energy_weight, follows_atom_count_electrons_spin_and_reference) {
  struct row {
    int n, at1, at2, nel, nspin;
    double eref, w;
  } rows[] = {
      {2, 1, 1, 2, 1, -1.1, 100.0},  // neutral H2
      {2, 1, 1, 2, 2, -1.1, 0.0},    // H2 with two spin channels
      {2, 1, 1, 1, 1, -0.6, 20.0},   // H2+
      {2, 6, 8, 10, 1, -5.0, 20.0},  {2, 6, 8, 10, 1, 0.0009, 0.0},
      {3, 8, 1, 8, 2, -5.0, 20.0},   // open shells count only for two atoms
      {84, 6, 6, 8, 1, -5.0, 20.0},  {85, 6, 6, 8, 1, -5.0, 0.0},  {3, 8, 1, 8, 1, -0.0005, 0.0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vorn::fit_energy_weight(r.n, r.at1, r.at2, r.nel, r.nspin, r.eref), r.w)
        << r.n << " atoms, nel " << r.nel << ", nspin " << r.nspin << ", eref " << r.eref;
}

// The second value needs 27 characters with its 14 decimals (sign, 11 digits, point, decimals), so
// the 24-column field fills with asterisks instead of widening and shifting the columns after it.
TEST(energy_file_line, holds_the_energy_and_checksum_in_24_columns) {
  EXPECT_EQ(vorn::energy_file_line(-5.25, 224.5), "  1        -5.25000000000000      224.50000000000000  99.9 99.9 99.9");
  EXPECT_EQ(vorn::energy_file_line(-12345678901.0, 0.0).substr(4, 24), "************************");
}

class fit_data : public scratch_dir {
 protected:
  // Water-like molecule with one atom of four basis shells (element 26 here) and reference data.
  void SetUp() override {
    // This override replaces the base set-up, which therefore has to be called explicitly.
    scratch_dir::SetUp();
    molecule_in_bascom({{26, {0, 0, 0}}, {1, {0, 0, 3}}, {1, {0, 3, 0}}});
    bascom::bas_nsh(26) = 4, bascom::bas_nsh(1) = 1;
    bascom::nel = 10, bascom::nspin = 1;
    bascom::q_eeq(1) = 0.1;
    refcom::rdref = true;
    refcom::etot_ref = -7.5;
    refcom::psh_ref(4, 1, 1) = 0.5, refcom::psh_ref(4, 1, 2) = 0.25;
    refcom::dip_ref(1) = 0.0005, refcom::dip_ref(2) = -0.2, refcom::dip_ref(3) = 0.5;
    // Six shells, 4 + 1 + 1 over the three atoms, and a single spin column; entries not set below
    // count as zero.
    psh_.allocate(6, 1);
    psh_(4, 1) = 0.4;
    q_.allocate(3);
    q_(1) = 0.2;
    dip_.allocate(3);
    dip_(2) = -0.1, dip_(3) = 0.3;
  }
  vorn::farray<double, 2> psh_;
  vorn::farray<double, 1> q_, dip_;
};

TEST_F(fit_data, pairs_of_reference_and_computed_values_stay_open_for_the_main_program) {
  ::testing::internal::CaptureStdout();
  vorn::write_fit_data(-7.0, psh_, q_, dip_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " fit on dipole? T\n");
  ASSERT_TRUE(vorn::fitdata().is_open());
  // The writer leaves the stream open, so it must be closed here for buffered lines to reach the
  // file before it is read back.
  vorn::fitdata().close();
  const auto l = lines_of(vorn::fitdata().temporary());
  const std::string tag = fs::current_path().string().substr(0, 80);
  // Each line holds the reference and then the computed value, both scaled by the same weight: 20
  // * -7.5 = -150 and 20 * -7.0 = -140 for the energy, 0.3 for populations (0.3 * 0.5 = 0.15) and
  // 0.4 for dipole components (0.4 * -0.2 = -0.08).
  const std::vector<std::string> expected = {
      "     -150.000000000000     -140.000000000000  " + tag,
      "        0.150000000000        0.120000000000",  // fourth shell population
      "        0.075000000000        0.000000000000",  // spin population: one channel, 0
      "        0.300000000000        0.400000000000",  // 3 q_eeq, 2 q
      "       -0.080000000000       -0.040000000000",  // dipole y (x below the threshold)
      "        0.200000000000        0.120000000000",  // dipole z
  };
  EXPECT_EQ(l, expected);
}

TEST_F(fit_data, a_charged_molecule_without_atoms_line_fits_no_dipole_and_no_charges) {
  bascom::chrg = 1.0;
  refcom::orca = true;
  ::testing::internal::CaptureStdout();
  vorn::write_fit_data(-7.0, psh_, q_, dip_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " fit on dipole? F\n");
  vorn::fitdata().close();
  // The energy, shell population and spin population lines remain of the six above.
  EXPECT_EQ(lines_of(vorn::fitdata().temporary()).size(), 3u);
}

TEST_F(fit_data, no_electrons_gives_the_energy_line_alone) {
  bascom::nel = 0;
  ::testing::internal::CaptureStdout();
  vorn::write_fit_data(-7.0, psh_, q_, dip_);
  // Even the dipole message is absent, so the writer stops before reaching that decision.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  vorn::fitdata().close();
  EXPECT_EQ(lines_of(vorn::fitdata().temporary()).size(), 1u);
}

TEST_F(fit_data, a_long_working_directory_is_tagged_with_its_first_80_characters) {
  // The last path component alone exceeds 80 characters, so the cut happens however short the
  // scratch path is.
  const fs::path deep = dir() / std::string(90, 'd');
  fs::create_directories(deep);
  fs::current_path(deep);
  const std::string tag = vorn::working_directory_tag();
  EXPECT_EQ(tag.size(), 80u);
  EXPECT_EQ(tag, deep.string().substr(0, 80));
  // Steps back out so that the process does not remain inside the nested directory after the test.
  fs::current_path(dir());
}

}  // namespace
