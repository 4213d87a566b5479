// Environment helpers and the unit-test framework offered with the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "structure_io/system.hpp"
#include "structure_io/testing.hpp"

namespace zt = zavo_env_testing;

namespace {

// Sets or unsets an environment variable for the length of a scope.
class scoped_env {
 public:
  // A null value unsets the variable. The previous value is copied before the change, because the
  // pointer from getenv may no longer be valid after setenv or unsetenv.
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Puts back the saved value, or unsets the variable if there was none, also when a failed ASSERT
  // leaves the test early.
  ~scoped_env() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed here
  // do.
  const char* name_;
  // Without a value the variable was unset before, which differs from being set to an empty
  // string.
  std::optional<std::string> old_;
};

}  // namespace

TEST(Environment, ArgumentsAndVariables) {
  // Starting from "old" shows that a failed lookup clears the value instead of leaving it as it
  // was.
  std::optional<std::string> value = "old";
  zavo_env_system::get_argument(0, value);
  ASSERT_TRUE(value);
  // Argument 0 is the program itself, so the test executable's name or path must contain this
  // text.
  EXPECT_NE(value->find("test_structure_io"), std::string::npos);
  zavo_env_system::get_argument(100000, value);
  EXPECT_FALSE(value);
  value = "old";
  zavo_env_system::get_argument(-1, value);
  EXPECT_FALSE(value);

  scoped_env empty("VORN_TEST_EMPTY", "");
  scoped_env unset("VORN_TEST_UNSET", nullptr);
  value = "old";
  // Blanks at the end of the name are dropped, and a variable set to nothing gives an empty
  // string, not a missing value.
  zavo_env_system::get_variable("VORN_TEST_EMPTY  ", value);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "");
  zavo_env_system::get_variable("VORN_TEST_UNSET", value);
  EXPECT_FALSE(value);
}

// OS must be exactly "Windows_NT", case included, and then outweighs OSTYPE; otherwise msys or
// cygwin in OSTYPE decides.
TEST(Environment, WindowsOrUnix) {
  const struct {
    const char* os;
    const char* ostype;
    bool windows;
  } cases[] = {
      {"Windows_NT", "linux-gnu", true}, {nullptr, "msys", true},  {nullptr, "cygwin", true},
      {"windows_nt", "linux-gnu", false}, {nullptr, nullptr, false}, {"", "", false},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for each row, so the settings of the machine running the
    // test cannot affect the result.
    scoped_env os("OS", c.os);
    scoped_env ostype("OSTYPE", c.ostype);
    EXPECT_EQ(zavo_env_system::is_windows(), c.windows) << (c.os ? c.os : "-") << " " << (c.ostype ? c.ostype : "-");
    EXPECT_EQ(zavo_env_system::is_unix(), !c.windows);
  }
}

namespace {

void passing(zt::error_slot& error) { zt::check_logical(error, true); }
void failing(zt::error_slot& error) { zt::check_int_i4(error, 1, 2, std::nullopt, "more text"); }

void three_tests(std::vector<zt::unittest_type>& tests) {
  tests = {zt::new_unittest("first", passing), zt::new_unittest("second", failing), zt::new_unittest("third", passing)};
}

}  // namespace

