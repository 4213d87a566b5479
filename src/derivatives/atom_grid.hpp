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
  // least `reach` (and at least 1e-6; wider when the points are spread so thinly that cells of
  // that edge would far outnumber them): every point within `reach` of a query lies in the query's
  // cell or one of its 26 neighbours.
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
      if (v < -1.0 || v > static_cast<double>(dims_[c])) return;  // no point within reach
      const std::int64_t k = static_cast<std::int64_t>(v);
      lo[c] = k > 0 ? k - 1 : 0;
      hi[c] = k + 1 < dims_[c] ? k + 1 : dims_[c] - 1;
    }
    for (std::int64_t a = lo[2]; a <= hi[2]; ++a)
      for (std::int64_t b = lo[1]; b <= hi[1]; ++b) {
        const std::int64_t row = (a * dims_[1] + b) * dims_[0];
        const int first = start_[static_cast<std::size_t>(row + lo[0])];
        const int last = start_[static_cast<std::size_t>(row + hi[0] + 1)];
        for (int m = first; m < last; ++m) visit(points_[static_cast<std::size_t>(m)]);
      }
  }

 private:
  int n_ = 0;
  bool all_ = false;  // one cell holds everything (points not finite)
  double edge_ = 1.0;
  double origin_[3] = {0.0, 0.0, 0.0};
  std::int64_t dims_[3] = {1, 1, 1};
  std::vector<int> start_;   // cell c holds points_[start_[c] .. start_[c + 1] - 1]
  std::vector<int> points_;  // point indices cell by cell, x fastest, then y, then z
};

}  // namespace vorn
