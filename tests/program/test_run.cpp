// Whole runs in the test's own process: the fit mode's early end, with the fit-mode parameter
// directory handed to the program, so that the test writes nowhere but in its own directory, and
// the registration of every record for the reset that makes such runs independent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/kept_state.hpp"
#include "program/program.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vorn_test;

class whole_run : public vorn_test::scratch_dir {
 protected:
  // Runs the program with the words and returns its standard output, one string per line.
  std::vector<std::string> run(std::initializer_list<const char*> words, const std::string& fit_dir) {
    vorn_test::reset_all_records();
    std::vector<char*> argv{const_cast<char*>("vorn")};
    for (auto w : words) argv.push_back(const_cast<char*>(w));
    ::testing::internal::CaptureStdout();
    status_ = vorn::run_program(static_cast<int>(argv.size()), argv.data(), fit_dir);
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int status_ = -1;
};

TEST_F(whole_run, fit_mode_ends_early_when_the_stored_checksum_is_unchanged) {
  const fs::path fit = dir() / "fit";
  fs::create_directories(fit);
  for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(fixtures / "params" / name, fit / name);
  fs::copy_file(fixtures / "molecules" / "water.coord", "coord");
  const std::string fit_dir = fit.string() + "/";

  // An energy file of another parameter set: the run prints both checksums and goes on.
  write("energy", "$energy\n  1   -5.12345678901234   12.00000000000000  99.9 99.9 99.9\n$end\n");
  auto lines = run({"-fit"}, fit_dir);
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(has(lines, " reading Vorn parameter file " + fit_dir + ".vorn"));
  std::vector<std::string> found;
  for (const auto& l : lines)
    if (l.find("found energy file. checksum:") != std::string::npos) found.push_back(l);
  ASSERT_EQ(found.size(), 1u);
  double stored = 0.0, current = 0.0;
  std::istringstream(found[0].substr(found[0].find(':') + 1)) >> stored >> current;
  EXPECT_EQ(stored, 12.0);
  EXPECT_FALSE(has(lines, " no parameter change => exit"));

  // The same checksum: the run ends before the basis set-up, with status 0 and the total time.
  char second[160];
  std::snprintf(second, sizeof second, "  1   -5.12345678901234 %24.14f  99.9 99.9 99.9", current);
  write("energy", std::string("$energy\n") + second + "\n$end\n");
  // The first run went through its SCF and passed its fit data on; start the second without them.
  fs::remove(".data");
  write(".data0", "left by an earlier run\n");
  lines = run({"-fit"}, fit_dir);
  EXPECT_EQ(status_, 0);
  const auto end = std::find(lines.begin(), lines.end(), " no parameter change => exit");
  ASSERT_NE(end, lines.end());
  ASSERT_NE(end + 1, lines.end());
  EXPECT_EQ(*(end + 1), " remove energy to avoid this");
  EXPECT_FALSE(has(lines, " basis setup done."));
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("wall time for total +\\d.*"))) << lines.back();
  // Only a fit-data file that this run wrote is passed on as ".data".
  EXPECT_TRUE(fs::exists(".data0"));
  EXPECT_FALSE(fs::exists(".data"));
}

// A fit-mode run whose SCF does not converge ends with status 2 and removes the energy file with its
// checksum, so the next fit-mode run with the same parameters computes again instead of ending early.
TEST_F(whole_run, fit_mode_after_an_scf_that_did_not_converge_computes_again) {
  const fs::path fit = dir() / "fit";
  fs::create_directories(fit);
  for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(fixtures / "params" / name, fit / name);
  fs::copy_file(fixtures / "molecules" / "water.coord", "coord");
  const std::string fit_dir = fit.string() + "/";
  auto lines = run({"-fit", "-maxiter", "3"}, fit_dir);
  EXPECT_EQ(status_, 2);
  EXPECT_TRUE(has(lines, " no SCF convergence"));
  EXPECT_TRUE(fs::exists("NOT_CONVERGED"));
  for (const char* name : {"energy", "vornrestart", ".data", ".data0"}) EXPECT_FALSE(fs::exists(name)) << name;
  lines = run({"-fit"}, fit_dir);
  EXPECT_EQ(status_, 0);
  EXPECT_FALSE(has(lines, " no parameter change => exit"));
  EXPECT_TRUE(has(lines, " restart written"));
  EXPECT_TRUE(fs::exists("energy"));
  EXPECT_TRUE(fs::exists(".data"));
}

// Runs in one process start from the same state as separate runs: the reset of every record covers
// the records of every subsystem the program links and its own kept scanner lists.
TEST(KeptState, EveryRecordOfTheProgramIsRegisteredForTheReset) {
  const auto names = vorn::kept_state_names();
  for (const char* name : {"bascom", "com", "parcom", "refcom", "fitdata", "intcom", "ebascom", "eeqcom", "molsym",
                           "main program scanner"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
