// Fortran-layout arrays: 1-based (or any lower bound), column-major, contiguous, zero-filled.
//
// farray<T, Rank> owns its storage; farray_view<T, Rank> is a non-owning strided window on any
// storage (a sub-block, a strided vector, a rank-4 array seen as a matrix). Element access is plain
// index arithmetic; with VORN_BOUNDS_CHECK defined every index is checked and a slip throws
// std::out_of_range naming the dimension, the index and the bounds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "common/memory.hpp"

namespace vorn {

using index_t = std::ptrdiff_t;

// Explicit bounds of one dimension, both inclusive: fbounds{0, 3} for l = 0..3.
struct fbounds {
  index_t lo;
  index_t hi;
};

namespace detail {

inline fbounds to_bounds(fbounds b) { return b; }
template <class I, class = std::enable_if_t<std::is_integral_v<I>>>
inline fbounds to_bounds(I n) {
  return {1, static_cast<index_t>(n)};
}

template <class D>
inline constexpr bool is_dim_v = std::is_integral_v<std::decay_t<D>> || std::is_same_v<std::decay_t<D>, fbounds>;

[[noreturn]] inline void index_error(int dim, index_t i, index_t lo, index_t hi) {
  throw std::out_of_range("farray index " + std::to_string(i) + " outside " + std::to_string(lo) +
                          ".." + std::to_string(hi) + " in dimension " + std::to_string(dim + 1));
}

// The storage allocator of farray: like std::allocator, but a new element that gets no value is
// default-initialised (left unset for arithmetic types) rather than zeroed, so that
// resize_for_overwrite does not clear memory that the caller writes next.
template <class T>
struct default_init_allocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = default_init_allocator<U>;
  };
  default_init_allocator() noexcept = default;
  template <class U>
  default_init_allocator(const default_init_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  // Blocks of more than huge_block_bytes are mapped from the kernel on their own, on a 2 MB
  // boundary, and offered for transparent huge pages: their first touch then maps 2 MB at a time
  // instead of 4 kB (the page faults were a large part of setting up a big molecule's matrices),
  // and a freed block goes back to the system at once instead of leaving a gap in the heap, so a
  // new block is new memory whose pages come zeroed. Only whole aligned 2 MB stretches inside the
  // block become huge pages, so the memory used does not grow.
  static constexpr std::size_t huge_page = std::size_t{2} << 20;
  static constexpr std::size_t huge_block_bytes = std::size_t{2} << 20;
  static std::size_t mapped_length(std::size_t n) { return (n * sizeof(T) + huge_page - 1) / huge_page * huge_page; }
  // Whether a block of n elements is mapped on its own (new memory, never reused).
  static constexpr bool maps_new_memory(std::size_t n) { return n > huge_block_bytes / sizeof(T); }
  // A refused allocation throws allocation_failure with its size, for the message of the run.
  T* allocate(std::size_t n) {
    if (n > (std::numeric_limits<std::size_t>::max() - huge_page) / sizeof(T))
      throw allocation_failure(std::numeric_limits<std::uint64_t>::max());
    if (!maps_new_memory(n)) {
      try {
        return std::allocator<T>::allocate(n);
      } catch (const std::bad_alloc&) {
        throw allocation_failure(n * sizeof(T));
      }
    }
    const std::size_t len = mapped_length(n);
    void* m = ::mmap(nullptr, len + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw allocation_failure(n * sizeof(T));
    // Keep the aligned stretch of the mapping and give back the rest.
    char* base = static_cast<char*>(m);
    char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + huge_page - 1) & ~(huge_page - 1));
    if (p > base) ::munmap(base, static_cast<std::size_t>(p - base));
    const std::size_t tail = huge_page - static_cast<std::size_t>(p - base);
    if (tail > 0) ::munmap(p + len, tail);
    ::madvise(p, n * sizeof(T), MADV_HUGEPAGE);
    return reinterpret_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!maps_new_memory(n))
      std::allocator<T>::deallocate(p, n);
    else
      ::munmap(p, mapped_length(n));
  }
};

}  // namespace detail

