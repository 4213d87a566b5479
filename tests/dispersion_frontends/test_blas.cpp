// The dispersion front ends' matrix-vector wrappers: the views of the reshaping members, strided
// results and both precisions (the shared implementation is tested with the linear-algebra
// wrappers).
#include <gtest/gtest.h>

#include "dispersion_frontends/blas.hpp"

namespace {

using vorn::farray;

template <class T>
farray<T, 3> counting_array() {
  farray<T, 3> a(2, 3, 4);
  for (vorn::index_t k = 0; k < a.size(); ++k) a.data()[k] = static_cast<T>(k + 1);
  return a;
}

TEST(DispersionGemv, ThreeIndexArraysAreSeenAsMatricesOverMergedIndices) {
  const auto a = counting_array<double>();
  // 312, no trans: y(i, j) += sum_k A(i, j, k) x(k), added with beta 1
  farray<double, 1> x4(4);
  for (int k = 1; k <= 4; ++k) x4(k) = k;
  farray<double, 2> y23(2, 3);
  y23.fill(1.0);
  ondal_blas::d4_dgemv312(a, x4, y23, 1.0, 1.0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 1.0;
      for (int k = 1; k <= 4; ++k) s += a(i, j, k) * k;
      EXPECT_EQ(y23(i, j), s);
    }
  // 312, trans "T": y(j, k) = sum_i A(i, j, k) x(i)
  farray<double, 1> x2(2);
  x2(1) = 1.0, x2(2) = -2.0;
  farray<double, 2> y34(3, 4);
  ondal_blas::d4_dgemv312(a, x2, y34, 1.0, 0.0, 'T');
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(y34(j, k), a(1, j, k) - 2.0 * a(2, j, k));
  // 321, no trans: y(i) = sum_jk A(i, j, k) x(j, k), into every second element of a longer vector
  farray<double, 2> x34(3, 4);
  x34.fill(0.5);
  farray<double, 1> storage(4);
  storage.fill(9.0);
  vorn::farray_view<double, 1> every_second(storage.data(), {2}, {2});
  ondal_blas::d4_dgemv321(a, x34, every_second, 2.0);
  double sum1 = 0.0, sum2 = 0.0;
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 4; ++k) sum1 += a(1, j, k), sum2 += a(2, j, k);
  EXPECT_EQ(storage(1), sum1);
  EXPECT_EQ(storage(2), 9.0);
  EXPECT_EQ(storage(3), sum2);
  EXPECT_EQ(storage(4), 9.0);
}

TEST(DispersionGemv, SinglePrecisionMembersAgree) {
  const auto a = counting_array<float>();
  farray<float, 2> x(3, 4), ad(2, 12);
  x.fill(1.0f);
  for (vorn::index_t k = 0; k < a.size(); ++k) ad.data()[k] = a.data()[k];
  farray<float, 1> y321(2), y(2), x12(12);
  x12.fill(1.0f);
  ondal_blas::d4_sgemv321(a, x, y321);
  ondal_blas::d4_sgemv(ad, x12, y);
  EXPECT_EQ(y321(1), y(1));
  EXPECT_EQ(y321(2), y(2));
  farray<float, 1> x4(4);
  x4.fill(1.0f);
  farray<float, 2> y23(2, 3);
  ondal_blas::d4_sgemv312(a, x4, y23);
  EXPECT_EQ(y23(1, 1), 1.0f + 7.0f + 13.0f + 19.0f);
}

}  // namespace
