// The method parameters: global values and per-element arrays read from the parameter file.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace parcom {

using vorn::farray;

inline farray<double, 1> zr3_glob(20);        // global parameters, by the positions of glob below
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

// The positions of the global parameters in zr3_glob: values 1-10 are the parameter file's first
// record, 11-20 its second.
namespace glob {
constexpr int kll_s = 1;              // shell-type factor KLL of s shells in the core Hamiltonian
constexpr int kll_p = 2;              // KLL of p shells; the sigma scaling of every pair in sintm2_diat
constexpr int rfl_p = 3;              // weight RFL of p shells in the distance factor of the core Hamiltonian
constexpr int rep_row_heavy = 4;      // repulsion row prefactor KK of periods 2 to 6 (the 1/R term)
constexpr int gll_s = 5;              // shell-type weight GLL1 of s shells in the long-range kernel
constexpr int gll_pdf = 6;            // GLL1 of p, d and f shells
constexpr int short_range_exp = 7;    // short-range exponent exp(-(k7 + k8 R0) R) of the long-range kernel: k7
constexpr int short_range_slope = 8;  // its slope k8 with the pair radius R0
constexpr int rep_row_first = 9;      // repulsion row prefactor KK of period 1 (H, He)
constexpr int d4_a1 = 10;             // rational damping a1 of the D4 dispersion
constexpr int cn_steepness = 11;      // steepness k of the SCF's error-function coordination number
constexpr int hardness_damping = 12;  // exponent k12 of the hardness damping G = R + a exp(-k12 R)
constexpr int rep_r2 = 13;            // repulsion coefficient of R^-2
constexpr int rep_r3 = 14;            // repulsion coefficient of R^-3
constexpr int rep_r4 = 15;            // repulsion coefficient of R^-4
constexpr int aes_gab3 = 16;          // scale of the damped R^-3 multipole kernel gab3 (charge-dipole)
constexpr int aes_gab5 = 17;          // scale of the R^-5 kernel gab5 (charge-quadrupole, dipole-dipole)
constexpr int aes_gab7 = 18;          // scale of the R^-7 kernel gab7 (dipole-quadrupole)
constexpr int omega = 19;             // range-separation parameter omega of the long-range kernel (1/Bohr)
constexpr int d4_s8 = 20;             // scale s8 of the D4 dispersion's R^-8 term
}  // namespace glob

// Back to the state at process start: every parameter zero (tests). The arrays have fixed sizes.
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("parcom", &reset);

}  // namespace parcom
