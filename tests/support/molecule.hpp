// A molecule in the molecule record bascom, as the main program's set-up leaves it before the
// charges: atoms, coordinates, valence charges, distances, fragments, the charge and every array
// sized by the atom or fragment count (bascom and the per-atom arrays of refcom).
//
//   vorn_test::molecule_in_bascom({{8, 0.0, 0.0, 0.22}, {1, 1.43, 0.0, -0.89}, {1, -1.43, 0.0, -0.89}});
//   vorn_test::molecule_in_bascom(water, -1.0, {1, 1, 2});   // charge and fragment of each atom
//   vorn_test::atoms_on_a_line({6, 1, 1});                   // elements 2 Bohr apart on the x axis
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/rdcoord.hpp"
#include "driver/refcom.hpp"

namespace vorn_test {

struct atom {
  int z;                    // atomic number
  std::array<double, 3> r;  // position, Bohr
};

// Fills bascom with the atoms (positions in Bohr), the total charge and the fragment of each atom
// (1..nmol; empty: one fragment). Two atoms closer than 1e-6 Bohr stop the run ("cold fusion!").
inline void molecule_in_bascom(const std::vector<atom>& atoms, double charge = 0.0, std::vector<int> fragments = {}) {
  const int n = static_cast<int>(atoms.size());
  if (fragments.empty()) fragments.assign(atoms.size(), 1);
  bascom::n = n;
  bascom::chrg = charge;
  bascom::allocate(n);
  for (int i = 1; i <= n; ++i) {
    const auto& a = atoms[static_cast<std::size_t>(i - 1)];
    bascom::at(i) = a.z;
    for (int c = 1; c <= 3; ++c) bascom::xyz(c, i) = a.r[static_cast<std::size_t>(c - 1)];
    bascom::z(i) = com::valel(a.z);
    bascom::molvec(i) = fragments[static_cast<std::size_t>(i - 1)];
  }
  vorn::calcrab(n, bascom::at, bascom::xyz, bascom::rab);
  bascom::nmol = n > 0 ? *std::max_element(fragments.begin(), fragments.end()) : 0;
  bascom::allocate_fragments(bascom::nmol);
  refcom::allocate(n, bascom::nmol);
}

// The elements zs on the x axis, `spacing` Bohr apart (atom i at x = spacing * i), one fragment.
inline void atoms_on_a_line(const std::vector<int>& zs, double charge = 0.0, double spacing = 2.0) {
  std::vector<atom> atoms;
  for (std::size_t k = 0; k < zs.size(); ++k) atoms.push_back({zs[k], {spacing * static_cast<double>(k + 1), 0.0, 0.0}});
  molecule_in_bascom(atoms, charge);
}

}  // namespace vorn_test
