// One-centre Fock correction of the INDO kind: penalises off-diagonal one-centre Mulliken
// populations and the spread of AO populations within a shell, with per-element shell-pair
// constants.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Adds the one-centre term of every spin channel to Fx (packed, accumulated, never cleared) and
// sets E to its energy. X (ndim, ndim, nspin) holds S P_s from setfock_mat; the term works on the
// on-site blocks of the symmetrised population matrix M = 1/2 (S P + P S) of each channel, with the
// scaled constants com::gmunu and spin factor f = 0.5 (one channel) or 1.0 (two):
//   E = -f sum_A [ sum_{mu<nu on A} 2 g M_mu,nu^2 + sum_{p, d, f shells} g sum_nu (M_nu,nu - mean)^2 ],
// and the Fock contribution is its exact derivative with respect to the channel's density, so the
// term is invariant under a rotation of the molecule and the SCF is variational in it. P is
// accepted and not read. It relies on each atom carrying its shells in the order s, p, d, f
// without gaps (checked at start-up); a pair of AOs whose shell pair has no constant (two s
// functions) contributes nothing.
// Records: reads bascom (ndim, nspin, n, at, aoat, aostart, aoend, shell2ao, bas_nsh, bas_lsh) and
// com (gmunu, scaled).
void setfock_indo(const farray<double, 1>& S, const farray<double, 3>& X, const farray<double, 2>& P,
                  farray<double, 2>& Fx, double& E);

// The same from the on-site blocks of S P_s alone (blocks(:, s), atom by atom, each block
// column-major, as exchange_scratch::onsite holds them): the same values, bit for bit. Without
// fock only E is set and Fx is left as it is.
void setfock_indo_onsite(const farray<double, 1>& S, const farray<double, 2>& blocks, farray<double, 2>& Fx,
                         double& E, bool fock = true);

}  // namespace vorn
