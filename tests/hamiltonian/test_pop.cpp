// Mulliken populations and shell charges: atom populations of psi4's closed- and open-shell
// densities against psi4's own Mulliken charges, the spin column, the charges by their definition
// and the other layouts of the same analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/pop.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "molecule_util.hpp"

namespace {

using hamiltonian_test::farray;
using hamiltonian_test::psi4_reference;

// The psi4 molecule in bascom with psi4's own AO layout: each psi4 shell is one shell of its atom
// (oxygen in STO-3G: s, s, p), so Mulliken sums over atoms and shells are psi4's.
struct psi4_case {
  psi4_reference ref;
  farray<double, 1> s;
  farray<double, 2> p_spin;   // alpha and beta columns
  farray<double, 2> p_total;  // one column, alpha + beta
};

psi4_case load(const std::string& name) {
  psi4_case c;
  c.ref = hamiltonian_test::read_psi4_reference(name);
  std::map<int, std::vector<int>> shells;
  std::map<int, int> first_shell;  // psi4 shell number of the first shell of each atom
  for (std::size_t mu = 0; mu < c.ref.ao_atom.size(); ++mu) {
    const int a = c.ref.ao_atom[mu];
    const int z = c.ref.atoms[static_cast<std::size_t>(a - 1)].z;
    if (!first_shell.count(a)) first_shell[a] = c.ref.ao_shell[mu];
    const int k = c.ref.ao_shell[mu] - first_shell[a] + 1;
    auto& ls = shells[z];
    if (static_cast<int>(ls.size()) < k) ls.push_back(c.ref.ao_l[mu]);
  }
  hamiltonian_test::put_molecule(c.ref.atoms, shells);
  const int nao = bascom::ndim;
  EXPECT_EQ(nao, static_cast<int>(c.ref.ao_atom.size()));
  for (int mu = 1; mu <= nao; ++mu) EXPECT_EQ(bascom::aoat(mu), c.ref.ao_atom[static_cast<std::size_t>(mu - 1)]);
  const int np = nao * (nao + 1) / 2;
  farray<double, 2> s2(np, 1);
  hamiltonian_test::pack_into(c.ref.matrix.at("overlap"), s2, 1);
  c.s.allocate(np);
  for (int k = 1; k <= np; ++k) c.s(k) = s2(k, 1);
  c.p_spin.allocate(np, 2);
  hamiltonian_test::pack_into(c.ref.matrix.at("alpha_density"), c.p_spin, 1);
  hamiltonian_test::pack_into(c.ref.matrix.at("beta_density"), c.p_spin, 2);
  c.p_total.allocate(np, 1);
  for (int k = 1; k <= np; ++k) c.p_total(k, 1) = c.p_spin(k, 1) + c.p_spin(k, 2);
  return c;
}

// Atom populations from the shell populations of column 1.
std::vector<double> atom_populations(const farray<double, 2>& psh) {
  std::vector<double> pop(static_cast<std::size_t>(bascom::n), 0.0);
  int j = 0;
  for (int a = 1; a <= bascom::n; ++a)
    for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) pop[static_cast<std::size_t>(a - 1)] += psh(++j, 1);
  return pop;
}

class mulliken_psi4 : public vorn_test::scratch_dir, public ::testing::WithParamInterface<const char*> {};

// psi4 prints its Mulliken charges as nuclear charge minus population; its densities are
// converged to 1e-10, and the sums are exact rearrangements, so 1e-10 is a fair bound.
TEST_P(mulliken_psi4, atom_populations_are_nuclear_charge_minus_psi4_charge) {
  psi4_case c = load(GetParam());
  const auto& q = c.ref.matrix.at("mulliken_charges")[0];
  for (const int nspin : {1, 2}) {
    bascom::nspin = nspin;
    farray<double, 2> psh(bascom::nsh, nspin);
    vorn::mpop2(nspin == 1 ? c.p_total : c.p_spin, c.s, psh);
    const auto pop = atom_populations(psh);
    double total = 0.0;
    for (int a = 1; a <= bascom::n; ++a) {
      const double z = c.ref.atoms[static_cast<std::size_t>(a - 1)].z;
      EXPECT_NEAR(pop[static_cast<std::size_t>(a - 1)], z - q[static_cast<std::size_t>(a - 1)], 1e-10)
          << GetParam() << " atom " << a << " nspin " << nspin;
      total += pop[static_cast<std::size_t>(a - 1)];
    }
    EXPECT_NEAR(total, c.ref.nalpha + c.ref.nbeta, 1e-10);
    if (nspin == 2) {
      // The spin column sums to the unpaired electrons.
      double spin = 0.0;
      for (int j = 1; j <= bascom::nsh; ++j) spin += psh(j, 2);
      EXPECT_NEAR(spin, c.ref.nalpha - c.ref.nbeta, 1e-10);
    }
  }
}

