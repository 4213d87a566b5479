// Cartesian-to-spherical transformation of shell-pair blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "common/stop.hpp"
#include "integrals/integral_trafo.hpp"
#include "integrals/intgrad_detail.hpp"

namespace {

using lumeno_integral_trafo::transform0;
using lumeno_integral_trafo::transform1;
using vorn::farray;

// Counts the monomials x^a y^b z^c with a + b + c = l: 1, 3, 6, 10, 15 for s to g.
int ncart(int l) { return (l + 1) * (l + 2) / 2; }

// Overlap matrix of the Cartesian functions of one primitive shell of type l at one centre, every
// function carrying the normalisation of x^l (sqrt(3) on xy, xz, yz of d, as the basis set-up does).
farray<double, 2> one_centre_overlap(int l) {
  using namespace jov_intgrad::detail;
  // An odd power integrates to zero over a Gaussian at its own centre. Dropping the exponent is
  // allowed because every product here has the same total degree 2l.
  auto m1 = [](int n) { return n % 2 ? 0.0 : dftr0[n / 2]; };  // (n-1)!!, exponent scale drops out
  // Zero-based start of shell l in the cart_l tables. itt0 is read no further than f, so g is
  // placed after the ten f functions.
  const int off = itt0[std::min(l, 3)] + (l == 4 ? 10 : 0);
  farray<double, 2> s(ncart(l), ncart(l));
  const double xl = m1(2 * l);
  for (int i = 1; i <= ncart(l); ++i)
    for (int j = 1; j <= ncart(l); ++j) {
      const int a = off + i - 1, b = off + j - 1;
      // Dividing by the moment of x^(2l) gives x^l unit norm. For d, xx with yy gives 1 * 1 / 3 =
      // 1/3.
      double v = m1(cart_lx[a] + cart_lx[b]) * m1(cart_ly[a] + cart_ly[b]) * m1(cart_lz[a] + cart_lz[b]) / xl;
      // Functions 4 to 6 are xy, xz, yz: their raw self-overlap of 1/3 becomes 1 with both
      // factors.
      if (l == 2) v *= (i >= 4 ? std::sqrt(3.0) : 1.0) * (j >= 4 ? std::sqrt(3.0) : 1.0);
      s(i, j) = v;
    }
  return s;
}

TEST(SphericalTransform, SAndPBlocksComeBackUnchanged) {
  for (auto [lj, li] : {std::pair{1, 1}, {0, 1}, {1, 0}}) {
    farray<double, 2> c(ncart(lj), ncart(li)), s(3, 3);
    // Distinct values expose swapped or misplaced elements.
    for (int k = 0; k < c.size(); ++k) c.data()[k] = 1.5 + k;
    transform0(lj, li, c.view(), s.view());
    for (int i = 1; i <= ncart(lj); ++i)
      for (int j = 1; j <= ncart(li); ++j) EXPECT_EQ(s(i, j), c(i, j));
  }
}

TEST(SphericalTransform, DSColumnAndSDRowGiveTheFiveDFunctions) {
  const double v[6] = {1.3, -0.4, 2.2, 0.7, -1.1, 0.25};  // xx yy zz xy xz yz
  // Order x2-y2, z2, xy, xz, yz; the second is 2.2 - (1.3 - 0.4) / 2 = 1.75.
  const double want[5] = {std::sqrt(3.0) / 2 * (v[0] - v[1]), v[2] - (v[0] + v[1]) / 2, v[3], v[4], v[5]};
  farray<double, 2> col(6, 1), row(1, 6), s(6, 6);
  for (int k = 0; k < 6; ++k) col(k + 1, 1) = v[k], row(1, k + 1) = v[k];
  transform0(2, 0, col.view(), s.view());
  for (int m = 0; m < 5; ++m) EXPECT_NEAR(s(m + 1, 1), want[m], 1e-15);
  // Both results share s(1, 1), so a leftover from the column could hide a row that was not
  // written.
  s.fill(0.0);
  transform0(0, 2, row.view(), s.view());
  for (int m = 0; m < 5; ++m) EXPECT_NEAR(s(1, m + 1), want[m], 1e-15);
}

// The tables map the Cartesian functions of one primitive onto orthonormal spherical functions.
TEST(SphericalTransform, OneCentreOverlapOfDFGBecomesTheIdentity) {
  for (int l = 2; l <= 4; ++l) {
    const auto c = one_centre_overlap(l);
    farray<double, 2> s(ncart(l), ncart(l));
    transform0(l, l, c.view(), s.view());
    for (int i = 1; i <= 2 * l + 1; ++i)
      for (int j = 1; j <= 2 * l + 1; ++j) EXPECT_NEAR(s(i, j), i == j ? 1.0 : 0.0, 1e-14) << "l=" << l;
  }
}

TEST(SphericalTransform, GFBlockFillsOnlyItsLeadingPart) {
  farray<double, 2> c(15, 10), s(15, 10);
  for (int k = 0; k < c.size(); ++k) c.data()[k] = std::sin(0.3 * k);
  // The marker lies outside the range of the sine inputs; 15 x 10 Cartesian functions shrink to 9
  // x 7 spherical ones.
  s.fill(-7.0);
  transform0(4, 3, c.view(), s.view());
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 15; ++i)
      if (i > 9 || j > 7) {
        EXPECT_EQ(s(i, j), -7.0);
      }
  // The far corner shows that the whole leading part was reached.
  EXPECT_NE(s(9, 7), -7.0);
}

TEST(SphericalTransform, StackTransformsEveryComponentAndAnEmptyStackNothing) {
  // The first index is the component, so only the stack is empty in none, while its shell types
  // stay valid.
  farray<double, 3> c(3, 6, 3), s(3, 6, 3), none(0, 6, 3);
  for (int k = 0; k < c.size(); ++k) c.data()[k] = 0.1 * k - 1.0;
  transform1(2, 1, c.view(), s.view());
  for (int k = 1; k <= 3; ++k) {
    farray<double, 2> ck(6, 3), sk(6, 3);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 6; ++i) ck(i, j) = c(k, i, j);
    transform0(2, 1, ck.view(), sk.view());
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 5; ++i) EXPECT_EQ(s(k, i, j), sk(i, j));
  }
  EXPECT_NO_THROW(transform1(2, 1, none.view(), none.view()));
}

TEST(SphericalTransform, MomentsAboveGStopTheRunOnStandardError) {
  farray<double, 2> c(28, 28), s(28, 28);
  // One moment above g and one negative, on different sides, must end in the same stop.
  for (auto [lj, li] : {std::pair{5, 0}, {0, -1}}) {
    try {
      transform0(lj, li, c.view(), s.view());
      FAIL() << "no stop for lj=" << lj << " li=" << li;
    } catch (const vorn::run_stop& e) {
      EXPECT_EQ(e.message(), "[Fatal] Moments higher than g are not supported");
      EXPECT_EQ(e.stream(), vorn::stop_stream::err);
      EXPECT_EQ(e.status(), 1);
    }
  }
}

}  // namespace
