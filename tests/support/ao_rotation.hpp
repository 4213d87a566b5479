// The rotation of the spherical AO basis that goes with a rigid rotation of the molecule. When every
// position r becomes Q r, an orbital with coefficients c on the old molecule is the orbital U c on
// the rotated one, U block-diagonal over the shells; overlap, density and every covariant Fock
// matrix turn into U A U^T, and every energy stays.
//
// The block of a shell of angular momentum l is found from the basis functions themselves: the
// spherical functions (the program's Cartesian-to-spherical tables over its normalised Cartesian
// functions) are evaluated at points u and Q^T u of the unit sphere, the representation matrix is
// fitted by least squares (exact for a closed set of harmonics), and the AO normalisation factors
// of intcom::norm carry it over to the renormalised AOs. Tests check S(rotated) = U S U^T with it,
// which fails for any slip of order, sign or normalisation.
#pragma once

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "common/farray.hpp"
#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"
#include "integrals/integral_trafo.hpp"

namespace vorn_test {

using mat3 = std::array<std::array<double, 3>, 3>;

// A uniformly random rotation matrix (from a random unit quaternion).
inline mat3 random_rotation(std::mt19937& rng) {
  std::normal_distribution<double> g;
  double q[4], n = 0.0;
  for (double& v : q) v = g(rng), n += v * v;
  n = std::sqrt(n);
  const double a = q[0] / n, b = q[1] / n, c = q[2] / n, d = q[3] / n;
  return {{{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
           {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
           {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}}};
}

// Q r for every column r of xyz (3, n).
inline void rotate_positions(const mat3& Q, vorn::farray<double, 2>& xyz) {
  for (int i = 1; i <= xyz.extent(2); ++i) {
    const double r[3] = {xyz(1, i), xyz(2, i), xyz(3, i)};
    for (int k = 0; k < 3; ++k) xyz(k + 1, i) = Q[k][0] * r[0] + Q[k][1] * r[1] + Q[k][2] * r[2];
  }
}

namespace detail {

// Values of the spherical functions of a shell of angular momentum l (0..3) at the point u.
inline std::vector<double> spherical_values(int l, const double u[3]) {
  const double x = u[0], y = u[1], z = u[2];
  if (l == 0) return {1.0};
  if (l == 1) return {x, y, z};
  // Cartesian functions in the program's order, with the normalisation the basis carries
  // (sqrt(3) on the mixed d functions; every f function with the factor of x^3).
  std::vector<double> cart;
  const vorn::farray<double, 2>* T = nullptr;
  if (l == 2) {
    const double r3 = std::sqrt(3.0);
    cart = {x * x, y * y, z * z, r3 * x * y, r3 * x * z, r3 * y * z};
    T = &lumeno_integral_trafo::dtrafo;
  } else {
    cart = {x * x * x, y * y * y, z * z * z, x * x * y, x * x * z, x * y * y, y * y * z, x * z * z, y * z * z, x * y * z};
    T = &lumeno_integral_trafo::ftrafo;
  }
  std::vector<double> sph(static_cast<std::size_t>(T->extent(1)), 0.0);
  for (int m = 1; m <= T->extent(1); ++m)
    for (int a = 1; a <= T->extent(2); ++a) sph[static_cast<std::size_t>(m - 1)] += (*T)(m, a) * cart[static_cast<std::size_t>(a - 1)];
  return sph;
}

// R with Y(Q^T u) = R Y(u) for the spherical functions Y of angular momentum l.
inline vorn::farray<double, 2> representation(int l, const mat3& Q) {
  const int m = 2 * l + 1;
  // Normal equations (A A^T) R^T = A B^T over sample points, A(:, k) = Y(u_k), B(:, k) = Y(Q^T u_k).
  std::mt19937 rng(17);
  std::normal_distribution<double> g;
  vorn::farray<double, 2> AA(m, m), AB(m, m);
  for (int k = 0; k < 64; ++k) {
    double u[3], n = 0.0;
    for (double& v : u) v = g(rng), n += v * v;
    for (double& v : u) v /= std::sqrt(n);
    const double qu[3] = {Q[0][0] * u[0] + Q[1][0] * u[1] + Q[2][0] * u[2],
                          Q[0][1] * u[0] + Q[1][1] * u[1] + Q[2][1] * u[2],
                          Q[0][2] * u[0] + Q[1][2] * u[1] + Q[2][2] * u[2]};
    const auto a = spherical_values(l, u), b = spherical_values(l, qu);
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= m; ++j) {
        AA(i, j) += a[static_cast<std::size_t>(i - 1)] * a[static_cast<std::size_t>(j - 1)];
        AB(i, j) += a[static_cast<std::size_t>(i - 1)] * b[static_cast<std::size_t>(j - 1)];
      }
  }
  // Gauss-Jordan elimination on [AA | AB]; AA is symmetric positive definite.
  for (int c = 1; c <= m; ++c) {
    const double piv = AA(c, c);
    for (int j = 1; j <= m; ++j) AA(c, j) /= piv, AB(c, j) /= piv;
    for (int r = 1; r <= m; ++r) {
      if (r == c) continue;
      const double f = AA(r, c);
      for (int j = 1; j <= m; ++j) AA(r, j) -= f * AA(c, j), AB(r, j) -= f * AB(c, j);
    }
  }
  vorn::farray<double, 2> R(m, m);  // AB now holds R^T
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) R(i, j) = AB(j, i);
  return R;
}

}  // namespace detail

// U (ndim, ndim) for the molecule and basis in bascom and the AO normalisation in intcom::norm.
inline vorn::farray<double, 2> ao_rotation(const mat3& Q) {
  const int ndim = bascom::ndim;
  vorn::farray<double, 2> U(ndim, ndim);
  std::array<vorn::farray<double, 2>, 4> R;
  for (int l = 0; l <= 3; ++l) R[static_cast<std::size_t>(l)] = detail::representation(l, Q);
  int mu = 1;
  while (mu <= ndim) {
    const int l = bascom::bas_lsh(bascom::shell2ao(mu), bascom::at(bascom::aoat(mu)));
    const auto& r = R[static_cast<std::size_t>(l)];
    // AO_m = norm_m Y_m g: AO_m(Q^T u) = sum_m' R(m, m') norm_m / norm_m' AO_m'(u), and the
    // coefficients transform with the transpose.
    for (int i = 0; i <= 2 * l; ++i)
      for (int j = 0; j <= 2 * l; ++j)
        U(mu + j, mu + i) = r(i + 1, j + 1) * intcom::norm(mu + i) / intcom::norm(mu + j);
    mu += 2 * l + 1;
  }
  return U;
}

// U A U^T for a full matrix A.
inline vorn::farray<double, 2> transform(const vorn::farray<double, 2>& U, const vorn::farray<double, 2>& A) {
  const int n = static_cast<int>(U.extent(1));
  vorn::farray<double, 2> T(n, n), R(n, n);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) T(i, j) += U(i, k) * A(k, j);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) R(i, j) += T(i, k) * U(j, k);
  return R;
}

}  // namespace vorn_test
