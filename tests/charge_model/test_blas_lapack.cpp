// The charge model's BLAS and LAPACK wrappers against index loops: default and transposed views of
// the reshaping members, strided results written back in place, zero extents, and the
// factorise-solve-invert chain with its failure rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charge_model/blas.hpp"
#include "charge_model/lapack.hpp"
#include "linalg/reference.hpp"

namespace {

using namespace la_test;
using namespace quorvane_blas;
using namespace quorvane_lapack;

template <class T>
class ChargeModelBlas : public ::testing::Test {};
TYPED_TEST_SUITE(ChargeModelBlas, real_precisions);

// The member of each precision: qorv_sgemv312 for float, qorv_dgemv312 for double.
#define BY_PRECISION(stem)                         \
  template <class T, class... A>                   \
  void stem(A&&... a) {                            \
    if constexpr (std::is_same_v<T, float>)        \
      qorv_s##stem(std::forward<A>(a)...);         \
    else                                           \
      qorv_d##stem(std::forward<A>(a)...);         \
  }
BY_PRECISION(gemv)
BY_PRECISION(gemv312)
BY_PRECISION(gemv321)
BY_PRECISION(symv)
BY_PRECISION(gemm)
BY_PRECISION(gemm323)
BY_PRECISION(gemm233)
BY_PRECISION(gemm332)
BY_PRECISION(sytrf)
BY_PRECISION(sytrs)
BY_PRECISION(sytrs1)
BY_PRECISION(sytrs3)
BY_PRECISION(sytri)

TYPED_TEST(ChargeModelBlas, MatrixVectorMembersContractTheRightIndices) {
  using T = TypeParam;
  const auto a = random_array<T>(1, 2, 3, 4);
  const auto x4 = random_array<T>(2, 4);
  const auto x2 = random_array<T>(3, 2);
  const auto x23 = random_array<T>(4, 2, 3);
  const auto x34 = random_array<T>(5, 3, 4);
  // By index loops: y(i, j) = a(i, j, k) x(k); y(j, k) = a(i, j, k) x(i); y(i) = a(i, j, k) x(j, k);
  // y(k) = a(i, j, k) x(i, j).
  farray<T, 2> y312(2, 3), y312t(3, 4);
  farray<T, 1> y321(2), y321t(4);
  for (index_t i = 1; i <= 2; ++i)
    for (index_t j = 1; j <= 3; ++j)
      for (index_t k = 1; k <= 4; ++k) {
        y312(i, j) += a(i, j, k) * x4(k);
        y312t(j, k) += a(i, j, k) * x2(i);
        y321(i) += a(i, j, k) * x34(j, k);
        y321t(k) += a(i, j, k) * x23(i, j);
      }
  for (char n : {'n', 'N'}) {
    auto y = random_array<T>(6, 2, 3);  // beta 0: the old content is not used
    gemv312<T>(a, x4, y, T(1), T(0), n);
    expect_all_close(y, y312);
    auto z = random_array<T>(7, 2);
    gemv321<T>(a, x34, z, T(1), T(0), n);
    expect_all_close(z, y321);
  }
  for (char t : {'t', 'T', 'c', 'C'}) {
    farray<T, 2> y(3, 4);
    gemv312<T>(a, x2, y, T(1), T(0), t);
    expect_all_close(y, y312t);
    farray<T, 1> z(4);
    gemv321<T>(a, x23, z, T(1), T(0), t);
    expect_all_close(z, y321t);
  }
  // Defaults, then alpha 0.5 with beta 1 accumulating (the solve's gradient sums).
  farray<T, 2> y(2, 3);
  gemv312<T>(a, x4, y);
  expect_all_close(y, y312);
  gemv312<T>(a, x4, y, T(0.5), T(1));
  for (auto& v : y312) v *= T(1.5);
  expect_all_close(y, y312);
}

TYPED_TEST(ChargeModelBlas, MatrixMatrixMembersContractTheRightIndices) {
  using T = TypeParam;
  const auto a3 = random_array<T>(1, 2, 3, 4);
  const auto b42 = random_array<T>(2, 4, 2);
  const auto b22 = random_array<T>(3, 2, 2);
  const auto a52 = random_array<T>(4, 5, 2);
  const auto b3 = random_array<T>(5, 2, 3, 4);
  const auto b345 = random_array<T>(6, 3, 4, 5);
  const auto b534 = random_array<T>(7, 5, 3, 4);
  const auto a342 = random_array<T>(8, 3, 4, 2);
  farray<T, 3> c323(2, 3, 2), c323t(3, 4, 2), c233(5, 3, 4);
  farray<T, 2> c332(2, 5), c332t(2, 5);
  for (index_t i = 1; i <= 2; ++i)
    for (index_t j = 1; j <= 3; ++j)
      for (index_t k = 1; k <= 4; ++k) {
        for (index_t l = 1; l <= 2; ++l) {
          c323(i, j, l) += a3(i, j, k) * b42(k, l);  // c(i, j, l) = a(i, j, k) b(k, l)
          c323t(j, k, l) += a3(i, j, k) * b22(i, l);  // transa: c(j, k, l) = a(i, j, k) b(i, l)
        }
        for (index_t m = 1; m <= 5; ++m) {
          c332(i, m) += a3(i, j, k) * b345(j, k, m);   // c(i, l) = a(i, j, k) b(j, k, l)
          c332t(i, m) += a342(j, k, i) * b534(m, j, k);  // both transposed
        }
      }
  for (index_t i = 1; i <= 5; ++i)
    for (index_t l = 1; l <= 2; ++l)
      for (index_t j = 1; j <= 3; ++j)
        for (index_t k = 1; k <= 4; ++k) c233(i, j, k) += a52(i, l) * b3(l, j, k);  // c(i, j, k) = a(i, l) b(l, j, k)

  auto c = random_array<T>(9, 2, 3, 2);
  gemm323<T>(a3, b42, c);
  expect_all_close(c, c323);
  farray<T, 3> ct(3, 4, 2);
  gemm323<T>(a3, b22, ct, 't');
  expect_all_close(ct, c323t);
  farray<T, 3> c2(5, 3, 4);
  gemm233<T>(a52, b3, c2, 'N', 'n');
  expect_all_close(c2, c233);
  // transb "t" on the three-index b: c(i, j, k) = a(i, l) b(j, k, l).
  farray<T, 3> b34x2(3, 4, 2);
  for (index_t l = 1; l <= 2; ++l)
    for (index_t j = 1; j <= 3; ++j)
      for (index_t k = 1; k <= 4; ++k) b34x2(j, k, l) = b3(l, j, k);
  farray<T, 3> c2t(5, 3, 4);
  gemm233<T>(a52, b34x2, c2t, 'n', 'T');
  expect_all_close(c2t, c233);
  farray<T, 2> c3(2, 5), c3t(2, 5);
  gemm332<T>(a3, b345, c3);
  expect_all_close(c3, c332);
  gemm332<T>(a342, b534, c3t, 't', 't');
  expect_all_close(c3t, c332t);
  // The solve's charge derivatives: alpha -1, the result overwritten.
  gemm323<T>(a3, b42, c, 'n', 'n', T(-1));
  for (auto& v : c323) v = -v;
  expect_all_close(c, c323);
}

TYPED_TEST(ChargeModelBlas, PlainMembersTakeStridedViewsAndWriteTheResultBack) {
  using T = TypeParam;
  const auto a = random_array<T>(1, 4, 4);
  const auto x = random_array<T>(2, 4);
  auto storage = random_array<T>(3, 8);
  const auto before = storage;
  auto y = every_second(storage);
  farray<T, 1> expected(4);
  reference_gemv(a, x, expected, T(1), T(0), 'n');
  gemv<T>(a, x, y);
  for (index_t i = 1; i <= 4; ++i) {
    expect_close(y(i), expected(i));
    EXPECT_EQ(storage(2 * i), before(2 * i));  // the elements in between are untouched
  }
  // The symmetric product reads the lower triangle only: the upper one holds NaN.
  farray<T, 2> s = a;
  for (index_t j = 2; j <= 4; ++j)
    for (index_t i = 1; i < j; ++i) s(i, j) = std::numeric_limits<T>::quiet_NaN();
  farray<T, 1> ys(4);
  symv<T>(s, x, ys, 'l');
  reference_gemv(hermitian_of(s, 'l'), x, expected, T(1), T(0), 'n');
  expect_all_close(ys, expected);
  // A strided block of a larger matrix as the result of a plain product.
  const auto b = random_array<T>(4, 4, 2);
  farray<T, 2> big(6, 5);
  big.fill(T(7));
  auto cview = vorn::block(big, 2, 5, 2, 3);
  gemm<T>(a, b, cview);
  farray<T, 2> c(4, 2);
  reference_gemm(a, b, c, 'n', 'n', T(1), T(0));
  for (index_t j = 1; j <= 2; ++j)
    for (index_t i = 1; i <= 4; ++i) expect_close(big(i + 1, j + 1), c(i, j));
  EXPECT_EQ(big(1, 2), T(7));
  EXPECT_EQ(big(6, 3), T(7));
  EXPECT_EQ(big(2, 4), T(7));
}

TYPED_TEST(ChargeModelBlas, ZeroExtentsReachBlasAsZeroSizes) {
  using T = TypeParam;
  farray<T, 3> a(2, 0, 3);
  farray<T, 1> x(3);
  farray<T, 2> y(2, 0);
  gemv312<T>(a, x, y);  // a view of 0 rows
  farray<T, 1> z(2);
  z.fill(T(5));
  farray<T, 2> x0(0, 3);
  gemv321<T>(a, x0, z, T(1), T(1));  // 2 x 0 view, beta 1: z unchanged
  EXPECT_EQ(z(1), T(5));
  farray<T, 3> c(2, 0, 4);
  farray<T, 2> b(3, 4);
  gemm323<T>(a, b, c);
  EXPECT_EQ(c.size(), 0);
}

// A symmetric indefinite matrix: random entries, a few negative diagonal elements.
template <class T>
farray<T, 2> indefinite_matrix(index_t n, unsigned seed) {
  auto a = random_array<T>(seed, n, n);
  for (index_t j = 1; j <= n; ++j)
    for (index_t i = 1; i < j; ++i) a(i, j) = a(j, i);
  for (index_t i = 1; i <= n; ++i) a(i, i) += T((i % 2 ? 1 : -1) * (n + 1));
  return a;
}

TYPED_TEST(ChargeModelBlas, FactoriseSolveAndInvertAgreeWithTheMatrix) {
  using T = TypeParam;
  const index_t n = 6;
  const auto a = indefinite_matrix<T>(n, 11);
  for (char uplo : {'u', 'l'}) {
    auto f = a;
    farray<int, 1> ipiv(n);
    int info = -7;
    sytrf<T>(f, ipiv, uplo, &info);
    ASSERT_EQ(info, 0);
    // Rank 2 (three columns), rank 1, rank 3 (6 x 2 x 2) and a strided rank 2 (every second column).
    const auto b = random_array<T>(12, n, 3);
    auto x2 = b;
    sytrs<T>(f, x2, ipiv, uplo, &info);
    ASSERT_EQ(info, 0);
    farray<T, 2> back(n, 3);
    reference_gemm(a, x2, back, 'n', 'n', T(1), T(0));
    expect_all_close(back, b, 10.0);

    farray<T, 1> x1(n);
    for (index_t i = 1; i <= n; ++i) x1(i) = b(i, 2);
    sytrs1<T>(f, x1, ipiv, uplo, &info);
    for (index_t i = 1; i <= n; ++i) EXPECT_EQ(x1(i), x2(i, 2));  // the same call on the same column

    farray<T, 3> x3(n, 2, 2);
    for (index_t i = 1; i <= n; ++i) x3(i, 1, 1) = b(i, 1), x3(i, 2, 1) = b(i, 2), x3(i, 1, 2) = b(i, 3);
    sytrs3<T>(f, x3, ipiv, uplo, &info);
    for (index_t i = 1; i <= n; ++i) {
      EXPECT_EQ(x3(i, 1, 1), x2(i, 1));
      EXPECT_EQ(x3(i, 2, 1), x2(i, 2));
      EXPECT_EQ(x3(i, 1, 2), x2(i, 3));
    }

    farray<T, 2> wide(n, 6);
    wide.fill(T(3));
    for (index_t j = 1; j <= 3; ++j)
      for (index_t i = 1; i <= n; ++i) wide(i, 2 * j - 1) = b(i, j);
    farray_view<T, 2> strided(wide.data(), {n, 3}, {1, 2 * n});
    sytrs<T>(f, strided, ipiv, uplo);
    for (index_t j = 1; j <= 3; ++j)
      for (index_t i = 1; i <= n; ++i) {
        EXPECT_EQ(wide(i, 2 * j - 1), x2(i, j));
        EXPECT_EQ(wide(i, 2 * j), T(3));
      }

    sytri<T>(f, ipiv, uplo, &info);
    ASSERT_EQ(info, 0);
    const auto inv = hermitian_of(f, uplo);
    farray<T, 2> unit(n, n), eye(n, n);
    reference_gemm(a, inv, unit, 'n', 'n', T(1), T(0));
    for (index_t i = 1; i <= n; ++i) eye(i, i) = T(1);
    expect_all_close(unit, eye, 10.0);
  }
}

TYPED_TEST(ChargeModelBlas, SingularMatrixGivesItsStatusOrEndsTheRun) {
  using T = TypeParam;
  const char* name = std::is_same_v<T, float> ? "ssytrf" : "dsytrf";
  // Zero second row and column: D(2, 2) is exactly zero.
  farray<T, 2> a(3, 3);
  a(1, 1) = T(2), a(3, 3) = T(5), a(1, 3) = a(3, 1) = T(1);
  auto f = a;
  farray<int, 1> ipiv(3);
  int info = 0;
  sytrf<T>(f, ipiv, 'l', &info);
  EXPECT_GT(info, 0);
  // Without a status argument the process ends: the member's line on standard error, status 128.
  auto g = a;
  EXPECT_EXIT(sytrf<T>(g, ipiv), testing::ExitedWithCode(128), std::string("\\[quorvane_lapack\\] ") + name + " failed");
  // The inverse of that factor fails with its own status and message.
  sytri<T>(f, ipiv, 'l', &info);
  EXPECT_GT(info, 0);
  const std::string inverse = std::is_same_v<T, float> ? "ssytri" : "dsytri";
  EXPECT_EXIT(sytri<T>(f, ipiv, 'l'), testing::ExitedWithCode(128), "\\[quorvane_lapack\\] " + inverse + " failed");
  // An invalid argument (uplo "x") is reported by the solve's own status.
  farray<T, 1> b(3);
  sytrs1<T>(a, b, ipiv, 'x', &info);
  EXPECT_EQ(info, -1);
}

TYPED_TEST(ChargeModelBlas, EmptyMatrixAndEmptyRightHandSidesSucceed) {
  using T = TypeParam;
  farray<T, 2> a(0, 0), b(0, 2);
  farray<T, 1> b1(0);
  farray<int, 1> ipiv(0);
  int info = -7;
  sytrf<T>(a, ipiv, 'u', &info);
  EXPECT_EQ(info, 0);
  sytrs<T>(a, b, ipiv, 'u', &info);
  EXPECT_EQ(info, 0);
  sytrs1<T>(a, b1, ipiv, 'u', &info);
  EXPECT_EQ(info, 0);
  sytri<T>(a, ipiv, 'u', &info);
  EXPECT_EQ(info, 0);
  // n = 2 with a three-index right-hand side of m2 m3 = 0 columns: status 0.
  auto f = indefinite_matrix<T>(2, 3);
  farray<int, 1> piv(2);
  sytrf<T>(f, piv, 'u', &info);
  farray<T, 3> none(2, 3, 0);
  sytrs3<T>(f, none, piv, 'u', &info);
  EXPECT_EQ(info, 0);
}

TEST(ChargeModelLapack, WorkLengthRoundsHalvesAwayFromZero) {
  EXPECT_EQ(quorvane_lapack::detail::work_length(63.5), 64);
  EXPECT_EQ(quorvane_lapack::detail::work_length(63.49), 63);
  EXPECT_EQ(quorvane_lapack::detail::work_length(64.0), 64);
  EXPECT_EQ(quorvane_lapack::detail::work_length(double(64.5f)), 65);
}

}  // namespace
