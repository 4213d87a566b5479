// Error-function coordination numbers from covalent radii scaled by 4/3.
#include "hamiltonian/ncoord_d3erf.hpp"

#include <string>

#include "common/stop.hpp"
#include "data/rcov_d3erf.hpp"
#include "driver/erf_coordination.hpp"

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
  erf_coordination(n, at, rab, -7.5, 1.0, rcov_d3erf, cn);
}

}  // namespace vorn
