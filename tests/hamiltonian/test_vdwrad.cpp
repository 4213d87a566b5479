// Element-pair radii: the stated values, the whole table's range and the expanded pair matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/stop.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/vdwrad.hpp"

using data_vdwrad::vdwrad;

namespace {

// Lower triangle by rows: row i lists the partners j = 1 to i, so its last entry is the pair of
// the element with itself, such as 2.9103 for 6-6.
const std::vector<std::vector<double>> stated_rows = {
    {2.1823},
    {1.8547, 1.7347},
    {2.9086, 2.5732, 3.4956},
    {2.3550, 2.5095, 2.9802, 3.0982},
    {2.5141, 2.3917, 2.9977, 2.9484, 3.2160},
    {2.4492, 2.2527, 3.1933, 3.0214, 2.9531, 2.9103},
    {2.3667, 2.1328, 2.8784, 2.7660, 2.7776, 2.7063, 2.6225},
    {2.1768, 2.0625, 2.6395, 2.6648, 2.6482, 2.5697, 2.4846, 2.4817},
    {2.0646, 1.9891, 2.5086, 2.6908, 2.6233, 2.4770, 2.3885, 2.3511, 2.2996},
    {1.9892, 1.9251, 2.4190, 2.5473, 2.4994, 2.4091, 2.3176, 2.2571, 2.1946, 2.1374},
};

// Each call fills a fresh 103 x 103 array, so no test sees another's changes.
vorn::farray<double, 2> expanded() {
  vorn::farray<double, 2> r(103, 103);
  data_vdwrad::set_aesr0ab(r);
  return r;
}

}  // namespace

TEST(PairRadii, StatedValuesAreExact) {
  for (int i = 1; i <= 10; ++i) {
    // Row and column are shifted by one because stated_rows counts from 0 while elements count
    // from 1.
    for (int j = 1; j <= i; ++j) EXPECT_EQ(vdwrad(vorn::lin(i, j)), stated_rows[i - 1][j - 1]) << i << "," << j;
  }
  const struct {
    int z;
    double r;
  } homonuclear[] = {{26, 3.4421}, {53, 3.7380}, {54, 3.5889}, {79, 3.2564}, {86, 3.7216},
                     {94, 4.4286}, {95, 4.2571}, {100, 4.2857}, {103, 4.1429}};
  // The packed index of a diagonal pair is written out instead of taken from lin, which also pins
  // the storage order: Z = 26 sits at 26 * 27 / 2 = 351.
  for (const auto& h : homonuclear) EXPECT_EQ(vdwrad(h.z * (h.z + 1) / 2), h.r) << h.z;
  EXPECT_EQ(vdwrad(vorn::lin(87, 55)), 5.8571);
}

TEST(PairRadii, TableIsPositiveAndBoundedByTheStatedExtremes) {
  const double* begin = vdwrad.data();
  const double* end = begin + data_vdwrad::vdwrad_size;
  EXPECT_EQ(*std::min_element(begin, end), 1.7347);  // He-He
  EXPECT_EQ(*std::max_element(begin, end), 5.8571);  // Fr-Cs
  // Minimum and maximum alone would not notice a second pair holding the same extreme, so each
  // must occur once.
  EXPECT_EQ(std::count(begin, end, 1.7347), 1);
  EXPECT_EQ(std::count(begin, end, 5.8571), 1);
}

TEST(PairRadii, ExpansionIsTheSymmetricPairMatrix) {
  const auto r = expanded();
  EXPECT_EQ(r(1, 1), 2.1823);
  EXPECT_EQ(r(6, 6), 2.9103);
  EXPECT_EQ(r(1, 8), 2.1768);
  EXPECT_EQ(r(8, 1), 2.1768);
  EXPECT_EQ(r(103, 103), 4.1429);
  for (int i = 1; i <= 103; ++i) {
    for (int j = 1; j <= 103; ++j) {
      // ASSERT ends the test at the first mismatch, where EXPECT could report thousands of pairs.
      // The loop also calls lin with i < j, so lin must accept either order.
      ASSERT_EQ(r(i, j), r(j, i));
      ASSERT_EQ(r(i, j), vdwrad(vorn::lin(i, j)));
    }
  }
}

TEST(PairRadii, LookupsByNumberAndSymbol) {
  // A single element's radius is half its homonuclear pair value: 2.1823 / 2 = 1.09115.
  EXPECT_DOUBLE_EQ(data_vdwrad::get_vdw_rad_num(1), 1.09115);
  EXPECT_EQ(data_vdwrad::get_vdw_rad_pair_num(1, 6), 2.4492);
  EXPECT_EQ(data_vdwrad::get_vdw_rad_pair_num(6, 1), 2.4492);
  // Symbols are matched without regard to case, and d and t count as hydrogen.
  for (const char* h : {"H", "h", "d", "t", "D"}) EXPECT_DOUBLE_EQ(data_vdwrad::get_vdw_rad_sym(h), 1.09115) << h;
  EXPECT_EQ(data_vdwrad::get_vdw_rad_pair_sym("C", "t"), 2.4492);
  EXPECT_EQ(data_vdwrad::get_vdw_rad_pair_sym("NE", "o"), 2.2571);
}

TEST(PairRadii, LookupsRefuseNumbersOutsideTheTable) {
  EXPECT_THROW(data_vdwrad::get_vdw_rad_num(0), vorn::run_stop);
  EXPECT_THROW(data_vdwrad::get_vdw_rad_num(104), vorn::run_stop);
  // The first number is valid here, so this shows that the second one is checked too.
  EXPECT_THROW(data_vdwrad::get_vdw_rad_pair_num(1, 118), vorn::run_stop);
  EXPECT_THROW(data_vdwrad::get_vdw_rad_sym("Xx"), vorn::run_stop);
  EXPECT_THROW(data_vdwrad::get_vdw_rad_pair_sym("Og", "H"), vorn::run_stop);
}
