// Array growth by half the current size plus one, so a reader that adds one record at a time
// reallocates a logarithmic number of times.
#include "structure_io/resize.hpp"

#include <algorithm>
#include <utility>

namespace zavo_io_resize {

namespace {

int new_size(vorn::index_t current, std::optional<int> n) {
  const long long s = current;
  const long long t = n ? *n : s + s / 2 + 1;
  return static_cast<int>(std::clamp<long long>(t, 0, 2147483647LL));
}

template <class T>
void resize_1d(vorn::farray<T, 1>& var, std::optional<int> n, const T& fill) {
  const vorn::index_t s = var.allocated() ? var.size() : 64;
  const int t = new_size(s, n);
  vorn::farray<T, 1> tmp(t);
  if (var.allocated()) {
    const vorn::index_t keep = std::min<vorn::index_t>(var.size(), t);
    std::move(var.begin(), var.begin() + keep, tmp.begin());
    std::fill(tmp.begin() + keep, tmp.end(), fill);
  } else {
    tmp.fill(fill);
  }
  var = std::move(tmp);
}

}  // namespace

void resize_int(vorn::farray<int, 1>& var, std::optional<int> n) { resize_1d(var, n, 0); }

void resize_real(vorn::farray<double, 1>& var, std::optional<int> n) { resize_1d(var, n, 0.0); }

void resize_char(vorn::farray<std::string, 1>& var, std::optional<int> n) {
  // The element length is that of the texts the array holds.
  const std::size_t len = var.allocated() && var.size() > 0 ? var(1).size() : 0;
  resize_1d(var, n, std::string(len, ' '));
}

void resize_real_2d(vorn::farray<double, 2>& var, std::optional<int> n) {
  const bool exists = var.allocated();
  const vorn::index_t rows = exists ? var.extent(1) : 3;
  const vorn::index_t cols = exists ? var.extent(2) : 64;
  const int t = new_size(cols, n);
  vorn::farray<double, 2> tmp(rows, t);
  if (exists) {
    const vorn::index_t keep = std::min<vorn::index_t>(cols, t) * rows;
    std::copy(var.begin(), var.begin() + keep, tmp.begin());
  }
  var = std::move(tmp);
}

}  // namespace zavo_io_resize
