// The molecule's symmetry frame: its centre and three axes laid on the elements the point-group
// finder found (principal axis as z, a perpendicular two-fold axis as x or a vertical plane as xz),
// so that the generators of the standard orientation, turned into that frame, map the atoms
// wherever the molecule stands. The molecule itself is never moved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "derivatives/point_group_finder.hpp"

namespace vorn {

// A right-handed orthonormal frame: the centre and the x, y and z axes as input-coordinate unit
// vectors (axes[0..2] x, [3..5] y, [6..8] z: the columns of the rotation R from frame to input).
struct symmetry_frame {
  double centre[3] = {0.0, 0.0, 0.0};
  double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The frames, in the order to try, in which the generators of the normalised symbol sym (as handed
// to symtrans) fall on the elements f that the point-group finder found: each principal axis of the
// symbol's kind with each perpendicular two-fold axis, vertical plane or fellow axis that the
// generators need, all through `centre` (the mean atom position, which every operation keeps).
// Empty when the symbol's generators need no element (C1, Ci).
std::vector<symmetry_frame> candidate_frames(const std::string& sym, const pgfind::point_group_found& f,
                                             const double centre[3]);

// y(:, i) = R^T (xyz(:, i) - centre): the coordinates of the n atoms in the frame.
farray<double, 2> frame_coordinates(const symmetry_frame& frame, const farray<double, 2>& xyz, int n);

// Turns the frame until the nt operations ops (frame coordinates) map the atoms as closely as a
// rotation can (least squares over every atom and operation, a few Gauss-Newton steps on the
// rotation angles). Images are the nearest atoms of the same element within reach; when some atom
// has none, or two atoms share one, the frame stays as it is.
void refine_frame(symmetry_frame& frame, const farray<double, 3>& ops, int nt, const farray<double, 2>& xyz,
                  const farray<int, 1>& at, int n, double reach);

// The operations of the point-group symbol sym (4 characters, as symtrans takes it) in the
// molecule's frame, and the atom images, for the coordinates xyz (3, n) with threshold thr: the
// input axes through the centre, then the frames on the elements f that the finder found (each
// refined first, images sought within reach), until one maps every atom; trans(:, :, k) then acts
// on input coordinates about the centre, and that frame is returned. When none maps the atoms,
// symtrans reports it in the input axes, ntrans is 1 and there is no frame. When the operations do
// not close into a group within thr (a threshold of 0), ntrans is 1 with one line saying so (none
// for C1, whose group is the identity alone).
std::optional<symmetry_frame> symtrans_in_frame(const char sym[4], double thr, const farray<double, 2>& xyz, int n,
                                                int& ntrans, farray<int, 2>& ict, farray<double, 3>& trans,
                                                const farray<int, 1>& at, const pgfind::point_group_found& f,
                                                double reach);

}  // namespace vorn
