// The main program's start-up and set-up up to the integrals, as a run with the parameter files
// ".vorn", ".basisq" and ".eeq" and the file "coord" of the working directory does it; standard
// output is discarded.
//
//   vorn::run_settings rs;
//   vorn_test::set_up_main_run(rs);   // then vorn::scf(true, 0, rs.p, rs.etot, rs.dip, ...)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program.hpp"
#include "scf/scf.hpp"
#include "support/records.hpp"
#include "support/scratch_dir.hpp"

namespace vorn_test {

inline void set_up_main_run(vorn::run_settings& rs) {
  reset_all_records();
  rs = vorn::run_settings{};
  std::vector<std::string> words{"vorn", "-p", ".vorn", "-b", ".basisq", "-e", ".eeq"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  ::testing::internal::CaptureStdout();
  vorn::startup(static_cast<int>(argv.size()), argv.data(), rs);
  vorn::read_and_set_up(rs);
  vorn::charges_and_basis(rs);
  vorn::projector_basis_and_integrals(rs);
  ::testing::internal::GetCapturedStdout();
}

// A test on the bundled example's water (examples/: parameter files and coord) after the main
// program's set-up and printing SCF, in a scratch directory of its own; output discarded.
class bundled_water_after_main_scf : public scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    const fs::path examples = fixtures / ".." / ".." / "examples";
    for (const char* name : {".vorn", ".basisq", ".eeq", "coord"}) fs::copy_file(examples / name, name);
    set_up_main_run(rs_);
    ::testing::internal::CaptureStdout();
    converged_ = vorn::scf(true, 0, rs_.p, rs_.etot, rs_.dip, false, false, 0, 0);
    ::testing::internal::GetCapturedStdout();
  }
  vorn::run_settings rs_;
  bool converged_ = false;
};

}  // namespace vorn_test
