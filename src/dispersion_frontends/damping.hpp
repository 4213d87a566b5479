// Damping schemes of the dispersion energy: an abstract parameter record whose operations add the
// two- and three-body dispersion energies (and their derivatives) of a structure, given atomic C6
// coefficients. The drivers call them through this parent type.
#pragma once

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_damping {

// Shared arguments: mol (atom_count, species_index, xyz in Bohr), trans (3, nt) lattice
// translations in Bohr (a molecule passes the single zero vector), cutoff in Bohr, r4r2 per
// species, c6 (nat, nat) of which only c6(j, i) with j <= i is read, dc6dcn and dc6dq (nat, nat)
// with element (i, j) the derivative of C6(i, j) by the coordination number (charge) of atom i.
// Every output is added to; nothing is cleared. The derivative path (dEdcn, dEdq, gradient,
// sigma) runs only when all six optional arrays are given; otherwise only energy changes.
struct damping_param {
  virtual ~damping_param() = default;

  // Slot 1: two-body energy per atom.
  virtual void get_dispersion2(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                               double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                               const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                               vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn,
                               vorn::farray<double, 1>* dEdq, vorn::farray<double, 2>* gradient,
                               vorn::farray<double, 2>* sigma) const = 0;
  // Slot 2: three-body energy per atom.
  virtual void get_dispersion3(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                               double cutoff, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                               const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                               vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn,
                               vorn::farray<double, 1>* dEdq, vorn::farray<double, 2>* gradient,
                               vorn::farray<double, 2>* sigma) const = 0;
  // Slot 3: two-body energy per atom pair, energy (nat, nat).
  virtual void get_pairwise_dispersion2(const zavo_io_structure::structure_type& mol,
                                        const vorn::farray<double, 2>& trans, double cutoff,
                                        const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                                        vorn::farray<double, 2>& energy) const = 0;
  // Slot 4: three-body energy per atom pair, energy (nat, nat).
  virtual void get_pairwise_dispersion3(const zavo_io_structure::structure_type& mol,
                                        const vorn::farray<double, 2>& trans, double cutoff,
                                        const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                                        vorn::farray<double, 2>& energy) const = 0;
};

}  // namespace ondal_damping
