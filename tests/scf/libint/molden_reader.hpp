// A reader of "molden.input" of our own, independent of the program's writer: it parses the [Atoms],
// [GTO] and [MO] sections and builds the shells with libint2, an independent integral library, in
// the format's standard reading (Cartesian functions, primitives normalised as x^l, the contraction
// renormalised), so that the overlap of the file's functions comes from libint2 alone.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vorn_test {

struct molden_orbital {
  double energy = 0, occupation = 0;
  std::string spin;
  std::vector<double> c;  // in the file's function order
};

struct molden_shell {
  int l = 0, atom = 0;  // atom numbered from 1
  std::vector<double> exponents, coefficients;
};

struct molden_data {
  std::vector<std::array<double, 3>> centres;  // Bohr
  std::vector<int> z;
  std::vector<molden_shell> shells;
  std::vector<molden_orbital> orbitals;
};

// Reads the file; a section that is missing or a coefficient out of order throws.
molden_data read_molden(const std::string& path);

// Largest element of |C^T S C - 1| over the file's orbitals of one spin ("Alpha" or "Beta"), with the
// overlap S of the file's functions computed by libint2. Throws when an orbital has not one
// coefficient per function.
double orthonormality_error(const molden_data& d, const std::string& spin);

// Sum of the occupations of all orbitals of the file.
double occupation_sum(const molden_data& d);

}  // namespace vorn_test
