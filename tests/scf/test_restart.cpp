// The restart file against a Fortran program that writes and reads it with the runtime's own
// sequential unformatted layout, both ways, with the runtime's subrecord limit and with a 16-byte
// limit that splits every record; and the input errors for a file of another size, a value that is
// not finite and a directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    vorn::read_restart(theirs, b.p, b.c);
    EXPECT_TRUE(std::equal(a.p.begin(), a.p.end(), b.p.begin()));
    EXPECT_TRUE(std::equal(a.c.begin(), a.c.end(), b.c.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(limits, restart_layout,
                         ::testing::Values(layout{VORN_RESTART_REFERENCE, vorn::restart_subrecord_limit},
                                           layout{VORN_RESTART_REFERENCE_SPLIT, 16}));

TEST(restart_file, a_record_of_another_length_is_an_input_error_naming_the_file) {
  const auto dir = vorn::testing::reference_dir();
  const fs::path f = dir / "vornrestart";
  // Written for 3 AOs and one channel; read for two channels (too short), for 2 AOs (too long)
  // and truncated in its second record.
  restart_arrays written(3, 1);
  written.fill();
  vorn::write_restart(f, written.p, written.c);
  for (auto [ndim, nspin] : {std::pair{3, 2}, std::pair{2, 1}, std::pair{4, 1}}) {
    restart_arrays r(ndim, nspin);
    try {
      vorn::read_restart(f, r.p, r.c);
      ADD_FAILURE() << "read for ndim " << ndim << ", nspin " << nspin;
    } catch (const vorn::run_stop& e) {
      EXPECT_EQ(e.status(), 1);
      EXPECT_NE(e.message().find(f.string()), std::string::npos) << e.message();
    }
  }
  fs::resize_file(f, fs::file_size(f) - 12);
  restart_arrays r(3, 1);
  EXPECT_THROW(vorn::read_restart(f, r.p, r.c), vorn::run_stop);
}

TEST(restart_file, a_value_that_is_not_finite_or_a_directory_is_an_input_error_naming_the_file) {
  const auto dir = vorn::testing::reference_dir();
  const fs::path f = dir / "vornrestart";
  struct bad_value {
    bool in_density;
    double value;
    const char* record;
  };
  for (const auto& b : {bad_value{true, std::nan(""), "record 1"}, bad_value{false, HUGE_VAL, "record 2"},
                        bad_value{false, -HUGE_VAL, "record 2"}}) {
    restart_arrays written(2, 1);
    written.fill();
    (b.in_density ? written.p(2, 1) : written.c(2, 2, 1)) = b.value;
    vorn::write_restart(f, written.p, written.c);
    restart_arrays r(2, 1);
    const std::string message = vorn_test::stop_message([&] { vorn::read_restart(f, r.p, r.c); });
    EXPECT_EQ(message, "restart file " + f.string() + ", " + b.record + ": a value that is not a finite number");
  }
  fs::remove(f);
  fs::create_directory(f);
  restart_arrays r(2, 1);
  EXPECT_EQ(vorn_test::stop_message([&] { vorn::read_restart(f, r.p, r.c); }),
            "restart file " + f.string() + " is a directory");
}

TEST(restart_file, a_failed_write_leaves_no_file_behind) {
  const fs::path f = vorn::testing::reference_dir() / "no-such-dir" / "vornrestart";
  restart_arrays a(2, 1);
  EXPECT_THROW(vorn::write_restart(f, a.p, a.c), vorn::run_stop);
  EXPECT_FALSE(fs::exists(f));
}

}  // namespace
