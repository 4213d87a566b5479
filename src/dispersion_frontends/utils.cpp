// Folding of fractional coordinates into the central cell.
#include "dispersion_frontends/utils.hpp"

#include <cmath>

#include "dispersion/io_math.hpp"
#include "dispersion_frontends/structure_checks.hpp"

namespace ondal_utils {

double shift_back_abc(double f) {
  // whole cells counted in doubles, so any finite coordinate folds without integer overflow
  double r = f;
  if (f < -1e-14) r = f + std::ceil(-f);
  if (f > 1.00000000000001) r = f - std::floor(f);
  if (std::abs(f - 1.0) < 1e-14) return f - 1.0;
  return r;
}

bool wrap_to_central_cell(vorn::farray<double, 2>& xyz, const vorn::farray<double, 2>& lattice,
                          const vorn::farray<int, 1>& periodic) {
  bool any = false;
  for (int k = 1; k <= periodic.extent(1); ++k) any = any || periodic(k) != 0;
  if (!any) return true;
  if (!ondal_structure_checks::regular_lattice(lattice)) return false;
  const vorn::farray<double, 2> inv = zavo_io_math::matinv_3x3(lattice);
  for (int j = 1; j <= xyz.extent(2); ++j) {
    // f = L^-1 x, folded, x = L f
    double f[3];
    for (int a = 1; a <= 3; ++a) {
      double s = 0.0;
      for (int b = 1; b <= 3; ++b) s += inv(a, b) * xyz(b, j);
      f[a - 1] = shift_back_abc(s);
    }
    for (int a = 1; a <= 3; ++a) {
      double s = 0.0;
      for (int b = 1; b <= 3; ++b) s += lattice(a, b) * f[b - 1];
      xyz(a, j) = s;
    }
  }
  return true;
}

}  // namespace ondal_utils
