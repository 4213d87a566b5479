// Start-up: parameter paths from the environment, the one-line control files, the time lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "program/program.hpp"
#include "driver/refcom.hpp"
#include "driver/timing.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

// Runs the test body in an empty working directory (records reset) and restores the environment.
class startup_env : public vorn_test::scratch_dir {
 protected:
  // The variables are saved here because test bodies change them freely. A variable that is unset
  // leaves its slot without a value.
  void SetUp() override {
    scratch_dir::SetUp();
    save("VORNHOME", old_vornhome_);
    save("HOME", old_home_);
  }
  // The environment belongs to the whole process, so a value left behind would reach the tests
  // that run after this one.
  void TearDown() override {
    scratch_dir::TearDown();
    restore("VORNHOME", old_vornhome_);
    restore("HOME", old_home_);
  }
  // The value is copied into a string at once, since a later setenv may invalidate the pointer
  // getenv returned. A variable set to an empty text gives a slot holding "", which is distinct
  // from an empty slot.
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  // An empty slot means the variable was unset, so it is removed again and not set to "".
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) ::setenv(name, slot->c_str(), 1); else ::unsetenv(name);
  }

  // Runs the start-up as if the program had been called with `words`, and returns the settings it
  // filled; the records in bascom are changed as a side effect. A test that checks the installed
  // set passes its own prefix as `installed`.
  vorn::run_settings start(std::initializer_list<const char*> words = {},
                           const std::string& installed = vorn::installed_parameter_prefix()) {
    // The program name takes place 0, so the words are counted from 1 as in a real call. The
    // const_cast only fits the char** parameter: the pointers still refer to constant text.
    std::vector<char*> argv{const_cast<char*>("vorn")};
    for (auto w : words) argv.push_back(const_cast<char*>(w));
    vorn::run_settings rs;
    ::testing::internal::CaptureStdout();
    // When this throws, the next line is not reached and the capture stays open. A test that
    // expects a stop must therefore call GetCapturedStdout itself, because googletest allows one
    // stdout capture at a time and the next start() would abort.
    vorn::startup(static_cast<int>(argv.size()), argv.data(), rs, vorn::default_fit_dir, installed);
    printed_ = ::testing::internal::GetCapturedStdout();
    return rs;
  }

  std::optional<std::string> old_vornhome_, old_home_;
  std::string printed_;
};

TEST_F(startup_env, parameter_directory_follows_vornhome_then_home_then_the_working_directory) {
  struct row {
    const char* vornhome;  // nullptr: unset
    const char* home;
    const char* pname;
  };
  // A final slash is not doubled, and leading blanks are dropped. An empty VORNHOME counts as
  // unset and gives way to HOME, but one of blanks only counts as set: it leads to the working
  // directory although HOME is given.
  const row rows[] = {
      {nullptr, nullptr, "./.vorn"},       {"/opt/par", nullptr, "/opt/par/.vorn"},
      {"/opt/par/", nullptr, "/opt/par/.vorn"}, {"", "/home/u", "/home/u/.vorn"},
      {"   ", "/home/u", "./.vorn"},       {"  /opt/x", nullptr, "/opt/x/.vorn"},
  };
  for (const auto& r : rows) {
    // Both variables are set or removed in each row, so that nothing carries over from the row
    // before.
    if (r.vornhome) ::setenv("VORNHOME", r.vornhome, 1); else ::unsetenv("VORNHOME");
    if (r.home) ::setenv("HOME", r.home, 1); else ::unsetenv("HOME");
    const auto rs = start();
    EXPECT_EQ(rs.pname, r.pname) << "VORNHOME=" << (r.vornhome ? r.vornhome : "(unset)");
  }
}

