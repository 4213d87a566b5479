// Level-2 wrappers against index loops in every precision: band widths and sizes from the array
// shapes, packed and band layouts, and the contiguous copies of strided views.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "linalg/blas_level2.hpp"
#include "reference.hpp"

namespace {

using namespace la_test;
using namespace vrn_la_level2;

template <class T>
class Level2 : public ::testing::Test {};
TYPED_TEST_SUITE(Level2, all_precisions);

bool upper(char uplo) { return uplo == 'u' || uplo == 'U'; }

// Packed position of element (i, j) of the stored triangle of an n x n matrix.
index_t packed_index(char uplo, index_t n, index_t i, index_t j) {
  return upper(uplo) ? i + j * (j - 1) / 2 : i + (j - 1) * (2 * n - j) / 2;
}

template <class T>
farray<T, 1> pack(const farray<T, 2>& a, char uplo, index_t extra = 0) {
  const index_t n = a.extent(1);
  farray<T, 1> ap(n * (n + 1) / 2 + extra);
  for (index_t j = 1; j <= n; ++j)
    for (index_t i = 1; i <= n; ++i)
      if (upper(uplo) ? i <= j : i >= j) ap(packed_index(uplo, n, i, j)) = a(i, j);
  for (index_t e = 1; e <= extra; ++e) ap(n * (n + 1) / 2 + e) = T(std::numeric_limits<real_t<T>>::quiet_NaN());
  return ap;
}

// The band layout of a (kl sub- and ku super-diagonals): band(ku + 1 + i - j, j) = a(i, j).
template <class T>
farray<T, 2> band_of(const farray<T, 2>& a, index_t kl, index_t ku) {
  farray<T, 2> band(kl + ku + 1, a.extent(2));
  for (index_t j = 1; j <= a.extent(2); ++j)
    for (index_t i = std::max<index_t>(1, j - ku); i <= std::min(a.extent(1), j + kl); ++i)
      band(ku + 1 + i - j, j) = a(i, j);
  return band;
}

// a with the elements outside kl sub- and ku super-diagonals set to zero.
template <class T>
farray<T, 2> banded(farray<T, 2> a, index_t kl, index_t ku) {
  for (index_t j = 1; j <= a.extent(2); ++j)
    for (index_t i = 1; i <= a.extent(1); ++i)
      if (i - j > kl || j - i > ku) a(i, j) = T(0);
  return a;
}

// Band layout of the uplo triangle of a with k stored off-diagonals, one column per column of a
// and `surplus` further (zero) columns: band(k + 1 + i - j, j) upper, band(1 + i - j, j) lower.
template <class T>
farray<T, 2> triangle_band(const farray<T, 2>& a, char uplo, index_t k, index_t surplus = 0) {
  const index_t n = a.extent(2);
  farray<T, 2> band(k + 1, n + surplus);
  for (index_t j = 1; j <= n; ++j)
    for (index_t i = std::max<index_t>(1, j - k); i <= std::min(n, j + k); ++i)
      if (upper(uplo) ? i <= j : i >= j) band(upper(uplo) ? k + 1 + i - j : 1 + i - j, j) = a(i, j);
  return band;
}

TYPED_TEST(Level2, GemvPassesRowsAndColumnsWhateverTransIs) {
  using T = TypeParam;
  const auto a = random_array<T>(1, 3, 4);
  for (char trans : {'n', 't', 'c'}) {
    SCOPED_TRACE(std::string("trans ") + trans);
    const index_t nx = trans == 'n' ? 4 : 3, ny = trans == 'n' ? 3 : 4;
    const auto x = random_array<T>(2, nx);
    auto y = random_array<T>(3, ny);
    auto expected = y;
    reference_gemv(a, x, expected, T(-0.5), T(2), trans);
    la_gemv(a, x, y, T(-0.5), T(2), trans);
    expect_all_close(y, expected);
  }
  const auto x = random_array<T>(4, 4);
  farray<T, 1> y(3), expected(3);
  y.fill(T(std::numeric_limits<real_t<T>>::quiet_NaN()));  // beta 0 by default: old y not read
  reference_gemv(a, x, expected, T(1), T(0), 'n');
  la_gemv(a, x, y);
  expect_all_close(y, expected);
}

TYPED_TEST(Level2, GbmvDerivesBandWidthsFromTheRowCount) {
  using T = TypeParam;
  struct row {
    index_t rows;             // rows of the band array: kl + ku + 1
    std::optional<int> kl;    // given or omitted
    std::optional<int> m;     // given or omitted (square)
    index_t expect_kl, expect_ku;
  };
  const row table[] = {{4, {}, {}, 1, 2}, {5, {}, {}, 2, 2}, {3, 0, {}, 0, 2}, {4, 1, 7, 1, 2}, {1, {}, {}, 0, 0}};
  const index_t n = 5;
  for (const auto& r : table) {
    SCOPED_TRACE(testing::Message() << "rows " << r.rows << " kl " << r.kl.value_or(-1) << " m " << r.m.value_or(-1));
    const index_t m = r.m.value_or(n);
    const auto dense = banded(random_array<T>(5, m, n), r.expect_kl, r.expect_ku);
    const auto band = band_of(dense, r.expect_kl, r.expect_ku);
    ASSERT_EQ(band.extent(1), r.rows);
    for (char trans : {'n', 'c'}) {
      const auto x = random_array<T>(6, trans == 'n' ? n : m);
      auto y = random_array<T>(7, trans == 'n' ? m : n);
      auto expected = y;
      reference_gemv(dense, x, expected, T(1.5), T(-1), trans);
      la_gbmv(band, x, y, r.kl, r.m, T(1.5), T(-1), trans);
      expect_all_close(y, expected);
    }
  }
  // everything omitted: y := A x with the centred band of a square matrix
  const auto dense = banded(random_array<T>(8, n, n), 1, 1);
  const auto x = random_array<T>(9, n);
  farray<T, 1> y(n), expected(n);
  reference_gemv(dense, x, expected, T(1), T(0), 'n');
  la_gbmv(band_of(dense, 1, 1), x, y);
  expect_all_close(y, expected);
}

TYPED_TEST(Level2, OuterProductUpdates) {
  using T = TypeParam;
  const auto a0 = random_array<T>(10, 3, 4);
  const auto x = random_array<T>(11, 3);
  const auto y = random_array<T>(12, 4);
  const T alpha(0.25);
  // a := alpha x y^T + a (ger, geru) or alpha x y^H + a (gerc)
  auto expect_update = [&](const farray<T, 2>& a, bool conjugate, T factor) {
    for (index_t j = 1; j <= 4; ++j)
      for (index_t i = 1; i <= 3; ++i)
        expect_close(a(i, j), factor * x(i) * (conjugate ? conj_if(y(j)) : y(j)) + a0(i, j));
  };
  auto a = a0;
  if constexpr (is_complex<T>) {
    la_geru(a, x, y, alpha);
    expect_update(a, false, alpha);
    a = a0;
    la_gerc(a, x, y);
    expect_update(a, true, T(1));
  } else {
    la_ger(a, x, y, alpha);
    expect_update(a, false, alpha);
  }
}

// Symmetric (real) or Hermitian (complex) products: full, band and packed storage; the size comes
// from the array the row of the Part names, so longer vectors and arrays contribute only their head.
TYPED_TEST(Level2, SymmetricOrHermitianProducts) {
  using T = TypeParam;
  const index_t n = 4;
  for (char uplo : {'u', 'l'}) {
    SCOPED_TRACE(std::string("uplo ") + uplo);
    const auto stored = random_array<T>(13, n, n);
    const auto full = hermitian_of(stored, uplo);
    const auto x = random_array<T>(14, n + 2);  // longer than n
    const auto y0 = random_array<T>(15, n);
    farray<T, 1> expected = y0;
    reference_gemv(full, x, expected, T(2), T(0.5), 'n');

    auto y = y0;  // full storage: n = cols(a)
    if constexpr (is_complex<T>)
      la_hemv(stored, x, y, uplo, T(2), T(0.5));
    else
      la_symv(stored, x, y, uplo, T(2), T(0.5));
    expect_all_close(y, expected);

    y = y0;  // packed storage with surplus elements that must not be read: n = size(x)
    const auto ap = pack(stored, uplo, 3);
    farray<T, 1> xn(n);
    for (index_t i = 1; i <= n; ++i) xn(i) = x(i);
    if constexpr (is_complex<T>)
      la_hpmv(ap, xn, y, uplo, T(2), T(0.5));
    else
      la_spmv(ap, xn, y, uplo, T(2), T(0.5));
    expect_all_close(y, expected);

    // band storage with k = 1 and two surplus columns: n = size(x)
    const auto tri = banded(full, 1, 1);
    const auto band = triangle_band(stored, uplo, 1, 2);
    expected = y0;
    reference_gemv(tri, xn, expected, T(2), T(0.5), 'n');
    y = y0;
    if constexpr (is_complex<T>)
      la_hbmv(band, xn, y, uplo, T(2), T(0.5));
    else
      la_sbmv(band, xn, y, uplo, T(2), T(0.5));
    expect_all_close(y, expected);
  }
  // a band array of one row is a diagonal matrix; defaults uplo "u", alpha 1, beta 0
  const auto diag = random_array<T>(16, 1, n);
  const auto x = random_array<T>(17, n);
  farray<T, 1> y(n);
  if constexpr (is_complex<T>)
    la_hbmv(diag, x, y);
  else
    la_sbmv(diag, x, y);
  for (index_t i = 1; i <= n; ++i) expect_close(y(i), (is_complex<T> ? T(std::real(diag(1, i))) : diag(1, i)) * x(i));
}

// Rank-1 and rank-2 updates of the stored triangle, through strided vectors and, for full storage,
// a block of a larger matrix whose other elements stay as they were.
TYPED_TEST(Level2, RankUpdatesThroughStridedViews) {
  using T = TypeParam;
  using R = real_t<T>;
  const index_t n = 3;
  for (char uplo : {'u', 'l'}) {
    SCOPED_TRACE(std::string("uplo ") + uplo);
    farray<T, 1> xs(2 * n), ys(2 * n);
    fill_random(xs, 18);
    fill_random(ys, 19);
    const auto x = every_second(xs);
    const auto y = every_second(ys);
    const auto start = hermitian_of(random_array<T>(20, n, n), uplo);
    const R real_alpha = R(0.75);
    T alpha(R(0.5));
    if constexpr (is_complex<T>) alpha = T(R(0.5), R(-1));
    // expected full results: rank 1 with a real alpha, rank 2 alpha x y^H + conj(alpha) y x^H
    farray<T, 2> rank1 = start, rank2 = start;
    for (index_t j = 1; j <= n; ++j)
      for (index_t i = 1; i <= n; ++i) {
        rank1(i, j) += T(real_alpha) * x(i) * conj_if(x(j));
        rank2(i, j) += alpha * x(i) * conj_if(y(j)) + conj_if(alpha) * y(i) * conj_if(x(j));
      }
    auto check_packed = [&](const farray<T, 1>& ap, const farray<T, 2>& expected) {
      for (index_t j = 1; j <= n; ++j)
        for (index_t i = 1; i <= n; ++i)
          if (upper(uplo) ? i <= j : i >= j) expect_close(ap(packed_index(uplo, n, i, j)), expected(i, j));
    };
    auto ap = pack(start, uplo);
    if constexpr (is_complex<T>)
      la_hpr(ap, x, uplo, real_alpha);
    else
      la_spr(ap, x, uplo, real_alpha);
    check_packed(ap, rank1);
    ap = pack(start, uplo);
    if constexpr (is_complex<T>)
      la_hpr2(ap, x, y, uplo, alpha);
    else
      la_spr2(ap, x, y, uplo, alpha);
    check_packed(ap, rank2);

    // full storage: the n x n block at (2, 2) of a 5 x 5 matrix
    auto check_block = [&](const farray<T, 2>& big, const farray<T, 2>& before, const farray<T, 2>& expected) {
      for (index_t j = 1; j <= 5; ++j)
        for (index_t i = 1; i <= 5; ++i) {
          const index_t bi = i - 1, bj = j - 1;
          const bool in_block = bi >= 1 && bi <= n && bj >= 1 && bj <= n;
          if (in_block && (upper(uplo) ? bi <= bj : bi >= bj))
            expect_close(big(i, j), expected(bi, bj));
          else
            EXPECT_EQ(big(i, j), before(i, j));
        }
    };
    auto big = random_array<T>(21, 5, 5);
    for (index_t j = 1; j <= n; ++j)
      for (index_t i = 1; i <= n; ++i) big(i + 1, j + 1) = start(i, j);
    const auto before = big;
    if constexpr (is_complex<T>) la_her(vorn::block(big, 2, 4, 2, 4), x, uplo, real_alpha);
    else la_syr(vorn::block(big, 2, 4, 2, 4), x, uplo, real_alpha);
    check_block(big, before, rank1);
    big = before;
    if constexpr (is_complex<T>) la_her2(vorn::block(big, 2, 4, 2, 4), x, y, uplo, alpha);
    else la_syr2(vorn::block(big, 2, 4, 2, 4), x, y, uplo, alpha);
    check_block(big, before, rank2);
  }
  // defaults: uplo "u" and alpha 1
  auto a = random_array<T>(22, 2, 2);
  const auto a0 = a;
  const auto x = random_array<T>(23, 2);
  if constexpr (is_complex<T>)
    la_her(a, x);
  else
    la_syr(a, x);
  expect_close(a(1, 2), a0(1, 2) + x(1) * conj_if(x(2)));
  EXPECT_EQ(a(2, 1), a0(2, 1));
}

// Triangular products and solves in full, band (k = 1) and packed storage, for every uplo, trans
// and diag, on a strided x: the result lands in the viewed elements, the gaps keep their values.
TYPED_TEST(Level2, TriangularProductsAndSolvesOnStridedVectors) {
  using T = TypeParam;
  const index_t n = 4;
  const auto a = solvable_matrix<T>(n, 24);
  farray<T, 1> storage(2 * n);
  fill_random(storage, 25);
  const auto start = storage;
  auto x = every_second(storage);
  auto check_gaps = [&] {
    for (index_t i = 2; i <= 2 * n; i += 2) EXPECT_EQ(storage(i), start(i));
  };
  for (char uplo : {'u', 'l'})
    for (char trans : {'n', 't', 'c'})
      for (char diag : {'n', 'u'}) {
        SCOPED_TRACE(std::string("uplo ") + uplo + " trans " + trans + " diag " + diag);
        const auto tri = triangle_of(a, uplo, diag);
        const auto tri_band = banded(tri, 1, 1);
        const auto band = triangle_band(a, uplo, 1);  // k = 1: two stored diagonals
        const auto ap = pack(a, uplo);
        farray<T, 1> x0(n);
        for (index_t i = 1; i <= n; ++i) x0(i) = start(2 * i - 1);

        // products: x := op(T) x
        farray<T, 1> expected(n), banded_expected(n);
        reference_gemv(tri, x0, expected, T(1), T(0), trans);
        reference_gemv(tri_band, x0, banded_expected, T(1), T(0), trans);
        auto expect_x = [&](const farray<T, 1>& e) {
          for (index_t i = 1; i <= n; ++i) expect_close(x(i), e(i), 10.0);
          check_gaps();
          storage = start;
        };
        la_trmv(a, x, uplo, trans, diag);
        expect_x(expected);
        la_tpmv(ap, x, uplo, trans, diag);
        expect_x(expected);
        la_tbmv(band, x, uplo, trans, diag);
        expect_x(banded_expected);
        // solves: x := op(T)^-1 x, so that op(T) x is the old x again
        auto expect_solution = [&](const farray<T, 2>& matrix) {
          farray<T, 1> solution(n), back(n);
          for (index_t i = 1; i <= n; ++i) solution(i) = x(i);
          reference_gemv(matrix, solution, back, T(1), T(0), trans);
          for (index_t i = 1; i <= n; ++i) expect_close(back(i), x0(i), 10.0);
          check_gaps();
          storage = start;
        };
        la_trsv(a, x, uplo, trans, diag);
        expect_solution(tri);
        la_tpsv(ap, x, uplo, trans, diag);
        expect_solution(tri);
        la_tbsv(band, x, uplo, trans, diag);
        expect_solution(tri_band);
      }
  // defaults: upper, not transposed, non-unit diagonal
  farray<T, 1> y(n), expected(n);
  for (index_t i = 1; i <= n; ++i) y(i) = start(i);
  reference_gemv(triangle_of(a, 'u', 'n'), y, expected, T(1), T(0), 'n');
  la_trmv(a, y);
  expect_all_close(y, expected, 10.0);
}

TEST(Level2Specific, NamesSelectTheirVariant) {
  auto a = random_array<float>(26, 2, 2);
  const auto x = random_array<float>(27, 2);
  farray<float, 1> y(2), expected(2);
  la_gemv_rsp(a, x, y);
  reference_gemv(a, x, expected, 1.0f, 0.0f, 'n');
  expect_all_close(y, expected);
  auto z = random_array<std::complex<double>>(28, 2, 2);
  const auto zx = random_array<std::complex<double>>(29, 2);
  const auto z0 = z;
  la_her_cdp(z, zx, 'u', 2.0);
  // the diagonal of a Hermitian matrix is real: the library drops its imaginary part
  expect_close(z(1, 1), std::complex<double>(std::real(z0(1, 1)) + 2.0 * std::norm(zx(1))));
}

}  // namespace
