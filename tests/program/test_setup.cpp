// The set-up of a run: what the main program has allocated, counted and occupied before the charges,
// and its checks of the shell layout and of the shells the reference occupations need.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "program/program.hpp"
#include "driver/bascom.hpp"
#include "driver/refcom.hpp"
#include "integrals/intcom.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

class setup : public scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    rs.pname = (fixtures / "params" / ".vorn").string();
    rs.bname = (fixtures / "params" / ".basisq").string();
    bascom::chrg = 0.0, bascom::nopen = 0, bascom::nspin = 1;
  }
  std::string run() {
    testing::internal::CaptureStdout();
    try {
      vorn::read_and_set_up(rs);
    } catch (...) {
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
  vorn::run_settings rs;
};

TEST_F(setup, water_is_read_counted_and_occupied) {
  rs.cname = (fixtures / "molecules" / "water.coord").string();
  const std::string out = run();
  EXPECT_NE(out.find(" basis read.\n reading ... " + rs.cname + "\n"), std::string::npos) << out;
  EXPECT_EQ(bascom::n, 3);
  EXPECT_EQ(bascom::nmol, 1);
  EXPECT_EQ(bascom::fragc.size(), 1);
  EXPECT_EQ(bascom::z(1), 6.0);
  EXPECT_EQ(bascom::nel, 8);
  EXPECT_EQ(bascom::ndim, 6);
  EXPECT_EQ((std::vector{bascom::nela, bascom::nelb, bascom::ihomo, bascom::nopen, bascom::nspin}),
            (std::vector{4, 4, 4, 0, 1}));
  EXPECT_EQ(bascom::focc.extent(1), 6);
  EXPECT_EQ(bascom::focc.extent(2), 2);
  EXPECT_EQ((std::vector<double>(bascom::focc.begin(), bascom::focc.begin() + 6)),
            (std::vector<double>{2, 2, 2, 2, 0, 0}));
  EXPECT_EQ(bascom::rab.size(), 6);
  EXPECT_EQ(intcom::s.size(), 21);
  EXPECT_EQ(intcom::qint_at.size(), 6 * 21);  // packed triangles
  // The field-term and packed dipole integrals are made only by the steps that need them.
  EXPECT_FALSE(intcom::d_diat.allocated());
  EXPECT_FALSE(intcom::d.allocated());
  EXPECT_EQ(rs.p.extent(1), 21);
  EXPECT_EQ(rs.p.extent(2), 1);
  EXPECT_EQ(refcom::psh_ref.size(), 4 * 3 * 2);
  EXPECT_EQ(refcom::q_ref.size(), 3);
  EXPECT_NE(refcom::checksum, 0.0);
}

TEST_F(setup, an_odd_electron_count_without_unpaired_request_opens_the_shell) {
  rs.cname = (fixtures / "molecules" / "hydroxide.coord").string();
  run();
  EXPECT_EQ(bascom::nel, 7);
  EXPECT_EQ((std::vector{bascom::nela, bascom::nelb, bascom::nopen, bascom::nspin}), (std::vector{4, 3, 1, 2}));
  EXPECT_EQ(rs.p.extent(2), 2);

  reset_all_records();
  bascom::chrg = -1.0, bascom::nopen = 0, bascom::nspin = 1;  // the anion is closed-shell
  run();
  EXPECT_EQ(bascom::nel, 8);
  EXPECT_EQ(bascom::nspin, 1);
}

// Two hydrogen chains (1.4 Bohr spacing) 30 Bohr apart, or pairs far apart, of n atoms in all.
void write_chains(const std::string& name, int n, bool pairs) {
  FILE* f = std::fopen(name.c_str(), "w");
  std::fprintf(f, "$coord\n");
  for (int i = 0; i < n; ++i) {
    if (pairs)
      std::fprintf(f, "%f 0 %f h\n", (i / 2) * 10.0, (i % 2) * 1.4);
    else
      std::fprintf(f, "%f %f 0 h\n", (i % 150) * 1.4, (i / 150) * 30.0);
  }
  std::fprintf(f, "$end\n");
  std::fclose(f);
}

TEST_F(setup, molecules_of_300_atoms_or_more_are_one_fragment) {
  write_chains("chains", 299, false);
  rs.cname = "chains";
  run();
  EXPECT_EQ(bascom::nmol, 2);
  EXPECT_EQ(bascom::molvec(299), 2);

  reset_all_records();
  write_chains("pairs", 300, true);
  rs.cname = "pairs";
  run();
  EXPECT_EQ(bascom::nmol, 1);
  EXPECT_EQ(bascom::molvec(300), 1);
}

TEST_F(setup, elements_without_parameters_are_reported_and_without_basis_functions_stop) {
  rs.cname = (fixtures / "molecules" / "hf.coord").string();
  const std::string out = run();
  EXPECT_NE(out.find(" parameters missing, atom, OZ:            2           9\n"), std::string::npos) << out;

  reset_all_records();
  write("he", "$coord\n 0 0 0 he\n$end\n");
  rs.cname = "he";
  EXPECT_NE(stop_message([&] { run(); }).find("no basis functions"), std::string::npos);
}

// Shells of element z: angular momentum and primitive count of each, in order.
void shells(int z, const std::vector<std::pair<int, int>>& l_and_nprim) {
  int ish = 0;
  for (auto [l, np] : l_and_nprim) ++ish, bascom::bas_lsh(ish, z) = l, bascom::bas_npr(ish, z) = np;
  bascom::bas_nsh(z) = ish;
}

void molecule(const std::vector<int>& zs) { atoms_on_a_line(zs); }

using shell_layout = records_test;

TEST_F(shell_layout, shells_out_of_the_s_p_d_f_order_stop_naming_the_element) {
  shells(8, {{0, 3}, {1, 3}});
  shells(6, {{0, 3}, {2, 1}});  // d where p belongs
  shells(1, {{0, 3}});
  molecule({8, 1});
  vorn::check_shell_layout();
  molecule({8, 6});
  const std::string m = stop_message([] { vorn::check_shell_layout(); });
  EXPECT_NE(m.find("element C:"), std::string::npos) << m;
  EXPECT_NE(m.find("shell 2 is d, expected p"), std::string::npos) << m;
  shells(1, {{0, 3}, {0, 1}});  // two s shells
  molecule({1});
  EXPECT_NE(stop_message([] { vorn::check_shell_layout(); }).find("element H:"), std::string::npos);
}

using reference_shells = records_test;

TEST_F(reference_shells, a_basis_without_a_shell_of_the_reference_occupation_stops_naming_it) {
  // H and Zn need no shell beyond their basis (their rows end in zeros); Mg's d shell holds 0.3468
  // reference electrons, Ar's 0.0395, Fe's 6.7274, and Ce's f shell one (exactly Z - 57).
  shells(1, {{0, 3}});
  shells(30, {{0, 3}, {1, 3}});
  molecule({1, 30});
  vorn::check_reference_shells();
  const struct {
    int z;
    std::vector<std::pair<int, int>> basis;
    const char* message;
  } cases[] = {
      {12, {{0, 3}, {1, 3}}, "basis of element Mg: no d shell, which holds 0.3468 of the element's reference electrons"},
      {18, {{0, 3}, {1, 3}}, "basis of element Ar: no d shell, which holds 0.0395"},
      {26, {{0, 3}, {1, 3}}, "basis of element Fe: no d shell, which holds 6.7274"},
      {26, {{0, 3}}, "basis of element Fe: no p shell, which holds 0.5753"},
      {58, {{0, 3}, {1, 3}, {2, 3}}, "basis of element Ce: no f shell, which holds 1.0000"},
  };
  for (const auto& c : cases) {
    shells(c.z, c.basis);
    molecule({1, c.z});
    const std::string m = stop_message([] { vorn::check_reference_shells(); });
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
  }
}

}  // namespace
