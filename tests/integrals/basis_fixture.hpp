// A small molecule with a basis of its own, written straight into the basis fields of bascom in the
// layout the integral code walks: shells per element, index maps and primitive arrays with the
// normalised contraction coefficients (sqrt(3) on the xy, xz, yz functions of a d shell).
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"
#include "integrals/intgrad.hpp"
#include "support/molecule.hpp"

namespace vorn_test {

struct shell_def {
  int l;
  std::vector<double> exps;
  std::vector<double> coefs;  // c0 of each primitive, before normalisation
};

using element_basis = std::map<int, std::vector<shell_def>>;

using atom_def = atom;  // atomic number and position in Bohr

inline double odd_double_factorial(int l) {  // (2l - 1)!!
  double f = 1.0;
  for (int k = 2 * l - 1; k > 1; k -= 2) f *= k;
  return f;
}

// Normalised primitive coefficient of Cartesian function j (1-based) of a shell of type l.
inline double prim_coefficient(double c0, double alpha, int l, int j) {
  const double pi = 3.141592653589793;
  const double f = (l == 2 && j >= 4) ? std::sqrt(3.0) : 1.0;
  return c0 * f * std::pow(2.0 * alpha / pi, 0.75) * std::pow(4.0 * alpha, 0.5 * l) / std::sqrt(odd_double_factorial(l));
}

// Fills the molecule (support/molecule.hpp), the per-element shells and the AO basis of bascom,
// and allocates intcom.
inline void build_molecule(const std::vector<atom_def>& atoms, const element_basis& basis) {
  using vorn::farray;
  const int n = static_cast<int>(atoms.size());
  molecule_in_bascom(atoms);
  bascom::bas_nsh.fill(0);
  bascom::bas_lsh.fill(0);
  bascom::bas_npr.fill(0);
  bascom::bas_ec.fill(0.0);
  for (const auto& [zel, shells] : basis) {
    bascom::bas_nsh(zel) = static_cast<int>(shells.size());
    for (std::size_t k = 0; k < shells.size(); ++k) {
      const int ish = static_cast<int>(k) + 1;
      bascom::bas_lsh(ish, zel) = shells[k].l;
      bascom::bas_npr(ish, zel) = static_cast<int>(shells[k].exps.size());
      for (std::size_t p = 0; p < shells[k].exps.size(); ++p) {
        bascom::bas_ec(1, static_cast<int>(p) + 1, ish, zel) = shells[k].exps[p];
        bascom::bas_ec(2, static_cast<int>(p) + 1, ish, zel) = shells[k].coefs[p];
      }
    }
  }
  int nsh = 0, nsao = 0, ncao = 0, npr = 0;
  for (int i = 1; i <= n; ++i) {
    bascom::z(i) = atoms[i - 1].z;
    for (int ish = 1; ish <= bascom::bas_nsh(atoms[i - 1].z); ++ish) {
      const int l = bascom::bas_lsh(ish, atoms[i - 1].z);
      nsh += 1, nsao += 2 * l + 1, ncao += (l + 1) * (l + 2) / 2;
      npr += (l + 1) * (l + 2) / 2 * bascom::bas_npr(ish, atoms[i - 1].z);
    }
  }
  bascom::nsh = nsh, bascom::nsao = nsao, bascom::ndim = nsao, bascom::ncao = ncao, bascom::npr = npr;
  bascom::allocate_basis(n, nsao, ncao, npr);
  int ish_tot = 0, sph = 0, cart = 0, prim = 0;
  for (int i = 1; i <= n; ++i) {
    const int zel = bascom::at(i);
    bascom::aostart(i) = sph + 1;
    for (int ish = 1; ish <= bascom::bas_nsh(zel); ++ish) {
      const int l = bascom::bas_lsh(ish, zel);
      bascom::caoshell(ish, i) = cart, bascom::aoshell(ish, i) = sph, bascom::shmap(ish, i) = ++ish_tot;
      for (int k = 1; k <= 2 * l + 1; ++k) {
        bascom::ao2sh(sph + k) = sph, bascom::aoat(sph + k) = i, bascom::shell2ao(sph + k) = ish;
      }
      sph += 2 * l + 1;
      for (int j = 1; j <= (l + 1) * (l + 2) / 2; ++j) {
        ++cart;
        bascom::prim_npr(cart) = bascom::bas_npr(ish, zel);
        for (int p = 1; p <= bascom::bas_npr(ish, zel); ++p) {
          ++prim;
          bascom::prim_exp(prim) = bascom::bas_ec(1, p, ish, zel);
          bascom::prim_cnt(prim) = prim_coefficient(bascom::bas_ec(2, p, ish, zel), bascom::prim_exp(prim), l, j);
        }
      }
    }
    bascom::aoend(i) = sph;
  }
  int off = 0;
  for (int k = 1; k <= ncao; ++k) bascom::prim_count(k) = off, off += bascom::prim_npr(k);

  intcom::allocate(nsao);
}

// The primitives of the molecule's basis in bascom, as the shell-pair routines take them.
inline jov_intgrad::prim_basis primitives() {
  return {bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
}

// Runs the molecule's integral driver into intcom with the given primitive cut-off.
void compute_integrals(double intcut);

// A basis with s, p, d and f shells for a few elements (exponents and c0 of a valence-type
// contraction; the values only need to be sensible Gaussians).
element_basis spdf_basis();

}  // namespace vorn_test
