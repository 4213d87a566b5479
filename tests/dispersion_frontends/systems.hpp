// Structures, central differences and the cutoff-distance guard of the dispersion front-end tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "common/farray.hpp"
#include "dispersion/cutoff.hpp"
#include "dispersion/molecules.hpp"
#include "dispersion/structure.hpp"

namespace frontend_test {

using vorn::farray;
using zavo_io_structure::structure_type;

inline farray<double, 2> matrix3(std::initializer_list<std::initializer_list<double>> columns) {
  farray<double, 2> m(3, 3);
  int c = 0;
  for (const auto& col : columns) {
    ++c;
    int r = 0;
    for (double x : col) m(++r, c) = x;
  }
  return m;
}

// A periodic structure: atoms in Bohr, lattice vectors as columns.
inline structure_type cell(const std::vector<dispersion_test::atom>& atoms, const farray<double, 2>& lattice,
                           double charge = 0.0) {
  structure_type mol;
  zavo_io_structure::new_structure_num(mol, dispersion_test::numbers(atoms), dispersion_test::coordinates(atoms),
                                       charge, std::nullopt, &lattice);
  return mol;
}

// A skewed cell of about 5.6 Bohr with one carbon atom, and one with a carbon and an oxygen atom.
inline farray<double, 2> skewed_lattice() { return matrix3({{5.6, 0.3, 0.1}, {0.2, 5.9, 0.4}, {0.1, -0.3, 6.3}}); }
inline structure_type one_atom_cell() { return cell({{6, 0.1, 0.2, 0.3}}, skewed_lattice()); }
inline structure_type two_atom_cell() {
  return cell({{6, 0.1, 0.2, 0.3}, {8, 1.94, 1.29, 1.51}}, skewed_lattice());
}

// The smallest distance between any pair distance |x_i - x_j - T| (T over a box of lattice
// translations reaching beyond the largest cutoff) and any of the cutoffs. Every side of a triple
// is such a pair distance, so a margin above the largest change a difference step makes (1e-4 Bohr
// of an atom, a strain of 1e-4 times a distance below 60 Bohr) keeps all pairs and triples on one
// side of their cutoffs in every displaced structure.
inline double distance_to_cutoffs(const structure_type& mol, std::initializer_list<double> cutoffs) {
  const double reach = *std::max_element(cutoffs.begin(), cutoffs.end()) + 10.0;
  farray<double, 2> trans;
  ondal_cutoff::get_lattice_points_cutoff(mol.periodic, mol.lattice, reach, trans);
  double closest = 1e300;
  for (int i = 1; i <= mol.atom_count; ++i)
    for (int j = 1; j <= mol.atom_count; ++j)
      for (int t = 1; t <= trans.extent(2); ++t) {
        double r2 = 0.0;
        for (int c = 1; c <= 3; ++c) r2 += std::pow(mol.xyz(c, i) - mol.xyz(c, j) - trans(c, t), 2);
        for (double rc : cutoffs) closest = std::min(closest, std::abs(std::sqrt(r2) - rc));
      }
  return closest;
}
inline constexpr double cutoff_margin = 0.008;  // Bohr, above 1e-4 (1 + 60)

// Central differences of energy(structure) by every coordinate (3, n), and by the strain e_ab
// applied to coordinates and lattice, x_a -> x_a + e_ab x_b (3, 3); step 1e-4.
inline farray<double, 2> numeric_gradient(const structure_type& mol,
                                          const std::function<double(const structure_type&)>& energy,
                                          double h = 1e-4) {
  farray<double, 2> g(3, mol.atom_count);
  for (int a = 1; a <= mol.atom_count; ++a)
    for (int c = 1; c <= 3; ++c) {
      structure_type p = mol, m = mol;
      p.xyz(c, a) += h;
      m.xyz(c, a) -= h;
      g(c, a) = (energy(p) - energy(m)) / (2.0 * h);
    }
  return g;
}

inline structure_type strained(const structure_type& mol, int a, int b, double e) {
  structure_type s = mol;
  for (int i = 1; i <= mol.atom_count; ++i) s.xyz(a, i) += e * mol.xyz(b, i);
  if (mol.lattice.extent(2) == 3)
    for (int k = 1; k <= 3; ++k) s.lattice(a, k) += e * mol.lattice(b, k);
  return s;
}

inline farray<double, 2> numeric_virial(const structure_type& mol,
                                        const std::function<double(const structure_type&)>& energy,
                                        double h = 1e-4) {
  farray<double, 2> s(3, 3);
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b)
      s(a, b) = (energy(strained(mol, a, b, h)) - energy(strained(mol, a, b, -h))) / (2.0 * h);
  return s;
}

// Every element of `analytic` within rel times its largest magnitude of `numeric`.
template <class A>
void expect_matches(const A& analytic, const A& numeric, double rel = 1e-7) {
  ASSERT_EQ(analytic.size(), numeric.size());
  double largest = 0.0;
  for (double x : analytic) largest = std::max(largest, std::abs(x));
  ASSERT_GT(largest, 0.0);
  for (vorn::index_t k = 0; k < analytic.size(); ++k)
    EXPECT_NEAR(analytic.data()[k], numeric.data()[k], rel * largest) << "element " << k;
}

inline double total(const farray<double, 1>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}
inline double total(const farray<double, 2>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

}  // namespace frontend_test
