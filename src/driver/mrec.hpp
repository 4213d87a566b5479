// Fragment detection (mrec, the molecule found by a recursive walk): covalently bonded units of the
// molecule, found by following from every atom its strongest bonds, as many as its rounded
// coordination number.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Covalent radius of element z (1..103) used by the fragment walk, Bohr.
double mrec_radius(int z);

// Bond strengths bond(j, i) = 1 / (1 + exp(-16 ((R_i + R_j) / r - 1))) for pairs within 20 Bohr and
// coordination numbers cn(i) = sum_j bond(j, i). Both outputs are set to 0 first.
void xcoord(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, farray<double, 1>& cn,
            farray<double, 2>& bond);

// Fragment number molvec(i) (1..nmol) of every atom; fragments are numbered in the order of their
// lowest-numbered atom. nmol = 0 for n < 1.
void mrec(int& nmol, const farray<double, 2>& xyz, int n, const farray<int, 1>& at, farray<int, 1>& molvec);

// One step of the fragment walk: atom i takes its nint(cn(i)) strongest bonds (used up as taken)
// and every partner not yet in a fragment joins fragment `frag` and is expanded in turn.
void neighbours(int i, const farray<double, 2>& xyz, const farray<int, 1>& at, farray<int, 1>& taken, int n,
                const farray<double, 1>& cn, farray<double, 2>& bond, farray<int, 1>& molvec, int frag);

}  // namespace vorn
