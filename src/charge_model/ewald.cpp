// Ewald splitting parameter: the alpha that balances the decay of the real-space and
// reciprocal-space sums over comparable shells of lattice and reciprocal vectors.
#include "charge_model/ewald.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dispersion/io_math.hpp"

namespace quorvane_ewald {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double four_pi = 12.566370614359172;
constexpr double search_tolerance = 1.4901161193847656e-08;  // 2^-26, the square root of the machine epsilon
constexpr double alpha_start = 1e-8;
constexpr double alpha_fallback = 0.25;
constexpr int max_halvings = 30;

// The shortest column of a 3 x 3 matrix: sqrt of the smallest squared column length.
double shortest_column(const farray<double, 2>& m) {
  double best = std::numeric_limits<double>::infinity();
  for (int k = 1; k <= 3; ++k) best = std::min(best, m(1, k) * m(1, k) + m(2, k) * m(2, k) + m(3, k) * m(3, k));
  return std::sqrt(best);
}

bool overflowed(double alpha) { return alpha > std::numeric_limits<double>::max(); }

}  // namespace

double get_dir_term(double r, double alpha) { return std::erfc(alpha * r) / r; }

double get_rec_term_3d(double g, double alpha, double volume) {
  return four_pi / volume * std::exp(-0.25 * g * g / (alpha * alpha)) / (g * g);
}

double rec_dir_diff(double alpha, rec_term_function rec_term, double g, double r, double volume) {
  return (rec_term(4 * g, alpha, volume) - rec_term(5 * g, alpha, volume)) -
         (get_dir_term(2 * r, alpha) - get_dir_term(3 * r, alpha));
}

void search_alpha(const farray<double, 2>& lattice, const farray<double, 2>& rec_lat, double volume,
                  double tolerance, double& alpha, bool* found) {
  const double g = shortest_column(rec_lat);
  const double r = shortest_column(lattice);
  auto f = [&](double a) { return rec_dir_diff(a, get_rec_term_3d, g, r, volume); };
  // Every return below a fallback unless the bisection meets the tolerance in time.
  if (found) *found = false;

  // Double alpha until the difference is no longer below -tolerance: the root lies above alpha/2.
  alpha = alpha_start;
  double d = f(alpha);
  while (d < -tolerance) {
    if (overflowed(alpha)) break;
    alpha *= 2;
    d = f(alpha);
  }
  if (overflowed(alpha) || alpha == alpha_start) {
    alpha = alpha_fallback;
    return;
  }
  double lo = alpha / 2;

  // Widen until the difference reaches +tolerance: the root lies below alpha.
  while (d < tolerance) {
    if (overflowed(alpha)) break;
    alpha *= 2;
    d = f(alpha);
  }
  if (overflowed(alpha)) {
    alpha = alpha_fallback;
    return;
  }
  double hi = alpha;

  // Bisection between lo and hi.
  double m = 0.5 * (lo + hi);
  d = f(m);
  if (std::abs(d) <= tolerance) {
    alpha = m;
    if (found) *found = true;
    return;
  }
  for (int n = 1;; ++n) {
    if (d < 0)
      lo = m;
    else
      hi = m;
    m = 0.5 * (lo + hi);
    d = f(m);
    if (std::abs(d) <= tolerance) {
      alpha = n <= max_halvings ? m : alpha_fallback;
      if (found) *found = n <= max_halvings;
      return;
    }
    if (n > max_halvings) {
      alpha = alpha_fallback;
      return;
    }
  }
}

void get_alpha(const farray<double, 2>& lattice, double& alpha, bool* found) {
  const double volume = std::abs(zavo_io_math::matdet_3x3(lattice));
  const auto inverse = zavo_io_math::matinv_3x3(lattice);
  farray<double, 2> rec_lat(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) rec_lat(i, j) = two_pi * inverse(j, i);
  search_alpha(lattice, rec_lat, volume, search_tolerance, alpha, found);
}

}  // namespace quorvane_ewald
