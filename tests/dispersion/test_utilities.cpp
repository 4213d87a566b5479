// Error record, version getters and the 3 x 3 matrix routines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "dispersion/env_error.hpp"
#include "dispersion/io_math.hpp"
#include "dispersion/version.hpp"

using vorn::farray;

namespace {

farray<double, 2> matrix(std::initializer_list<std::initializer_list<double>> rows) {
  farray<double, 2> a(3, 3);
  int r = 0;
  for (const auto& row : rows) {
    ++r;
    int c = 0;
    for (double x : row) a(r, ++c) = x;
  }
  return a;
}

}  // namespace

TEST(ErrorRecord, FatalErrorFillsOrReplacesTheRecord) {
  std::optional<zavo_env_error::error_type> error;
  zavo_env_error::fatal_error(error);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->status, 1);
  EXPECT_EQ(error->message, "Fatal error");
  zavo_env_error::fatal_error(error, "x  ", 0);
  EXPECT_EQ(error->status, zavo_env_error::zavo_stat.success);
  EXPECT_EQ(error->message, "x  ");  // trailing blanks kept
  zavo_env_error::fatal_error(error, "bad line");
  EXPECT_EQ(error->status, zavo_env_error::zavo_stat.fatal);
  EXPECT_EQ(error->message, "bad line");
}

TEST(LibraryVersions, GettersFillWhatIsAsked) {
  int major = -1, minor = -1, patch = -1;
  std::optional<std::string> text;
  ondal_version::get_ondal_version(&major, &minor, &patch, &text);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(patch, 0);
  EXPECT_EQ(text, "3.2.0");
  zavo_version::get_zavo_version(nullptr, nullptr, nullptr, &text);
  EXPECT_EQ(text, "0.2.1");
  zavo_version::get_zavo_version(nullptr, &minor);
  EXPECT_EQ(minor, 2);
}

TEST(Matrix3, DeterminantCrossProductAndInverse) {
  EXPECT_EQ(zavo_io_math::matdet_3x3(matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})), 1.0);
  farray<double, 1> x(3), y(3);
  x(1) = 1, y(2) = 1;
  const auto z = zavo_io_math::crossprod(x, y);
  EXPECT_EQ(z(1), 0.0);
  EXPECT_EQ(z(2), 0.0);
  EXPECT_EQ(z(3), 1.0);

  const auto d = zavo_io_math::matinv_3x3(matrix({{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}));
  EXPECT_EQ(d(1, 1), 0.5);
  EXPECT_EQ(d(2, 2), 0.25);
  EXPECT_EQ(d(3, 3), 0.125);
  EXPECT_EQ(d(1, 2), 0.0);

  // A skewed lattice times its inverse is the unit matrix.
  const auto lat = matrix({{10, 5, 0.3}, {0, 8.660254, -1}, {0.2, 0, 10}});
  const auto inv = zavo_io_math::matinv_3x3(lat);
  EXPECT_NEAR(zavo_io_math::matdet_3x3(lat), 10 * 86.60254 + 5 * (-1 * 0.2 - 0) + 0.3 * (0 - 8.660254 * 0.2), 1e-9);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += lat(r, k) * inv(k, c);
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-14);
    }
}

TEST(Matrix3, SymmetricEigenvaluesAndEigenvectors) {
  farray<double, 1> e(3);
  zavo_io_math::eigval_3x3(matrix({{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}), e);
  EXPECT_NEAR(e(1), 1.0, 1e-14);
  EXPECT_NEAR(e(2), 2.0, 1e-14);
  EXPECT_NEAR(e(3), 3.0, 1e-14);

  farray<double, 2> v(3, 3);
  auto zero = matrix({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  zavo_io_math::eigvec_3x3(zero, e, v);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(e(r), 0.0);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(r, c), r == c ? 1.0 : 0.0);
  }

  auto diag = matrix({{3, 0, 0}, {0, 1, 0}, {0, 0, 2}});
  zavo_io_math::eigvec_3x3(diag, e, v);
  EXPECT_NEAR(e(1), 1.0, 1e-14);
  EXPECT_NEAR(e(2), 2.0, 1e-14);
  EXPECT_NEAR(e(3), 3.0, 1e-14);
  EXPECT_NEAR(std::abs(v(2, 1)), 1.0, 1e-12);  // along the second axis
  EXPECT_NEAR(std::abs(v(3, 2)), 1.0, 1e-12);  // the third
  EXPECT_NEAR(std::abs(v(1, 3)), 1.0, 1e-12);  // the first

  // A multiple of the unit matrix: the triple eigenvalue and the unit vectors.
  zavo_io_math::eigval_3x3(matrix({{2.5, 0, 0}, {0, 2.5, 0}, {0, 0, 2.5}}), e);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(e(k), 2.5);
  auto unit = matrix({{-2.5, 0, 0}, {0, -2.5, 0}, {0, 0, -2.5}});
  zavo_io_math::eigvec_3x3(unit, e, v);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(e(r), -2.5);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(r, c), r == c ? 1.0 : 0.0);
  }

  // Full symmetric matrices, with simple and with double eigenvalues (1, 1, 4 and -4, -1, -1):
  // A v = e v, ascending eigenvalues and orthonormal columns (the matrix is passed as a copy).
  // Next to a double eigenvalue the closed form keeps about half the digits (its arc cosine is
  // taken near +-1), and the pair may come out in either order within that.
  const struct {
    farray<double, 2> a;
    std::array<double, 3> e;  // NaN: not checked
    double tol;
  } cases[] = {{matrix({{4.0, 1.0, -2.0}, {1.0, 2.0, 0.5}, {-2.0, 0.5, -3.0}}), {NAN, NAN, NAN}, 1e-12},
               {matrix({{2.0, 1.0, 1.0}, {1.0, 2.0, 1.0}, {1.0, 1.0, 2.0}}), {1.0, 1.0, 4.0}, 1e-7},
               {matrix({{-2.0, -1.0, -1.0}, {-1.0, -2.0, -1.0}, {-1.0, -1.0, -2.0}}), {-4.0, -1.0, -1.0}, 1e-7},
               {matrix({{1.0, 0, 0}, {0, 1.0, 0}, {0, 0, 2.0}}), {1.0, 1.0, 2.0}, 1e-7}};
  for (const auto& c : cases) {
    auto work = c.a;
    zavo_io_math::eigvec_3x3(work, e, v);
    EXPECT_LE(e(1), e(2) + c.tol);
    EXPECT_LE(e(2), e(3) + c.tol);
    for (int m = 1; m <= 3; ++m) {
      if (!std::isnan(c.e[m - 1])) {
        EXPECT_NEAR(e(m), c.e[m - 1], c.tol) << m;
      }
      for (int r = 1; r <= 3; ++r) {
        double av = 0;
        for (int k = 1; k <= 3; ++k) av += c.a(r, k) * v(k, m);
        EXPECT_NEAR(av, e(m) * v(r, m), c.tol) << m;
      }
      for (int n = 1; n <= 3; ++n) {
        double s = 0;
        for (int k = 1; k <= 3; ++k) s += v(k, m) * v(k, n);
        EXPECT_NEAR(s, m == n ? 1.0 : 0.0, 1e-12);
      }
    }
  }
}
