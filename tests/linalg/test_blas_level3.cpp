// Level-3 wrappers against index loops: products, rank-k updates, triangular products and solves.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "linalg/blas_level3.hpp"
#include "reference.hpp"

namespace {

using namespace la_test;
using namespace vrn_la_level3;

// Each test draws seeded random operands, computes the expected result with reference_gemm and
// then compares it with what the la_ wrapper writes. The reference knows only full matrices, so
// symmetric, Hermitian and triangular operands are first expanded to full form. Solves have no
// direct reference: their solution is multiplied by the triangle again and must give back the
// right-hand side. The wrappers update their last array in place, so the old contents are copied
// before the call. The typed suites repeat this for each element type, and the closing tests cover
// the names that fix one precision.
template <class T>
class Level3 : public ::testing::Test {};
TYPED_TEST_SUITE(Level3, all_precisions);

// A separate suite, because BLAS defines the Hermitian routines (hemm, herk, her2k) for complex
// elements only.
template <class T>
class Level3Complex : public ::testing::Test {};
TYPED_TEST_SUITE(Level3Complex, complex_precisions);

const char transposes[] = {'n', 'N', 't', 'T', 'c', 'C'};

TYPED_TEST(Level3, GemmTakesSizesFromTheArraysForEveryTransposeLetter) {
  using T = TypeParam;
  // Three different sizes, so that a mixed-up dimension cannot go unnoticed.
  const index_t m = 3, n = 5, k = 4;
  for (char ta : transposes)
    for (char tb : transposes) {
      // op(a) must be m x k and op(b) k x n for every letter pair: a is stored as 3 x 4 for "n"
      // but as 4 x 3 for "t" and "c", where k has to come from its rows.
      const bool na = ta == 'n' || ta == 'N', nb = tb == 'n' || tb == 'N';
      auto a = na ? random_array<T>(1, m, k) : random_array<T>(1, k, m);
      auto b = nb ? random_array<T>(2, k, n) : random_array<T>(2, n, k);
      auto c = random_array<T>(3, m, n);
      // The copy carries the old c into the reference, which needs it because beta is not zero.
      auto expected = c;
      const T alpha(0.75), beta(-1.5);
      reference_gemm(a, b, expected, ta, tb, alpha, beta);
      la_gemm(a, b, c, ta, tb, alpha, beta);
      SCOPED_TRACE(std::string("transa ") + ta + " transb " + tb);
      expect_all_close(c, expected);
    }
}

TYPED_TEST(Level3, GemmDefaultsOverwriteTheOldProduct) {
  using T = TypeParam;
  auto a = random_array<T>(4, 3, 4);
  auto b = random_array<T>(5, 4, 5);
  farray<T, 2> c(3, 5);
  c.fill(T(std::numeric_limits<real_t<T>>::quiet_NaN()));  // beta 0: the old contents are not read
  farray<T, 2> expected(3, 5);
  reference_gemm(a, b, expected, 'n', 'n', T(1), T(0));
  la_gemm(a, b, c);
  expect_all_close(c, expected);
}

// The full matrix that the uplo triangle of a symmetric (conjugate false) or Hermitian matrix holds.
template <class T>
farray<T, 2> full_of(const farray<T, 2>& a, char uplo, bool conjugate) {
  if (conjugate) return hermitian_of(a, uplo);
  farray<T, 2> s(a.extent(1), a.extent(2));
  // Elements of the named triangle are taken as they are, the others from their mirror position.
  // With uplo "l", (2, 1) gives false == false and reads a(2, 1), while (1, 2) gives false == true
  // and also reads a(2, 1). Only a lower-case "u" counts as upper.
  for (index_t j = 1; j <= a.extent(2); ++j)
    for (index_t i = 1; i <= a.extent(1); ++i) s(i, j) = (uplo == 'u') == (i <= j) ? a(i, j) : a(j, i);
  return s;
}

// T cannot be deduced from the parameters, so callers name it. The product callable must accept
// (a, b, c, side, uplo, alpha, beta) and update c in place.
template <class T, class F>
void check_symmetric_product(F product, bool conjugate) {
  const index_t m = 3, n = 4;
  for (char side : {'l', 'r'})
    for (char uplo : {'u', 'l'}) {
      const index_t order = side == 'l' ? m : n;
      // The random a is not symmetric, so reading the wrong triangle changes the product.
      auto a = random_array<T>(6, order, order);
      auto b = random_array<T>(7, m, n);
      auto c = random_array<T>(8, m, n);
      auto expected = c;
      const auto full = full_of(a, uplo, conjugate);
      if (side == 'l')
        reference_gemm(full, b, expected, 'n', 'n', T(2), T(0.5));
      else
        reference_gemm(b, full, expected, 'n', 'n', T(2), T(0.5));
      product(a, b, c, side, uplo, T(2), T(0.5));
      SCOPED_TRACE(std::string("side ") + side + " uplo " + uplo);
      expect_all_close(c, expected);
    }
}

TYPED_TEST(Level3, SymmMultipliesBySymmetricMatrixOnEitherSide) {
  using T = TypeParam;
  // The parameters are references passed on as lvalues, so the update reaches the c of
  // check_symmetric_product.
  check_symmetric_product<T>([](auto&&... args) { la_symm(args...); }, false);
}

TYPED_TEST(Level3Complex, HemmMultipliesByHermitianMatrixOnEitherSide) {
  using T = TypeParam;
  check_symmetric_product<T>([](auto&&... args) { la_hemm(args...); }, true);
}

// Compares the uplo triangle of c with that of expected; the other triangle must be unchanged.
template <class T>
void expect_triangle(const farray<T, 2>& c, const farray<T, 2>& expected, const farray<T, 2>& old, char uplo) {
  for (index_t j = 1; j <= c.extent(2); ++j)
    for (index_t i = 1; i <= c.extent(1); ++i) {
      // The diagonal belongs to both triangles. Outside the named one the comparison is exact,
      // since those elements must not even be rewritten with rounding.
      const bool in = uplo == 'u' ? i <= j : i >= j;
      if (in)
        expect_close(c(i, j), expected(i, j));
      else
        EXPECT_EQ(c(i, j), old(i, j));
    }
}

TYPED_TEST(Level3, SyrkAndSyr2kUpdateOneTriangleWithInnerDimensionFromTrans) {
  using T = TypeParam;
  const index_t n = 3, k = 7;
  // No "c" here: for complex elements SYRK and SYR2K accept only "n" and "t".
  for (char trans : {'n', 't'})
    for (char uplo : {'u', 'l'}) {
      SCOPED_TRACE(std::string("trans ") + trans + " uplo " + uplo);
      auto a = trans == 'n' ? random_array<T>(9, n, k) : random_array<T>(9, k, n);
      auto b = trans == 'n' ? random_array<T>(10, n, k) : random_array<T>(10, k, n);
      auto c = random_array<T>(11, n, n);
      const auto old = c;
      // syrk: c := alpha op(a) op(a)^T + beta c, op(a) = a for "n", a^T otherwise
      const char other = trans == 'n' ? 't' : 'n';
      auto expected = c;
      reference_gemm(a, a, expected, trans, other, T(1.5), T(-0.5));
      la_syrk(a, c, uplo, trans, T(1.5), T(-0.5));
      expect_triangle(c, expected, old, uplo);
      // syr2k: c := alpha (op(a) op(b)^T + op(b) op(a)^T) + beta c
      c = old;
      expected = old;
      reference_gemm(a, b, expected, trans, other, T(1.5), T(-0.5));
      // The second term is added with beta 1, because the first call has already scaled the old c.
      // Passing -0.5 again would leave it with a factor of 0.25 and also scale the first term.
      reference_gemm(b, a, expected, trans, other, T(1.5), T(1));
      la_syr2k(a, b, c, uplo, trans, T(1.5), T(-0.5));
      expect_triangle(c, expected, old, uplo);
    }
}

TYPED_TEST(Level3Complex, HerkAndHer2kTakeRealScalarsWhereHermitian) {
  using T = TypeParam;
  using R = real_t<T>;
  const index_t n = 3, k = 7;
  for (char trans : {'n', 'c'}) {
    SCOPED_TRACE(std::string("trans ") + trans);
    auto a = trans == 'n' ? random_array<T>(12, n, k) : random_array<T>(12, k, n);
    auto b = trans == 'n' ? random_array<T>(13, n, k) : random_array<T>(13, k, n);
    // c starts Hermitian because HERK and HER2K treat its diagonal as real. Random imaginary parts
    // there would survive in the reference but not in the library's result.
    auto c = hermitian_of(random_array<T>(14, n, n), 'u');
    const auto old = c;
    const char other = trans == 'n' ? 'c' : 'n';
    // herk: c := alpha op(a) op(a)^H + beta c with real alpha and beta
    auto expected = c;
    reference_gemm(a, a, expected, trans, other, T(R(1.5)), T(R(-0.5)));
    la_herk(a, c, 'u', trans, R(1.5), R(-0.5));
    expect_triangle(c, expected, old, 'u');
    // her2k: c := alpha op(a) op(b)^H + conj(alpha) op(b) op(a)^H + beta c, complex alpha, real beta
    const T alpha(R(0.5), R(-2));
    c = old;
    expected = old;
    reference_gemm(a, b, expected, trans, other, alpha, T(R(0.25)));
    // The conjugated factor, 0.5 + 2i here, makes this term the conjugate transpose of the first,
    // which keeps the sum Hermitian.
    reference_gemm(b, a, expected, trans, other, std::conj(alpha), T(1));
    la_her2k(a, b, c, 'u', trans, alpha, R(0.25));
    expect_triangle(c, expected, old, 'u');
  }
}

// Every combination of side, uplo, transa and diag; the triangle not named by uplo holds NaN, so
// a read of it would show in the result.
TYPED_TEST(Level3, TrmmAndTrsmReadOnlyTheNamedTriangle) {
  using T = TypeParam;
  const index_t m = 4, n = 3;
  for (char side : {'l', 'r'})
    for (char uplo : {'u', 'l'})
      for (char transa : {'n', 't', 'c'})
        for (char diag : {'n', 'u'}) {
          SCOPED_TRACE(std::string("side ") + side + " uplo " + uplo + " transa " + transa + " diag " + diag);
          const index_t order = side == 'l' ? m : n;
          auto a = solvable_matrix<T>(order, 15);
          // Taken before the NaNs go into a. The reference has no diag argument, so a unit
          // diagonal has to be part of tri already.
          const auto tri = triangle_of(a, uplo, diag);
          for (index_t j = 1; j <= order; ++j)
            for (index_t i = 1; i <= order; ++i)
              if ((uplo == 'u') ? i > j : i < j) a(i, j) = T(std::numeric_limits<real_t<T>>::quiet_NaN());
          const auto b = random_array<T>(16, m, n);
          const T alpha(-0.5);
          // trmm: b := alpha op(A) b or alpha b op(A)
          farray<T, 2> expected(m, n);
          if (side == 'l')
            reference_gemm(tri, b, expected, transa, 'n', alpha, T(0));
          else
            reference_gemm(b, tri, expected, 'n', transa, alpha, T(0));
          auto x = b;
          la_trmm(a, x, side, uplo, transa, diag, alpha);
          expect_all_close(x, expected);
          // trsm: the solution x of op(A) x = alpha b (or x op(A) = alpha b), checked by multiplying back
          x = b;
          // Both calls overwrite x, hence the reset to b just before.
          la_trsm(a, x, side, uplo, transa, diag, alpha);
          farray<T, 2> back(m, n);
          if (side == 'l')
            reference_gemm(tri, x, back, transa, 'n', T(1), T(0));
          else
            reference_gemm(x, tri, back, 'n', transa, T(1), T(0));
          farray<T, 2> scaled = b;
          // The wrapper applied alpha during the solve, so multiplying back yields -0.5 b and not
          // b.
          for (auto& v : scaled) v *= alpha;
          expect_all_close(back, scaled, 10.0);
        }
}

TYPED_TEST(Level3, TrsmDefaultsSolveWithUpperNonUnitTriangleOnTheLeft) {
  using T = TypeParam;
  const auto a = solvable_matrix<T>(4, 17);
  const auto b = random_array<T>(18, 4, 2);
  auto x = b;
  // Comparing with the unscaled b also pins the default alpha to 1.
  la_trsm(a, x);
  farray<T, 2> back(4, 2);
  reference_gemm(triangle_of(a, 'u', 'n'), x, back, 'n', 'n', T(1), T(0));
  expect_all_close(back, b, 10.0);
}

TYPED_TEST(Level3, EmptyRightHandSidesGoToTheLibrary) {
  using T = TypeParam;
  const auto a = solvable_matrix<T>(3, 19);
  // Zero columns, but still three rows, so that b conforms to the 3 x 3 triangle on the left.
  farray<T, 2> b(3, 0);
  la_trsm(a, b);
  la_trmm(a, b);
  EXPECT_EQ(b.size(), 0);
}

// The generalized eigen-solver's back-transformation: b := transpose(L)^-1 b with L the lower
// triangle of amat, in both precisions, through the specific names.
TEST(EigenSolverBackTransform, SolvesTransposedLowerTriangle) {
  // The first argument only carries the element type: 0.0 selects double and 0.0f float.
  auto check = [](auto zero, auto solve) {
    using T = decltype(zero);
    auto l = solvable_matrix<T>(5, 20);
    const auto lower = triangle_of(l, 'l', 'n');
    // Only the strict upper part becomes NaN; the solve needs the diagonal. The reference uses
    // lower, extracted beforehand.
    for (index_t j = 2; j <= 5; ++j)
      for (index_t i = 1; i < j; ++i) l(i, j) = std::numeric_limits<T>::quiet_NaN();
    const auto b = random_array<T>(21, 5, 3);
    auto x = b;
    solve(l, x);
    farray<T, 2> back(5, 3);
    reference_gemm(lower, x, back, 't', 'n', T(1), T(0));
    expect_all_close(back, b, 10.0);
  };
  check(0.0, [](auto& l, auto& x) { la_trsm_rdp(l, x, 'L', 'L', 'T', 'N'); });
  check(0.0f, [](auto& l, auto& x) { la_trsm_rsp(l, x, 'L', 'L', 'T', 'N'); });
}

TEST(SpecificNames, SelectTheirPrecision) {
  auto a = random_array<std::complex<double>>(22, 2, 2);
  auto b = random_array<std::complex<double>>(23, 2, 2);
  farray<std::complex<double>, 2> c(2, 2), expected(2, 2);
  la_gemm_cdp(a, b, c);
  reference_gemm(a, b, expected, 'n', 'n', std::complex<double>(1), std::complex<double>(0));
  expect_all_close(c, expected);
  // Inside a generic lambda the type of m is dependent, so a call that does not fit makes the
  // requires-expression false instead of stopping compilation. The call is never executed.
  auto fits_real_variant = [](auto& m) { return requires { la_gemm_rdp(m, m, m); }; };
  EXPECT_FALSE(fits_real_variant(c));
}

}  // namespace
