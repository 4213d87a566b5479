// The restart file against a Fortran program that writes and reads it with the runtime's own
// sequential unformatted layout, both ways, with the runtime's subrecord limit and with a 16-byte
// limit that splits every record; and the reasons given for a file that cannot be used: another
// size, cut short, not of this layout, a value that is not finite, a directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../common/reference_program.hpp"
#include "support/stop.hpp"
#include "common/stop.hpp"
#include "scf/restart.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::farray;

struct restart_arrays {
  farray<double, 2> p;
  farray<double, 3> c;
  restart_arrays(int ndim, int nspin) : p(ndim * (ndim + 1) / 2, nspin), c(ndim, ndim, nspin) {}
  // The values the Fortran program writes.
  void fill() {
    for (int s = 1; s <= p.extent(2); ++s) {
      for (int k = 1; k <= p.extent(1); ++k) p(k, s) = k + 1000 * s;
      for (int i = 1; i <= c.extent(1); ++i)
        for (int m = 1; m <= c.extent(1); ++m) c(m, i, s) = m + i / 1000.0 + 10 * s;
    }
  }
};

std::vector<char> bytes_of(const fs::path& f) {
  std::ifstream is(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
}

struct layout {
  const char* program;
  std::int64_t limit;
};

class restart_layout : public ::testing::TestWithParam<layout> {};

TEST_P(restart_layout, files_agree_with_the_fortran_runtime_both_ways) {
  const auto dir = vorn::testing::reference_dir();
  for (const int nspin : {1, 2}) {
    const int ndim = 3;
    const fs::path theirs = dir / ("fortran" + std::to_string(nspin)), ours = dir / ("ours" + std::to_string(nspin));
    vorn::testing::run_reference(GetParam().program, {"write", theirs.string(), "3", std::to_string(nspin)}, {},
                                 dir / "out");
    restart_arrays a(ndim, nspin);
    a.fill();
    vorn::write_restart(ours, a.p, a.c, GetParam().limit);
    EXPECT_EQ(bytes_of(ours), bytes_of(theirs)) << "nspin " << nspin;

    // Ours read by the Fortran program: every value comes back.
    const auto lines = vorn::testing::run_reference(GetParam().program, {"read", ours.string(), "3",
                                                                         std::to_string(nspin)}, {}, dir / "out");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(a.p.size() + a.c.size()));
    std::size_t k = 0;
    for (double v : a.p) EXPECT_EQ(std::stod(lines[k++]), v);
    for (double v : a.c) EXPECT_EQ(std::stod(lines[k++]), v);

    // Theirs read by ours.
    restart_arrays b(ndim, nspin);
    EXPECT_EQ(vorn::read_restart(theirs, b.p, b.c), "");
    EXPECT_TRUE(std::equal(a.p.begin(), a.p.end(), b.p.begin()));
    EXPECT_TRUE(std::equal(a.c.begin(), a.c.end(), b.c.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(limits, restart_layout,
                         ::testing::Values(layout{VORN_RESTART_REFERENCE, vorn::restart_subrecord_limit},
                                           layout{VORN_RESTART_REFERENCE_SPLIT, 16}));

TEST(restart_file, a_file_that_cannot_be_used_is_reported_with_the_reason) {
  const auto dir = vorn::testing::reference_dir();
  const fs::path f = dir / "vornrestart";
  // Each case writes the file for 3 AOs and one channel (records of 6 and 9 values, 56 and 80 bytes
  // with their framing), spoils it and reads it for ndim AOs and nspin channels.
  struct spoilt {
    const char* name;
    int ndim, nspin;
    std::function<void(restart_arrays&)> change_values;
    std::function<void()> change_file;
    std::string why;
  };
  const auto none = [](restart_arrays&) {};
  const auto keep = [] {};
  const auto cut = [&](std::uintmax_t bytes) { return [&, bytes] { fs::resize_file(f, bytes); }; };
  const spoilt cases[] = {
      {"two spin channels", 3, 2, none, keep,
       "was written for another basis size or spin state (record 1 holds 6 numbers, this run needs 12)"},
      {"a smaller basis", 2, 1, none, keep,
       "was written for another basis size or spin state (record 1 holds 6 numbers, this run needs 3)"},
      {"a larger basis", 4, 1, none, keep,
       "was written for another basis size or spin state (record 1 holds 6 numbers, this run needs 10)"},
      {"cut inside record 2", 3, 1, none, cut(100), "is incomplete (the file ends inside record 2)"},
      {"cut after record 1", 3, 1, none, cut(56), "is incomplete (the file ends inside record 2)"},
      {"cut inside record 1", 3, 1, none, cut(30), "is incomplete (the file ends inside record 1)"},
      {"cut inside a longer record", 2, 1, none, cut(30), "is incomplete (the file ends inside record 1)"},
      {"empty", 3, 1, none, cut(0), "is incomplete (the file ends inside record 1)"},
      {"text", 3, 1, none,
       [&] { std::ofstream(f) << "this is no restart file, but some text of a few dozen bytes\n"; },
       "is not a restart file (record 1 is not framed by its length)"},
      {"NaN in the density", 3, 1, [](restart_arrays& a) { a.p(2, 1) = std::nan(""); }, keep,
       "holds a value that is not a finite number (record 1)"},
      {"infinity in the orbitals", 3, 1, [](restart_arrays& a) { a.c(2, 2, 1) = -HUGE_VAL; }, keep,
       "holds a value that is not a finite number (record 2)"},
      {"a directory", 3, 1, none,
       [&] {
         fs::remove(f);
         fs::create_directory(f);
       },
       "is a directory"},
      // A named pipe that no process writes would block the reader for ever.
      {"a named pipe", 3, 1, none,
       [&] {
         fs::remove(f);
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       },
       "is not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(f);
    restart_arrays written(3, 1);
    written.fill();
    c.change_values(written);
    vorn::write_restart(f, written.p, written.c);
    c.change_file();
    restart_arrays r(c.ndim, c.nspin);
    EXPECT_EQ(vorn::read_restart(f, r.p, r.c), c.why) << c.name;
  }
  fs::remove_all(f);
}

TEST(restart_file, a_failed_write_leaves_no_file_behind) {
  const fs::path f = vorn::testing::reference_dir() / "no-such-dir" / "vornrestart";
  restart_arrays a(2, 1);
  EXPECT_THROW(vorn::write_restart(f, a.p, a.c), vorn::run_stop);
  EXPECT_FALSE(fs::exists(f));
}

}  // namespace
