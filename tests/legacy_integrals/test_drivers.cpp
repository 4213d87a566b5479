// Spherical d transformation of a block and the overlap and dipole matrix drivers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "basis_fixture.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "integrals/intcom.hpp"
#include "legacy_integrals/dtrf2.hpp"
#include "legacy_integrals/ints.hpp"
#include "support/records.hpp"
#include "support/stop.hpp"

namespace {

namespace ip = vorn::intpack;
using vorn::farray;
using vorn_test::atom_def;
using vorn_test::element_basis;

// Cartesian-to-transformed matrix of one side of a block: identity for s and p, trafo's spherical
// columns 2-6 for d.
farray<double, 2> side(int l) {
  const int ncart = l == 0 ? 1 : l == 1 ? 3 : 6, nsph = l == 2 ? 5 : ncart;
  farray<double, 2> t(ncart, nsph);
  for (int p = 1; p <= nsph; ++p)
    for (int q = 1; q <= ncart; ++q) t(q, p) = l == 2 ? ip::trafo(q, p + 1) : (p == q ? 1.0 : 0.0);
  return t;
}

// Every test starts and ends with all records reset.
using MatrixDrivers = vorn_test::records_test;

// Every combination of s, p and d: the part of the block that a d function touches becomes
// T_ket^T B T_bra (rows: ket, columns: bra); everything else keeps its value, and blocks without a
// d function are left as they are.
TEST(DTransformation, EveryShellPairAgainstTheExplicitProduct) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int li = 0; li <= 2; ++li)
    for (int lj = 0; lj <= 2; ++lj) {
      farray<double, 2> block(6, 6);
      for (double& x : block) x = u(rng);
      const farray<double, 2> original = block;
      ip::dtrf2(block, li, lj);
      const auto ti = side(li), tj = side(lj);
      const bool touched = li == 2 || lj == 2;
      for (int col = 1; col <= 6; ++col)
        for (int row = 1; row <= 6; ++row) {
          double expected = original(row, col);
          if (touched && row <= tj.extent(2) && col <= ti.extent(2)) {
            expected = 0.0;
            for (int q = 1; q <= tj.extent(1); ++q)
              for (int p = 1; p <= ti.extent(1); ++p) expected += tj(q, row) * original(q, p) * ti(p, col);
          }
          EXPECT_NEAR(block(row, col), expected, 1e-14) << "li " << li << " lj " << lj << " at " << row << "," << col;
        }
    }
}

// One-primitive s, p and d shells on carbon, s on hydrogen. With contraction coefficient c0 on a
// normalised primitive, every AO's self-overlap before renormalisation is c0^2 (the spherical d
// combinations of normalised Cartesians are normalised too).
element_basis one_primitive_basis() {
  return {{1, {{0, {1.1}, {0.8}}}}, {6, {{0, {0.9}, {0.7}}, {1, {0.6}, {0.7}}, {2, {0.5}, {0.7}}}}};
}

const std::vector<atom_def> molecule = {{6, {0.1, 0.2, -0.1}}, {1, {1.9, 0.5, 0.3}}, {6, {-1.2, 2.1, 0.8}}};

TEST_F(MatrixDrivers, UnitDiagonalAndTheRenormalisationFactors) {
  vorn_test::build_molecule(molecule, one_primitive_basis());
  ip::stint();
  const int n = bascom::nsao;
  ASSERT_EQ(n, 2 * 9 + 1);
  // The caller's array may be longer than the packed matrix: its tail is not the driver's.
  const auto np = vorn::packed_size(n);
  farray<double, 1> s(np + 2);
  s.fill(6.0);
  ip::sintm(s);
  EXPECT_EQ(s(np + 1), 6.0);
  EXPECT_EQ(s(np + 2), 6.0);
  for (int mu = 1; mu <= n; ++mu) {
    EXPECT_NEAR(intcom::s(vorn::lin(mu, mu)), 1.0, 1e-14) << mu;
    EXPECT_NEAR(intcom::norm(mu), 1.0 / (bascom::aoat(mu) == 2 ? 0.8 : 0.7), 1e-14) << mu;
    for (int nu = 1; nu <= mu; ++nu) EXPECT_EQ(s(vorn::lin(mu, nu)), intcom::s(vorn::lin(mu, nu)));
  }
}

TEST_F(MatrixDrivers, DipoleOfOneSFunctionIsMinusItsPosition) {
  const std::vector<atom_def> one{{1, {0.7, -1.3, 2.4}}};
  vorn_test::build_molecule(one, {{1, {{0, {1.2, 0.3}, {0.4, 0.7}}}}});
  ip::stint();
  ip::dipint();
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(intcom::d(1, c), -one[0].r[c - 1], 1e-14);
}

// The drivers hold at most d shells: a basis with an f shell ends the run before any matrix, the
// record's or the caller's, is touched.
TEST_F(MatrixDrivers, AnFShellEndsTheRunAndLeavesEveryMatrixAlone) {
  element_basis basis = one_primitive_basis();
  basis[6].push_back({3, {0.4}, {1.0}});
  vorn_test::build_molecule(molecule, basis);
  const int np = static_cast<int>(vorn::packed_size(bascom::nsao));
  intcom::s.allocate(np), intcom::d.allocate(np, 3);
  intcom::s.fill(2.0), intcom::d.fill(3.0), intcom::norm.fill(4.0);
  farray<double, 1> s(np);
  s.fill(5.0);
  vorn_test::expect_stop([] { ip::stint(); }, "no f-fkt.", 1);
  vorn_test::expect_stop([] { ip::dipint(); }, "no f-fkt.", 1);
  vorn_test::expect_stop([&s] { ip::sintm(s); }, "no f-fkt.", 1);
  for (double x : intcom::s) EXPECT_EQ(x, 2.0);
  for (double x : intcom::d) EXPECT_EQ(x, 3.0);
  for (double x : intcom::norm) EXPECT_EQ(x, 4.0);
  for (double x : s) EXPECT_EQ(x, 5.0);
}

TEST_F(MatrixDrivers, DipolesNeedTheFactorsOfTheSameBasis) {
  vorn_test::build_molecule(molecule, one_primitive_basis());
  intcom::norm.allocate(3);
  EXPECT_THROW(ip::dipint(), std::invalid_argument);
}

}  // namespace
