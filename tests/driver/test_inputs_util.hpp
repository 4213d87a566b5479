// Shared by the input-reader tests: a scratch working directory, file writing, record resets and
// a check that a call stops the run with a given message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/fitdata.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"
#include "integrals/intcom.hpp"

namespace inputs_test {

namespace fs = std::filesystem;

inline const fs::path fixtures = VORN_FIXTURES;

// Every test runs in an empty working directory with the records at their process-start state.
class scratch_dir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("vorn-inputs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    bascom::reset(), parcom::reset(), refcom::reset(), intcom::reset();
    vorn::fitdata().reset();
  }
  void TearDown() override {
    vorn::fitdata().reset();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void write(const fs::path& name, const std::string& text) {
    if (name.has_parent_path()) fs::create_directories(name.parent_path());
    std::ofstream(name) << text;
  }
  static std::string read(const fs::path& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path old_, dir_;
};

// The message of the run stop that f() raises; fails the test when it does not stop.
template <class F>
std::string stop_message(F&& f, int status = 1) {
  try {
    f();
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.status(), status) << s.message();
    return s.message();
  }
  ADD_FAILURE() << "the run did not stop";
  return {};
}

}  // namespace inputs_test
