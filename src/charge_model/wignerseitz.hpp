// The Wigner-Seitz view of a periodic structure: for every ordered atom pair the nearest periodic
// images (the lattice translations T that bring atom j shifted by T closest to atom i, ties within
// 0.01 Bohr^2 included), so that pair terms can be spread evenly over equivalent images.
#pragma once

#include <array>

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace quorvane_wignerseitz {

using vorn::farray;

struct wignerseitz_cell_type {
  // (j, i): number of nearest images of the pair with difference vector xyz(:, i) - xyz(:, j).
  farray<int, 2> image_count;
  // (:, j, i): indices into `translations` of those images in the order found, then zeros.
  farray<int, 3> image_index;
  // (3, ntrans): the translations the indices refer to; the zero vector first.
  farray<double, 2> translations;
};

// Builds the cell: the 27 translations of -1..1 cells along each lattice vector (one zero vector
// for a structure without periodic directions) and the nearest images of every ordered pair.
void new_wignerseitz_cell(wignerseitz_cell_type& self, const zavo_io_structure::structure_type& mol);

// Nearest images of one pair with difference vector rij among the translations (3, ntrans):
// count of them and their indices, nearest first, in `list` (sized here to ntrans, zeros beyond
// count). A translation closer than 2^-26 Bohr^2 to rij (an atom and its own place) is never an
// image; images lie within 0.01 Bohr^2 of the nearest one.
void get_pairs(int& count, const farray<double, 2>& trans, const std::array<double, 3>& rij, farray<int, 1>& list);

}  // namespace quorvane_wignerseitz
