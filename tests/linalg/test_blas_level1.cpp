// Level-1 wrappers against index loops in every precision, with sizes from the first vector.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "linalg/blas_level1.hpp"
#include "reference.hpp"

namespace {

using namespace la_test;
using namespace vrn_la_level1;

template <class T>
class Level1 : public ::testing::Test {};
TYPED_TEST_SUITE(Level1, all_precisions);

template <class T>
class Level1Real : public ::testing::Test {};
TYPED_TEST_SUITE(Level1Real, real_precisions);

TYPED_TEST(Level1, UpdatesTouchOnlyTheFirstSizeXElements) {
  using T = TypeParam;
  const auto x = random_array<T>(1, 3);
  const auto y0 = random_array<T>(2, 5);
  auto y = y0;
  la_axpy(x, y);  // alpha omitted: y := x + y
  for (index_t i = 1; i <= 3; ++i) expect_close(y(i), x(i) + y0(i));
  for (index_t i = 4; i <= 5; ++i) EXPECT_EQ(y(i), y0(i));
  std::mt19937 gen(3);
  const T alpha = random_value<T>(gen);
  y = y0;
  la_axpy(x, y, alpha);
  for (index_t i = 1; i <= 3; ++i) expect_close(y(i), alpha * x(i) + y0(i));

  y = y0;
  la_copy(x, y);
  for (index_t i = 1; i <= 3; ++i) EXPECT_EQ(y(i), x(i));
  EXPECT_EQ(y(4), y0(4));

  auto xs = x;
  y = y0;
  la_swap(xs, y);
  for (index_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(xs(i), y0(i));
    EXPECT_EQ(y(i), x(i));
  }
  EXPECT_EQ(y(5), y0(5));

  xs = x;
  la_scal(alpha, xs);
  for (index_t i = 1; i <= 3; ++i) expect_close(xs(i), alpha * x(i));
}

TYPED_TEST(Level1, RealFactorScalesAComplexVector) {
  using T = TypeParam;
  const auto x = random_array<T>(4, 4);
  auto xs = x;
  la_scal(real_t<T>(-2.5), xs);  // CSSCAL / ZDSCAL for complex vectors
  for (index_t i = 1; i <= 4; ++i) expect_close(xs(i), T(real_t<T>(-2.5)) * x(i));
}

TYPED_TEST(Level1, DotProductsAndNorms) {
  using T = TypeParam;
  using R = real_t<T>;
  const auto x = random_array<T>(5, 6);
  const auto y = random_array<T>(6, 8);  // longer than x: its first six elements take part
  T plain{}, conjugated{};
  R asum = 0, sumsq = 0;
  for (index_t i = 1; i <= 6; ++i) {
    plain += x(i) * y(i);
    conjugated += conj_if(x(i)) * y(i);
    asum += std::abs(std::real(x(i))) + std::abs(std::imag(x(i)));
    sumsq += std::norm(x(i));
  }
  if constexpr (is_complex<T>) {
    expect_close(la_dotu(x, y), plain);
    expect_close(la_dotc(x, y), conjugated);
  } else {
    expect_close(la_dot(x, y), plain);
  }
  static_assert(std::is_same_v<decltype(la_asum(x)), R> && std::is_same_v<decltype(la_nrm2(x)), R>);
  expect_close(la_asum(x), asum);
  expect_close(la_nrm2(x), std::sqrt(sumsq));
}

TYPED_TEST(Level1, IamaxGivesTheFirstOneBasedIndexOfLargestMagnitude) {
  using T = TypeParam;
  farray<T, 1> x(5);
  // |Re| + |Im| decides for complex numbers: elements 2 and 4 tie, the first one wins
  x(1) = T(1);
  x(2) = T(-3);
  x(3) = T(2);
  x(4) = T(3);
  x(5) = T(0.5);
  EXPECT_EQ(la_iamax(x), 2);
  if constexpr (is_complex<T>) {
    x(5) = T(2, real_t<T>(-1.5));  // 3.5 by |Re| + |Im|
    EXPECT_EQ(la_iamax(x), 5);
  }
}

TYPED_TEST(Level1, RotationTakesRealCosineAndSine) {
  using T = TypeParam;
  using R = real_t<T>;
  const auto x0 = random_array<T>(7, 4);
  const auto y0 = random_array<T>(8, 4);
  auto x = x0;
  auto y = y0;
  const R c = R(0.6), s = R(0.8);
  la_rot(x, y, c, s);
  for (index_t i = 1; i <= 4; ++i) {
    expect_close(x(i), c * x0(i) + s * y0(i));
    expect_close(y(i), c * y0(i) - s * x0(i));
  }
}

TYPED_TEST(Level1, EmptyVectorsCallTheLibraryWithNZero) {
  using T = TypeParam;
  farray<T, 1> x(0);
  auto y = random_array<T>(9, 2);
  const auto y0 = y;
  la_axpy(x, y, T(2));
  la_copy(x, y);
  EXPECT_EQ(y(1), y0(1));
  EXPECT_EQ(la_nrm2(x), real_t<T>(0));
  EXPECT_EQ(la_iamax(x), 0);
}

// Modified rotation H applied to the pairs (x_i, y_i) for each form of the param flag.
TYPED_TEST(Level1Real, ModifiedRotationFollowsTheFlag) {
  using T = TypeParam;
  struct row {
    T flag, h11, h21, h12, h22;  // the matrix H the flag stands for: [[H11, H12], [H21, H22]]
    T e11, e21, e12, e22;
  };
  const row table[] = {
      {-1, 2, 3, -1, 0.5, 2, 3, -1, 0.5},  // full matrix
      {0, 9, 3, -1, 9, 1, 3, -1, 1},        // unit diagonal
      {1, 2, 9, 9, 0.5, 2, -1, 1, 0.5},     // unit off-diagonal (1, -1)
      {-2, 9, 9, 9, 9, 1, 0, 0, 1},         // identity
  };
  const auto x0 = random_array<T>(10, 3);
  const auto y0 = random_array<T>(11, 3);
  for (const auto& r : table) {
    farray<T, 1> param(5);
    param(1) = r.flag, param(2) = r.h11, param(3) = r.h21, param(4) = r.h12, param(5) = r.h22;
    auto x = x0;
    auto y = y0;
    la_rotm(x, y, param);
    SCOPED_TRACE(testing::Message() << "flag " << r.flag);
    for (index_t i = 1; i <= 3; ++i) {
      expect_close(x(i), r.e11 * x0(i) + r.e12 * y0(i));
      expect_close(y(i), r.e21 * x0(i) + r.e22 * y0(i));
    }
  }
}

TEST(Level1Mixed, SingleVectorsWithDoubleAccumulation) {
  // 1 + 2^-30 is not a float; the double result of DSDOT keeps it, SDSDOT rounds at the end
  farray<float, 1> x(2), y(2);
  x(1) = 1.0f, y(1) = 1.0f;
  x(2) = std::ldexp(1.0f, -15), y(2) = std::ldexp(1.0f, -15);
  static_assert(std::is_same_v<decltype(la_dsdot(x, y)), double>);
  EXPECT_EQ(la_dsdot(x, y), 1.0 + std::ldexp(1.0, -30));
  EXPECT_EQ(la_dsdot_rspdp(x, y), 1.0 + std::ldexp(1.0, -30));
  EXPECT_EQ(la_sdsdot(0.5f, x, y), 1.5f);
  EXPECT_EQ(la_sdsdot_rsp(-1.0f, x, y), std::ldexp(1.0f, -30));
}

TEST(Level1Specific, NamesSelectTheirVariant) {
  auto z = random_array<std::complex<double>>(12, 3);
  const auto z0 = z;
  la_scal_rcdp(2.0, z);
  la_scal_cdp(std::complex<double>(0, 1), z);
  for (index_t i = 1; i <= 3; ++i) expect_close(z(i), std::complex<double>(0, 2) * z0(i));
  auto c = random_array<std::complex<float>>(13, 2);
  auto c2 = c;
  la_scal_rcsp(3.0f, c);
  la_scal_csp(std::complex<float>(3, 0), c2);
  expect_all_close(c, c2);
  auto d = random_array<double>(14, 2);
  static_assert(std::is_same_v<decltype(la_asum_cdp(z)), double>);
  static_assert(std::is_same_v<decltype(la_iamax_rdp(d)), int>);
  EXPECT_EQ(la_dot_rdp(d, d), d(1) * d(1) + d(2) * d(2));
  auto fits_float = [](auto& v) { return requires { la_axpy_rsp(v, v); }; };
  EXPECT_FALSE(fits_float(d));
}

}  // namespace

#ifdef VORN_BOUNDS_CHECK
// Arguments that go to the library in place must be contiguous; a bounds-checked build stops a
// strided view there instead of letting the library read the wrong elements.
TEST(Level1Contract, StridedViewWhereContiguousStorageIsNeededIsAnError) {
  farray<double, 1> storage(6), y(3);
  EXPECT_THROW(la_axpy(every_second(storage), y), std::invalid_argument);
  EXPECT_THROW(la_copy(y, every_second(storage)), std::invalid_argument);
  EXPECT_NO_THROW(la_axpy(farray_view<double, 1>(storage.data(), {3}), y));
}
#endif
