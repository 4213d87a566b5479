// Wiberg bond orders against the Mayer bond indices that psi4 computes from its own RHF and UHF
// densities (fixtures written once by tests/fixtures/psi4/make_psi4_refs.py), and their printout.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/wiberg.hpp"
#include "hamiltonian_fixture.hpp"
#include "molecule_util.hpp"

using vorn::farray;
using vorn::lin;

namespace {

using hamiltonian_test::psi4_reference;

psi4_reference read_psi4(const std::string& name) { return hamiltonian_test::read_psi4_reference(name); }

// A matrix of the reference file as an array.
farray<double, 2> matrix(const psi4_reference& r, const std::string& key) {
  const auto& rows = r.matrix.at(key);
  farray<double, 2> m(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
  for (int i = 1; i <= m.extent(1); ++i)
    for (int j = 1; j <= m.extent(2); ++j) m(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  return m;
}

// The molecule and its psi4 basis layout in bascom (shell k of an element as psi4 orders it; the
// exponents play no part in bond orders).
void molecule_from(const psi4_reference& r) {
  vorn_test::element_basis basis;
  std::map<int, int> first_atom;  // the shells of an element are those of its first atom
  for (std::size_t a = 0; a < r.atoms.size(); ++a) {
    first_atom.try_emplace(r.atoms[a].z, static_cast<int>(a) + 1);
    basis[r.atoms[a].z].clear();
  }
  for (std::size_t k = 0; k < r.ao_l.size(); ++k) {
    const int z = r.atoms[static_cast<std::size_t>(r.ao_atom[k] - 1)].z;
    const bool new_shell = k == 0 || r.ao_shell[k] != r.ao_shell[k - 1] || r.ao_atom[k] != r.ao_atom[k - 1];
    if (new_shell && first_atom.at(z) == r.ao_atom[k]) basis[z].push_back({r.ao_l[k], {1.0}, {1.0}});
  }
  vorn_test::build_molecule(r.atoms, basis);
}

farray<double, 1> packed(const farray<double, 2>& m) {
  const int n = static_cast<int>(m.extent(1));
  farray<double, 1> p(vorn::packed_size(n));
  vorn::packsym(n, m, p);
  return p;
}

farray<double, 2> bond_orders(const psi4_reference& r, int nspin) {
  const farray<double, 2> da = matrix(r, "alpha_density");
  const farray<double, 2> db = matrix(r, "beta_density");
  const int ndim = static_cast<int>(da.extent(1));
  bascom::nspin = nspin;
  farray<double, 2> p(vorn::packed_size(ndim), nspin);
  const farray<double, 1> pa = packed(da), pb = packed(db);
  for (int k = 1; k <= pa.size(); ++k) {
    if (nspin == 1) p(k, 1) = pa(k) + pb(k);
    else p(k, 1) = pa(k), p(k, 2) = pb(k);
  }
  farray<double, 2> wbo(bascom::n, bascom::n);
  vorn::wiberg(p, packed(matrix(r, "overlap")), wbo);
  return wbo;
}

// psi4 converges the density to 1e-10 and writes 16 digits: the indices agree to 1e-9.
constexpr double psi4_tolerance = 1e-9;

using WibergBondOrders = vorn_test::records_test;

TEST_F(WibergBondOrders, EqualPsi4MayerIndicesOfClosedAndOpenShellDensities) {
  for (const char* name : {"water", "formaldehyde", "hydroxyl", "methyl", "dioxygen_triplet"}) {
    SCOPED_TRACE(name);
    vorn_test::reset_all_records();
    const psi4_reference r = read_psi4(name);
    molecule_from(r);
    ASSERT_EQ(bascom::ndim, static_cast<int>(r.matrix.at("overlap").size()));
    const farray<double, 2> mayer = matrix(r, "mayer_indices");
    // The closed shells as one channel (total density) and as two equal halves; the open shells
    // with their alpha and beta densities, W = 2 sum_s (P_s S)(P_s S).
    std::vector<int> channels = {2};
    if (r.reference == "rhf") channels.insert(channels.begin(), 1);
    for (int nspin : channels) {
      const farray<double, 2> wbo = bond_orders(r, nspin);
      for (int a = 1; a <= bascom::n; ++a)
        for (int b = 1; b <= bascom::n; ++b) EXPECT_NEAR(wbo(a, b), mayer(a, b), psi4_tolerance) << a << "-" << b;
    }
  }
}

TEST_F(WibergBondOrders, PairsAt25BohrOrFartherHaveNone) {
  const psi4_reference r = read_psi4("water");
  molecule_from(r);
  bascom::rab(lin(2, 1)) = 25.0;                 // the table decides, not the coordinates
  bascom::rab(lin(3, 1)) = std::nextafter(25.0, 0.0);
  const farray<double, 2> wbo = bond_orders(r, 1);
  EXPECT_EQ(wbo(1, 2), 0.0);
  EXPECT_EQ(wbo(2, 1), 0.0);
  EXPECT_NEAR(wbo(1, 3), matrix(r, "mayer_indices")(1, 3), psi4_tolerance);
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(wbo(a, a), 0.0);
}

TEST_F(WibergBondOrders, SortTakesTheLastOfEqualLargestValues) {
  farray<double, 2> w(4, 2);
  const double col[4] = {0.5, 0.7, 0.7, 0.2};
  for (int i = 1; i <= 4; ++i) w(i, 2) = col[i - 1], w(i, 1) = 9.0;
  farray<int, 1> idx(4);
  for (int i = 1; i <= 4; ++i) idx(i) = i;
  vorn::wibsort(4, 2, idx, w);
  const int order[4] = {3, 2, 1, 4};
  const double sorted[4] = {0.7, 0.7, 0.5, 0.2};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(idx(i), order[i - 1]);
    EXPECT_EQ(w(i, 2), sorted[i - 1]);
    EXPECT_EQ(w(i, 1), 9.0);  // other columns untouched
  }
}

TEST_F(WibergBondOrders, PrintoutListsPartnersAboveTheThresholdNineToALine) {
  // Atom 1 (C) bonded to eleven H; atom 12 only weakly, below the threshold of 0.05.
  std::vector<vorn_test::atom_def> atoms = {{6, {0, 0, 0}}};
  for (int i = 2; i <= 12; ++i) atoms.push_back({1, {double(i), 0, 0}});
  vorn_test::build_molecule(atoms, vorn_test::valence_basis());
  farray<double, 2> wbo(12, 12);
  for (int i = 2; i <= 11; ++i) wbo(1, i) = wbo(i, 1) = 0.1 * (i - 1);
  wbo(1, 12) = wbo(12, 1) = 0.01;
  // Atoms 3 and 5 with equal bond orders: the exchanges of the selection sort leave atom 3 first
  // (it is moved behind atom 5 and then taken as the last of the two equal values).
  wbo(1, 3) = wbo(3, 1) = 0.4;
  wbo(1, 5) = wbo(5, 1) = 0.4;
  const farray<double, 2> copy = wbo;
  testing::internal::CaptureStdout();
  vorn::prwbo(wbo);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string expected =
      " largest Wiberg (=(PS)*(SP)) bond orders for each atom\n"
      "           total WBO             WBO to atom > 0.05 ...\n"
      "     1  C   5.710    H   11 1.000    H   10 0.900    H    9 0.800    H    8 0.700    H    7 0.600"
      "    H    6 0.500    H    3 0.400    H    5 0.400    H    4 0.300\n"
      "    H    2 0.100\n"
      "     2  H   0.100    C    1 0.100\n"
      "     3  H   0.400    C    1 0.400\n"
      "     4  H   0.300    C    1 0.300\n"
      "     5  H   0.400    C    1 0.400\n"
      "     6  H   0.500    C    1 0.500\n"
      "     7  H   0.600    C    1 0.600\n"
      "     8  H   0.700    C    1 0.700\n"
      "     9  H   0.800    C    1 0.800\n"
      "    10  H   0.900    C    1 0.900\n"
      "    11  H   1.000    C    1 1.000\n"
      "    12  H   0.010\n";
  EXPECT_EQ(out, expected);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(wbo(i, j), copy(i, j));
}

}  // namespace
