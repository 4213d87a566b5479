// The SCF on water with the bundled demonstration parameters, after the main program's set-up:
// convergence, signs of the results, the files of a converged and of a failed SCF, the restart
// read, the silent SCF of the derivative drivers, and which runs write the Molden file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "derivatives/displaced.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/fitdata.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/guess.hpp"
#include "integrals/intcom.hpp"
#include "program/program.hpp"
#include "scf/scf.hpp"
#include "support/main_setup.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

const fs::path examples = fixtures / ".." / ".." / "examples";
const std::string table_header = "SCF iter         E             dE                dP               gap(eV)";

class water_scf : public scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(examples / name, name);
    fs::copy_file(examples / "coord", "coord");
    set_up();
  }
  // The main program's start-up and set-up up to the integrals, output discarded.
  void set_up() { set_up_main_run(rs_); }
  // The printing SCF; returns its output lines.
  std::vector<std::string> printing_scf(int maxiter = 0) {
    ::testing::internal::CaptureStdout();
    converged_ = vorn::scf(true, 0, rs_.p, rs_.etot, rs_.dip, false, false, 0, maxiter);
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    return lines;
  }
  static int iterations(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
      if (l.find(" scf iterations") != std::string::npos) return std::stoi(l);
    return -1;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  vorn::run_settings rs_;
  bool converged_ = false;
};