TEST(UnitTestFramework, SuiteReportAndCounter) {
  std::ostringstream out;
  int stat = 5;
  zt::run_testsuite(three_tests, out, stat);
  // Failures are added to the counter passed in: 5 and the one failing test make 6.
  EXPECT_EQ(stat, 6);
  EXPECT_EQ(out.str(),
            "  Starting first ... (1/3)\n"
            "       ... first [PASSED]\n"
            "  Starting second ... (2/3)\n"
            "       ... second [FAILED]\n"
            "  Message: Integer value missmatch\nmore text\n"
            "  Starting third ... (3/3)\n"
            "       ... third [PASSED]\n");

  // Expected failures count only when they pass.
  std::ostringstream expected;
  stat = 0;
  zt::run_unittest(zt::new_unittest("xfail", failing, true), expected, stat);
  zt::run_unittest(zt::new_unittest("xpass", passing, true), expected, stat);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(expected.str(),
            "       ... xfail [EXPECTED FAIL]\n  Message: Integer value missmatch\nmore text\n"
            "       ... xpass [UNEXPECTED PASS]\n");

  std::ostringstream selected;
  stat = 0;
  // Blanks after the name are ignored here too, and a test run alone gets no "Starting" line.
  zt::run_selected(three_tests, "second  ", selected, stat);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(selected.str().substr(0, 28), "       ... second [FAILED]\n ");
  std::ostringstream listing;
  zt::run_selected(three_tests, "none", listing, stat);
  // An unknown name runs nothing, lists the tests and overwrites the counter, which was 1, with
  // this value.
  EXPECT_EQ(stat, -2147483647);
  EXPECT_EQ(listing.str(), "  Available tests:\n  - first\n  - second\n  - third\n");

  const std::vector<zt::testsuite_type> suites = {zt::new_testsuite("a", three_tests), zt::new_testsuite("b", three_tests)};
  // Positions count from 1, which leaves 0 free to mean that nothing was found. Of two equal names
  // the first wins.
  EXPECT_EQ(zt::select_suite(suites, "b"), 2);
  EXPECT_EQ(zt::select_suite(suites, "c"), 0);
  std::vector<zt::unittest_type> twice = {zt::new_unittest("x", passing), zt::new_unittest("x", failing)};
  EXPECT_EQ(zt::select_test(twice, "x"), 1);
}

TEST(UnitTestFramework, ChecksAndTheirMessages) {
  zt::error_slot error;
  const double eps = 2.220446049250313e-16;
  zt::check_float_dp(error, 1.0, 1.0 + eps);
  EXPECT_FALSE(error);
  // The default tolerance lets a difference of one eps pass but not of two.
  zt::check_float_dp(error, 1.0, 1.0 + 2 * eps);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Floating point value missmatch");
  EXPECT_EQ(error->status, 1);
  // The last argument asks for a relative comparison. The deviation is 0.2 / 2.0 = 0.1; divided by
  // the signed -2.0 it would be -0.1 and slip under the threshold.
  zt::check_float_dp(error, -2.2, -2.0, std::nullopt, std::nullopt, eps, true);
  EXPECT_TRUE(error);
  zt::check_float_dp(error, 0.0, 0.0, std::nullopt, std::nullopt, eps, true);  // 0/0 passes: the values are equal
  EXPECT_FALSE(error);
  // The difference is far below eps, but relative to an expected 0 it is unbounded, so it fails.
  zt::check_float_dp(error, 1e-300, 0.0, std::nullopt, std::nullopt, eps, true);
  EXPECT_TRUE(error);
  // A result that is not a number fails; an infinity equal to the expected one passes.
  zt::check_float_dp(error, std::nan(""), 1.0);
  EXPECT_TRUE(error);
  zt::check_float_dp(error, HUGE_VAL, HUGE_VAL);
  EXPECT_FALSE(error);
  zt::check_float_sp(error, std::nanf(""), 1.0f, "custom");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "custom");
  zt::check_float_sp(error, 1.0f, 1.0f + 1.1920928955078125e-07f);
  EXPECT_FALSE(error);

  // Each check gets values that differ. For the 64-bit one, 2^40 has only zeros in its lower 32
  // bits, so a comparison cut to 32 bits would wrongly find it equal to 0.
  const struct {
    std::function<void(zt::error_slot&)> failing_check;
    const char* message;
  } checks[] = {
      {[](auto& e) { zt::check_stat(e, 3); }, "Non-zero exit code encountered"},
      {[](auto& e) { zt::check_logical(e, false); }, "Condition not fullfilled"},
      {[](auto& e) { zt::check_int_i1(e, std::int8_t{1}, std::int8_t{-1}); }, "Integer value missmatch"},
      {[](auto& e) { zt::check_int_i2(e, std::int16_t{1}, std::int16_t{2}); }, "Integer value missmatch"},
      {[](auto& e) { zt::check_int_i8(e, std::int64_t{1} << 40, 0); }, "Integer value missmatch"},
      {[](auto& e) { zt::check_bool(e, true, false); }, "Logical value missmatch"},
      {[](auto& e) { zt::check_string(e, "abc", "ABC"); }, "Character value missmatch"},
  };
  for (const auto& c : checks) {
    c.failing_check(error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, c.message);
  }
  // A passing check clears the failure of the one before.
  zt::check_string(error, "abc", "abc   ");
  EXPECT_FALSE(error);
  zt::test_failed(error, "m", "more");
  EXPECT_EQ(error->message, "m\nmore");
}
