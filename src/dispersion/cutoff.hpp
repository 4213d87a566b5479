// Lattice translations within a real-space cutoff: the list of lattice vectors
// k1 a1 + k2 a2 + k3 a3 over which the pair and triple sums of the dispersion library run. A
// system without periodicity gets the single zero vector. lat is (3, 3), column k the lattice
// vector ak in Bohr; trans is (3, ntrans).
#pragma once

#include "common/farray.hpp"

namespace ondal_cutoff {

// Status of a translation count that cannot be formed: a direction needs 1e6 or more repetitions
// to cover the cutoff (a cell that thin, or one without a face distance there). That count is 0.
inline constexpr int status_too_many_repetitions = 1;

// Every translation needed to cover a sphere of radius rthr (zero vector first); the single zero
// vector when no periodicity flag is set (also for an empty flag list) or when lat is not a full
// 3 x 3 lattice. Any flag set repeats all three directions. status (when given): 0, or
// status_too_many_repetitions when a count of get_translations cannot be formed.
void get_lattice_points_cutoff(const vorn::farray<int, 1>& periodic, const vorn::farray<double, 2>& lat, double rthr,
                               vorn::farray<double, 2>& trans, int* status = nullptr);

// Number of translations get_lattice_points_cutoff lists for rthr: 1 without periodicity (or
// without a full lattice), else the box count (2 rep_1 + 1)(2 rep_2 + 1)(2 rep_3 + 1); infinity
// when a repetition count cannot be formed. Allocates nothing, so a caller can refuse a cell
// before its list is made.
double lattice_point_count(const vorn::farray<int, 1>& periodic, const vorn::farray<double, 2>& lat, double rthr);

// Repetitions along each lattice direction: ceiling(|rthr / d_k|), d_k the distance between the
// two cell faces spanned by the other two vectors. A count that is not finite or not below 1e6
// becomes 0 and sets status (when given) to status_too_many_repetitions; else status is 0.
void get_translations(const vorn::farray<double, 2>& lat, double rthr, vorn::farray<int, 1>& rep,
                      int* status = nullptr);

// All translations s1 i1 a1 + s2 i2 a2 + s3 i3 a3, 0 <= ik <= rep(k), both signs of each non-zero
// ik, in the order i1, i2, i3, s1, s2, s3 (outermost first, + before -); the zero vector first
// when origin is true, left out otherwise.
void get_lattice_points_rep_3d(const vorn::farray<double, 2>& lat, const vorn::farray<int, 1>& rep, bool origin,
                               vorn::farray<double, 2>& trans);

}  // namespace ondal_cutoff
