// The Ewald splitting parameter alpha of a periodic structure and the two scalar Ewald terms: the
// real-space term erfc(alpha r)/r and the reciprocal-space term 4 pi/V exp(-g^2/(4 alpha^2))/g^2.
// Lengths in Bohr, alpha in 1/Bohr, the cell volume V in Bohr^3.
#pragma once

#include "common/farray.hpp"

namespace quorvane_ewald {

using vorn::farray;

// A reciprocal-space term as a function of the vector length g, alpha and the volume.
using rec_term_function = double (*)(double g, double alpha, double volume);

// alpha for the lattice (3 x 3, lattice vector k in column k), by search_alpha with tolerance
// 2^-26 on V = |det(lattice)| and the reciprocal lattice 2 pi inverse(lattice)^T. A singular
// lattice makes the search meet non-finite differences and gives 0.25. found as in search_alpha.
void get_alpha(const farray<double, 2>& lattice, double& alpha, bool* found = nullptr);

// Finds alpha where the drop of the reciprocal term from 4G to 5G equals the drop of the real-space
// term from 2R to 3R within `tolerance` (G, R the shortest reciprocal and lattice vectors): doubling
// from 1e-8 to bracket the root, then at most 30 bisection halvings. Whenever the bracketing or the
// bisection fails the result is 0.25, and found (when given) is false; then no alpha balances the
// two sums, and over fixed boxes of translations at least one of them is far from converged (the
// reciprocal sum of a very large cell). found is true for a root within the tolerance.
void search_alpha(const farray<double, 2>& lattice, const farray<double, 2>& rec_lat, double volume,
                  double tolerance, double& alpha, bool* found = nullptr);

// f(alpha) = [rec(4G) - rec(5G)] - [dir(2R) - dir(3R)], rec the given reciprocal term, dir
// get_dir_term.
double rec_dir_diff(double alpha, rec_term_function rec_term, double g, double r, double volume);

// erfc(alpha r)/r.
double get_dir_term(double r, double alpha);

// 4 pi/V exp(-g^2/(4 alpha^2))/g^2.
double get_rec_term_3d(double g, double alpha, double volume);

}  // namespace quorvane_ewald
