// Cells of atoms for neighbour look-ups.
#include "derivatives/atom_grid.hpp"

#include <algorithm>

namespace vorn {

atom_grid::atom_grid(const double* x, const double* y, const double* z, int n, int stride, double reach)
    : n_(std::max(n, 0)) {
  const double* axis[3] = {x, y, z};
  double top[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < 3; ++c) {
    origin_[c] = 0.0, top[c] = 0.0;
    for (int i = 0; i < n_; ++i) {
      const double v = axis[c][static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)];
      if (!std::isfinite(v)) all_ = true;
      if (i == 0 || v < origin_[c]) origin_[c] = v;
      if (i == 0 || v > top[c]) top[c] = v;
    }
  }
  edge_ = reach > 1e-6 ? reach : 1e-6;
  if (!std::isfinite(edge_)) all_ = true;
  if (all_ || n_ == 0) {
    all_ = true;
    return;
  }
  // At most a few cells per point: a sparse molecule gets wider cells.
  const double cap = 8.0 * n_ + 64.0;
  for (;;) {
    double cells = 1.0;
    for (int c = 0; c < 3; ++c) cells *= std::floor((top[c] - origin_[c]) / edge_) + 1.0;
    if (cells <= cap) break;
    edge_ *= std::max(1.01, std::cbrt(cells / cap));
  }
  for (int c = 0; c < 3; ++c) dims_[c] = static_cast<std::int64_t>(std::floor((top[c] - origin_[c]) / edge_)) + 1;
  std::vector<std::int64_t> cell(static_cast<std::size_t>(n_));
  start_.assign(static_cast<std::size_t>(dims_[0] * dims_[1] * dims_[2] + 1), 0);
  for (int i = 0; i < n_; ++i) {
    std::int64_t k[3];
    for (int c = 0; c < 3; ++c) {
      const double v = axis[c][static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)];
      k[c] = std::min(static_cast<std::int64_t>(std::floor((v - origin_[c]) / edge_)), dims_[c] - 1);
    }
    cell[static_cast<std::size_t>(i)] = (k[2] * dims_[1] + k[1]) * dims_[0] + k[0];
    ++start_[static_cast<std::size_t>(cell[static_cast<std::size_t>(i)] + 1)];
  }
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  points_.assign(static_cast<std::size_t>(n_), 0);
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (int i = 0; i < n_; ++i) points_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell[static_cast<std::size_t>(i)])]++)] = i;
}

}  // namespace vorn
