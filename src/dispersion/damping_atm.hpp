// Triple-dipole (ATM) three-body dispersion with zero damping for every atom triple (and lattice
// images) within a cutoff, from atomic C6 coefficients; optionally its gradient, virial and the
// derivatives of the energy by every atom's coordination number and charge through the C6.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_damping_atm {

// Adds the three-body energy of each atom to energy (nat). With all six of dc6dcn, dc6dq (nat, nat),
// dEdcn, dEdq (nat), gradient (3, nat) and sigma (3, 3) given, also adds the derivatives (a triple
// with a vanishing C6 adds nothing, derivatives included); otherwise only energy changes. Nothing
// is reset. |s9| below 2^-52 switches the term off.
void get_atm_dispersion(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                        double cutoff, double s9, double a1, double a2, double alp,
                        const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                        const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                        vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn = nullptr,
                        vorn::farray<double, 1>* dEdq = nullptr, vorn::farray<double, 2>* gradient = nullptr,
                        vorn::farray<double, 2>* sigma = nullptr);

// Weight of a triple: 1/6 when i = j = k, 1/2 when exactly two agree, 1 otherwise.
double triple_scale(int i, int j, int k);

}  // namespace ondal_damping_atm
