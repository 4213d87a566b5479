// The method parameters: global values and per-element arrays read from the parameter file.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace parcom {

using vorn::farray;

inline farray<double, 1> zr3_glob(20);        // global parameters
inline farray<double, 2> zr3_lev(4, 103);     // level energy of each shell
inline farray<double, 2> zr3_lev_cn(4, 103);  // coordination-number slope of the level energy
inline farray<double, 2> zr3_pln(4, 103);     // scaling of the primitive exponents
inline farray<double, 2> zr3_fam(4, 103);     // factor of the Coulomb kernel
inline farray<double, 2> zr3_gam2(4, 103);    // scaling of the atomic hardness
inline farray<double, 2> zr3_gam1(4, 103);    // first-order shell term
inline farray<double, 2> zr3_rep(6, 103);     // repulsion parameters
inline farray<double, 1> zr3_rad(103);        // coordination-number radius; 0 marks a missing element
inline farray<double, 1> zr3_g2cn(103);       // coordination-number slope of the shell hardness
inline farray<double, 1> zr3_poly(103);       // distance polynomial of the core Hamiltonian
inline farray<double, 1> zr3_e1cn(103);       // coordination-number slope of the first-order term
inline farray<double, 1> zr3_atspin(103);     // scale of the built-in spin constants
inline farray<double, 2> zr3_h0k(2, 103);     // sigma and pi factors of the diatomic-frame overlap
inline farray<double, 2> zr3_kqdryl(3, 103);  // scalings of the effective basis charge
inline farray<double, 1> zr3_at(103);         // atomic energy increment
inline farray<double, 1> zr3_acpcn(103);      // coordination-number slope of the projector strengths
inline farray<double, 3> zr3_acp(2, 4, 103);  // projector strength and exponent per shell
extern const farray<double, 1> zr3_gam3;      // (103) built in, single precision
inline farray<double, 2> zr3_aesr0(103, 103); // symmetric pair radius
inline double omega_fx = 0.0;                 // override of the range separation, used when > 0
inline double alpha_fx = 0.0;                 // override of the long-range fraction, used when > 0

// Back to the state at process start: every parameter zero (tests). The arrays have fixed sizes.
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("parcom", &reset);

}  // namespace parcom
