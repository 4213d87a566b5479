// Lattice translations covering a cutoff sphere.
#include "dispersion/cutoff.hpp"

#include <cmath>
#include <limits>

namespace ondal_cutoff {

namespace {

void cross(const vorn::farray<double, 2>& lat, int a, int b, double out[3]) {
  out[0] = lat(2, a) * lat(3, b) - lat(3, a) * lat(2, b);
  out[1] = lat(3, a) * lat(1, b) - lat(1, a) * lat(3, b);
  out[2] = lat(1, a) * lat(2, b) - lat(2, a) * lat(1, b);
}

}  // namespace

namespace {

// Whether the translations repeat the cell: a periodicity flag is set and the lattice is a full
// 3 x 3 one (periodicity flags without it give no images to sum over).
bool repeats_cell(const vorn::farray<int, 1>& periodic, const vorn::farray<double, 2>& lat) {
  bool any = false;
  for (const int flag : periodic) any = any || flag != 0;
  return any && lat.allocated() && lat.extent(1) >= 3 && lat.extent(2) >= 3;
}

}  // namespace

double lattice_point_count(const vorn::farray<int, 1>& periodic, const vorn::farray<double, 2>& lat, double rthr) {
  if (!repeats_cell(periodic, lat)) return 1.0;
  vorn::farray<int, 1> rep(3);
  int status = 0;
  get_translations(lat, rthr, rep, &status);
  if (status != 0) return std::numeric_limits<double>::infinity();
  return (2.0 * rep(1) + 1.0) * (2.0 * rep(2) + 1.0) * (2.0 * rep(3) + 1.0);
}

void get_lattice_points_cutoff(const vorn::farray<int, 1>& periodic, const vorn::farray<double, 2>& lat, double rthr,
                               vorn::farray<double, 2>& trans, int* status) {
  trans.deallocate();
  if (status) *status = 0;
  if (!repeats_cell(periodic, lat)) {
    trans.allocate(3, 1);
    return;
  }
  vorn::farray<int, 1> rep(3);
  get_translations(lat, rthr, rep, status);
  get_lattice_points_rep_3d(lat, rep, true, trans);
}

void get_translations(const vorn::farray<double, 2>& lat, double rthr, vorn::farray<int, 1>& rep, int* status) {
  if (status) *status = 0;
  // Unit normal u_k of the faces spanned by the two other vectors; d_k = u_k . a_k.
  const int pairs[3][2] = {{2, 3}, {3, 1}, {1, 2}};
  for (int k = 1; k <= 3; ++k) {
    double u[3];
    cross(lat, pairs[k - 1][0], pairs[k - 1][1], u);
    const double inv_len = 1.0 / std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& x : u) x *= inv_len;
    const double d = u[0] * lat(1, k) + u[1] * lat(2, k) + u[2] * lat(3, k);
    // a degenerate cell (parallel or zero vectors) has no face distance, and a count of 1e6 or
    // more cells along one direction is no list one could hold: no repetitions, and the status
    // says so
    const double reps = std::ceil(std::abs(rthr / d));
    const bool countable = std::isfinite(reps) && reps < 1e6;
    rep(k) = countable ? static_cast<int>(reps) : 0;
    if (!countable && status) *status = status_too_many_repetitions;
  }
}

void get_lattice_points_rep_3d(const vorn::farray<double, 2>& lat, const vorn::farray<int, 1>& rep, bool origin,
                               vorn::farray<double, 2>& trans) {
  trans.deallocate();
  const int ntrans = (2 * rep(1) + 1) * (2 * rep(2) + 1) * (2 * rep(3) + 1) - (origin ? 0 : 1);
  trans.allocate(3, ntrans);
  int itr = 0;
  for (int i1 = 0; i1 <= rep(1); ++i1)
    for (int i2 = 0; i2 <= rep(2); ++i2)
      for (int i3 = 0; i3 <= rep(3); ++i3) {
        if (!origin && i1 == 0 && i2 == 0 && i3 == 0) continue;
        for (int s1 = 1; s1 >= (i1 > 0 ? -1 : 1); s1 -= 2)
          for (int s2 = 1; s2 >= (i2 > 0 ? -1 : 1); s2 -= 2)
            for (int s3 = 1; s3 >= (i3 > 0 ? -1 : 1); s3 -= 2) {
              ++itr;
              for (int c = 1; c <= 3; ++c)
                trans(c, itr) = s1 * i1 * lat(c, 1) + s2 * i2 * lat(c, 2) + s3 * i3 * lat(c, 3);
            }
      }
}

}  // namespace ondal_cutoff
