// Edit descriptors and list-directed lines: the layouts users see in every report.
#include "common/fortran_format.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ff = vorn::ff;

TEST(ListDirected, ReportLinesLookAsGfortranPrintsThem) {
  EXPECT_EQ(ff::list("nel    ", 8), " nel               8");
  EXPECT_EQ(ff::list("UKS ?  ", false), " UKS ?   F");
  EXPECT_EQ(ff::list("x", 1.5, -0.00123), " x   1.5000000000000000       -1.2300000000000000E-003");
  EXPECT_EQ(ff::list("a", "b", 3, "c", "d"), " ab           3 cd");
  EXPECT_EQ(ff::list(1.0), "   1.0000000000000000     ");
}

TEST(EditDescriptors, LeadingZeroOnlyWhenThereIsRoom) {
  EXPECT_EQ(ff::F(0.5, 5, 3), "0.500");
  EXPECT_EQ(ff::F(0.5, 4, 3), ".500");
  EXPECT_EQ(ff::F(0.5, 3, 3), "***");
  EXPECT_EQ(ff::F(-1.25, 8, 2), "   -1.25");
  EXPECT_EQ(ff::I(42, 5), "   42");
  EXPECT_EQ(ff::I(123456, 5), "*****");
  EXPECT_EQ(ff::A("abc", 5), "  abc");
  EXPECT_EQ(ff::A("abcdef", 3), "abc");
  EXPECT_EQ(ff::L(true, 3), "  T");
}
