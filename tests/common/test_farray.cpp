// Fortran-layout arrays and views, and the run-stop exception.
#include "common/farray.hpp"
#include "common/stop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

using vorn::farray;
using vorn::farray_view;
using vorn::fbounds;

TEST(Farray, OneBasedColumnMajorAndZeroFilled) {
  farray<double, 2> a(3, 2);
  EXPECT_EQ(a.size(), 6);
  for (double x : a) EXPECT_EQ(x, 0.0);
  a(1, 1) = 11, a(3, 1) = 31, a(1, 2) = 12, a(3, 2) = 32;
  // The first index runs fastest.
  EXPECT_EQ(a.data()[0], 11);
  EXPECT_EQ(a.data()[2], 31);
  EXPECT_EQ(a.data()[3], 12);
  EXPECT_EQ(a.data()[5], 32);
  EXPECT_EQ(a.ptr(1, 2), a.data() + 3);
  EXPECT_EQ(a.ubound(1), 3);
  EXPECT_EQ(a.stride(2), 3);
  // Allocating again gives a fresh zero-filled array of the new shape.
  a.allocate(2, 2);
  EXPECT_EQ(a.size(), 4);
  EXPECT_EQ(a(2, 2), 0.0);
}

// Arrays of more than 2 MB live in blocks of their own, mapped from the kernel and not cleared
// again when new: they read as zero when fresh, when reallocated within their storage after use,
// and when grown into a new block; an integer array likewise.
TEST(Farray, LargeBlocksAreZeroFilledFreshReusedAndGrown) {
  const int n = 700;  // 700 x 700 reals: 3.9 MB
  farray<double, 2> a(n, n);
  for (double x : a) ASSERT_EQ(x, 0.0);
  std::fill(a.begin(), a.end(), 7.0);
  a.allocate(n, n - 1);  // fits the storage it has
  for (double x : a) ASSERT_EQ(x, 0.0);
  std::fill(a.begin(), a.end(), 7.0);
  a.allocate(n + 50, n);  // a new block
  for (double x : a) ASSERT_EQ(x, 0.0);
  a(n + 50, n) = 1.0;
  EXPECT_EQ(a.data()[a.size() - 1], 1.0);
  farray<int, 1> k(1 << 20);
  EXPECT_EQ(std::count(k.begin(), k.end(), 0), k.size());
}

TEST(Farray, KeepsOtherLowerBounds) {
  // An angular momentum table l = 0..3 for two shells.
  farray<int, 2> t(fbounds{0, 3}, 2);
  EXPECT_EQ(t.lbound(1), 0);
  EXPECT_EQ(t.ubound(1), 3);
  EXPECT_EQ(t.extent(1), 4);
  t(0, 1) = 1;
  t(3, 2) = 8;
  EXPECT_EQ(t.data()[0], 1);
  EXPECT_EQ(t.data()[7], 8);
  const auto v = t.view();
  EXPECT_EQ(v.lbound(1), 0);
  EXPECT_EQ(v(3, 2), 8);
  farray<double, 1> m(fbounds{-2, 2});
  m(-2) = 1, m(2) = 5;
  EXPECT_EQ(m.data()[0], 1);
  EXPECT_EQ(m.data()[4], 5);
}

TEST(FarrayView, ColumnsRowsBlocksAndReshapesShareStorage) {
  farray<double, 2> a(3, 4);
  std::iota(a.begin(), a.end(), 1.0);  // a(i, j) = i + 3 (j - 1)
  auto c = vorn::column(a, 2);
  EXPECT_EQ(c.extent(1), 3);
  EXPECT_EQ(c(1), 4);
  EXPECT_TRUE(c.contiguous());
  auto r = vorn::row(a, 2);
  EXPECT_EQ(r.extent(1), 4);
  EXPECT_EQ(r.stride(1), 3);
  EXPECT_EQ(r(4), 11);
  EXPECT_FALSE(r.contiguous());
  auto b = vorn::block(a, 2, 3, 3, 4);  // a(2:3, 3:4)
  EXPECT_EQ(b(1, 1), a(2, 3));
  EXPECT_EQ(b(2, 2), a(3, 4));
  EXPECT_FALSE(b.contiguous());
  b(2, 1) = -1;  // writes through to the array
  EXPECT_EQ(a(3, 3), -1);

  farray<double, 4> g(2, 2, 3, 1);
  std::iota(g.begin(), g.end(), 0.0);
  auto m = vorn::reshape<2>(g, 4, 3);
  EXPECT_EQ(m(3, 2), g(1, 2, 2, 1));
  EXPECT_TRUE(m.contiguous());

  farray_view<const double, 2> cv = a.view();
  EXPECT_EQ(cv(3, 4), 12);
}

TEST(Farray, IndexSlipsThrowUnderBoundsCheck) {
#ifndef VORN_BOUNDS_CHECK
  GTEST_SKIP() << "built without VORN_BOUNDS_CHECK";
#else
  farray<double, 2> a(3, 2);
  EXPECT_THROW(a(0, 1), std::out_of_range);
  EXPECT_THROW(a(4, 1), std::out_of_range);
  EXPECT_THROW(a(1, 3), std::out_of_range);
  farray<int, 1> t(fbounds{0, 3});
  EXPECT_NO_THROW(t(0));
  EXPECT_THROW(t(4), std::out_of_range);
  auto r = vorn::row(a, 1);
  EXPECT_THROW(r(3), std::out_of_range);
  EXPECT_THROW(vorn::reshape<2>(a, 4, 2), std::out_of_range);
  try {
    a(1, 5);
    FAIL() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "farray index 5 outside 1..2 in dimension 2");
  }
#endif
}

TEST(RunStop, CarriesMessageStatusAndStream) {
  try {
    vorn::stop("abnormal termination", 128, vorn::stop_stream::err);
    FAIL() << "stop returned";
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.message(), "abnormal termination");
    EXPECT_EQ(s.status(), 128);
    EXPECT_EQ(s.stream(), vorn::stop_stream::err);
  }
  try {
    vorn::input_error("cannot read line 3 of coord");
    FAIL() << "input_error returned";
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.status(), 1);
    EXPECT_EQ(s.stream(), vorn::stop_stream::out);
  }
}
