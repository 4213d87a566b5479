// Result files written whole or not at all: the earlier file stays until the new one is complete,
// a file that is not committed leaves nothing behind, appending keeps the old content, only the
// process that opened a file removes its temporary, and the temporaries of runs killed outright go
// at the next run while those of live runs stay.
#include "common/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/stop.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::output_file;
using output_files = vorn_test::scratch_dir;

// The names in a directory (the working directory by default).
std::set<std::string> entries(const fs::path& dir = ".") {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(output_files, the_earlier_file_stays_until_the_new_one_is_committed_whole) {
  write("energy", "earlier\n");
  {
    output_file f("energy");
    f.stream() << "$energy\n";
    f.flush();
    // Beside the final file, in the same directory, under a name of its own.
    EXPECT_EQ(f.temporary().parent_path(), fs::path());
    EXPECT_EQ(read(f.temporary()), "$energy\n");
    EXPECT_EQ(read("energy"), "earlier\n");
    f.stream() << "$end\n";
    f.commit();
  }
  EXPECT_EQ(read("energy"), "$energy\n$end\n");
  EXPECT_EQ(entries(), std::set<std::string>{"energy"});
}

TEST_F(output_files, a_file_not_committed_leaves_the_earlier_file_and_no_temporary) {
  write("gradient", "earlier\n");
  {
    output_file f("gradient");
    f.stream() << "half a gradient";
  }
  EXPECT_EQ(read("gradient"), "earlier\n");
  EXPECT_EQ(entries(), std::set<std::string>{"gradient"});
}

TEST_F(output_files, appending_keeps_the_old_content_and_a_missing_file_starts_empty) {
  write("fort.99", "old line\n");
  vorn::write_whole_file("fort.99", "new line\n", output_file::mode::append);
  EXPECT_EQ(read("fort.99"), "old line\nnew line\n");
  vorn::write_whole_file("NOT_CONVERGED", "", output_file::mode::append);
  EXPECT_TRUE(fs::exists("NOT_CONVERGED"));
  EXPECT_EQ(read("NOT_CONVERGED"), "");
  fs::create_directory("TZ");
  vorn::write_whole_file("TZ/ramanspectrum", "spectrum\n");
  EXPECT_EQ(read("TZ/ramanspectrum"), "spectrum\n");
  EXPECT_EQ(entries("TZ"), std::set<std::string>{"ramanspectrum"});
  EXPECT_EQ(entries(), (std::set<std::string>{"NOT_CONVERGED", "TZ", "fort.99"}));
}

TEST_F(output_files, a_file_that_cannot_be_written_stops_the_run_naming_it) {
  fs::create_directory("vibspec");
  vorn_test::expect_stop([] { vorn::write_whole_file("vibspec", "x\n"); },
                         "cannot write the file vibspec: Is a directory", 1, vorn::stop_stream::out);
  vorn_test::expect_stop([] { vorn::write_whole_file("no/such/directory/g98.out", "x\n"); },
                         "cannot write the file no/such/directory/g98.out: No such file or directory", 1,
                         vorn::stop_stream::out);
  EXPECT_EQ(entries(), std::set<std::string>{"vibspec"});
}

TEST_F(output_files, the_new_file_keeps_the_permissions_of_the_one_it_replaces) {
  const auto perms = [](const char* name) { return fs::status(name).permissions() & fs::perms::all; };
  const mode_t mask = ::umask(022);
  const struct {
    const char* name;
    fs::perms earlier;  // fs::perms::none: no earlier file
    fs::perms expected;
  } cases[] = {
      {"gradient", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
      {"energy", fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_read | fs::perms::owner_write},
      {"vibspec", fs::perms::none,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
  };
  for (const auto& c : cases) {
    if (c.earlier != fs::perms::none) {
      write(c.name, "earlier\n");
      fs::permissions(c.name, c.earlier);
    }
    vorn::write_whole_file(c.name, "new\n");
    EXPECT_EQ(read(c.name), "new\n") << c.name;
    EXPECT_EQ(perms(c.name), c.expected) << c.name;
  }
  ::umask(mask);
}

TEST_F(output_files, a_forked_copy_leaves_the_file_to_the_process_that_opened_it) {
  output_file f("molden.input");
  f.stream() << "[Molden Format]\n";
  f.flush();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    f.abandon();  // as a worker process unwinding through its copy would
    ::_exit(fs::exists(f.temporary()) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(f.temporary()));
  f.commit();
  EXPECT_EQ(read("molden.input"), "[Molden Format]\n");
}

// The id of a process that has ended (a child that exited and was collected).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(output_files, temporaries_of_runs_killed_outright_go_and_those_of_live_runs_stay) {
  const std::string dead = std::to_string(ended_process()), self = std::to_string(::getpid());
  const std::string locked = ".vibspec." + dead + "-2.tmp";
  const struct {
    std::string name;
    bool stays;
  } files[] = {
      {".molden.input." + dead + "-1.tmp", false},
      {".energy." + dead + "-0.tmp", false},
      {"..data." + dead + "-12.tmp", false},
      {"TZ/.ramanspectrum." + dead + "-0.tmp", false},
      {".gradient." + self + "-0.tmp", true},  // this process is alive
      {".gradient.1-0.tmp", true},             // the first process of the system
      // Its process id is free here, but a live process holds its lock: a run on another machine.
      {locked, true},
      // Other forms, or names that are not the run's files.
      {".molden.input.tmp", true},
      {".notes." + dead + "-1.tmp", true},
      {"molden.input." + dead + "-1.tmp", true},
      {".energy." + dead + "-x.tmp", true},
      {".energy." + dead + "-1.tmp.bak", true},
      {".energy." + dead + ".tmp", true},
      {".g98.out." + dead + "-1.tmp", false},
  };
  for (const auto& f : files) write(f.name, "x");
  // A directory and a link of the pattern are not temporaries of a run.
  fs::create_directory(".ramanspec." + dead + "-1.tmp");
  fs::create_symlink("elsewhere", ".vornrestart." + dead + "-1.tmp");
  const int fd = ::open(locked.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
  // A file this process is writing now.
  output_file open_now("vibspec");

  vorn::remove_stale_temporaries({"energy", "gradient", "vibspec", "ramanspec", "g98.out", "molden.input",
                                  "vornrestart", ".data", "TZ/ramanspectrum"});
  for (const auto& f : files) EXPECT_EQ(fs::exists(f.name), f.stays) << f.name;
  EXPECT_TRUE(fs::is_directory(".ramanspec." + dead + "-1.tmp"));
  EXPECT_TRUE(fs::is_symlink(".vornrestart." + dead + "-1.tmp"));
  EXPECT_TRUE(fs::exists(open_now.temporary()));
  ::close(fd);
  // Once nobody holds the lock, the temporary of the other machine's run goes too.
  vorn::remove_stale_temporaries({"vibspec"});
  EXPECT_FALSE(fs::exists(locked));
  EXPECT_TRUE(fs::exists(open_now.temporary()));
}

}  // namespace