// The memory an array with this many bytes of elements takes: a block above 2 MB is mapped on its
// own, in whole 2 MB pages (see default_init_allocator).
inline std::uint64_t farray_storage_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t page = detail::default_init_allocator<char>::huge_page;
  return bytes > detail::default_init_allocator<char>::huge_block_bytes ? (bytes + page - 1) / page * page : bytes;
}

template <class T, int Rank>
class farray_view;

template <class T, int Rank>
class farray {
  static_assert(Rank >= 1, "farray needs at least one dimension");
  static_assert(!std::is_same_v<T, bool>, "use int for Fortran logical arrays");

 public:
  using value_type = T;
  static constexpr int rank = Rank;

  farray() { lo_.fill(1), ext_.fill(0), stride_.fill(0); }

  // farray<double, 2> a(n, m);  farray<double, 2> b(fbounds{0, 3}, n);
  template <class... Dims,
            class = std::enable_if_t<sizeof...(Dims) == Rank && (detail::is_dim_v<Dims> && ...)>>
  explicit farray(Dims... dims) {
    allocate(dims...);
  }

  // Allocates (or re-allocates) with the given extents or bounds; every element becomes T{}.
  template <class... Dims,
            class = std::enable_if_t<sizeof...(Dims) == Rank && (detail::is_dim_v<Dims> && ...)>>
  void allocate(Dims... dims) {
    const auto n = static_cast<std::size_t>(set_shape({detail::to_bounds(dims)...}));
    allocated_ = true;
    if constexpr (std::is_arithmetic_v<T>) {
      // A block mapped from the kernel is new memory, whose pages come zeroed: a number type's
      // elements are already T{} there (all bits zero), and clearing them again would touch every
      // page before the first calculation does.
      if (detail::default_init_allocator<T>::maps_new_memory(n) && n > data_.capacity()) {
        data_.clear();
        data_.shrink_to_fit();
        data_.resize(n);
        return;
      }
    }
    data_.assign(n, T{});
  }

  // Gives the array the extents or bounds for an array whose every element the caller writes before
  // it reads one: the storage is kept when it is large enough (an array reused from one calculation
  // to the next is not reallocated), and the element values are left as they are, not cleared.
  template <class... Dims,
            class = std::enable_if_t<sizeof...(Dims) == Rank && (detail::is_dim_v<Dims> && ...)>>
  void resize_for_overwrite(Dims... dims) {
    data_.resize(static_cast<std::size_t>(set_shape({detail::to_bounds(dims)...})));
    allocated_ = true;
  }

  // Whether the array has exactly these extents (lower bounds 1).
  template <class... Ext>
  bool has_extents(Ext... e) const {
    const index_t want[Rank] = {static_cast<index_t>(e)...};
    for (int k = 0; k < Rank; ++k)
      if (lo_[k] != 1 || ext_[k] != want[k]) return false;
    return allocated_;
  }

  void deallocate() {
    data_.clear();
    data_.shrink_to_fit();
    ext_.fill(0);
    allocated_ = false;
  }

  bool allocated() const { return allocated_; }

  template <class... Idx>
  T& operator()(Idx... idx) {
    static_assert(sizeof...(Idx) == Rank, "wrong number of indices");
    return data_[static_cast<std::size_t>(offset(idx...))];
  }
  template <class... Idx>
  const T& operator()(Idx... idx) const {
    static_assert(sizeof...(Idx) == Rank, "wrong number of indices");
    return data_[static_cast<std::size_t>(offset(idx...))];
  }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  index_t size() const { return static_cast<index_t>(data_.size()); }
  bool empty() const { return data_.empty(); }
  index_t extent(int dim) const { return ext_[dim - 1]; }
  index_t lbound(int dim) const { return lo_[dim - 1]; }
  index_t ubound(int dim) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
  index_t stride(int dim) const { return stride_[dim - 1]; }

