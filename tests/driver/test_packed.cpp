// Packed symmetric matrices: positions, packing and unpacking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/packed.hpp"

using vorn::farray;

// Checks how a symmetric matrix is stored as its lower triangle in one column, and that packing
// and unpacking agree on that layout. lin gives the 1-based position, packsym fills the packed
// array from a full matrix, and blowsym restores both triangles. The tests look up packed elements
// through lin, so its formula has to hold before the other results mean anything. The packsym48
// and blowsym84 pair does the same between float matrices and double packed storage.
TEST(Lin, PositionsOfTheLowerTriangleRowByRow) {
  EXPECT_EQ(vorn::lin(1, 1), 1);
  EXPECT_EQ(vorn::lin(2, 1), 2);
  EXPECT_EQ(vorn::lin(1, 2), 2);
  EXPECT_EQ(vorn::lin(2, 2), 3);
  EXPECT_EQ(vorn::lin(3, 1), 4);
  EXPECT_EQ(vorn::lin(3, 3), 6);
  // i(i-1) overflows 32 bits here although the position itself fits.
  EXPECT_EQ(vorn::lin(60000, 60000), 1800030000);
  // The larger index picks the row whichever way round the arguments come: 60000 * 59999 / 2 + 7 =
  // 1799970007.
  EXPECT_EQ(vorn::lin(7, 60000), 1799970007);
}

// Orders below, at and beyond the mirror's tiles of 64 columns.
TEST(Packsym, PacksColumnPiecesAndBlowsymMirrors) {
  for (const int n : {4, 64, 65, 150}) {
    SCOPED_TRACE(n);
    farray<double, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) a(i, j) = 1000 * i + j;  // not symmetric, every element its own
    farray<double, 1> p(n * (n + 1) / 2);
    vorn::packsym(n, a, p);
    // Row i of the packed triangle comes from column i of a, so the upper triangle is what gets
    // read: p(2) is a(1, 2) = 1002, not a(2, 1) = 2001.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) EXPECT_EQ(p(vorn::lin(i, j)), a(j, i)) << i << "," << j;

    farray<double, 2> b(n, n);
    // No element of a is negative, so any element that blowsym skips shows up as -1.
    b.fill(-1.0);
    vorn::blowsym(n, p, b);
    // The result mirrors the upper triangle of the input into the lower one.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) EXPECT_EQ(b(i, j), a(std::min(i, j), std::max(i, j))) << i << "," << j;

    // For a symmetric matrix the round trip is exact.
    farray<double, 1> q(n * (n + 1) / 2);
    vorn::packsym(n, b, q);
    farray<double, 2> c(n, n);
    vorn::blowsym(n, q, c);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) EXPECT_EQ(c(i, j), b(i, j));
  }
}

TEST(Packsym, SingleElementAndEmptyMatrix) {
  farray<double, 2> a(1, 1);
  a(1, 1) = 2.5;
  farray<double, 1> p(1);
  vorn::packsym(1, a, p);
  EXPECT_EQ(p(1), 2.5);

  farray<double, 1> untouched(3);
  untouched.fill(7.0);
  farray<double, 2> full(2, 2);
  full.fill(9.0);
  // An order of zero or below must leave both arrays as they were.
  vorn::packsym(0, full, untouched);
  vorn::blowsym(-1, untouched, full);
  EXPECT_EQ(untouched(1), 7.0);
  EXPECT_EQ(full(2, 2), 9.0);
}

TEST(Packsym, PacksOneSpinColumnOfATwoChannelArray) {
  const int n = 3;
  farray<double, 2> a(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = i + j;
  farray<double, 2> p(6, 2);
  vorn::packsym(n, a, vorn::column(p, 2));
  EXPECT_EQ(p(6, 2), 6.0);
  EXPECT_EQ(p(6, 1), 0.0);
}

#ifdef VORN_BOUNDS_CHECK
TEST(Packsym, TooSmallArrayIsCaught) {
  farray<double, 2> a(3, 3);
  // Order 3 needs 3 * 4 / 2 = 6 elements, one more than this array has.
  farray<double, 1> p(5);
  EXPECT_THROW(vorn::packsym(3, a, p), std::out_of_range);
}
#endif

TEST(MixedPrecision, WidenOnPackAndRoundOnBlow) {
  const int n = 2;
  farray<float, 2> a4(n, n);
  a4(1, 1) = 0.1f, a4(1, 2) = 0.2f, a4(2, 1) = 0.2f, a4(2, 2) = 0.3f;
  farray<double, 1> p(3);
  vorn::packsym48(n, a4, p);
  EXPECT_EQ(p(1), double(0.1f));
  EXPECT_EQ(p(2), double(0.2f));

  // Both magnitudes exceed the float range, so they become infinities that keep their sign, and
  // p(2) lands in both off-diagonal places.
  p(1) = 1e300, p(2) = -1e300, p(3) = 0.1;
  vorn::blowsym84(n, p, a4);
  EXPECT_EQ(a4(1, 1), std::numeric_limits<float>::infinity());
  EXPECT_EQ(a4(1, 2), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(a4(2, 1), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(a4(2, 2), 0.1f);
}
