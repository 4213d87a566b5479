// Quicksort of array sections with the permutation carried along.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "driver/sort.hpp"

using vorn::farray;

namespace {

farray<double, 1> values(std::initializer_list<double> v) {
  farray<double, 1> a(static_cast<int>(v.size()));
  int k = 0;
  for (double x : v) a(++k) = x;
  return a;
}

// Starting from the identity makes ind(k), after sorting, the original position of the key now at
// k.
farray<int, 1> identity(int n) {
  farray<int, 1> ind(n);
  for (int k = 1; k <= n; ++k) ind(k) = k;
  return ind;
}

}  // namespace

TEST(Qsort, SortsAndReportsThePermutation) {
  auto a = values({3, 1, 2});
  auto ind = identity(3);
  vorn::qsort(a, 1, 3, ind);
  EXPECT_EQ(a(1), 1.0);
  EXPECT_EQ(a(2), 2.0);
  EXPECT_EQ(a(3), 3.0);
  // The smallest key, 1, stood at position 2, then 2 at position 3 and 3 at position 1.
  EXPECT_EQ(ind(1), 2);
  EXPECT_EQ(ind(2), 3);
  EXPECT_EQ(ind(3), 1);
}

TEST(Qsort, OnlyTheSectionIsTouched) {
  auto a = values({9, 5, -1, 4, 0});
  auto ind = identity(5);
  // Both bounds are included. The indices refer to the whole array, not to the section: -1 came
  // from position 3.
  vorn::qsort(a, 2, 4, ind);
  EXPECT_EQ(a(1), 9.0);
  EXPECT_EQ(a(5), 0.0);
  EXPECT_EQ(ind(1), 1);
  EXPECT_EQ(ind(5), 5);
  EXPECT_EQ(a(2), -1.0);
  EXPECT_EQ(a(3), 4.0);
  EXPECT_EQ(a(4), 5.0);
  EXPECT_EQ(ind(2), 3);
  EXPECT_EQ(ind(3), 4);
  EXPECT_EQ(ind(4), 2);

  vorn::qsort(a, 3, 3, ind);  // one element
  EXPECT_EQ(a(3), 4.0);
  EXPECT_EQ(ind(3), 4);
}

TEST(Qsort, SortedInputKeepsItsIndices) {
  auto a = values({1, 2, 3, 4, 5, 6, 7});
  auto ind = identity(7);
  vorn::qsort(a, 1, 7, ind);
  // The keys are distinct, so the identity is the only right answer.
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(ind(k), k);
}

// Random keys with many ties: the keys end sorted and every key stays paired with its index.
TEST(Qsort, RandomKeysWithTiesStayPairedWithTheirIndices) {
  std::mt19937 rng(7);
  // Only 21 different keys, so 257 entries must contain ties.
  std::uniform_int_distribution<int> key(0, 20);
  for (int n : {2, 3, 10, 257}) {
    farray<double, 1> a(n), orig(n);
    for (int k = 1; k <= n; ++k) orig(k) = a(k) = key(rng);
    auto ind = identity(n);
    // Copied before the sort, which works in place, so both routines get the same input.
    farray<double, 1> b = a;
    vorn::qsort(a, 1, n, ind);
    vorn::qqsort(b, 1, n);
    for (int k = 1; k <= n; ++k) {
      if (k > 1) {
        EXPECT_LE(a(k - 1), a(k));
      }
      // Tied keys may come out in either order, so the pairing is checked through the original
      // keys rather than against a fixed permutation.
      EXPECT_EQ(a(k), orig(ind(k)));
      EXPECT_EQ(b(k), a(k));
    }
    // With ties, a repeated index could still pass the pairing check; sorting the indices shows
    // that each of 1 to n occurs once.
    std::vector<int> seen(ind.begin(), ind.end());
    std::sort(seen.begin(), seen.end());
    for (int k = 1; k <= n; ++k) EXPECT_EQ(seen[k - 1], k);
  }
}
