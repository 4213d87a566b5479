// Result files written whole or not at all: the earlier file stays until the new one is complete,
// a file that is not committed leaves nothing behind, appending keeps the old content, and only the
// process that opened a file removes its temporary.
#include "common/output_file.hpp"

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

}  // namespace