TEST_P(mulliken_psi4, the_other_layouts_give_the_same_populations) {
  psi4_case c = load(GetParam());
  bascom::nspin = 1;
  farray<double, 2> psh(bascom::nsh, 1);
  vorn::mpop2(c.p_total, c.s, psh);
  farray<double, 1> p(c.p_total.extent(1)), pao(bascom::ndim);
  for (int k = 1; k <= p.extent(1); ++k) p(k) = c.p_total(k, 1);
  farray<double, 2> pa(4, bascom::n);
  vorn::mpop(p, c.s, pa);
  vorn::mpopao(p, c.s, pao);
  farray<double, 2> from_ao(4, bascom::n);
  for (int mu = 1; mu <= bascom::ndim; ++mu) from_ao(bascom::shell2ao(mu), bascom::aoat(mu)) += pao(mu);
  int j = 0;
  for (int a = 1; a <= bascom::n; ++a)
    for (int k = 1; k <= 4; ++k) {
      const bool has = k <= bascom::bas_nsh(bascom::at(a));
      const double want = has ? psh(++j, 1) : 0.0;
      EXPECT_NEAR(pa(k, a), want, 1e-13);
      EXPECT_NEAR(from_ao(k, a), want, 1e-13);
    }
}

INSTANTIATE_TEST_SUITE_P(psi4, mulliken_psi4,
                         ::testing::Values("water", "formaldehyde", "hydroxyl", "methyl", "dioxygen_triplet"));

class mulliken : public vorn_test::scratch_dir {};

TEST_F(mulliken, equal_spin_densities_have_no_spin_population) {
  psi4_case c = load("water");  // RHF: alpha = beta
  bascom::nspin = 2;
  farray<double, 2> psh2(bascom::nsh, 2), psh1(bascom::nsh, 1);
  vorn::mpop2(c.p_spin, c.s, psh2);
  bascom::nspin = 1;
  vorn::mpop2(c.p_total, c.s, psh1);
  for (int j = 1; j <= bascom::nsh; ++j) {
    EXPECT_NEAR(psh2(j, 2), 0.0, 1e-14);
    EXPECT_NEAR(psh2(j, 1), psh1(j, 1), 1e-14);
  }
}

TEST_F(mulliken, in_an_orthonormal_basis_a_shell_holds_the_trace_of_its_block) {
  hamiltonian_test::put_molecule({{8, {0, 0, 0}}, {1, {0, 0, 1.8}}}, {{8, {0, 1}}, {1, {0}}});
  const int np = bascom::ndim * (bascom::ndim + 1) / 2;
  farray<double, 1> s(np);
  farray<double, 2> p(np, 1);
  for (int mu = 1; mu <= bascom::ndim; ++mu) {
    s(vorn::lin(mu, mu)) = 1.0;
    p(vorn::lin(mu, mu), 1) = 0.1 * mu;
    for (int nu = 1; nu < mu; ++nu) p(vorn::lin(mu, nu), 1) = 0.37;  // no weight without overlap
  }
  farray<double, 2> psh(bascom::nsh, 1);
  vorn::mpop2(p, s, psh);
  EXPECT_NEAR(psh(1, 1), 0.1, 1e-15);
  EXPECT_NEAR(psh(2, 1), 0.2 + 0.3 + 0.4, 1e-15);
  EXPECT_NEAR(psh(3, 1), 0.5, 1e-15);
}

TEST_F(mulliken, charges_are_reference_occupation_minus_population) {
  // Water with O (s, p) and H (s): the charges sum to the reference electrons minus the electrons
  // of the populations, here 8 - 8.3, whatever the split.
  hamiltonian_test::put_molecule({{8, {0, 0, 0}}, {1, {0, 1.4, 1.1}}, {1, {0, -1.4, 1.1}}}, {{8, {0, 1}}, {1, {0}}});
  farray<double, 2> psh(bascom::nsh, 1);
  psh(1, 1) = 1.9, psh(2, 1) = 4.8, psh(3, 1) = 0.7, psh(4, 1) = 0.9;
  farray<double, 1> qsh(bascom::nsh), qat(bascom::n);
  vorn::mcharge(psh, qsh, qat);
  farray<double, 1> occ(4);
  vorn::shellocc_ref(1, 8, occ);
  EXPECT_DOUBLE_EQ(qsh(1), occ(1) - 1.9);
  EXPECT_DOUBLE_EQ(qsh(2), occ(2) - 4.8);
  EXPECT_DOUBLE_EQ(qsh(3), 1.0 - 0.7);
  EXPECT_DOUBLE_EQ(qsh(4), 1.0 - 0.9);
  EXPECT_EQ(qat(1), qsh(1) + qsh(2));
  EXPECT_EQ(qat(2), qsh(3));
  EXPECT_NEAR(qat(1) + qat(2) + qat(3), 8.0 - 8.3, 1e-6);  // reference occupations: single precision
}

TEST_F(mulliken, up_and_down_become_total_and_magnetisation) {
  farray<double, 2> x(3, 2);
  x(1, 1) = 1.0, x(1, 2) = 0.25, x(2, 1) = 0.0, x(2, 2) = 2.0, x(3, 1) = 0.5, x(3, 2) = 0.5;
  vorn::updown_to_magnet(x);
  const double want[3][2] = {{1.25, 0.75}, {2.0, -2.0}, {1.0, 0.0}};
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(x(i, c), want[i - 1][c - 1]) << i << " " << c;
}

}  // namespace
