// Wiberg bond orders of a density over a non-orthogonal basis, W_AB = sum_{mu in A, nu in B}
// (PS)_mu,nu (PS)_nu,mu, and their printout.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Bond orders wbo(n, n) of every atom pair closer than 25 Bohr from the packed density P
// (ndim(ndim+1)/2, nspin: the total density, or alpha and beta) and the packed overlap S. With two
// channels W = 2 sum_s (P_s S)(P_s S), so a closed shell gives the same value either way. The
// diagonal and farther pairs are 0.
// Records: reads bascom (n, at, ndim, nspin, bas_nsh, bas_lsh, rab).
void wiberg(const farray<double, 2>& P, const farray<double, 1>& S, farray<double, 2>& wbo);

// Prints, for every atom, its total bond order (sum of its row) and its partners above 0.05,
// largest first, nine to a line. wbo is not changed.
// Records: reads bascom (n, at).
void prwbo(const farray<double, 2>& wbo);

// Selection sort of column k of w into descending order, carrying idx along; among equal largest
// values the one at the highest position is taken. Other columns are untouched.
void wibsort(int n, int k, farray<int, 1>& idx, farray<double, 2>& w);

}  // namespace vorn
