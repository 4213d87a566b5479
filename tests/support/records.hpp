// Every process-wide record and kept scanner state back at the process-start state, so that tests
// in one process see what separate runs see. Every fixture that touches a record uses this.
//
//   vorn_test::reset_all_records();          // anywhere in a test
//   class my_case : public vorn_test::records_test { ... };   // reset before and after each test
//
// The list of what is reset is built by the records themselves (common/kept_state.hpp): a record
// registers its reset beside its declaration, so a new record needs no change here.
#pragma once

#include <gtest/gtest.h>

#include "common/kept_state.hpp"

namespace vorn_test {

inline void reset_all_records() { vorn::reset_kept_state(); }

// A fixture whose every test starts and ends with all records reset.
class records_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_all_records(); }
  void TearDown() override { reset_all_records(); }
};

}  // namespace vorn_test
