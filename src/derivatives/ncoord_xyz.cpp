// Diagnostic coordination numbers with printout.
#include "derivatives/ncoord_xyz.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "derivatives/report_line.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"

namespace vorn {

void ncoord_xyz(int n, const farray<int, 1>& at, double k, const farray<double, 1>& rab) {
  for (int i = 1; i <= n; ++i) {
    double cn = 0.0, eig[3] = {0.0, 0.0, 0.0};
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const double r = rab(lin(i, j));
      const double r0 = (parcom::zr3_rad(at(i)) + parcom::zr3_rad(at(j))) * 0.5;
      const double f = 0.5 * (1.0 + std::erf(k * (r - r0) / r0));
      cn += f;
      for (int c = 1; c <= 3; ++c) eig[c - 1] += f * (bascom::xyz(c, j) - bascom::xyz(c, i));
    }
    emit(ff::I(i, 4), ff::F(cn, 8, 2), ff::F(eig[0], 10, 3), ff::F(eig[1], 10, 3), ff::F(eig[2], 10, 3));
  }
  stop("", 0);
}

}  // namespace vorn