TEST_F(water_scf, converges_with_the_dipole_from_oxygen_to_the_hydrogens_and_writes_its_files) {
  const auto lines = printing_scf();
  EXPECT_TRUE(converged_);
  const int iter = iterations(lines);
  EXPECT_GT(iter, 3);
  EXPECT_LT(iter, 30);
  // O at the origin, both H at z > 0: the dipole points along +z.
  EXPECT_GT(rs_.dip(3), 0.3);
  EXPECT_NEAR(rs_.dip(1), 0.0, 1e-8);
  EXPECT_TRUE(has(lines, table_header));
  EXPECT_TRUE(has(lines, " restart written"));
  // The total line carries no colon without a reference energy, and the energy of the table.
  std::ostringstream total;
  for (const auto& l : lines)
    if (l.rfind("total                    ", 0) == 0) total << l;
  EXPECT_NEAR(std::stod(total.str().substr(25)), rs_.etot, 5e-9);
  EXPECT_TRUE(fs::exists("vornrestart"));
  EXPECT_TRUE(fs::exists("energy"));
  EXPECT_FALSE(fs::exists("NOT_CONVERGED"));
  // Without reference data the fit data are the single line "0.0 0.0", complete on return.
  EXPECT_FALSE(vorn::fitdata().is_open());
  std::ifstream d(vorn::fitdata().temporary());
  std::string all((std::istreambuf_iterator<char>(d)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, " 0.0 0.0\n");
  // Every fragment charge adds up to the molecule's: neutral water.
  EXPECT_NEAR(bascom::fragc(1), 0.0, 1e-8);

  // A second printing SCF in the same directory starts from the restart file and needs fewer
  // iterations to the same energy.
  const double e1 = rs_.etot;
  const auto again = printing_scf();
  EXPECT_TRUE(has(again, " reading vornrestart"));
  EXPECT_LT(iterations(again), iter);
  EXPECT_NEAR(rs_.etot, e1, 1e-7);
}

TEST_F(water_scf, running_out_of_iterations_removes_the_results_and_leaves_the_marker) {
  printing_scf();
  ASSERT_TRUE(fs::exists("energy"));
  const auto lines = printing_scf(3);
  EXPECT_FALSE(converged_);
  EXPECT_TRUE(has(lines, " no SCF convergence"));
  EXPECT_FALSE(has(lines, "dipole moment"));
  EXPECT_FALSE(fs::exists("energy"));
  EXPECT_FALSE(fs::exists("vornrestart"));
  EXPECT_TRUE(fs::exists("NOT_CONVERGED"));
  EXPECT_EQ(fs::file_size("NOT_CONVERGED"), 0u);
}

TEST_F(water_scf, non_convergence_removes_plain_files_only) {
  fs::create_directories("energy/keep");
  printing_scf(2);
  EXPECT_FALSE(converged_);
  EXPECT_TRUE(fs::exists("energy/keep"));
  EXPECT_TRUE(fs::exists("NOT_CONVERGED"));
}

TEST_F(water_scf, a_silent_scf_prints_nothing_reads_no_restart_and_reports_its_convergence) {
  printing_scf();
  const double e_main = rs_.etot;
  const vorn::farray<double, 2> p_main = rs_.p;
  // A restart file of another molecule would stop a reading SCF; the silent one never reads it.
  fs::resize_file("vornrestart", 16);
  vorn::farray<double, 2> p = p_main;
  double e = 0.0;
  vorn::farray<double, 1> dip(3);
  dip(1) = 42.0;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(vorn::scf(false, 1, p, e, dip, false, false, 0, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(e, e_main, 1e-7);
  EXPECT_EQ(dip(1), 42.0);  // mode 1 leaves the dipole alone
  // Mode 2 returns the dipole and fragment charges, still silently and without files.
  fs::remove("energy");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(vorn::scf(false, 2, p, e, dip, false, false, 0, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(dip(3), rs_.dip(3), 1e-5);
  EXPECT_FALSE(fs::exists("energy"));
  // Too few iterations: the silent SCF says so through its return value only.
  p = p_main;
  for (double& v : p) v *= 0.5;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(vorn::scf(false, 1, p, e, dip, false, false, 0, 2));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// A level shift as ".UHF" gives it: the printing SCF switches it off for itself when its energy
// settles, and no SCF hands it (or anything else) on. A silent SCF gives the same numbers, bit for
// bit, whether it is the first SCF of the process or runs after a printing SCF and after a silent
// one that ran out of iterations from another start, as in a worker that computes any share of the
// displaced geometries.
TEST_F(water_scf, a_silent_scf_gives_the_same_numbers_whatever_ran_before_it) {
  bascom::lshift = 0.5;
  vorn::farray<double, 2> start(rs_.p.extent(1), rs_.p.extent(2));
  vorn::guess_p(1.0, bascom::q_eeq, start);
  auto silent = [&](vorn::farray<double, 2> p, int maxiter) {
    double e = 0.0;
    vorn::farray<double, 1> dip(3);
    ::testing::internal::CaptureStdout();
    const bool converged = vorn::scf(false, 2, p, e, dip, false, false, 0, maxiter);
    ::testing::internal::GetCapturedStdout();
    return std::make_tuple(converged, e, std::vector<double>(p.begin(), p.end()), dip(3));
  };
  const auto first = silent(start, 0);
  EXPECT_TRUE(std::get<0>(first));
  const auto lines = printing_scf();
  EXPECT_TRUE(converged_);
  // The first iteration ran with the shift (the last column of the table).
  const auto header = std::find(lines.begin(), lines.end(), table_header);
  ASSERT_LT(header + 1, lines.end());
  EXPECT_TRUE(header[1].ends_with("T")) << header[1];
  EXPECT_EQ(bascom::lshift, 0.5);
  vorn::farray<double, 2> other = rs_.p;
  for (double& v : other) v *= 0.5;
  EXPECT_FALSE(std::get<0>(silent(other, 3)));
  EXPECT_EQ(silent(start, 0), first);
}

TEST_F(water_scf, the_molden_file_comes_from_a_converged_scf_of_the_main_modes_only) {
  printing_scf();
  const vorn::farray<double, 2> p_main = rs_.p;
  vorn::farray<double, 2> p = p_main;
  double e = 0.0;
  vorn::farray<double, 1> dip(3);
  auto silent_scf = [&](int mode, int maxiter) {
    ::testing::internal::CaptureStdout();
    const bool converged = vorn::scf(false, mode, p, e, dip, true, false, 0, maxiter);
    return std::make_pair(converged, ::testing::internal::GetCapturedStdout());
  };
  // The dipole reruns and an SCF that runs out of iterations write none.
  EXPECT_EQ(silent_scf(2, 0), std::make_pair(true, std::string()));
  EXPECT_FALSE(fs::exists("molden.input"));
  for (double& v : p) v *= 0.5;
  EXPECT_EQ(silent_scf(0, 2), std::make_pair(false, std::string()));
  EXPECT_FALSE(fs::exists("molden.input"));
  // A converged one writes it, also without the printout, and says so on standard output.
  p = p_main;
  EXPECT_EQ(silent_scf(0, 0), std::make_pair(true, std::string("\n<molden.input> file written.\n\n")));
  EXPECT_TRUE(fs::exists("molden.input"));
}

TEST_F(water_scf, a_restart_file_of_another_size_is_not_used_and_the_scf_starts_from_the_guess) {
  const auto cold = printing_scf();
  const double e_cold = rs_.etot;
  {
    std::ofstream f("vornrestart", std::ios::binary | std::ios::trunc);
    f << std::string(40, '\0');
  }
  const auto lines = printing_scf();
  EXPECT_TRUE(converged_);
  EXPECT_TRUE(has(lines, " vornrestart was written for another basis size or spin state (record 1 holds 0 numbers"));
  EXPECT_EQ(iterations(lines), iterations(cold));
  EXPECT_EQ(rs_.etot, e_cold);
}

TEST_F(water_scf, overlap_elements_below_the_threshold_are_pruned_in_both_triangles) {
  // Water has no negligible overlap; plant one just below and one exactly at the threshold.
  intcom::s_at(1, 2) = intcom::s_at(2, 1) = 0.99e-9;
  intcom::s_at(1, 3) = intcom::s_at(3, 1) = 1e-9;
  vorn::farray<double, 2> p = rs_.p;
  double e = 0.0;
  vorn::farray<double, 1> dip(3);
  ::testing::internal::CaptureStdout();
  vorn::scf(false, 1, p, e, dip, false, false, 0, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(intcom::s_at(1, 2), 0.0);
  EXPECT_EQ(intcom::s_at(2, 1), 0.0);
  EXPECT_EQ(intcom::s_at(1, 3), 1e-9);
}

TEST_F(water_scf, a_result_that_is_not_finite_stops_the_scf_naming_the_quantity_and_the_iteration) {
  // Parameters beyond anything a parameter file can give (the readers bound them): a core increment
  // reaches the energy only, a level energy the core Hamiltonian and with it the Fock matrix. The
  // printing SCF stops the run; a silent one ends with the breakdown that its caller turns into a
  // later start, silently and without files.
  const struct {
    double* parameter;
    const char* message;
  } cases[] = {{&parcom::zr3_at(8), "the SCF energy is not finite at iteration 1"},
               {&parcom::zr3_lev(1, 8), "the SCF Fock matrix is not finite at iteration 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    set_up();
    *c.parameter = std::numeric_limits<double>::infinity();
    ::testing::internal::CaptureStdout();
    const std::string message = stop_message([&] { vorn::scf(true, 0, rs_.p, rs_.etot, rs_.dip, false, false, 0, 0); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_FALSE(fs::exists("energy"));
    for (int mode : {1, 2}) {
      ::testing::internal::CaptureStdout();
      try {
        vorn::scf(false, mode, rs_.p, rs_.etot, rs_.dip, false, false, 0, 0);
        ADD_FAILURE() << "the silent SCF of mode " << mode << " went on";
      } catch (const vorn::scf_breakdown& b) {
        EXPECT_EQ(b.message().rfind(c.message, 0), 0u) << b.message();
      }
      EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
    EXPECT_FALSE(fs::exists("energy"));
  }
}

// An overlap matrix that is not positive definite (as no geometry gives it) makes the
// diagonalisation fail at once. The printing SCF stops the run with the eigen-solver's message; a
// silent one ends with a breakdown naming the iteration, which the derivative drivers start again
// and, when every start fails, report naming the displacement.
TEST_F(water_scf, a_failed_diagonalisation_ends_a_silent_scf_as_a_breakdown_naming_the_displacement) {
  intcom::s(vorn::lin(2, 1)) = 10.0;
  ::testing::internal::CaptureStdout();
  const std::string printing = stop_message([&] { vorn::scf(true, 0, rs_.p, rs_.etot, rs_.dip, false, false, 0, 0); });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printing.find("iteration"), std::string::npos) << printing;
  const std::string why = "the SCF's diagonalisation failed at iteration 1 (" + printing + ")";
  ::testing::internal::CaptureStdout();
  try {
    vorn::scf(false, 1, rs_.p, rs_.etot, rs_.dip, false, false, 0, 0);
    ADD_FAILURE() << "the silent SCF went on";
  } catch (const vorn::scf_breakdown& b) {
    EXPECT_EQ(b.message(), why);
  }
  {
    vorn::displacement_scope scope("atom 2 displaced by +0.0050 Bohr along x");
    EXPECT_EQ(stop_message([&] { vorn::silent_scf(1, rs_.p, rs_.etot, rs_.dip); }),
              "the SCF of atom 2 displaced by +0.0050 Bohr along x did not converge, neither from its start density "
              "nor from a Fermi-smeared solution (" + why +
                  "); the derivatives were not computed and no derivative file was written");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// A chlorinated thioether, CH3-S-CH2-CHCl-CH2-SH (d shells on sulfur and chlorine), from the
// guess: the printing SCF that makes its first solves in single precision ends where the SCF with
// every solve in double precision ends (energy to 1e-9 Hartree, dipole to 1e-6 a.u., at most one
// iteration more), while its first iterations show the single-precision rounding in the table.
class thioether_scf : public scratch_dir {
 protected:
  struct result {
    std::vector<std::string> lines;
    double energy = 0.0;
    std::vector<double> dipole;
    bool converged = false;
  };
  result printing_scf(bool single) {
    fs::remove("vornrestart");
    vorn::run_settings rs;
    set_up_main_run(rs);
    struct restore {
      ~restore() { vorn::allow_single_precision_solves(true); }
    } guard;
    vorn::allow_single_precision_solves(single);
    ::testing::internal::CaptureStdout();
    result r;
    r.converged = vorn::scf(true, 0, rs.p, rs.etot, rs.dip, false, false, 0, 0);
    std::istringstream out(::testing::internal::GetCapturedStdout());
    for (std::string l; std::getline(out, l);) r.lines.push_back(l);
    r.energy = rs.etot, r.dipole.assign(rs.dip.begin(), rs.dip.end());
    return r;
  }
  // The iteration table's rows.
  static std::vector<std::string> table(const std::vector<std::string>& lines) {
    auto row = std::find(lines.begin(), lines.end(), table_header);
    std::vector<std::string> rows;
    if (row == lines.end()) return rows;
    for (++row; row != lines.end() && !row->empty() && std::isdigit(static_cast<unsigned char>(row->at(3))); ++row)
      rows.push_back(*row);
    return rows;
  }
};

TEST_F(thioether_scf, single_precision_first_solves_end_at_the_double_precision_solution) {
  for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(examples / name, name);
  std::ofstream("coord") << R"($coord
    0.00000000000000     0.00000000000000     0.00000000000000 c
    3.43930122772093     0.00000000000000     0.00000000000000 s
    4.03652961836231     3.38705051400398     0.00000000000000 c
    2.90459561753465     4.68644228576189     2.32159655010767 c
    3.40666124263427     7.53379793764436     2.32159655010767 c
    2.06017765995039     9.07947965306880    -0.44004117616420 s
   -0.68757579750273     0.97082707719761    -1.68152182306984 h
   -0.68757579750273    -1.94165415439521    -0.00000000000000 h
   -0.68757579750273     0.97082707719761     1.68152182306984 h
    3.20263454629534     4.20911486457255    -1.69458270523997 h
    6.07188782398716     3.70318809722928    -0.01246338075080 h
    4.26636922146053     3.34398857565910     5.08889674765550 cl
    0.86923741190980     4.37030470253659     2.33405993085847 h
    5.44201944825913     7.84993552086965     2.33405993085847 h
    2.57276617056730     8.35586228821292     4.01617925534764 h
    2.82654839804363    11.41603669159127     0.16442545600953 h
$end
)";
  const auto doubles = printing_scf(false);
  const auto singles = printing_scf(true);
  ASSERT_TRUE(doubles.converged);
  ASSERT_TRUE(singles.converged);
  EXPECT_NEAR(singles.energy, doubles.energy, 1e-9);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(singles.dipole[k], doubles.dipole[k], 1e-6) << k;
  const auto rows_double = table(doubles.lines), rows_single = table(singles.lines);
  ASSERT_GE(rows_double.size(), 4u);
  EXPECT_GE(rows_single.size(), rows_double.size());
  EXPECT_LE(rows_single.size(), rows_double.size() + 1);
  EXPECT_NE(rows_single[1], rows_double[1]);  // the density of iteration 2 holds single-precision rounding
}

// Pyrrole with the first fit, started from the charge-separated state of its restart file: the SCF
// converges there, and the smeared starts that search for the physical solution begin from the
// guess, made not finite here (a valence charge that only the guess reads). Each start breaks down
// at its first iteration; that counts as a start that failed, and the SCF ends as one without a
// physical solution, removing the results of an earlier run.
class trapped_pyrrole : public scratch_dir {};

TEST_F(trapped_pyrrole, a_smeared_start_that_breaks_down_counts_as_a_failed_start) {
  const fs::path trap = fixtures / "params_trap";
  for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(trap / name, name);
  fs::copy_file(trap / "vornrestart_trapped", "vornrestart");
  std::ifstream xyz(trap / "pyrrole.xyz");
  std::string line;
  std::getline(xyz, line), std::getline(xyz, line);
  std::ofstream coord("coord");
  coord << "$coord angs\n";
  for (std::string el, x, y, z; xyz >> el >> x >> y >> z;) coord << x << " " << y << " " << z << " " << el << "\n";
  coord << "$end\n";
  coord.close();
  write("gradient", "of an earlier run\n");
  vorn::run_settings rs;
  set_up_main_run(rs);
  bascom::z(1) = std::numeric_limits<double>::quiet_NaN();
  ::testing::internal::CaptureStdout();
  bool converged = true;
  // Eight DIIS generations, with which the trapped state converges in a few dozen iterations.
  EXPECT_NO_THROW(converged = vorn::scf(true, 0, rs.p, rs.etot, rs.dip, false, false, 8, 0));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(converged);
  EXPECT_NE(out.find(" reading vornrestart\n"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(" unphysical SCF solution \\(E = [^\n]*"))) << out;
  const std::string verdict = m.str();
  EXPECT_NE(verdict.find("(5000 K, cooled to 0 K) broke down at 5000 K (the SCF Fock matrix is not finite at "
                         "iteration 1"),
            std::string::npos)
      << verdict;
  EXPECT_NE(verdict.find("; from a start at 20000 K, cooled through 5000 K to 0 K, it broke down at 20000 K (the SCF"),
            std::string::npos)
      << verdict;
  EXPECT_EQ(verdict.substr(verdict.size() - 28), ": no physical solution found");
  EXPECT_NE(out.find(" no SCF convergence\n"), std::string::npos);
  EXPECT_TRUE(fs::exists("NOT_CONVERGED"));
  for (const char* name : {"energy", "vornrestart", "gradient"}) EXPECT_FALSE(fs::exists(name)) << name;
}

// Two hydrogen atoms 300 Bohr apart in one closed shell (the parameter set with every term): no
// overlap, so every matrix is diagonal and the commutator error vectors of the DIIS, used from
// iteration 1000 on, vanish exactly. With two generations the DIIS system is singular at once, and
// again two iterations after the history was cut. The printing SCF stops the run there with the DIIS
// solver's two lines (tests/e2e/test_scf_paths.py); a silent SCF ends with a breakdown that says so,
// and prints nothing.
class distant_hydrogens : public scratch_dir {};

TEST_F(distant_hydrogens, a_diis_system_singular_again_after_a_history_cut_ends_the_silent_scf) {
  for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(fixtures / "params_every_term" / name, name);
  std::ofstream("coord") << "$coord\n 0 0 0 h\n 0 0 300 h\n$end\n";
  vorn::run_settings rs;
  set_up_main_run(rs);
  vorn::farray<double, 2> p = rs.p;
  double e = 0.0;
  vorn::farray<double, 1> dip(3);
  ::testing::internal::CaptureStdout();
  vorn::scf(true, 1, p, e, dip, false, false, 2, 20);  // a start density; it does not converge
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  std::string message;
  try {
    vorn::scf(false, 1, p, e, dip, false, false, 2, 1200);
  } catch (const vorn::scf_breakdown& b) {
    message = b.message();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(message, m, std::regex(R"(the SCF's DIIS system is singular again at iteration (\d+), )"
                                                      R"(two iterations after its history was cut)")))
      << message;
  EXPECT_GE(std::stoi(m[1]), 1000);
  EXPECT_LT(std::stoi(m[1]), 1010);
}

}  // namespace
