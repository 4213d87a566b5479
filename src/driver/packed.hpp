// Packed symmetric matrices: the lower triangle with the diagonal, row by row, n(n+1)/2 values;
// element (i, j), j <= i, sits at i(i-1)/2 + j (1-based).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "common/farray.hpp"

namespace vorn {

// Packed position of element (i, j), 1-based, symmetric in its arguments. The product is formed in
// 64 bits, so every position that fits a 32-bit integer comes out right.
inline int lin(int i, int j) {
  const std::int64_t hi = i > j ? i : j;
  const std::int64_t lo = i > j ? j : i;
  return static_cast<int>(hi * (hi - 1) / 2 + lo);
}

// Number of packed values of an n x n matrix, in 64 bits.
inline std::int64_t packed_size(std::int64_t n) { return n * (n + 1) / 2; }

// p(i(i-1)/2 + j) = a(j, i) for j <= i: column i, rows 1..i (the upper triangle of the column-major
// matrix, equal to the lower triangle of a symmetric one). n <= 0 leaves p untouched.
void packsym(int n, const double* a, double* p);
// a(j, i) = a(i, j) = p(i(i-1)/2 + j): every element of the n x n matrix is written.
void blowsym(int n, const double* p, double* a);
// As packsym from a single-precision matrix, each value widened.
void packsym48(int n, const float* a4, double* p);
// As blowsym into a single-precision matrix, each value rounded (out of range: infinity).
void blowsym84(int n, const double* p, float* a4);

// ncomp symmetric n x n matrices held as packed triangles, the ncomp components of one element side
// by side: (ncomp, n(n+1)/2), element (i, j) of component c at (c, lin(i, j)). Half the storage of
// full matrices; (i, j) and (j, i) are the same element.
struct packed_components {
  farray<double, 2> v;  // (ncomp, n(n+1)/2)

  // Sizes for ncomp components of n x n matrices, values left for the caller to write.
  void resize_for_overwrite(int ncomp, int n) { v.resize_for_overwrite(ncomp, packed_size(n)); }
  void allocate(int ncomp, int n) { v.allocate(ncomp, packed_size(n)); }
  void deallocate() { v.deallocate(); }
  void fill(double x) { v.fill(x); }
  bool allocated() const { return v.allocated(); }
  index_t size() const { return v.size(); }
  int components() const { return static_cast<int>(v.extent(1)); }
  double* data() { return v.data(); }
  const double* data() const { return v.data(); }

  double& operator()(int c, int i, int j) { return v(c, lin(i, j)); }
  double operator()(int c, int i, int j) const { return v(c, lin(i, j)); }
  // Component c of the element at packed position k (lin order, 1-based).
  double& at(int c, std::int64_t k) { return v(c, k); }
  double at(int c, std::int64_t k) const { return v(c, k); }
};

namespace detail {

template <class A>
auto* packed_data(A& a, std::int64_t need, const char* what) {
#ifdef VORN_BOUNDS_CHECK
  if constexpr (requires { a.contiguous(); }) {
    if (!a.contiguous()) throw std::invalid_argument(std::string(what) + ": strided array");
  }
  if (a.size() < need) throw std::out_of_range(std::string(what) + ": array too small");
#else
  (void)need, (void)what;
#endif
  return a.data();
}

template <class A>
concept array_like = !std::is_pointer_v<std::decay_t<A>>;

}  // namespace detail

// The same on the program's arrays (farray or contiguous farray_view), sizes checked under
// VORN_BOUNDS_CHECK: the packed side must hold n(n+1)/2 values and the full side n x n.
template <detail::array_like A, detail::array_like P>
void packsym(int n, const A& a, P&& p) {
  if (n <= 0) return;
  packsym(n, detail::packed_data(a, std::int64_t{n} * n, "packsym"), detail::packed_data(p, packed_size(n), "packsym"));
}
template <detail::array_like P, detail::array_like A>
void blowsym(int n, const P& p, A&& a) {
  if (n <= 0) return;
  blowsym(n, detail::packed_data(p, packed_size(n), "blowsym"), detail::packed_data(a, std::int64_t{n} * n, "blowsym"));
}
template <detail::array_like A, detail::array_like P>
void packsym48(int n, const A& a4, P&& p) {
  if (n <= 0) return;
  packsym48(n, detail::packed_data(a4, std::int64_t{n} * n, "packsym48"),
            detail::packed_data(p, packed_size(n), "packsym48"));
}
template <detail::array_like P, detail::array_like A>
void blowsym84(int n, const P& p, A&& a4) {
  if (n <= 0) return;
  blowsym84(n, detail::packed_data(p, packed_size(n), "blowsym84"),
            detail::packed_data(a4, std::int64_t{n} * n, "blowsym84"));
}

}  // namespace vorn
