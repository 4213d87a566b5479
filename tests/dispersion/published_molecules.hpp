// Small molecules (Angstrom) with their published static polarisabilities and C6 coefficients
// from dipole-oscillator-strength distributions, atomic units:
//   H2O 45.29 / 9.642, NH3 89.08 / 14.56, N2 73.39 / 11.74: Mol. Phys. 33, 1155 (1977);
//   CH4 129.6 / 17.27: Mol. Phys. 34, 113 (1977); C6H6 1723 / 67.48: Mol. Phys. 75, 311 (1992).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "molecules.hpp"

namespace dispersion_test {

inline constexpr double angstrom_to_bohr = 1.0 / 0.52917721;  // Bohr per Angstrom

struct published_case {
  std::string name;
  std::vector<dispersion_test::atom> atoms;  // Angstrom
  double alpha, c6;
};

inline std::vector<dispersion_test::atom> published_in_bohr(std::vector<dispersion_test::atom> atoms) {
  for (auto& a : atoms) a.x *= angstrom_to_bohr, a.y *= angstrom_to_bohr, a.z_ *= angstrom_to_bohr;
  return atoms;
}

inline std::vector<dispersion_test::atom> published_benzene() {
  std::vector<dispersion_test::atom> atoms;
  for (int k = 0; k < 6; ++k) {
    const double phi = k * M_PI / 3.0;
    atoms.push_back({6, 1.397 * std::cos(phi), 1.397 * std::sin(phi), 0.0});
    atoms.push_back({1, 2.481 * std::cos(phi), 2.481 * std::sin(phi), 0.0});
  }
  return atoms;
}

inline std::vector<published_case> published_c6_cases() {
  const double ch = 1.087 / std::sqrt(3.0);
  const double nh_z = -0.3816, nh_r = 0.9377;  // N-H 1.012, HNH 106.7 degrees
  const double oh_y = 0.7572, oh_z = -0.5865;  // O-H 0.9572, HOH 104.52 degrees
  return {
      {"CH4", {{6, 0, 0, 0}, {1, ch, ch, ch}, {1, -ch, -ch, ch}, {1, -ch, ch, -ch}, {1, ch, -ch, -ch}}, 17.27, 129.6},
      {"NH3",
       {{7, 0, 0, 0},
        {1, nh_r, 0, nh_z},
        {1, -0.5 * nh_r, 0.866025 * nh_r, nh_z},
        {1, -0.5 * nh_r, -0.866025 * nh_r, nh_z}},
       14.56, 89.08},
      {"H2O", {{8, 0, 0, 0}, {1, 0, oh_y, oh_z}, {1, 0, -oh_y, oh_z}}, 9.642, 45.29},
      {"N2", {{7, 0, 0, 0}, {7, 0, 0, 1.0977}}, 11.74, 73.39},
      {"C6H6", published_benzene(), 67.48, 1723.0},
  };
}


}  // namespace dispersion_test
