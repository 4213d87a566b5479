// Shared by the eigen-solver, diagonalisation and DIIS tests: random symmetric-definite matrix
// pairs, plain matrix products and residuals.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "common/blas_lapack.hpp"
#include "common/farray.hpp"
#include "common/stop.hpp"
#include "support/stop.hpp"

namespace scf_test {

using vorn::farray;
using vorn::farray_view;

// A symmetric matrix with entries in [-1, 1) (H) and a well-conditioned positive-definite one
// S = M M^T / n + 0.1 (M uniform in [-1, 1)), the shape of a Fock and an overlap matrix.
struct matrix_pair {
  farray<double, 2> h, s;
};

inline matrix_pair random_pair(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  matrix_pair p{farray<double, 2>(n, n), farray<double, 2>(n, n)};
  farray<double, 2> m(n, n);
  for (auto& v : m) v = u(gen);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) p.h(i, j) = p.h(j, i) = u(gen);
  if (n == 0) return p;
  const char transa = 'N', transb = 'T';
  const double scale = 1.0 / n, zero = 0.0;
  dgemm_(&transa, &transb, &n, &n, &n, &scale, m.data(), &n, m.data(), &n, &zero, p.s.data(), &n, 1, 1);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) p.s(j, i) = p.s(i, j);  // exactly symmetric
    p.s(j, j) += 0.1;
  }
  return p;
}

// c = op(a) b for n x n matrices (transa 'N' or 'T').
inline farray<double, 2> product(char transa, const farray<double, 2>& a, const farray<double, 2>& b) {
  const int n = static_cast<int>(a.extent(1)), k = static_cast<int>(b.extent(2));
  farray<double, 2> c(n, k);
  if (n == 0 || k == 0) return c;
  const char transb = 'N';
  const double one = 1.0, zero = 0.0;
  dgemm_(&transa, &transb, &n, &k, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1);
  return c;
}

// All eigenvalues of H C = S C e by one direct LAPACK call (the reference of the solver tests).
inline farray<double, 1> reference_eigenvalues(const matrix_pair& p) {
  const int n = static_cast<int>(p.h.extent(1)), itype = 1;
  farray<double, 2> a = p.h, b = p.s;
  farray<double, 1> w(n), work(2 * n + 1);
  farray<int, 1> iwork(1);
  int info = 0;
  const int lwork = static_cast<int>(work.size()), liwork = 1;
  dsygvd_(&itype, "N", "U", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info,
          1, 1);
  EXPECT_EQ(info, 0);
  return w;
}

// Largest |C^T S C - 1| and largest |H C - S C e| over the first m columns, relative to the
// largest |e|.
struct residuals {
  double orthonormality = 0.0, eigen = 0.0;
};

inline residuals eigen_residuals(const matrix_pair& p, const farray<double, 2>& c, const farray<double, 1>& e, int m) {
  const int n = static_cast<int>(p.h.extent(1));
  const auto sc = product('N', p.s, c), hc = product('N', p.h, c), ctsc = product('T', c, sc);
  double emax = 1.0;
  for (int k = 1; k <= m; ++k) emax = std::max(emax, std::fabs(e(k)));
  residuals r;
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) {
      if (i <= m) r.orthonormality = std::max(r.orthonormality, std::fabs(ctsc(i, j) - (i == j ? 1.0 : 0.0)));
      r.eigen = std::max(r.eigen, std::fabs(hc(i, j) - sc(i, j) * e(j)) / emax);
    }
  return r;
}

// Packed lower triangle of a symmetric matrix, in the order of lin.
inline farray<double, 1> packed(const farray<double, 2>& a) {
  const int n = static_cast<int>(a.extent(1));
  farray<double, 1> p(n * (n + 1) / 2);
  int k = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) p(++k) = a(i, j);
  return p;
}

// The message of the run stop that f() raises.
using vorn_test::stop_message;

}  // namespace scf_test
