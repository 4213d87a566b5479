// Nearest periodic images of every atom pair.
#include "charge_model/wignerseitz.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charge_model/cutoff.hpp"

namespace quorvane_wignerseitz {

namespace {

// Lists, for each ordered atom pair, which lattice translations bring the second atom closest to
// the first. The cell builder creates the translations once, runs the pair search against them for
// each pair, and stores indices, which are meaningful only together with the translations kept in
// the same cell.
constexpr double same_place = 1.4901161193847656e-08;  // 2^-26 Bohr^2: an atom paired with itself
constexpr double image_tolerance = 0.01;               // Bohr^2, on squared distances

}  // namespace

void get_pairs(int& count, const farray<double, 2>& trans, const std::array<double, 3>& rij, farray<int, 1>& list) {
  const int ntrans = static_cast<int>(trans.extent(2));
  list.allocate(ntrans);
  count = 0;
  struct candidate {
    double d;
    int t;
  };
  std::vector<candidate> candidates;
  candidates.reserve(static_cast<std::size_t>(ntrans));
  for (int t = 1; t <= ntrans; ++t) {
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double e = rij[k] - trans(k + 1, t);
      d += e * e;
    }
    if (d < same_place) continue;
    candidates.push_back({d, t});
  }
  // Nearest first; among equal distances the lowest index, as a repeated masked minimum finds them.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const candidate& a, const candidate& b) { return a.d < b.d; });
  // An atom paired with itself under the zero vector alone has no candidate, so count stays 0 and
  // front() is not reached.
  if (candidates.empty()) return;
  const double dmin = candidates.front().d;
  for (const auto& c : candidates) {
    // Sorting allows the early stop. The comparison is with the minimum, not the previous entry:
    // squared distances 4.000, 4.005 and 4.012 keep only the first two.
    if (std::abs(c.d - dmin) > image_tolerance) break;
    list(++count) = c.t;
  }
}

void new_wignerseitz_cell(wignerseitz_cell_type& self, const zavo_io_structure::structure_type& mol) {
  self = wignerseitz_cell_type{};
  farray<double, 2> trans;
  quorvane_cutoff::get_lattice_points_cutoff(mol.periodic, mol.lattice, same_place, trans);
  const int n = mol.atom_count, ntrans = static_cast<int>(trans.extent(2));
  self.image_count.allocate(n, n);
  self.image_index.allocate(ntrans, n, n);
  farray<int, 1> list;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // The sign matters: rij - T equals xyz(i) - (xyz(j) + T), so the translation shifts atom j.
      const std::array<double, 3> rij = {mol.xyz(1, i) - mol.xyz(1, j), mol.xyz(2, i) - mol.xyz(2, j),
                                         mol.xyz(3, i) - mol.xyz(3, j)};
      int count = 0;
      get_pairs(count, trans, rij, list);
      self.image_count(j, i) = count;
      for (int t = 1; t <= ntrans; ++t) self.image_index(t, j, i) = list(t);
    }
  // Moved last, because the pair loop still reads trans.
  self.translations = std::move(trans);
}

}  // namespace quorvane_wignerseitz
