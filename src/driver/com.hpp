// Built-in per-element tables: valence electrons, periods, shell occupations, electronegativity,
// hardness, reference coordination numbers, covalent radii, one-centre shell-pair constants and
// the element-pair width factors of the dispersion weighting. Read-only, except that the main
// program scales gmunu by 0.15 once per process (scale_gmunu_once).
//
// The tables are filled when the program loads; do not read them from another static initialiser.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace com {

using vorn::farray;

extern const farray<double, 1> valel;      // (103) valence electron count, becomes bascom::z
extern const farray<int, 1> ipse;          // (103) period: H, He 1; ... Cs to Lr 6
extern const farray<int, 2> zeff_shell;    // (103, 4) valence occupation of each shell, neutral atom
extern const farray<double, 1> pen;        // (103) Pauling electronegativity
extern const farray<double, 1> gam;        // (103) atomic hardness, Hartree (single precision)
extern const farray<double, 1> cnav;       // (103) reference coordination number (single precision)
extern const farray<double, 1> rcov;       // (118) covalent radius, Bohr
extern farray<double, 2> gmunu;            // (9, 103) one-centre shell-pair constants, Hartree:
                                           // sp, pp, sd, pd, dd, sf, pf, df, ff
extern const farray<double, 2> k3_pair;    // (103, 103) symmetric pair width factors

// Multiplies every entry of gmunu by 0.15 the first time it is called in the process and returns
// true; later calls change nothing and return false.
bool scale_gmunu_once();

// Back to the state at process start: gmunu unscaled (tests).
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("com", &reset);

}  // namespace com
