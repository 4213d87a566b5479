// A small unit-test framework for test programs built on the library: tests registered by name,
// suites run in order with one progress and one result line per test, and checks that turn a
// mismatch into an error record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "structure_io/io_support.hpp"

namespace zavo_env_testing {

using zavo_io_support::error_slot;
using text = std::optional<std::string_view>;

// A test leaves its slot empty on success and sets it on failure.
using test_procedure = std::function<void(error_slot&)>;

struct unittest_type {
  std::string name;
  test_procedure test;
  bool should_fail = false;
};

// Fills the list with a suite's tests in the order in which they run.
using collect_procedure = std::function<void(std::vector<unittest_type>&)>;

struct testsuite_type {
  std::string name;
  collect_procedure collect;
};

unittest_type new_unittest(std::string_view name, test_procedure test, bool should_fail = false);
testsuite_type new_testsuite(std::string_view name, collect_procedure collect);
// 1-based index of the first entry of that name (trailing blanks do not count), 0 when none.
int select_test(const std::vector<unittest_type>& tests, std::string_view name);
int select_suite(const std::vector<testsuite_type>& suites, std::string_view name);

// Runs every test of the suite; stat grows by the number of failed and unexpectedly passed tests.
void run_testsuite(const collect_procedure& collect, std::ostream& unit, int& stat);
// Runs the first test of that name, or lists the available tests and sets stat to -2147483647.
void run_selected(const collect_procedure& collect, std::string_view name, std::ostream& unit, int& stat);
void run_unittest(const unittest_type& test, std::ostream& unit, int& stat);

// Checks: the slot is cleared, then set with the given message (else the check's own) when the
// comparison fails; more, when given, follows the message after a line feed.
void check_stat(error_slot& error, int stat, text message = std::nullopt, text more = std::nullopt);
void check_logical(error_slot& error, bool expression, text message = std::nullopt, text more = std::nullopt);
// Passes when actual equals expected, else when |actual - expected| (divided by |expected| when
// rel) is not greater than thr; a difference that is not a number fails.
void check_float_dp(error_slot& error, double actual, double expected, text message = std::nullopt,
                    text more = std::nullopt, double thr = 2.220446049250313e-16, bool rel = false);
void check_float_sp(error_slot& error, float actual, float expected, text message = std::nullopt,
                    text more = std::nullopt, float thr = 1.1920928955078125e-07f, bool rel = false);
void check_int_i1(error_slot& error, std::int8_t actual, std::int8_t expected, text message = std::nullopt,
                  text more = std::nullopt);
void check_int_i2(error_slot& error, std::int16_t actual, std::int16_t expected, text message = std::nullopt,
                  text more = std::nullopt);
void check_int_i4(error_slot& error, std::int32_t actual, std::int32_t expected, text message = std::nullopt,
                  text more = std::nullopt);
void check_int_i8(error_slot& error, std::int64_t actual, std::int64_t expected, text message = std::nullopt,
                  text more = std::nullopt);
void check_bool(error_slot& error, bool actual, bool expected, text message = std::nullopt, text more = std::nullopt);
void check_string(error_slot& error, std::string_view actual, std::string_view expected, text message = std::nullopt,
                  text more = std::nullopt);

// The failure record of every check: status 1, the message, and "\n" + more when more is given.
void test_failed(error_slot& error, std::string_view message, text more = std::nullopt);

}  // namespace zavo_env_testing
