// The dispersion code's reshaping BLAS members against their index forms, and the gather/scatter
// of strided plain arguments.
#include <gtest/gtest.h>

#include <limits>

#include "linalg/lumeno_blas.hpp"
#include "reference.hpp"

namespace {

using namespace la_test;
using namespace lumeno_blas_level1;
using namespace lumeno_blas_level2;
using namespace lumeno_blas_level3;

template <class T>
class Reshaping : public ::testing::Test {};
TYPED_TEST_SUITE(Reshaping, real_precisions);

// The member of each precision: wrap_sgemv422 for float, wrap_dgemv422 for double.
#define BY_PRECISION(stem)                         \
  template <class T, class... A>                   \
  decltype(auto) stem(A&&... a) {                  \
    if constexpr (std::is_same_v<T, float>)        \
      return wrap_s##stem(std::forward<A>(a)...);  \
    else                                           \
      return wrap_d##stem(std::forward<A>(a)...);  \
  }
BY_PRECISION(gemv422)
BY_PRECISION(gemv312)
BY_PRECISION(gemv321)
BY_PRECISION(gemv)
BY_PRECISION(symv)
BY_PRECISION(gemm)
BY_PRECISION(gemm323)
BY_PRECISION(gemm233)
BY_PRECISION(gemm332)
BY_PRECISION(trsm)
BY_PRECISION(dot)
BY_PRECISION(dot12)
BY_PRECISION(dot21)
BY_PRECISION(dot22)

TYPED_TEST(Reshaping, Gemv422IsTheFourIndexContraction) {
  using T = TypeParam;
  const auto a = random_array<T>(1, 2, 3, 2, 3);
  const auto x = random_array<T>(2, 2, 3);
  // y(i, j) = A(i, j, k, l) x(k, l); transposed y(k, l) = A(i, j, k, l) x(i, j)
  farray<T, 2> plain(2, 3), transposed(2, 3);
  for (index_t i = 1; i <= 2; ++i)
    for (index_t j = 1; j <= 3; ++j)
      for (index_t k = 1; k <= 2; ++k)
        for (index_t l = 1; l <= 3; ++l) {
          plain(i, j) += a(i, j, k, l) * x(k, l);
          transposed(k, l) += a(i, j, k, l) * x(i, j);
        }
  auto y = random_array<T>(3, 2, 3);  // all options omitted: the old y is not added
  gemv422<T>(a, x, y);
  expect_all_close(y, plain);
  gemv422<T>(a, x, y, T(0.5));
  for (auto& v : plain) v *= T(0.5);
  expect_all_close(y, plain);
  for (char trans : {'t', 'T', 'c', 'C'}) {
    gemv422<T>(a, x, y, T(1), T(0), trans);
    expect_all_close(y, transposed);
  }
  gemv422<T>(a, x, y, T(2), T(0), 'N');
  for (auto& v : plain) v *= T(4);
  expect_all_close(y, plain);
}

TYPED_TEST(Reshaping, Gemv312AddsTheThreeIndexProduct) {
  using T = TypeParam;
  const auto a = random_array<T>(4, 3, 4, 4);
  const auto x = random_array<T>(5, 4);
  auto y = random_array<T>(6, 3, 4);
  // beta 1: y(i, j) += A(i, j, k) x(k)
  auto expected = y;
  for (index_t i = 1; i <= 3; ++i)
    for (index_t j = 1; j <= 4; ++j)
      for (index_t k = 1; k <= 4; ++k) expected(i, j) += a(i, j, k) * x(k);
  gemv312<T>(a, x, y, T(1), T(1));
  expect_all_close(y, expected);
  // transposed: y(j, k) = A(i, j, k) x(i), A seen as 3 x 16
  const auto x3 = random_array<T>(7, 3);
  farray<T, 2> y44(4, 4), expected44(4, 4);
  for (index_t i = 1; i <= 3; ++i)
    for (index_t j = 1; j <= 4; ++j)
      for (index_t k = 1; k <= 4; ++k) expected44(j, k) += a(i, j, k) * x3(i);
  gemv312<T>(a, x3, y44, T(1), T(0), 't');
  expect_all_close(y44, expected44);
  // a strided x gives the same y as its contiguous copy and stays unchanged
  farray<T, 1> storage(6);
  fill_random(storage, 8);
  const auto before = storage;
  auto xs = every_second(storage);
  farray<T, 1> xcopy(3);
  for (index_t i = 1; i <= 3; ++i) xcopy(i) = xs(i);
  farray<T, 2> from_copy(4, 4);
  gemv312<T>(a, xcopy, from_copy, T(1), T(0), 't');
  gemv312<T>(a, xs, y44, T(1), T(0), 't');
  expect_all_close(y44, from_copy);
  for (index_t i = 1; i <= 6; ++i) EXPECT_EQ(storage(i), before(i));
}

TYPED_TEST(Reshaping, Gemv321ContractsTheLastTwoIndices) {
  using T = TypeParam;
  const auto a = random_array<T>(9, 3, 2, 4);
  const auto x = random_array<T>(10, 2, 4);
  farray<T, 1> expected(3);
  for (index_t i = 1; i <= 3; ++i)
    for (index_t j = 1; j <= 2; ++j)
      for (index_t k = 1; k <= 4; ++k) expected(i) += a(i, j, k) * x(j, k);
  farray<T, 1> y(3);
  gemv321<T>(a, x, y);
  expect_all_close(y, expected);
  // transposed y(k) = A(i, j, k) x(i, j), into every second element of a longer vector
  const auto x32 = random_array<T>(11, 3, 2);
  farray<T, 1> expected4(4);
  for (index_t i = 1; i <= 3; ++i)
    for (index_t j = 1; j <= 2; ++j)
      for (index_t k = 1; k <= 4; ++k) expected4(k) += a(i, j, k) * x32(i, j);
  farray<T, 1> storage(8);
  fill_random(storage, 12);
  const auto before = storage;
  gemv321<T>(a, x32, every_second(storage), T(1), T(0), 't');
  for (index_t k = 1; k <= 4; ++k) {
    expect_close(storage(2 * k - 1), expected4(k));
    EXPECT_EQ(storage(2 * k), before(2 * k));
  }
}

TYPED_TEST(Reshaping, PlainGemvAndSymvGatherStridedArguments) {
  using T = TypeParam;
  // A is the 3 x 4 block of a 5 x 6 matrix, x every second element, y every second element.
  auto big = random_array<T>(13, 5, 6);
  auto a = vorn::block(big, 2, 4, 2, 5);
  farray<T, 1> xs(8), ys(6);
  fill_random(xs, 14);
  fill_random(ys, 15);
  const auto y_before = ys;
  farray<T, 2> dense(3, 4);
  farray<T, 1> x(4), expected(3);
  for (index_t j = 1; j <= 4; ++j) {
    x(j) = xs(2 * j - 1);
    for (index_t i = 1; i <= 3; ++i) dense(i, j) = a(i, j);
  }
  for (index_t i = 1; i <= 3; ++i) expected(i) = ys(2 * i - 1);
  reference_gemv(dense, x, expected, T(2), T(-1), 'n');
  gemv<T>(a, every_second(xs), every_second(ys), T(2), T(-1));
  for (index_t i = 1; i <= 3; ++i) {
    expect_close(ys(2 * i - 1), expected(i));
    EXPECT_EQ(ys(2 * i), y_before(2 * i));
  }
  // symv on the 3 x 3 block of a larger matrix, upper triangle by default
  auto s = vorn::block(big, 1, 3, 2, 4);
  farray<T, 2> sdense(3, 3);
  for (index_t j = 1; j <= 3; ++j)
    for (index_t i = 1; i <= 3; ++i) sdense(i, j) = s(i, j);
  const auto full = hermitian_of(sdense, 'u');
  farray<T, 1> y3(3), expected3(3);
  reference_gemv(full, x, expected3, T(1), T(0), 'n');
  symv<T>(s, x, y3);
  expect_all_close(y3, expected3);
  symv<T>(s, x, y3, 'l');
  reference_gemv(hermitian_of(sdense, 'l'), x, expected3, T(1), T(0), 'n');
  expect_all_close(y3, expected3);
}

TYPED_TEST(Reshaping, DotsSeeTwoIndexArraysAsVectors) {
  using T = TypeParam;
  const auto m = random_array<T>(16, 2, 3);
  const auto m2 = random_array<T>(17, 2, 3);
  const auto v = random_array<T>(18, 6);
  T sum_mv{}, sum_mm{};
  for (index_t i = 1; i <= 2; ++i)
    for (index_t j = 1; j <= 3; ++j) {
      sum_mv += m(i, j) * v(i + 2 * (j - 1));
      sum_mm += m(i, j) * m2(i, j);
    }
  expect_close(dot21<T>(m, v), sum_mv);
  expect_close(dot12<T>(v, m), sum_mv);
  expect_close(dot22<T>(m, m2), sum_mm);
  // strided plain vectors; y longer than x contributes its first n elements only
  farray<T, 1> storage(12);
  fill_random(storage, 19);
  auto xs = every_second(storage);
  T expected{};
  for (index_t i = 1; i <= 6; ++i) expected += xs(i) * v(i);
  expect_close(dot<T>(xs, v), expected);
  farray<T, 1> x3(3);
  for (index_t i = 1; i <= 3; ++i) x3(i) = v(i);
  expect_close(dot<T>(x3, xs), xs(1) * v(1) + xs(2) * v(2) + xs(3) * v(3));
}

TYPED_TEST(Reshaping, GemmMembersMatchTheirIndexForms) {
  using T = TypeParam;
  // 332: C(i, l) = A(i, j, k) B(j, k, l), k = 12
  {
    const auto a = random_array<T>(20, 2, 3, 4);
    const auto b = random_array<T>(21, 3, 4, 5);
    farray<T, 2> c(2, 5), expected(2, 5);
    for (index_t i = 1; i <= 2; ++i)
      for (index_t j = 1; j <= 3; ++j)
        for (index_t k = 1; k <= 4; ++k)
          for (index_t l = 1; l <= 5; ++l) expected(i, l) += a(i, j, k) * b(j, k, l);
    gemm332<T>(a, b, c);
    expect_all_close(c, expected);
    // transa and transb: C(j, k) = A(i1, i2, j) B(k, i1, i2)
    const auto at = random_array<T>(22, 3, 4, 2);
    const auto bt = random_array<T>(23, 5, 3, 4);
    farray<T, 2> ct(2, 5), expected_t(2, 5);
    for (index_t i1 = 1; i1 <= 3; ++i1)
      for (index_t i2 = 1; i2 <= 4; ++i2)
        for (index_t j = 1; j <= 2; ++j)
          for (index_t k = 1; k <= 5; ++k) expected_t(j, k) += at(i1, i2, j) * bt(k, i1, i2);
    gemm332<T>(at, bt, ct, 't', 't');
    expect_all_close(ct, expected_t);
  }
  // 323: C(i, j, l) = A(i, j, k) B(k, l); transposed C(j, k, l) = A(i, j, k) B(i, l)
  {
    const auto a = random_array<T>(24, 2, 3, 4);
    const auto b = random_array<T>(25, 4, 5);
    auto c = random_array<T>(26, 2, 3, 5);
    auto expected = c;
    for (index_t i = 1; i <= 2; ++i)
      for (index_t j = 1; j <= 3; ++j)
        for (index_t l = 1; l <= 5; ++l) {
          expected(i, j, l) *= T(-1);
          for (index_t k = 1; k <= 4; ++k) expected(i, j, l) += T(0.5) * a(i, j, k) * b(k, l);
        }
    gemm323<T>(a, b, c, 'n', 'n', T(0.5), T(-1));
    expect_all_close(c, expected);
    const auto b2 = random_array<T>(27, 2, 5);
    farray<T, 3> ct(3, 4, 5), expected_t(3, 4, 5);
    for (index_t i = 1; i <= 2; ++i)
      for (index_t j = 1; j <= 3; ++j)
        for (index_t k = 1; k <= 4; ++k)
          for (index_t l = 1; l <= 5; ++l) expected_t(j, k, l) += a(i, j, k) * b2(i, l);
    gemm323<T>(a, b2, ct, 't');
    expect_all_close(ct, expected_t);
  }
  // 233: C(i, j, l) = A(i, k) B(k, j, l); transb: C(i, k, l) = A(i, j) B(k, l, j)
  {
    const auto a = random_array<T>(28, 2, 3);
    const auto b = random_array<T>(29, 3, 4, 5);
    farray<T, 3> c(2, 4, 5), expected(2, 4, 5);
    for (index_t i = 1; i <= 2; ++i)
      for (index_t k = 1; k <= 3; ++k)
        for (index_t j = 1; j <= 4; ++j)
          for (index_t l = 1; l <= 5; ++l) expected(i, j, l) += a(i, k) * b(k, j, l);
    gemm233<T>(a, b, c);
    expect_all_close(c, expected);
    const auto a2 = random_array<T>(30, 2, 5);
    const auto bt = random_array<T>(31, 3, 4, 5);
    farray<T, 3> ct(2, 3, 4), expected_t(2, 3, 4);
    for (index_t i = 1; i <= 2; ++i)
      for (index_t j = 1; j <= 5; ++j)
        for (index_t k = 1; k <= 3; ++k)
          for (index_t l = 1; l <= 4; ++l) expected_t(i, k, l) += a2(i, j) * bt(k, l, j);
    gemm233<T>(a2, bt, ct, 'n', 't');
    expect_all_close(ct, expected_t);
  }
}

TYPED_TEST(Reshaping, PlainGemmWritesBackIntoAStridedBlockOnly) {
  using T = TypeParam;
  const auto a = random_array<T>(32, 4, 3);  // used transposed: k = rows(A) = 4
  const auto b = random_array<T>(33, 4, 2);
  auto big = random_array<T>(34, 5, 4);
  const auto before = big;
  auto c = vorn::block(big, 2, 4, 2, 3);
  farray<T, 2> expected(3, 2);
  for (index_t j = 1; j <= 2; ++j)
    for (index_t i = 1; i <= 3; ++i) expected(i, j) = c(i, j);
  reference_gemm(a, b, expected, 't', 'n', T(1), T(2));
  gemm<T>(a, b, c, 't', 'n', T(1), T(2));
  for (index_t j = 1; j <= 4; ++j)
    for (index_t i = 1; i <= 5; ++i) {
      const bool in_block = i >= 2 && i <= 4 && j >= 2 && j <= 3;
      if (in_block)
        expect_close(big(i, j), expected(i - 1, j - 1));
      else
        EXPECT_EQ(big(i, j), before(i, j));
    }
}

TYPED_TEST(Reshaping, TrsmDefaultsSolveUpperTriangleOnTheLeft) {
  using T = TypeParam;
  auto a = solvable_matrix<T>(4, 35);
  const auto tri = triangle_of(a, 'u', 'n');
  for (index_t j = 1; j <= 4; ++j)
    for (index_t i = j + 1; i <= 4; ++i) a(i, j) = std::numeric_limits<T>::quiet_NaN();
  const auto b = random_array<T>(36, 4, 3);
  auto x = b;
  trsm<T>(a, x);
  farray<T, 2> back(4, 3);
  reference_gemm(tri, x, back, 'n', 'n', T(1), T(0));
  expect_all_close(back, b, 10.0);
}

}  // namespace
