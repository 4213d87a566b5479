// A test that runs in an empty working directory of its own under the system's temporary directory,
// with every record reset; the directory is removed afterwards. Files the code under test writes
// into its working directory therefore never land outside the test's own directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/records.hpp"

namespace vorn_test {

namespace fs = std::filesystem;

// tests/fixtures: molecules, parameter files and reference outputs.
inline const fs::path fixtures = VORN_FIXTURES;

class scratch_dir : public records_test {
 protected:
  void SetUp() override {
    records_test::SetUp();
    old_ = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vorn-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    records_test::TearDown();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Writes `text` to `name` (relative to the working directory), creating its directories.
  static void write(const fs::path& name, const std::string& text) {
    if (name.has_parent_path()) fs::create_directories(name.parent_path());
    std::ofstream(name) << text;
  }
  static std::string read(const fs::path& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The test's own directory (the working directory while the test runs).
  const fs::path& dir() const { return dir_; }

  fs::path old_, dir_;
};

}  // namespace vorn_test
