// The Boys function and the attraction of one term.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "legacy_integrals/intpack.hpp"

namespace {

namespace ip = vorn::intpack;
using vorn::farray;

const std::vector<double> arguments = {0.0, 1e-3, 5.0, 12.0, 19.999, 20.0, 20.001, 35.0, 49.9, 50.0, 80.0};

// F_0(T) .. F_6(T) per argument from mpmath at 30 digits (boys_reference.py).
std::vector<std::vector<double>> mpmath_reference() {
  std::string cmd = std::string(VORN_SYSTEM_PYTHON) + " " + VORN_TEST_SOURCE_DIR + "/boys_reference.py 6";
  std::ostringstream args;
  args.precision(17);
  for (double t : arguments) args << ' ' << t;
  cmd += args.str();
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string text;
  char buf[4096];
  while (pipe && std::fgets(buf, sizeof buf, pipe.get())) text += buf;
  std::istringstream in(text);
  std::vector<std::vector<double>> ref;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    ref.emplace_back();
    for (double x; l >> x;) ref.back().push_back(x);
  }
  return ref;
}

// The series stops at a relative term of 1e-8, which leaves up to about 3e-9 of the value; the
// reciprocal factorials play no part here.
TEST(BoysFunction, MatchesMpmathOnBothSidesOfTheSeriesLimitWithoutWarning) {
  const auto ref = mpmath_reference();
  ASSERT_EQ(ref.size(), arguments.size());
  testing::internal::CaptureStdout();
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const double t = arguments[a];
    ASSERT_EQ(ref[a].size(), 7u);
    double fnu_store[7];
    vorn::farray_view<double, 1> fnu(fnu_store, {7});
    fnu.with_lbounds({0});
    ip::boys_table(t, fnu);
    for (int m = 0; m <= 6; ++m) {
      double e = 0.0, f = 0.0;
      ip::fmc(m, t, e, f);
      EXPECT_NEAR(f, ref[a][m], 1e-8 * ref[a][m]) << "fmc m = " << m << ", T = " << t;
      EXPECT_NEAR(fnu(m), ref[a][m], 1e-8 * ref[a][m]) << "opaa0's table m = " << m << ", T = " << t;
      EXPECT_EQ(e, t < 50.0 ? std::exp(-t) : 0.0);
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(BoysFunction, ClosedFormsAtZeroAndBeyondFifty) {
  for (int m = 0; m <= 6; ++m) {
    double e = 0.0, f = 0.0;
    ip::fmc(m, 0.0, e, f);
    EXPECT_EQ(e, 1.0);
    EXPECT_DOUBLE_EQ(f, 1.0 / (2 * m + 1));
    // T >= 50: e = 0 and f = Gamma(m+1/2)/(2 T^(m+1/2)) with sqrt(pi)/2 held as 0.886226925428.
    for (double t : {50.0, 123.0}) {
      ip::fmc(m, t, e, f);
      double g = 0.886226925428;
      for (int k = 0; k < m; ++k) g *= m - 0.5 - k;
      EXPECT_EQ(e, 0.0);
      EXPECT_DOUBLE_EQ(f, g / std::pow(t, m + 0.5));
    }
  }
}

// Only an argument outside T >= 0 keeps the series from converging; the warning names the order
// (fmc its own, opaa0's table 6) and the argument, and the partial sum is used.
TEST(BoysFunction, NonConvergenceWritesTheWarningLineAndGoesOn) {
  testing::internal::CaptureStdout();
  double e = 0.0, f = 0.0;
  ip::fmc(2, -40.0, e, f);
  double fnu_store[7];
  vorn::farray_view<double, 1> fnu(fnu_store, {7});
  fnu.with_lbounds({0});
  ip::boys_table(-40.0, fnu);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " no convergence for fmch     2-0.400000000D+02\n"
            " no convergence for fmch     6-0.400000000D+02\n");
  EXPECT_TRUE(std::isfinite(f));
}

TEST(NuclearAttraction, ClosedFormsOfOneTerm) {
  const double gamma = 1.7;
  double v = 0.0;
  const double zero[3] = {0.0, 0.0, 0.0};
  ip::opaa0(0, 0, 0, gamma, v, zero);
  EXPECT_DOUBLE_EQ(v, -2.0 * 3.141592653589793 / gamma);

  // (x - Ex) with the charge on the negative x side: +(2 pi/gamma) p F_1(gamma p^2) > 0.
  const double p = 0.6, pc[3] = {p, 0.0, 0.0};
  ip::opaa0(1, 0, 0, gamma, v, pc);
  double e = 0.0, f1 = 0.0;
  ip::fmc(1, gamma * p * p, e, f1);
  EXPECT_NEAR(v, 2.0 * 3.141592653589793 / gamma * p * f1, 1e-9 * std::abs(v));
  EXPECT_GT(v, 0.0);
}

// A component of E - C of 1e-6 or less counts as zero: the odd term (x - Ex) then has no attraction,
// while 2e-6 gives the small linear value.
TEST(NuclearAttraction, ComponentsOf1e6OrLessCountAsZero) {
  double v = 0.0;
  const double tiny[3] = {1e-6, 0.8, -0.5}, small[3] = {2e-6, 0.8, -0.5};
  ip::opaa0(1, 0, 0, 1.2, v, tiny);
  EXPECT_EQ(v, 0.0);
  ip::opaa0(1, 0, 0, 1.2, v, small);
  EXPECT_GT(std::abs(v), 1e-7);
  // The even powers do not depend on the rule: (x - Ex)^2 at 1e-6 and at 0 agree to rounding.
  double v0 = 0.0;
  const double zero_x[3] = {0.0, 0.8, -0.5};
  ip::opaa0(2, 0, 0, 1.2, v, tiny);
  ip::opaa0(2, 0, 0, 1.2, v0, zero_x);
  EXPECT_NEAR(v, v0, 1e-11 * std::abs(v0));
}

}  // namespace