  T* begin() { return data_.data(); }
  T* end() { return data_.data() + data_.size(); }
  const T* begin() const { return data_.data(); }
  const T* end() const { return data_.data() + data_.size(); }

  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

  // An owning array is always stored packed in column-major order.
  bool contiguous() const { return true; }

  // Pointer to element (idx...), for handing a column or a block start to BLAS.
  template <class... Idx>
  T* ptr(Idx... idx) {
    return &(*this)(idx...);
  }
  template <class... Idx>
  const T* ptr(Idx... idx) const {
    return &(*this)(idx...);
  }

  farray_view<T, Rank> view();
  farray_view<const T, Rank> view() const;

 private:
  // Bounds, strides and base offset of the shape b; returns the element count.
  index_t set_shape(const std::array<fbounds, Rank>& b) {
    index_t total = 1;
    for (int k = 0; k < Rank; ++k) {
      lo_[k] = b[k].lo;
      ext_[k] = std::max<index_t>(0, b[k].hi - b[k].lo + 1);
      stride_[k] = total;
      total *= ext_[k];
    }
    base_ = 0;
    for (int k = 0; k < Rank; ++k) base_ += lo_[k] * stride_[k];
    return total;
  }

  template <class... Idx>
  index_t offset(Idx... idx) const {
    const index_t ii[Rank] = {static_cast<index_t>(idx)...};
    index_t off = -base_;
    for (int k = 0; k < Rank; ++k) {
#ifdef VORN_BOUNDS_CHECK
      if (ii[k] < lo_[k] || ii[k] >= lo_[k] + ext_[k]) detail::index_error(k, ii[k], lo_[k], lo_[k] + ext_[k] - 1);
#endif
      off += ii[k] * stride_[k];
    }
    return off;
  }

  std::vector<T, detail::default_init_allocator<T>> data_;
  std::array<index_t, Rank> lo_{};
  std::array<index_t, Rank> ext_{};
  std::array<index_t, Rank> stride_{};
  index_t base_ = 0;
  bool allocated_ = false;
};

// A non-owning window: element (i1, ..., iR) lies at origin + sum_k (i_k - lo_k) * stride_k.
// It never copies; strides are in elements and may be anything (a row of a matrix has stride ld).
template <class T, int Rank>
class farray_view {
 public:
  using value_type = T;
  static constexpr int rank = Rank;

  farray_view() { lo_.fill(1), ext_.fill(0), stride_.fill(0); }

  // Contiguous column-major view of `p` with the given extents (lower bounds 1).
  farray_view(T* p, std::array<index_t, Rank> extents) : p_(p), ext_(extents) {
    lo_.fill(1);
    index_t s = 1;
    for (int k = 0; k < Rank; ++k) stride_[k] = s, s *= ext_[k];
  }

  // General strided view (lower bounds 1).
  farray_view(T* p, std::array<index_t, Rank> extents, std::array<index_t, Rank> strides)
      : p_(p), ext_(extents), stride_(strides) {
    lo_.fill(1);
  }

  // A view of a non-const array converts to a view of const.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T> && !std::is_same_v<U, T>>>
  farray_view(const farray_view<U, Rank>& v)
      : p_(v.data()), lo_(v.lbounds()), ext_(v.extents()), stride_(v.strides()) {}

  template <class... Idx>
  T& operator()(Idx... idx) const {
    static_assert(sizeof...(Idx) == Rank, "wrong number of indices");
    const index_t ii[Rank] = {static_cast<index_t>(idx)...};
    index_t off = 0;
    for (int k = 0; k < Rank; ++k) {
#ifdef VORN_BOUNDS_CHECK
      if (ii[k] < lo_[k] || ii[k] >= lo_[k] + ext_[k]) detail::index_error(k, ii[k], lo_[k], lo_[k] + ext_[k] - 1);
#endif
      off += (ii[k] - lo_[k]) * stride_[k];
    }
    return p_[off];
  }

