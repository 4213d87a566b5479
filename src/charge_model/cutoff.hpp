// Lattice translation lists of the charge model: the box of whole cells that covers a sphere of a
// given radius, or a box of given repetitions. The dispersion library's translations serve here
// unchanged. lattice is (3, 3), column k the lattice vector ak in Bohr; lists are (3, ntrans).
#pragma once

#include "common/farray.hpp"

namespace quorvane_cutoff {

using vorn::farray;

// repetitions (3): ceiling(|cutoff / d_k|), d_k the spacing of the lattice planes spanned by the
// other two vectors. A count of 1e6 or more (or none, without a face distance) is 0, and status
// (when given) is then nonzero, 0 otherwise.
void get_translations(const farray<double, 2>& lattice, double cutoff, farray<int, 1>& repetitions,
                      int* status = nullptr);

// One zero vector when no periodic flag is set; otherwise the whole box of get_translations with
// the zero translation first (translations longer than the cutoff are kept); status as there.
void get_lattice_points_cutoff(const farray<int, 1>& periodic, const farray<double, 2>& lattice, double cutoff,
                               farray<double, 2>& trans, int* status = nullptr);

// The box of -repetitions..repetitions cells, with or without the zero translation, in the order
// ix, iy, iz (outermost first), each with +, then - where non-zero.
void get_lattice_points_rep_3d(const farray<double, 2>& lattice, const farray<int, 1>& repetitions, bool origin,
                               farray<double, 2>& trans);

}  // namespace quorvane_cutoff
