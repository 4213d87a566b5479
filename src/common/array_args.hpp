// How the BLAS wrappers (of the linear-algebra and the charge-model libraries) see their array
// arguments: element types, extents as the library's 32-bit integers, the choice of routine by
// element type, contiguous scratch copies of strided views, and the real matrix-vector and
// matrix-matrix calls on matrix views that the reshaping wrappers share.
//
// An array argument is a vorn::farray or a vorn::farray_view of the wanted rank whose elements are
// float, double, std::complex<float> or std::complex<double>. Its storage goes to the library where
// it lies; only the operations that accept strided views go through contiguous_block.
#pragma once

#include <algorithm>
#include <complex>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/blas_lapack.hpp"
#include "common/farray.hpp"

namespace vorn::blas_args {

template <class A>
using array_t = std::remove_cvref_t<A>;

// Element type of an array argument, without const.
template <class A>
using element_t = std::remove_const_t<typename array_t<A>::value_type>;

template <class T>
inline constexpr bool is_complex_v = false;
template <class R>
inline constexpr bool is_complex_v<std::complex<R>> = true;

template <class T>
concept real_scalar = std::same_as<T, float> || std::same_as<T, double>;
template <class T>
concept complex_scalar = std::same_as<T, std::complex<float>> || std::same_as<T, std::complex<double>>;
template <class T>
concept blas_scalar = real_scalar<T> || complex_scalar<T>;

// The real type of a precision: float for float and std::complex<float>, and so on.
template <class T>
struct real_of {
  using type = T;
};
template <class R>
struct real_of<std::complex<R>> {
  using type = R;
};
template <class T>
using real_t = typename real_of<T>::type;

template <class A, int Rank>
concept array_of_rank = requires(const array_t<A>& a) {
  a.data();
  a.extent(1);
  a.stride(1);
  a.size();
} && array_t<A>::rank == Rank && blas_scalar<element_t<A>>;

template <class A>
concept vector = array_of_rank<A, 1>;
template <class A>
concept matrix = array_of_rank<A, 2>;

// An argument the routine may write: its data() is not a pointer to const.
template <class A>
concept writable = !std::is_const_v<std::remove_pointer_t<decltype(std::declval<A&>().data())>>;

template <class A, class T>
concept element_is = std::same_as<element_t<A>, T>;

template <class A, class... B>
concept same_element = (std::same_as<element_t<A>, element_t<B>> && ...);

template <class... A>
concept all_writable = (writable<A> && ...);

// Extents and element counts as the library's integers.
template <class A>
int extent(const A& a, int dim) {
  return static_cast<int>(a.extent(dim));
}
template <class A>
int size(const A& a) {
  return static_cast<int>(a.size());
}
template <class A>
int rows(const A& a) {
  return extent(a, 1);
}
template <class A>
int cols(const A& a) {
  return extent(a, 2);
}
// Leading dimension of a matrix (or of a matrix view) with `rows` rows.
inline int leading(std::int64_t rows) { return static_cast<int>(std::max<std::int64_t>(1, rows)); }

// Product of neighbouring extents of a contiguous array: the row or column count of a matrix view
// that merges the dimensions first..last.
template <class A>
int merged(const A& a, int first, int last) {
  std::int64_t n = 1;
  for (int d = first; d <= last; ++d) n *= a.extent(d);
  return static_cast<int>(n);
}

// A matrix as the library sees it: storage, row and column count (the leading dimension is
// max(1, rows)).
template <class T>
struct matrix_view {
  T* data;
  int rows;
  int cols;

  operator matrix_view<const T>() const
    requires(!std::is_const_v<T>)
  {
    return {data, rows, cols};
  }
};

// "n" and "N" mean not transposed; every other letter means transposed.
inline bool not_transposed(char trans) { return trans == 'n' || trans == 'N'; }

template <class A>
bool is_contiguous(const A& a) {
  if constexpr (requires { a.contiguous(); })
    return a.contiguous();
  else
    return true;  // an farray always is
}

// Storage of an argument that goes to the library in place. Such an argument must be contiguous
// (the caller's duty); bounds-checked builds turn a strided view here into an error instead of a
// computation on the wrong elements.
template <class A>
auto in_place(A&& a) {
#ifdef VORN_BOUNDS_CHECK
  if (!is_contiguous(a)) throw std::invalid_argument("BLAS wrapper: this argument must be a contiguous array");
#endif
  return a.data();
}

// A contiguous array of any rank seen as a matrix whose rows run over the merged dimensions 1..split
// and whose columns over split+1..rank: (a1 a2) x a3 is split 2 of a three-index array. No element
// moves.
template <class A>
auto split_view(A&& a, int split) {
  using T = std::remove_pointer_t<decltype(a.data())>;
  return matrix_view<T>{in_place(a), merged(a, 1, split), merged(a, split + 1, array_t<A>::rank)};
}

// The routine of one precision out of the S, C, D, Z family (or the S, D or C, Z pair).
template <class T, class S, class C, class D, class Z>
constexpr auto pick(S s, C c, D d, Z z) {
  if constexpr (std::same_as<T, float>)
    return s;
  else if constexpr (std::same_as<T, std::complex<float>>)
    return c;
  else if constexpr (std::same_as<T, double>)
    return d;
  else
    return z;
}
template <class T, class S, class D>
constexpr auto pick_real(S s, D d) {
  static_assert(real_scalar<T>);
  return pick<T>(s, nullptr, d, nullptr);
}
template <class T, class C, class Z>
constexpr auto pick_complex(C c, Z z) {
  static_assert(complex_scalar<T>);
  return pick<T>(nullptr, c, nullptr, z);
}

// The elements of a vector or matrix argument as one contiguous column-major block: the argument's
// own storage when its elements are adjacent, otherwise a scratch copy gathered in column order
// (a matrix copy has leading dimension rows). put_back() scatters a copy into the caller's view
// again, element by element; the elements between them are not touched.
template <class A>
class contiguous_block {
 public:
  using T = element_t<A>;
  using pointer = decltype(std::declval<A&>().data());
  static constexpr int rank = array_t<A>::rank;
  static_assert(rank == 1 || rank == 2, "contiguous_block serves vectors and matrices");