TEST_F(startup_env, a_parameter_directory_that_holds_none_of_the_files_gives_way_to_the_installed_set) {
  namespace fs = std::filesystem;
  // Three directories are compared: the installed one with all three files, "empty" with none and
  // "partial" with one.
  const fs::path installed = dir() / "prefix" / "share" / "vorn", user = dir() / "user";
  fs::create_directories(installed);
  fs::create_directories(user / "empty");
  fs::create_directories(user / "partial");
  // Files without content are enough, as only the chosen paths are checked.
  for (const char* name : {".vorn", ".basisq", ".eeq"}) write(installed / name, "");
  write(user / "partial" / ".vorn", "");
  // The prefix is joined to the file name as it is, so it has to end in a slash.
  const std::string from_installed = installed.string() + "/";
  struct row {
    const char* vornhome;  // below user/; nullptr: VORNHOME and HOME unset (the working directory)
    std::string installed_prefix;
    std::string prefix;
  };
  // The choice is made for the directory as a whole: with "partial" the two absent files are still
  // named in the user's directory. In the fourth row the installed directory does not exist, so
  // the user's path is kept although it holds nothing.
  const row rows[] = {
      {"empty", from_installed, from_installed},
      {nullptr, from_installed, from_installed},
      {"partial", from_installed, (user / "partial").string() + "/"},  // one file: the user's directory
      {"empty", (installed.parent_path() / "none").string() + "/", (user / "empty").string() + "/"},
      {"empty", "", (user / "empty").string() + "/"},  // no installed directory known
      {nullptr, "", "./"},
  };
  ::unsetenv("HOME");
  for (const auto& r : rows) {
    if (r.vornhome) ::setenv("VORNHOME", (user / r.vornhome).c_str(), 1); else ::unsetenv("VORNHOME");
    const auto rs = start({}, r.installed_prefix);
    EXPECT_EQ(rs.pname, r.prefix + ".vorn") << (r.vornhome ? r.vornhome : "(unset)") << " " << r.installed_prefix;
    EXPECT_EQ(rs.bname, r.prefix + ".basisq");
    EXPECT_EQ(rs.hname, r.prefix + ".eeq");
  }
  // An option still names its own file; the others come from the installed set.
  ::setenv("VORNHOME", (user / "empty").c_str(), 1);
  // The option's name is taken as given, without a directory in front.
  const auto rs = start({"-p", "mine.vorn"}, from_installed);
  EXPECT_EQ(rs.pname, "mine.vorn");
  EXPECT_EQ(rs.bname, from_installed + ".basisq");
}

