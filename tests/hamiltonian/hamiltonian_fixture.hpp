// Molecules with a basis of their own and their integrals, written into bascom and intcom for the
// tests of the Hamiltonian terms, and random symmetric matrices to feed them.
#pragma once

#include <random>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "integrals/basis_fixture.hpp"
#include "integrals/intcom.hpp"
#include "support/records.hpp"

namespace vorn_test {

// The integral tests' s, p, d, f basis of H, C, O and Fe, and Ce with the shells of Fe (a
// lanthanide, whose one-centre constants include the f pair types).
inline element_basis valence_basis() {
  element_basis b = spdf_basis();
  b[58] = b[26];
  return b;
}

// The molecule in bascom (basis maps included) and its overlap, dipole and second-moment
// integrals in intcom, with intcom::s the packed overlap.
inline void molecule_with_integrals(const std::vector<atom_def>& atoms, const element_basis& basis = valence_basis()) {
  build_molecule(atoms, basis);
  compute_integrals(25.0);
  intcom::s.allocate(vorn::packed_size(bascom::ndim));
  vorn::packsym(bascom::ndim, intcom::s_at, intcom::s);
}

// A symmetric n x n matrix with entries uniform in [-a, a] (diagonal shifted by d), packed.
inline vorn::farray<double, 1> random_packed(int n, std::mt19937& rng, double a = 1.0, double d = 0.0) {
  std::uniform_real_distribution<double> u(-a, a);
  vorn::farray<double, 1> p(vorn::packed_size(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) p(vorn::lin(i, j)) = u(rng) + (i == j ? d : 0.0);
  return p;
}

inline vorn::farray<double, 2> unpack(int n, const vorn::farray<double, 1>& p) {
  vorn::farray<double, 2> a(n, n);
  vorn::blowsym(n, p, a);
  return a;
}

// The anisotropic one-electron term of the potentials vs, vd, vq with every AO pair in all three
// pair lists, packed.
inline vorn::farray<double, 1> one_electron_term_of_all_pairs(const vorn::farray<double, 1>& vs,
                                                            const vorn::farray<double, 2>& vd,
                                                            const vorn::farray<double, 2>& vq) {
  const int ndim = bascom::ndim;
  const int np = static_cast<int>(vorn::packed_size(ndim));
  vorn::farray<int, 2> all(2, np);
  for (int i = 1, c = 0; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j) all(1, ++c) = i, all(2, c) = j;
  vorn::farray<double, 1> h(np);
  vorn::addanisotropich1(bascom::n, bascom::at, ndim, bascom::nsh, np, np, np, all, all, all, h.view(), intcom::s_at,
                         intcom::d_at, intcom::qint_at, vs, vd, vq, bascom::aoat, bascom::ao2sh);
  return h;
}

}  // namespace vorn_test
