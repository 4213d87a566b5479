// Small molecules for the dispersion tests, in Bohr, and a structure-record builder.
#pragma once

#include <initializer_list>
#include <vector>

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace dispersion_test {

struct atom {
  int z;
  double x, y, z_;
};

inline vorn::farray<int, 1> numbers(const std::vector<atom>& atoms) {
  vorn::farray<int, 1> num(static_cast<int>(atoms.size()));
  for (int i = 1; i <= num.extent(1); ++i) num(i) = atoms[i - 1].z;
  return num;
}

inline vorn::farray<double, 2> coordinates(const std::vector<atom>& atoms) {
  vorn::farray<double, 2> xyz(3, static_cast<int>(atoms.size()));
  for (int i = 1; i <= xyz.extent(2); ++i) {
    xyz(1, i) = atoms[i - 1].x;
    xyz(2, i) = atoms[i - 1].y;
    xyz(3, i) = atoms[i - 1].z_;
  }
  return xyz;
}

// A vector of values (charges, coordination numbers).
inline vorn::farray<double, 1> values(std::initializer_list<double> list) {
  vorn::farray<double, 1> a(static_cast<int>(list.size()));
  int i = 0;
  for (double x : list) a(++i) = x;
  return a;
}

inline zavo_io_structure::structure_type molecule(const std::vector<atom>& atoms, double charge = 0.0) {
  zavo_io_structure::structure_type mol;
  zavo_io_structure::new_structure_num(mol, numbers(atoms), coordinates(atoms), charge);
  return mol;
}

// Equilibrium-like geometries (Bohr).
inline std::vector<atom> water() {
  return {{8, 0.0, 0.0, 0.2217}, {1, 0.0, 1.4309, -0.8867}, {1, 0.0, -1.4309, -0.8867}};
}

inline std::vector<atom> methane() {
  const double a = 1.1862;  // 1.0900 Angstrom C-H along the cube diagonals
  return {{6, 0, 0, 0}, {1, a, a, a}, {1, -a, -a, a}, {1, -a, a, -a}, {1, a, -a, -a}};
}

// A bent, non-symmetric molecule with several elements, for derivative checks.
inline std::vector<atom> formamide_like() {
  return {{6, 0.0, 0.0, 0.0},     {8, 2.28, 0.15, -0.05}, {7, -1.32, -2.10, 0.12},
          {1, -1.05, 1.80, 0.20}, {1, -3.20, -2.05, 0.30}, {1, -0.40, -3.80, -0.25}};
}

}  // namespace dispersion_test
