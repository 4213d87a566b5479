// Atoms binned into cubic cells, so that the atoms near a point are found without a scan of the
// whole molecule (the pairing of atoms with their images under a trial symmetry operation).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn {

class atom_grid {
 public:
  // Bins n points, point i at (x[i * stride], y[i * stride], z[i * stride]), into cells of edge at
  // least `reach` (and at least 1e-6; wider when the points spread over more than a million cells
  // along an axis): every point within `reach` of a query lies in the query's cell or one of its
  // 26 neighbours. Only occupied cells are stored, so a long molecule in any orientation costs no
  // more than one along an axis.
  atom_grid(const double* x, const double* y, const double* z, int n, int stride, double reach);

  // Calls visit(i) for the 0-based index i of every point in the cells around p, a superset of
  // the points within `reach` of p, in no particular order (every point when p or some point is
  // not finite).
  template <class F>
  void for_each_near(const double p[3], F&& visit) const {
    if (all_) {
      for (int i = 0; i < n_; ++i) visit(i);
      return;
    }
    std::int64_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      if (!std::isfinite(p[c])) {
        for (int i = 0; i < n_; ++i) visit(i);
        return;
      }
      const double v = std::floor((p[c] - origin_[c]) / edge_);
      if (v < -1.0 || v > static_cast<double>(top_[c]) + 1.0) return;  // no point within reach
      const std::int64_t k = static_cast<std::int64_t>(v);
      lo[c] = k > 0 ? k - 1 : 0;
      hi[c] = k + 1 < top_[c] ? k + 1 : top_[c];
    }
    for (std::int64_t a = lo[2]; a <= hi[2]; ++a)
      for (std::int64_t b = lo[1]; b <= hi[1]; ++b)
        for (std::int64_t c = lo[0]; c <= hi[0]; ++c) {
          const slot* s = find(key(c, b, a));
          if (s == nullptr) continue;
          for (int m = s->first; m < s->last; ++m) visit(points_[static_cast<std::size_t>(m)]);
        }
  }

 private:
  struct slot {
    std::uint64_t key = empty;
    int first = 0, last = 0;  // the cell's points: points_[first .. last - 1]
  };
  static constexpr std::uint64_t empty = ~std::uint64_t{0};
  static std::uint64_t key(std::int64_t i, std::int64_t j, std::int64_t k) {
    return static_cast<std::uint64_t>(i) | static_cast<std::uint64_t>(j) << 21 | static_cast<std::uint64_t>(k) << 42;
  }
  std::size_t home(std::uint64_t k) const { return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  const slot* find(std::uint64_t k) const {
    for (std::size_t h = home(k);; h = (h + 1) & (slots_.size() - 1)) {
      const slot& s = slots_[h];
      if (s.key == k) return &s;
      if (s.key == empty) return nullptr;
    }
  }

  int n_ = 0;
  bool all_ = false;  // no cells: every point is a candidate (points not finite)
  double edge_ = 1.0;
  double origin_[3] = {0.0, 0.0, 0.0};
  std::int64_t top_[3] = {0, 0, 0};  // largest cell index along each axis
  int shift_ = 63;
  std::vector<slot> slots_;  // open addressing, a power of two at least twice the occupied cells
  std::vector<int> points_;  // point indices cell by cell
};

}  // namespace vorn
