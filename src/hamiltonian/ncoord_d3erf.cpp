// Error-function coordination numbers from covalent radii scaled by 4/3.
#include "hamiltonian/ncoord_d3erf.hpp"

#include <cmath>
#include <string>

#include "common/stop.hpp"
#include "data/rcov_d3erf.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

static_assert(data::rcov_d3erf_size == 118, "radii of H..Og");

// 4/3 times the Bohr per Angstrom, formed first and then applied to each radius.
constexpr double radius_scale = 4.0 / 3.0 * 1.8897260053182219;

}  // namespace

double rcov_d3erf(int z) {
  if (z < 1 || z > 118) stop("ncoord_d3erf: atomic number " + std::to_string(z) + " outside 1..118");
  return data::rcov_d3erf[z - 1] * radius_scale;
}

void ncoord_d3erf(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn) {
  for (int a = 1; a <= n; ++a) cn(a) = 0.0;
  for (int a = 2; a <= n; ++a) {
    const double ra = rcov_d3erf(at(a));
    for (int b = 1; b < a; ++b) {
      const double r0 = ra + rcov_d3erf(at(b));
      // f = 0.5 (1 + erf(-7.5 (R - R0) / R0))
      const double f = 0.5 * (1.0 + std::erf(-7.5 * (rab(lin(a, b)) - r0) / r0));
      cn(b) += f;
      cn(a) += f;
    }
  }
}

}  // namespace vorn