  explicit contiguous_block(A& a) : a_(a) {
    if (is_contiguous(a)) {
      p_ = a.data();
      return;
    }
    scratch_.resize(static_cast<std::size_t>(a.size()));
    visit([](T& copy, T& original) { copy = original; });
    p_ = scratch_.data();
  }

  pointer data() const { return p_; }
  bool copied() const { return !scratch_.empty(); }

  void put_back() {
    if (copied()) visit([](T& copy, T& original) { original = copy; });
  }

 private:
  // f(copy element, original element) over all elements in column order.
  template <class F>
  void visit(F f) {
    T* orig = const_cast<T*>(a_.data());  // only written through by put_back of a writable argument
    const vorn::index_t m = a_.extent(1);
    const vorn::index_t s1 = a_.stride(1);
    if constexpr (rank == 1) {
      for (vorn::index_t i = 0; i < m; ++i) f(scratch_[i], orig[i * s1]);
    } else {
      const vorn::index_t n = a_.extent(2), s2 = a_.stride(2);
      for (vorn::index_t j = 0; j < n; ++j)
        for (vorn::index_t i = 0; i < m; ++i) f(scratch_[i + j * m], orig[i * s1 + j * s2]);
    }
  }

  A& a_;
  pointer p_ = nullptr;
  std::vector<T> scratch_;
};

template <class A>
contiguous_block(A&) -> contiguous_block<A>;

// A plain matrix argument as it goes to the library: its contiguous block with the argument's own
// row and column counts.
template <class B, class A>
auto plain_view(const B& block, const A& a) {
  using T = std::remove_pointer_t<typename B::pointer>;
  return matrix_view<T>{block.data(), rows(a), cols(a)};
}

// y := alpha op(A) x + beta y on a real matrix view, increments 1.
template <class T>
void view_gemv(char trans, matrix_view<const T> a, const T* x, T* y, T alpha, T beta) {
  const int lda = leading(a.rows), one = 1;
  pick_real<T>(sgemv_, dgemv_)(&trans, &a.rows, &a.cols, &alpha, a.data, &lda, x, &one, &beta, y, &one, 1);
}

// The generic matrix-vector products behind the reshaping wrappers of the linear-algebra, the
// charge-model and the dispersion libraries, y := alpha op(A) x + beta y, one BLAS call each.
// A plain matrix and plain vectors may be strided views (packed copies, y copied back).
template <class T, class A, class X, class Y>
void gemv_plain(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  contiguous_block ab(a);
  contiguous_block xb(x);
  contiguous_block yb(y);
  view_gemv<T>(trans, plain_view(ab, a), xb.data(), yb.data(), alpha, beta);
  yb.put_back();
}

// Three-index A as (a1 a2) x a3 for trans "n"/"N", else a1 x (a2 a3); x may be strided; the
// two-index y is used in place.
template <class T, class A, class X, class Y>
void gemv_312(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  contiguous_block xb(x);
  const auto view = split_view(a, not_transposed(trans) ? 2 : 1);
  view_gemv<T>(trans, view, xb.data(), in_place(y), alpha, beta);
}

// Three-index A as a1 x (a2 a3) for trans "n"/"N", else (a1 a2) x a3; the two-index x is used in
// place; y may be strided.
template <class T, class A, class X, class Y>
void gemv_321(const A& a, const X& x, Y& y, T alpha, T beta, char trans) {
  contiguous_block yb(y);
  const auto view = split_view(a, not_transposed(trans) ? 1 : 2);
  view_gemv<T>(trans, view, in_place(x), yb.data(), alpha, beta);
  yb.put_back();
}

// C := alpha op(A) op(B) + beta C on real matrix views: m x n = rows(C) x cols(C); k = cols(A) for
// transa "n" or "N", else rows(A).
template <class T>
void view_gemm(char transa, char transb, matrix_view<const T> a, matrix_view<const T> b, matrix_view<T> c, T alpha,
               T beta) {
  const int k = not_transposed(transa) ? a.cols : a.rows;
  const int lda = leading(a.rows), ldb = leading(b.rows), ldc = leading(c.rows);
  pick_real<T>(sgemm_, dgemm_)(&transa, &transb, &c.rows, &c.cols, &k, &alpha, a.data, &lda, b.data, &ldb, &beta,
                               c.data, &ldc, 1, 1);
}

}  // namespace vorn::blas_args
