// Test helpers for the BLAS wrappers: random arrays, precision-aware comparisons and the plain index
// loops that the library results are checked against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <type_traits>

#include "common/farray.hpp"
#include "common/array_args.hpp"

namespace la_test {

using vorn::farray;
using vorn::farray_view;
using vorn::index_t;
using vorn::blas_args::real_t;

using all_precisions = ::testing::Types<float, std::complex<float>, double, std::complex<double>>;
using real_precisions = ::testing::Types<float, double>;
using complex_precisions = ::testing::Types<std::complex<float>, std::complex<double>>;

template <class T>
constexpr bool is_complex = vorn::blas_args::is_complex_v<T>;

// Uniform values in [-1, 1), both parts for complex numbers; a fixed seed per call site.
template <class T>
T random_value(std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  if constexpr (is_complex<T>)
    return T(real_t<T>(u(gen)), real_t<T>(u(gen)));
  else
    return T(u(gen));
}

template <class A>
void fill_random(A& a, unsigned seed) {
  std::mt19937 gen(seed);
  for (auto& v : a) v = random_value<std::remove_reference_t<decltype(v)>>(gen);
}

template <class T, class... Ext>
farray<T, sizeof...(Ext)> random_array(unsigned seed, Ext... ext) {
  farray<T, sizeof...(Ext)> a(ext...);
  fill_random(a, seed);
  return a;
}

// Tolerance for results of sums of a few dozen products of values of order one: the library may
// sum in another order (or on several threads), so results agree to rounding, not to the bit.
template <class T>
double tolerance() {
  return std::is_same_v<real_t<T>, float> ? 2e-5 : 1e-13;
}

template <class T>
T conj_if(T v) {
  if constexpr (is_complex<T>)
    return std::conj(v);
  else
    return v;
}

template <class T>
void expect_close(T actual, T expected, double scale = 1.0) {
  EXPECT_LE(std::abs(actual - expected), tolerance<T>() * scale) << "actual " << actual << " expected " << expected;
}

// Element-by-element comparison of two arrays (or views) of the same shape.
template <class A, class B>
void expect_all_close(const A& actual, const B& expected, double scale = 1.0) {
  ASSERT_EQ(actual.size(), expected.size());
  auto* a = actual.data();
  auto* e = expected.data();
  for (index_t i = 0; i < actual.size(); ++i) {
    using T = std::remove_const_t<std::remove_reference_t<decltype(a[i])>>;
    ASSERT_LE(std::abs(a[i] - e[i]), tolerance<T>() * scale)
        << "element " << i << ": actual " << a[i] << " expected " << e[i];
  }
}

// op(A)(i, j) for a transposition letter: A, A^T ('t', 'T') or A^H ('c', 'C').
template <class A>
auto op(const A& a, char trans, index_t i, index_t j) {
  if (trans == 'n' || trans == 'N') return a(i, j);
  if (trans == 'c' || trans == 'C') return conj_if(a(j, i));
  return a(j, i);
}

// Rows and columns of op(A).
template <class A>
index_t op_rows(const A& a, char trans) {
  return (trans == 'n' || trans == 'N') ? a.extent(1) : a.extent(2);
}
template <class A>
index_t op_cols(const A& a, char trans) {
  return (trans == 'n' || trans == 'N') ? a.extent(2) : a.extent(1);
}

// y := alpha op(A) x + beta y, by index loops.
template <class A, class X, class Y, class T>
void reference_gemv(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  for (index_t i = 1; i <= op_rows(a, trans); ++i) {
    T s{};
    for (index_t j = 1; j <= op_cols(a, trans); ++j) s += op(a, trans, i, j) * x(j);
    y(i) = alpha * s + beta * y(i);
  }
}

// C := alpha op(A) op(B) + beta C, by index loops.
template <class A, class B, class C, class T>
void reference_gemm(const A& a, const B& b, C& c, char transa, char transb, T alpha, T beta) {
  for (index_t i = 1; i <= c.extent(1); ++i)
    for (index_t j = 1; j <= c.extent(2); ++j) {
      T s{};
      for (index_t l = 1; l <= op_cols(a, transa); ++l) s += op(a, transa, i, l) * op(b, transb, l, j);
      c(i, j) = alpha * s + beta * c(i, j);
    }
}

// The full matrix that a triangle of `a` stands for: uplo 'u'/'l', unit diagonal for diag 'u'.
template <class T>
farray<T, 2> triangle_of(const farray<T, 2>& a, char uplo, char diag) {
  const index_t n = a.extent(1);
  farray<T, 2> t(n, n);
  for (index_t j = 1; j <= n; ++j)
    for (index_t i = 1; i <= n; ++i) {
      const bool in = (uplo == 'u' || uplo == 'U') ? i <= j : i >= j;
      if (in) t(i, j) = a(i, j);
    }
  if (diag == 'u' || diag == 'U')
    for (index_t i = 1; i <= n; ++i) t(i, i) = T(1);
  return t;
}

// A well-conditioned triangle for the solves: random entries with a dominant diagonal.
template <class T>
farray<T, 2> solvable_matrix(index_t n, unsigned seed) {
  auto a = random_array<T>(seed, n, n);
  for (index_t i = 1; i <= n; ++i) a(i, i) += T(real_t<T>(n + 2));
  return a;
}

// The Hermitian (complex) or symmetric (real) full matrix that the uplo triangle of `a` stands for.
template <class T>
farray<T, 2> hermitian_of(const farray<T, 2>& a, char uplo) {
  const index_t n = a.extent(1);
  farray<T, 2> h(n, n);
  for (index_t j = 1; j <= n; ++j)
    for (index_t i = 1; i <= n; ++i) {
      const bool upper = (uplo == 'u' || uplo == 'U');
      const bool stored = upper ? i <= j : i >= j;
      h(i, j) = stored ? a(i, j) : conj_if(a(j, i));
    }
  if constexpr (is_complex<T>)
    for (index_t i = 1; i <= n; ++i) h(i, i) = T(std::real(h(i, i)));
  return h;
}

// A vector view of every second element of `storage` (of length 2n): the gaps hold their old values.
template <class T>
farray_view<T, 1> every_second(farray<T, 1>& storage) {
  return farray_view<T, 1>(storage.data(), {storage.size() / 2}, {2});
}

}  // namespace la_test