  T* data() const { return p_; }
  index_t extent(int dim) const { return ext_[dim - 1]; }
  index_t lbound(int dim) const { return lo_[dim - 1]; }
  index_t ubound(int dim) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
  index_t stride(int dim) const { return stride_[dim - 1]; }
  index_t size() const {
    index_t s = 1;
    for (auto e : ext_) s *= e;
    return s;
  }
  // True when the elements lie packed in column-major order, so data() can go to BLAS as it is.
  bool contiguous() const {
    index_t s = 1;
    for (int k = 0; k < Rank; ++k) {
      if (ext_[k] > 1 && stride_[k] != s) return false;
      s *= ext_[k];
    }
    return true;
  }

  const std::array<index_t, Rank>& lbounds() const { return lo_; }
  const std::array<index_t, Rank>& extents() const { return ext_; }
  const std::array<index_t, Rank>& strides() const { return stride_; }

  // Sets the lower bounds (default 1) without moving the origin element.
  farray_view& with_lbounds(std::array<index_t, Rank> lo) {
    lo_ = lo;
    return *this;
  }

 private:
  T* p_ = nullptr;
  std::array<index_t, Rank> lo_{};
  std::array<index_t, Rank> ext_{};
  std::array<index_t, Rank> stride_{};
};

template <class T, int Rank>
farray_view<T, Rank> farray<T, Rank>::view() {
  std::array<index_t, Rank> s{};
  for (int k = 0; k < Rank; ++k) s[k] = stride_[k];
  farray_view<T, Rank> v(data_.data(), ext_, s);
  v.with_lbounds(lo_);
  return v;
}

template <class T, int Rank>
farray_view<const T, Rank> farray<T, Rank>::view() const {
  std::array<index_t, Rank> s{};
  for (int k = 0; k < Rank; ++k) s[k] = stride_[k];
  farray_view<const T, Rank> v(data_.data(), ext_, s);
  v.with_lbounds(lo_);
  return v;
}

// Contiguous reshape: the same storage seen with other extents (a rank-4 array as a matrix).
// The source must be contiguous and hold at least the new element count; both are checked under
// VORN_BOUNDS_CHECK.
template <int Rank2, class A, class... Ext>
auto reshape(A& a, Ext... extents) {
  using T = std::remove_reference_t<decltype(*a.data())>;
  std::array<index_t, Rank2> e{static_cast<index_t>(extents)...};
#ifdef VORN_BOUNDS_CHECK
  index_t n = 1;
  for (auto x : e) n *= x;
  if (n > a.size()) throw std::out_of_range("reshape larger than its array");
  if (!a.contiguous()) throw std::invalid_argument("reshape of a strided view");
#endif
  return farray_view<T, Rank2>(a.data(), e);
}

// Column j of a matrix as a vector view.
template <class A>
auto column(A& a, index_t j) {
  using T = std::remove_reference_t<decltype(*a.data())>;
  return farray_view<T, 1>(&a(a.lbound(1), j), {a.extent(1)}, {1});
}

// Row i of a matrix as a strided vector view.
template <class A>
auto row(A& a, index_t i) {
  using T = std::remove_reference_t<decltype(*a.data())>;
  return farray_view<T, 1>(&a(i, a.lbound(2)), {a.extent(2)}, {a.stride(2)});
}

// Sub-block a(i0:i1, j0:j1) of a matrix as a view (lower bounds 1).
template <class A>
auto block(A& a, index_t i0, index_t i1, index_t j0, index_t j1) {
  using T = std::remove_reference_t<decltype(*a.data())>;
  return farray_view<T, 2>(&a(i0, j0), {i1 - i0 + 1, j1 - j0 + 1}, {a.stride(1), a.stride(2)});
}

}  // namespace vorn
