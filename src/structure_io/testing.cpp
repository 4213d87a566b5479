// Unit-test framework: registration, suite runs with their report lines, and the checks.
#include "structure_io/testing.hpp"

#include <cmath>

namespace zavo_env_testing {

namespace {

// Texts compared with trailing blanks not counting.
bool same_text(std::string_view a, std::string_view b) {
  // Leading blanks and letter case still count: "ab  " equals "ab", but " ab" does not.
  return zavo_io_support::trim_right(a) == zavo_io_support::trim_right(b);
}

// Common end of the check_* functions. Clearing the slot first means a passing check erases the
// failure of an earlier one, so a test has to look at the slot after each check, before making the
// next.
void check(error_slot& error, bool pass, std::string_view own, text message, text more) {
  error.reset();
  // The check's own text is used when no message was passed; a message that is given but empty
  // still replaces it.
  if (!pass) test_failed(error, message ? *message : own, more);
}

template <class Real>
bool float_pass(Real actual, Real expected, Real thr, bool rel) {
  // Exact equality comes first because equal infinities, or 0 against 0 with rel, would otherwise
  // give a NaN difference and fail.
  if (actual == expected) return true;
  Real diff = std::abs(actual - expected);
  // With actual 101 and expected 100 the difference becomes 0.01. An expected value of zero turns
  // a nonzero difference into infinity, which exceeds any finite thr.
  if (rel) diff /= std::abs(expected);
  // NaN compares false with everything, so !(diff > thr) alone would let it pass. A difference
  // equal to thr passes.
  return !std::isnan(diff) && !(diff > thr);
}

template <class Entry>
int select_by_name(const std::vector<Entry>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (same_text(list[i].name, name)) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

unittest_type new_unittest(std::string_view name, test_procedure test, bool should_fail) {
  return unittest_type{std::string(name), std::move(test), should_fail};
}

testsuite_type new_testsuite(std::string_view name, collect_procedure collect) {
  return testsuite_type{std::string(name), std::move(collect)};
}

int select_test(const std::vector<unittest_type>& tests, std::string_view name) { return select_by_name(tests, name); }

int select_suite(const std::vector<testsuite_type>& suites, std::string_view name) {
  return select_by_name(suites, name);
}

void run_unittest(const unittest_type& test, std::ostream& unit, int& stat) {
  error_slot error;
  // An exception thrown by the test is not caught here: it leaves the runner before a result line
  // is written and ends the rest of the suite.
  test.test(error);
  const char* tag = nullptr;
  if (!error) {
    tag = test.should_fail ? "[UNEXPECTED PASS]" : "[PASSED]";
  } else {
    tag = test.should_fail ? "[EXPECTED FAIL]" : "[FAILED]";
  }
  // Counts a test when its outcome differs from the expected one. The count is added to stat,
  // never reset, so the caller sets the starting value and can sum several suites.
  if (bool(error) != test.should_fail) ++stat;
  unit << "       ... " << test.name << ' ' << tag << '\n';
  // Written for expected failures too, so the report shows which error was raised.
  if (error) unit << "  Message: " << error->message << '\n';
  // Flushing after each test keeps the finished results visible if a later test crashes the
  // process.
  unit.flush();
}

void run_testsuite(const collect_procedure& collect, std::ostream& unit, int& stat) {
  std::vector<unittest_type> tests;
  collect(tests);
  const std::size_t n = tests.size();
  for (std::size_t i = 0; i < n; ++i) {
    unit << "  Starting " << tests[i].name << " ... (" << i + 1 << '/' << n << ")\n";
    run_unittest(tests[i], unit, stat);
  }
}

void run_selected(const collect_procedure& collect, std::string_view name, std::ostream& unit, int& stat) {
  std::vector<unittest_type> tests;
  collect(tests);
  const int i = select_test(tests, name);
  if (i > 0) {
    // select_test counts from 1, the vector from 0.
    run_unittest(tests[static_cast<std::size_t>(i - 1)], unit, stat);
    return;
  }
  unit << "  Available tests:\n";
  for (const auto& t : tests) unit << "  - " << t.name << '\n';
  // Replaces the count instead of adding to it. The value is negative, so a caller that tests for
  // stat > 0 would miss the unknown name.
  stat = -2147483647;
}

void test_failed(error_slot& error, std::string_view message, text more) {
  std::string full(message);
  if (more) {
    full += '\n';
    full += *more;
  }
  zavo_env_error::fatal_error(error, full);
}

void check_stat(error_slot& error, int stat, text message, text more) {
  check(error, stat == 0, "Non-zero exit code encountered", message, more);
}

void check_logical(error_slot& error, bool expression, text message, text more) {
  check(error, expression, "Condition not fullfilled", message, more);
}

void check_float_dp(error_slot& error, double actual, double expected, text message, text more, double thr, bool rel) {
  check(error, float_pass(actual, expected, thr, rel), "Floating point value missmatch", message, more);
}

// The arithmetic stays in single precision, matching the single-precision default of thr.
void check_float_sp(error_slot& error, float actual, float expected, text message, text more, float thr, bool rel) {
  check(error, float_pass(actual, expected, thr, rel), "Floating point value missmatch", message, more);
}

// Arguments are converted to the parameter type before the comparison, so a wider value may
// already have lost its high bits; larger integers belong in the wider variants.
void check_int_i1(error_slot& error, std::int8_t actual, std::int8_t expected, text message, text more) {
  check(error, actual == expected, "Integer value missmatch", message, more);
}

void check_int_i2(error_slot& error, std::int16_t actual, std::int16_t expected, text message, text more) {
  check(error, actual == expected, "Integer value missmatch", message, more);
}

void check_int_i4(error_slot& error, std::int32_t actual, std::int32_t expected, text message, text more) {
  check(error, actual == expected, "Integer value missmatch", message, more);
}

void check_int_i8(error_slot& error, std::int64_t actual, std::int64_t expected, text message, text more) {
  check(error, actual == expected, "Integer value missmatch", message, more);
}

void check_bool(error_slot& error, bool actual, bool expected, text message, text more) {
  check(error, actual == expected, "Logical value missmatch", message, more);
}

void check_string(error_slot& error, std::string_view actual, std::string_view expected, text message, text more) {
  check(error, same_text(actual, expected), "Character value missmatch", message, more);
}

}  // namespace zavo_env_testing
