// Rational (Becke-Johnson) damping of the C6/r^6 and C8/r^8 pair terms and zero damping of the
// Axilrod-Teller-Muto three-body term, with the damping radius of a pair
//   r0(i, j) = a1 sqrt(q) + a2,  q = 3 r4r2(si) r4r2(sj) (the pair's C8/C6 ratio).
#pragma once

#include "dispersion_frontends/damping.hpp"

namespace ondal_damping_rational {

struct rational_damping_param : ondal_damping::damping_param {
  double s6 = 1.0;   // scale of C6/r^6
  double s8 = 0.0;   // scale of C8/r^8
  double s9 = 1.0;   // scale of the three-body term
  double a1 = 0.0;   // slope of the damping radius
  double a2 = 0.0;   // offset of the damping radius, Bohr
  double alp = 16.0; // exponent of the three-body damping

  rational_damping_param() = default;
  rational_damping_param(double s6_, double s8_, double s9_, double a1_, double a2_, double alp_)
      : s6(s6_), s8(s8_), s9(s9_), a1(a1_), a2(a2_), alp(alp_) {}

  // E(i, j) = -c6 [s6 / (r^6 + r0^6) + s8 q / (r^8 + r0^8)] for every pair and translation with
  // 2^-52 <= r^2 <= cutoff^2, half to each atom.
  void get_dispersion2(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                       double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                       const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                       vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn, vorn::farray<double, 1>* dEdq,
                       vorn::farray<double, 2>* gradient, vorn::farray<double, 2>* sigma) const override;
  // The damped triple-dipole energy of every triple within the cutoff, a third to each atom (the
  // kernel ondal_damping_atm::get_atm_dispersion with s9, a1, a2 and alp).
  void get_dispersion3(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                       double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                       const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                       vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn, vorn::farray<double, 1>* dEdq,
                       vorn::farray<double, 2>* gradient, vorn::farray<double, 2>* sigma) const override;
  // The pair energy added to energy(j, i) and energy(i, j).
  void get_pairwise_dispersion2(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                                double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                                vorn::farray<double, 2>& energy) const override;
  // A sixth of each weighted triple energy added to each of the six entries of its three pairs.
  void get_pairwise_dispersion3(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                                double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                                vorn::farray<double, 2>& energy) const override;
};

// Weight of an index triple: 1/6 when i = j = k, 1/2 when exactly two agree, 1 otherwise.
double triple_scale(int i, int j, int k);

}  // namespace ondal_damping_rational
