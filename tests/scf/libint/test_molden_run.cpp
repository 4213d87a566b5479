// The vorn binary run with -molden as a user runs it, and its "molden.input" read back by the
// independent reader of molden_reader.hpp: the orbitals of a converged closed- and open-shell SCF are
// orthonormal in the file's basis and their occupations add up to the electron count. A run without
// -molden and a run that does not converge write no file. The molecules come from tests/fixtures,
// with its parameter set (s and p shells only, so the coefficients are written as they are).
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "molden_reader.hpp"
#include "support/scratch_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vorn_test::fixtures;

struct run_result {
  int status = -1;
  std::vector<std::string> lines;  // standard output
};

class MoldenRun : public vorn_test::scratch_dir {
 protected:
  // The molecule of tests/fixtures/molecules as "coord" in the working directory and the test
  // parameters in a home below it; an open shell gets ".UHF" with its unpaired electrons.
  void molecule(const std::string& coord, int unpaired) {
    fs::copy_file(fixtures / "molecules" / coord, "coord");
    if (unpaired > 0) write(".UHF", std::to_string(unpaired) + "\n");  // any ".UHF" means two spins
    fs::create_directories(home());
    for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(fixtures / "params" / name, home() / name);
  }
  static fs::path home() { return fs::current_path() / "home"; }

  // Runs vorn with `args` in the working directory, with HOME and VORNHOME naming the test's home
  // and standard output captured in a file there.
  static run_result run(std::vector<std::string> args) {
    const fs::path out = home() / "stdout", err = home() / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string prog = VORN_BIN;
    std::vector<char*> argv{prog.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + home().string(),
                                 "VORNHOME=" + home().string() + "/"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    run_result r;
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot start " << prog;
    int status = 0;
    if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    std::ifstream f(out);
    for (std::string l; std::getline(f, l);) r.lines.push_back(l);
    return r;
  }

  // The electron count the run reports in its set-up (" nel" and the count).
  static int electrons(const run_result& r) {
    for (const auto& l : r.lines)
      if (l.rfind(" nel ", 0) == 0) return std::stoi(l.substr(5));
    ADD_FAILURE() << "no electron count printed";
    return -1;
  }
  static bool announces_file(const run_result& r) {
    const std::vector<std::string> block{"", "<molden.input> file written.", ""};
    return std::search(r.lines.begin(), r.lines.end(), block.begin(), block.end()) != r.lines.end();
  }
};

struct converged_case {
  const char* coord;
  int unpaired;
  std::vector<int> z;
};

TEST_F(MoldenRun, convergedOrbitalsAreOrthonormalInTheFilesBasisAndHoldEveryElectron) {
  // water closed shell; the hydroxyl radical with one unpaired electron: alpha and beta blocks
  const converged_case cases[] = {{"water.coord", 0, {8, 1, 1}}, {"hydroxide.coord", 1, {8, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coord);
    fs::current_path(dir());
    fs::create_directory(c.coord);
    fs::current_path(c.coord);
    molecule(c.coord, c.unpaired);
    const run_result r = run({"-molden"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(announces_file(r));
    const vorn_test::molden_data d = vorn_test::read_molden("molden.input");
    EXPECT_EQ(d.z, c.z);
    EXPECT_LT(vorn_test::orthonormality_error(d, "Alpha"), 1e-8);
    const auto beta = std::count_if(d.orbitals.begin(), d.orbitals.end(), [](auto& o) { return o.spin == "Beta"; });
    if (c.unpaired == 0) {
      EXPECT_EQ(beta, 0);
    } else {
      EXPECT_EQ(2 * beta, static_cast<long>(d.orbitals.size()));
      EXPECT_LT(vorn_test::orthonormality_error(d, "Beta"), 1e-8);
    }
    EXPECT_NEAR(vorn_test::occupation_sum(d), electrons(r), 1e-6);
  }
}

TEST_F(MoldenRun, noFileWithoutTheOptionNorFromAnScfThatDoesNotConverge) {
  molecule("water.coord", 0);
  run_result r = run({});
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists("molden.input"));
  EXPECT_FALSE(announces_file(r));

  r = run({"-molden", "-maxiter", "1"});
  ASSERT_EQ(r.status, 2);  // the status of a run whose SCF did not converge
  EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), " no SCF convergence"), r.lines.end());
  EXPECT_FALSE(fs::exists("molden.input"));
  EXPECT_FALSE(announces_file(r));
}

}  // namespace