TEST_F(startup_env, a_directory_variable_longer_than_its_buffer_falls_back_to_home) {
  // With the slash this is 4201 characters. The expected path is the one from HOME, not a
  // shortened VORNHOME.
  const std::string long_dir = "/" + std::string(4200, 'a');
  ::setenv("VORNHOME", long_dir.c_str(), 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(start().bname, "/home/u/.basisq");
}

TEST_F(startup_env, long_parameter_paths_are_kept_whole) {
  // These 302 characters are accepted, unlike the 4201 of the test above, and the whole path has
  // to come back in the settings.
  const std::string dir = "/" + std::string(300, 'p') + "/";
  ::setenv("VORNHOME", dir.c_str(), 1);
  const auto rs = start();
  EXPECT_EQ(rs.pname, dir + ".vorn");
  EXPECT_EQ(rs.hname, dir + ".eeq");
}

TEST_F(startup_env, uhf_file_sets_unpaired_electrons_spin_channels_and_level_shift) {
  struct row {
    const char* text;
    int nopen;
    double lshift;
  };
  // The second number is a level shift only when the line holds exactly two numbers: "2 0.5" gives
  // 0.5, while "2 0.5 7" gives 0.0. A word after the count is no number and leaves the shift at
  // 0.0.
  const row rows[] = {{"2\n", 2, 0.0}, {"2 0.5\n", 2, 0.5}, {"2 0.5 7\n", 2, 0.0}, {"2 unpaired\n", 2, 0.0}};
  for (const auto& r : rows) {
    // These records outlive a call of start(). Without the reset, the 2 of one row could satisfy
    // the check of the next even if the file were not read.
    bascom::nopen = 0, bascom::nspin = 1, bascom::lshift = 0.0;
    write(".UHF", r.text);
    start();
    EXPECT_EQ(bascom::nopen, r.nopen) << r.text;
    EXPECT_EQ(bascom::nspin, 2) << r.text;
    EXPECT_EQ(bascom::lshift, r.lshift) << r.text;
  }
}

TEST_F(startup_env, chrg_file_sets_the_total_charge_and_grad_file_requests_the_gradient) {
  write(".CHRG", "-1\n");
  // The mere presence of this file is the request, so it may be empty; .CHRG has to hold a number.
  write(".GRAD", "");
  const auto rs = start();
  EXPECT_EQ(bascom::chrg, -1.0);
  EXPECT_TRUE(rs.grad);
  // Without a .UHF file the run keeps one spin channel.
  EXPECT_EQ(bascom::nspin, 1);
}

TEST_F(startup_env, an_empty_control_file_is_an_input_error) {
  write(".CHRG", "");
  EXPECT_THROW(start(), vorn::run_stop);
  ::testing::internal::GetCapturedStdout();
}

TEST_F(startup_env, options_clamp_their_numbers) {
  // Negative values become 0 and the counts lose their fraction, so 2.9 gives 2; the threshold 0.5
  // passes unchanged.
  const auto rs = start({"-tel", "-5", "-maxiter", "2.9", "-diisgen", "-3", "-symthr", "0.5"});
  EXPECT_EQ(bascom::scf_tel, 0.0);
  EXPECT_EQ(rs.maxiter, 2);
  EXPECT_EQ(rs.diisgen, 0);
  EXPECT_EQ(rs.symthr, 0.5);

  // The fraction is dropped before the bound matters: 1000000.5 is accepted as 1000000, while
  // 1000001 below is refused.
  const auto largest = start({"-maxiter", "1000000.5", "-diisgen", "1000000.5"});
  EXPECT_EQ(largest.maxiter, 1000000);
  EXPECT_EQ(largest.diisgen, 1000000);
  // A count beyond its bound is refused before it is made an integer: the SCF counts one iteration
  // past its limit, and a DIIS history longer than the iterations never fills.
  for (const auto& [option, unit] : {std::pair{"-maxiter", "iterations"}, std::pair{"-diisgen", "generations"}})
    for (const char* v : {"1000001", "3e9", "1e30"}) {
      const std::string message = vorn_test::stop_message([&] { start({option, v}); });
      ::testing::internal::GetCapturedStdout();
      EXPECT_NE(message.find(std::string("option ") + option + ": "), std::string::npos) << message;
      EXPECT_NE(message.find(std::string(" ") + unit + " are beyond the bound of 1000000"), std::string::npos)
          << message;
    }

  // A value beyond the range of a double is no number to clamp.
  for (const char* option : {"-tel", "-maxiter", "-diisgen", "-symthr"}) {
    // 1e99999 overflows a double, whereas the 1e30 above is finite and gets the message about the
    // bound.
    const std::string message = vorn_test::stop_message([&] { start({option, "1e99999"}); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, std::string("option ") + option + " needs a finite number, got \"1e99999\"");
  }
}

TEST_F(startup_env, a_file_option_without_a_name_is_an_input_error) {
  for (const char* option : {"-c", "-p", "-b", "-e"}) {
    for (bool blank_word : {false, true}) {
      // A word of blanks only is treated like a missing word, so both forms have to give the same
      // message.
      const std::string message =
          vorn_test::stop_message([&] { blank_word ? start({option, " "}) : start({option}); });
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(message, std::string("option ") + option + " needs a file name");
    }
  }
  // The next word is the name, whatever it looks like.
  const auto rs = start({"-c", "-grad"});
  // The word "-grad" is used up as the file name and is not read again as an option, hence no
  // gradient request.
  EXPECT_EQ(rs.cname, "-grad");
  EXPECT_FALSE(rs.grad);
}

TEST_F(startup_env, a_control_number_out_of_range_fractional_or_not_finite_is_an_input_error) {
  // Values after the first are examined too: "-1 NaN" starts with a valid charge and is still
  // refused.
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {".UHF", "1e30\n", "control file .UHF holds a number out of range"},
      {".CHRG", "1e30\n", "control file .CHRG holds a number out of range"},
      {".CHRG", "0.5\n", "control file .CHRG: the charge 0.5 is not a whole number"},
      {".CHRG", "-1 NaN\n", "control file .CHRG holds a value that is not finite (\"NaN\")"},
      {".UHF", "0 nan\n", "control file .UHF holds a value that is not finite (\"nan\")"},
      {".UHF", "2 -Infinity\n", "control file .UHF holds a value that is not finite (\"-Infinity\")"},
  };
  for (const auto& c : cases) {
    write(c.name, c.text);
    const std::string message = vorn_test::stop_message([&] { start(); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A file left here would be read by the next case as well and could stop the run with the
    // wrong message.
    std::filesystem::remove(c.name);
  }
}

// The stored checksum is the third number of the energy file's second line.
TEST_F(startup_env, fit_mode_ends_early_only_when_the_stored_checksum_is_within_1e_10) {
  vorn::run_settings rs;
  rs.fit = true;
  refcom::checksum = 64.5;
  struct row {
    const char* second_line;
    bool ends;
  };
  // Against 64.5 the first checksum differs by 1e-11, within the limit, and the second by 1e-9,
  // beyond it. The numbers after the third are fillers that must not be used.
  const row rows[] = {
      {"  1     -5.12345678901234       64.50000000001000  99.9 99.9 99.9", true},
      {"  1     -5.12345678901234       64.50000000100000  99.9 99.9 99.9", false},
  };
  for (const auto& r : rows) {
    write("energy", std::string("$energy\n") + r.second_line + "\n$end\n");
    ::testing::internal::CaptureStdout();
    bool ended = false;
    // The early end arrives as an exception with status 0, which marks it as a regular end and not
    // an error.
    try {
      vorn::fit_mode_early_end(rs);
    } catch (const vorn::run_stop& s) {
      ended = true;
      EXPECT_EQ(s.status(), 0);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ended, r.ends) << r.second_line;
    // This line is printed in both rows, as both checksums round to the same seven decimals.
    EXPECT_EQ(out.rfind("  found energy file. checksum:   64.5000000", 0), 0u) << out;
    // Comparing with r.ends checks both directions: the exit notice has to appear when the run
    // ends and be absent when it goes on.
    EXPECT_EQ(out.find(" no parameter change => exit\n remove energy to avoid this\n") != std::string::npos, r.ends)
        << out;
  }

  // An energy file of one line disables the check.
  write("energy", "$energy\n");
  ::testing::internal::CaptureStdout();
  vorn::fit_mode_early_end(rs);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  // A second line without a third number holds no checksum: no number of an earlier scan stands in.
  for (const char* second : {"  no checksum here", "  1  -5.1", "  1  -5.1  1e99999"}) {
    write("energy", std::string("$energy\n") + second + "\n$end\n");
    vorn_test::expect_stop([&] { vorn::fit_mode_early_end(rs); }, "energy, line 2: holds no parameter checksum (the third number of the line)");
  }
}

TEST(prtime, prints_one_of_four_layouts_by_the_largest_unit) {
  struct row {
    double seconds;
    const char* line;
  };
  // The units are split off from the largest down: 3725 = 3600 + 2 * 60 + 5, and 90061 = 86400 +
  // 3600 + 60 + 1. Seconds alone have two decimals, and one decimal beside larger units.
  const row rows[] = {
      {5.0, "wall time for total    5.00 s\n"},
      {0.0, "wall time for total    0.00 s\n"},
      {125.0, "wall time for total    2 m  5.0 s\n"},
      {3725.0, "wall time for total    1 h  2 m  5.0 s\n"},
      {90061.0, "wall time for total    1 d  1 h  1 m  1.0 s\n"},
  };
  for (const auto& r : rows) {
    ::testing::internal::CaptureStdout();
    // With a start of 0.0 the second time is itself the elapsed time.
    vorn::prtime(6, 0.0, r.seconds, "total   ");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.line);
  }
}

}  // namespace
