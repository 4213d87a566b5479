// Shell populations outside the range a shell can hold: below 0 or above its capacity 2(2l+1). A
// converged SCF with such a shell has fallen into a solution that is no physical state of the
// molecule (a charge-separated state with a negative hydrogen population, a carbon with more than
// eight valence electrons).
#pragma once

#include <optional>
#include <string>

#include "common/farray.hpp"

namespace vorn {

// How far the population of a shell of angular momentum l may leave 0 .. 2(2l+1) before the
// solution counts as unphysical, electrons. The s and p shells of ordinary molecules reach the
// bounds only when empty or filled (free atoms, a hydrogen of nearly two electrons), and there
// within the rounding of the converged density, while the charge-separated solutions the SCF falls
// into leave them by 0.002 (propene) to 0.65. A nearly empty polarisation shell, a d shell of a few
// hundredths of an electron, has Mulliken populations down to -0.02 in ordinary solutions: d and f
// shells get a wider margin.
inline constexpr double population_tolerance(int l) { return l <= 1 ? 1e-3 : 0.05; }

struct shell_outside_range {
  int atom = 0;             // atom number
  int shell = 0;            // shell of the atom, in basis order
  int l = 0;                // its angular momentum
  double population = 0.0;  // total (alpha + beta) Mulliken population
  double capacity = 0.0;    // 2(2l+1)
};

// The shell whose total population (column 1 of psh, shells atom by atom in basis order) lies
// furthest outside 0 .. 2(2l+1), among those outside by more than population_tolerance(l).
// Records: reads bascom (n, at, bas_nsh, bas_lsh).
std::optional<shell_outside_range> shell_outside(const farray<double, 2>& psh);

// "atom 3 (C), s shell population 2.0950 above its capacity 2", or "... -0.2241 below 0".
std::string shell_outside_text(const shell_outside_range& s);

}  // namespace vorn
