// Tables, Gaussian product and one-centre pieces of the legacy integral package.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "legacy_integrals/intpack.hpp"
#include "support/records.hpp"

namespace {

namespace ip = vorn::intpack;
using vorn::farray;
using vorn::farray_view;

constexpr double pi = 3.141592653589793;

// The monomial table as the package defines it: degrees 0-4 by name, degrees 5 and 6 as powers.
const std::vector<std::string> named = {
    "",     "x",    "y",    "z",    "xx",   "yy",   "zz",   "xy",   "xz",   "yz",   "xxx",  "yyy",
    "zzz",  "xxy",  "xxz",  "xyy",  "yyz",  "xzz",  "yzz",  "xyz",  "xxxx", "yyyy", "zzzz", "xxxy",
    "xxxz", "xyyy", "yyyz", "xzzz", "yzzz", "xxyy", "xxzz", "yyzz", "xxyz", "xyyz", "xyzz"};
const std::vector<std::array<int, 3>> high = {
    {5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {3, 2, 0}, {3, 0, 2}, {2, 3, 0}, {2, 0, 3}, {0, 3, 2}, {0, 2, 3}, {4, 1, 0},
    {4, 0, 1}, {1, 4, 0}, {0, 4, 1}, {0, 1, 4}, {1, 0, 4}, {1, 1, 3}, {3, 1, 1}, {1, 3, 1}, {2, 2, 1}, {2, 1, 2},
    {1, 2, 2}, {6, 0, 0}, {0, 6, 0}, {0, 0, 6}, {3, 3, 0}, {3, 0, 3}, {0, 3, 3}, {5, 1, 0}, {5, 0, 1}, {1, 0, 5},
    {0, 1, 5}, {0, 5, 1}, {1, 5, 0}, {4, 2, 0}, {4, 0, 2}, {2, 0, 4}, {0, 2, 4}, {2, 4, 0}, {0, 4, 2}, {3, 2, 1},
    {3, 1, 2}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {1, 2, 3}, {4, 1, 1}, {1, 4, 1}, {1, 1, 4}, {2, 2, 2}};

// Every test starts and ends with all records reset.
using OneCentreKinetic = vorn_test::records_test;

TEST(MonomialTable, HoldsEveryStatedMonomialOnceInDegreeOrder) {
  std::set<std::array<int, 3>> seen;
  for (int k = 1; k <= 84; ++k) {
    std::array<int, 3> p{};
    if (k <= 35) {
      for (char c : named[k - 1]) ++p[c - 'x'];
    } else {
      p = high[k - 36];
    }
    EXPECT_EQ(ip::lin(k), p[0]) << k;
    EXPECT_EQ(ip::min(k), p[1]) << k;
    EXPECT_EQ(ip::nin(k), p[2]) << k;
    EXPECT_EQ(ip::monomial_index(p[0], p[1], p[2]), k);
    if (k <= 35) {
      EXPECT_EQ(ip::lmni(k), p[0] + p[1] + p[2]) << k;
    }
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 84u);
  const int through[7] = {1, 4, 10, 20, 35, 56, 84};
  for (int l = 0; l <= 6; ++l) {
    EXPECT_EQ(ip::monomials_through(l), through[l]);
    EXPECT_EQ(ip::lin(through[l]) + ip::min(through[l]) + ip::nin(through[l]), l);  // last of its degree
  }
}

TEST(PackageTables, FactorialsAsStated) {
  const double dftr[7] = {1, 1, 3, 15, 105, 945, 10395};
  const double fn[7] = {1, 1, 2, 6, 24, 120, 720};
  const double fd[7] = {1, 1, 0.5, 0.1666666666667, 0.0416666666667, 0.00833333333333, 0.001388888888889};
  for (int h = 0; h <= 6; ++h) {
    EXPECT_EQ(ip::dftr(h), dftr[h]);
    EXPECT_EQ(ip::fn(h), fn[h]);
    EXPECT_EQ(ip::fd(h), fd[h]);
  }
  EXPECT_NE(ip::fd(3), 1.0 / 6.0);  // held to 13 digits, not to full precision
}

TEST(OneCentreOverlap, ClosedFormOddPowersAndTheFactoredForms) {
  const double gamma = 1.3;
  EXPECT_DOUBLE_EQ(ip::olap(0, 0, 0, gamma), std::pow(pi / gamma, 1.5));
  const double p = std::pow(pi / gamma, 1.5), h = 1.0 / (2.0 * gamma);
  for (const auto& [l, m, n] : std::vector<std::array<int, 3>>{{0, 0, 0}, {2, 0, 0}, {0, 4, 2}, {2, 2, 2}, {6, 0, 4},
                                                              {1, 0, 0}, {0, 3, 2}, {2, 2, 5}}) {
    const bool odd = l % 2 || m % 2 || n % 2;
    const double s = ip::olap(l, m, n, gamma);
    // <x^l y^m z^n> = (pi/gamma)^(3/2) prod (k-1)!!/(2 gamma)^(k/2) over the three even powers.
    double expected = odd ? 0.0 : p;
    for (int k : {l, m, n})
      for (int j = k - 1; j > 0 && !odd; j -= 2) expected *= j * h;
    EXPECT_NEAR(s, expected, 1e-14 * p) << l << m << n;
    if (odd) {
      EXPECT_EQ(s, 0.0);
    }
    double out = -1.0;
    ip::opad1(l, m, n, gamma, out);
    EXPECT_EQ(out, s);
    EXPECT_NEAR(ip::olap2(l, m, n, p, h), s, 1e-15 * p);
    int q = -1;
    double f = -1.0;
    ip::lmnpre(l, m, n, q, f);
    EXPECT_EQ(q, odd ? 0 : l / 2 + m / 2 + n / 2);
    EXPECT_EQ(f, odd ? 0.0 : ip::dftr(l / 2) * ip::dftr(m / 2) * ip::dftr(n / 2));
  }
}

TEST_F(OneCentreKinetic, TwoSFunctionsOnOneCentre) {
  const double alpha = 0.9, beta = 1.6, gamma = alpha + beta;
  const double e[3] = {0.3, -0.2, 0.5};
  for (int c = 0; c < 3; ++c) ip::abfunc::ra[c] = e[c];
  ip::abfunc::ga = alpha, ip::abfunc::ia = 1;
  double t = 0.0;
  ip::opap4(0, 0, 0, gamma, t, e);
  EXPECT_NEAR(t, 3.0 * alpha * beta / gamma * std::pow(pi / gamma, 1.5), 1e-14);
}

// Re-expansion about E = A + d: the examples of the lower monomials a function produces.
TEST(ReExpansion, LowerMonomialsOfTheStatedExamples) {
  const double a[3] = {0.5, -1.0, 2.0}, d[3] = {0.3, -0.7, 1.1};
  const double e[3] = {a[0] + d[0], a[1] + d[1], a[2] + d[2]};
  const double dx = d[0], dy = d[1], dz = d[2];
  struct example {
    int idx;
    std::vector<std::pair<int, double>> lower;  // monomial index and coefficient per unit c(idx)
  };
  const std::vector<example> examples = {
      {5, {{1, dx * dx}, {2, 2 * dx}}},
      {8, {{1, dx * dy}, {2, dy}, {3, dx}}},
      {14, {{1, dx * dx * dy}, {2, 2 * dx * dy}, {3, dx * dx}, {5, dy}, {8, 2 * dx}}},
      {20, {{1, dx * dy * dz}, {2, dy * dz}, {3, dx * dz}, {4, dx * dy}, {8, dz}, {9, dy}, {10, dx}}},
  };
  for (const auto& ex : examples) {
    farray<double, 1> c(20);
    c.fill(99.0);  // entries that the expansion does not produce keep their values
    c(ex.idx) = 2.5;
    ip::rhftce(c.view(), a, e, ex.idx);
    std::vector<double> expected(21, 99.0);
    expected[ex.idx] = 2.5;
    for (const auto& [k, v] : ex.lower) expected[k] = 2.5 * v;
    for (int k = 1; k <= 20; ++k) EXPECT_NEAR(c(k), expected[k], 1e-14) << "function " << ex.idx << ", entry " << k;
  }
  // E = A: every lower monomial the function produces becomes 0; s and indices above 20 change nothing.
  farray<double, 1> c(20);
  c.fill(7.0);
  ip::rhftce(c.view(), a, a, 20);
  for (int k : {1, 2, 3, 4, 8, 9, 10}) EXPECT_EQ(c(k), 0.0);
  for (int k : {5, 6, 7, 11, 20}) EXPECT_EQ(c(k), 7.0);
  c.fill(7.0);
  ip::rhftce(c.view(), a, e, 1);
  ip::rhftce(c.view(), a, e, 21);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(c(k), 7.0);
}

TEST(ProductPolynomial, WritesExactlyTheTermsOfTheCombinedDegree) {
  farray<double, 1> a(20), b(20), dd(84);
  a(1) = 0.5;                              // an s function with its coefficient
  for (int k = 1; k <= 10; ++k) b(k) = k;  // a d function re-expanded
  dd.fill(-3.0);
  ip::prod(a.view(), b.view(), dd.view(), 1, 7);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(dd(k), 0.5 * k);
  for (int k = 11; k <= 84; ++k) EXPECT_EQ(dd(k), -3.0);
  // (a1 + a2 x)(b1 + b3 y) = a1 b1 + a2 b1 x + a1 b3 y + a2 b3 xy
  a.fill(0.0), b.fill(0.0), dd.fill(-3.0);
  a(1) = 2.0, a(2) = 3.0, b(1) = 5.0, b(3) = 7.0;
  ip::prod(a.view(), b.view(), dd.view(), 2, 3);
  const double expected[11] = {0, 10.0, 15.0, 14.0, 0, 0, 0, 0, 21.0, 0, 0};
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(dd(k), expected[k]) << k;
  EXPECT_EQ(dd(11), -3.0);
}

TEST(GaussianProduct, PrefactorKeptUpToKappaOf20_723266) {
  // alpha = beta = 2: kappa = |B - A|^2 exactly as computed; find x with x*x == 20.723266.
  double x = std::sqrt(20.723266);
  for (int step = 0; step < 8 && x * x != 20.723266; ++step) x = std::nextafter(x, x * x < 20.723266 ? 10.0 : 0.0);
  ASSERT_EQ(x * x, 20.723266);
  const double a[3] = {0.0, 0.0, 0.0}, b[3] = {x, 0.0, 0.0};
  double e[3], gamma = 0.0, k = 0.0;
  ip::divpt(a, 2.0, b, 2.0, 0.0, 0.0, e, gamma, k);
  EXPECT_EQ(gamma, 4.0);
  EXPECT_EQ(e[0], 0.5 * x);
  EXPECT_EQ(k, std::exp(-20.723266));
  EXPECT_NEAR(k, 1.0e-9, 1e-15);
  const double beyond[3] = {std::nextafter(x, 10.0), 0.0, 0.0};
  ip::divpt(a, 2.0, beyond, 2.0, 0.0, 0.0, e, gamma, k);
  EXPECT_EQ(k, 0.0);
  // The shifts raise the threshold and enter nothing else.
  ip::divpt(a, 2.0, beyond, 2.0, 0.25, 0.25, e, gamma, k);
  EXPECT_EQ(k, std::exp(-beyond[0] * beyond[0]));
}

TEST(OneCentreMoments, SecondMomentsLeaveTheDipolePlacesAlone) {
  const double d[3] = {0.4, -0.3, 0.8};
  farray<double, 1> quad(3), all(9);
  all.fill(5.0);
  ip::opab4(2, 0, 1, 1.1, quad.view(), d);
  ip::opab46(2, 0, 1, 1.1, all.view(), d);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(all(k), 5.0);
    EXPECT_EQ(all(3 + k), quad(k));
  }
}

TEST(ValueAtAPoint, PowersOfMinusDTimesTheGaussian) {
  const double zero[3] = {0.0, 0.0, 0.0}, d[3] = {0.5, -0.25, 2.0};
  double v = -1.0;
  ip::opac3(0, 0, 0, 1.5, v, zero);
  EXPECT_EQ(v, 1.0);
  ip::opac3(0, 2, 0, 1.5, v, zero);
  EXPECT_EQ(v, 0.0);
  ip::opac3(1, 2, 3, 0.7, v, d);
  EXPECT_DOUBLE_EQ(v, -0.5 * 0.0625 * -8.0 * std::exp(-0.7 * (0.25 + 0.0625 + 4.0)));
}

}  // namespace
