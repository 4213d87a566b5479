// Error-function coordination numbers: the counting function of an atom pair and its sum over the
// molecule, for the steepness and the radii that each of the program's coordination numbers fixes.
#pragma once

#include <cmath>

#include "common/farray.hpp"
#include "driver/packed.hpp"

namespace vorn {

// Weight of one pair at distance r with pair radius r0 (Bohr):
// f = 0.5 (1 + erf(k (r - r0) / r0)); a negative k counts 1 at short range, 1/2 at r0, 0 far away.
inline double erf_count(double k, double r, double r0) { return 0.5 * (1.0 + std::erf(k * (r - r0) / r0)); }

// cn(A) = sum_{B != A} erf_count(k, R_AB, s (r(Z_A) + r(Z_B))) over every pair, no cutoff: radius(z)
// gives the element's radius in Bohr and s makes the pair radius of the two (1 their sum, 0.5 their
// mean); rab the packed distances (Bohr). The radii are looked up pair by pair, so a molecule of one
// atom asks for none. Records: none of its own; radius may read one.
template <class Radius>
void erf_coordination(int n, const farray<int, 1>& at, const farray<double, 1>& rab, double k, double s,
                      Radius&& radius, farray<double, 1>& cn) {
  for (int a = 1; a <= n; ++a) cn(a) = 0.0;
  for (int a = 2; a <= n; ++a) {
    const double ra = radius(at(a));
    for (int b = 1; b < a; ++b) {
      const double f = erf_count(k, rab(lin(a, b)), s * (ra + radius(at(b))));
      cn(a) += f;
      cn(b) += f;
    }
  }
}

}  // namespace vorn
