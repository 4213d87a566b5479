// Cells of atoms for neighbour look-ups.
#include "derivatives/atom_grid.hpp"

#include <algorithm>
#include <numeric>

namespace vorn {

atom_grid::atom_grid(const double* x, const double* y, const double* z, int n, int stride, double reach)
    : n_(std::max(n, 0)) {
  const double* axis[3] = {x, y, z};
  // The index is multiplied as size_t, so a large i times stride does not overflow int.
  auto at = [&](int c, int i) { return axis[c][static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)]; };
  double extent[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < 3; ++c) {
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < n_; ++i) {
      const double v = at(c, i);
      if (!std::isfinite(v)) all_ = true;
      if (i == 0 || v < lo) lo = v;
      if (i == 0 || v > hi) hi = v;
    }
    origin_[c] = lo, extent[c] = hi - lo;
  }
  edge_ = reach > 1e-6 ? reach : 1e-6;
  // On this early return slots_ stays empty, which find() could not probe; for_each_near tests
  // all_ first and visits every point instead.
  if (!std::isfinite(edge_) || n_ == 0) all_ = true;
  if (all_) return;
  // Cell indices fit in 21 bits per axis.
  constexpr double most = 1 << 20;
  while (std::max({extent[0], extent[1], extent[2]}) / edge_ >= most) edge_ *= 2.0;
  std::vector<std::uint64_t> keys(static_cast<std::size_t>(n_));
  for (int i = 0; i < n_; ++i) {
    std::int64_t k[3];
    for (int c = 0; c < 3; ++c) {
      // Subtracting the axis minimum keeps every index at zero or above, so the three 21-bit
      // fields of the key never overlap.
      k[c] = static_cast<std::int64_t>(std::floor((at(c, i) - origin_[c]) / edge_));
      top_[c] = std::max(top_[c], k[c]);
    }
    keys[static_cast<std::size_t>(i)] = key(k[0], k[1], k[2]);
  }
  points_.resize(static_cast<std::size_t>(n_));
  std::iota(points_.begin(), points_.end(), 0);
  // Sorting by key makes each cell one contiguous run of points_, which a slot can hold as just
  // first and last.
  std::stable_sort(points_.begin(), points_.end(), [&](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
  std::size_t cells = 0;
  for (std::size_t m = 0; m < points_.size(); ++m)
    if (m == 0 || keys[static_cast<std::size_t>(points_[m])] != keys[static_cast<std::size_t>(points_[m - 1])]) ++cells;
  // size stays equal to 2^(64 - shift_), so home() yields a valid slot: 3 cells give size 8 and
  // shift_ 61.
  std::size_t size = 2;
  shift_ = 63;
  while (size < 2 * cells) size *= 2, --shift_;
  slots_.assign(size, slot{});
  for (std::size_t m = 0; m < points_.size();) {
    const std::uint64_t k = keys[static_cast<std::size_t>(points_[m])];
    std::size_t e = m;
    while (e < points_.size() && keys[static_cast<std::size_t>(points_[e])] == k) ++e;
    // Linear probing, wrapped by the mask; at least half the slots stay empty, which ends this
    // loop and a find() for an unoccupied cell.
    std::size_t h = home(k);
    while (slots_[h].key != empty) h = (h + 1) & (size - 1);
    slots_[h] = {k, static_cast<int>(m), static_cast<int>(e)};
    m = e;
  }
}

}  // namespace vorn
