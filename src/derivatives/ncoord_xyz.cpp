// Diagnostic coordination numbers with printout.
#include "derivatives/ncoord_xyz.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "derivatives/report_line.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/erf_coordination.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"

namespace vorn {

// Fills the counts of all atoms first, then sums and prints each atom's vector in turn; both use
// the one radius lookup.
void ncoord_xyz(int n, const farray<int, 1>& at, double k, const farray<double, 1>& rab) {
  const auto radius = [](int z) { return parcom::zr3_rad(z); };
  farray<double, 1> cn(n);
  erf_coordination(n, at, rab, k, 0.5, radius, cn);
  for (int i = 1; i <= n; ++i) {
    double eig[3] = {0.0, 0.0, 0.0};
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const double f = erf_count(k, rab(lin(i, j)), 0.5 * (radius(at(i)) + radius(at(j))));
      // The vector runs from i to j, so equally weighted neighbours at +2 and -2 along x cancel
      // and a long sum marks one-sided surroundings.
      for (int c = 1; c <= 3; ++c) eig[c - 1] += f * (bascom::xyz(c, j) - bascom::xyz(c, i));
    }
    emit(ff::I(i, 4), ff::F(cn(i), 8, 2), ff::F(eig[0], 10, 3), ff::F(eig[1], 10, 3), ff::F(eig[2], 10, 3));
  }
  // The declaration is [[noreturn]], so control must not come back past this call.
  stop("", 0);
}

}  // namespace vorn
