// Projector basis, projector potential and the molecular dipole moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "basis_fixture.hpp"
#include "projector_fixture.hpp"
#include "support/records.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "integrals/dipmom.hpp"
#include "integrals/ebas.hpp"
#include "integrals/ebascom.hpp"

namespace {

using vorn::farray;

using vorn_test::build_projectors;
using vorn_test::set_projectors;

using DipoleMoment = vorn_test::records_test;
using ProjectorBasis = vorn_test::records_test;
using ProjectorPotential = vorn_test::records_test;

TEST_F(ProjectorBasis, WithoutFShellsEveryAtomHasNineFunctions) {
  set_projectors(0.1);
  vorn_test::build_molecule({{1, {0, 0, 0}}, {6, {2, 0, 0}}, {8, {0, 2, 0}}}, vorn_test::spdf_basis());
  testing::internal::CaptureStdout();
  vorn::setupcbas0();
  vorn::setupcbas();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " acpsao           27\n");
  EXPECT_EQ(ebascom::cnsao, 27);
  EXPECT_EQ(ebascom::cncao, 30);
  EXPECT_EQ(ebascom::cnpr, 30);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ebascom::aoshellc(1, i), 9 * (i - 1));
    EXPECT_EQ(ebascom::aoshellc(2, i), 9 * (i - 1) + 1);
    EXPECT_EQ(ebascom::aoshellc(3, i), 9 * (i - 1) + 4);
  }
}

TEST_F(ProjectorBasis, FShellOnlyWhenStrengthAndExponentExceedTheirThresholds) {
  struct row {
    double strength, exponent;
    int shells;
  };
  const row rows[] = {{1e-6, 0.3, 3}, {0.5, 0.001, 3}, {-0.5, 0.3, 4}, {2e-6, 0.0011, 4}};
  for (const auto& r : rows) {
    set_projectors(0.1);
    parcom::zr3_acp(1, 4, 8) = r.strength, parcom::zr3_acp(2, 4, 8) = r.exponent;
    vorn_test::build_molecule({{8, {0, 0, 0}}}, vorn_test::spdf_basis());
    build_projectors();
    EXPECT_EQ(ebascom::cbas_nsh(8), r.shells) << r.strength << " " << r.exponent;
    EXPECT_EQ(ebascom::cnsao, r.shells == 4 ? 16 : 9);
  }
}

TEST_F(ProjectorBasis, PrimitivesAreNormalisedWithSqrt3OnTheMixedDFunctions) {
  double c = 0.0;
  vorn::set_acp_prim(1, 1.0, c);
  EXPECT_NEAR(c, std::pow(2.0 / 3.141592653589793, 0.75), 1e-15);
  vorn::set_acp_prim(2, 1.0, c);
  EXPECT_NEAR(c, 2.0 * std::pow(2.0 / 3.141592653589793, 0.75), 1e-15);
  set_projectors(0.1);
  vorn_test::build_molecule({{6, {0, 0, 0}}}, vorn_test::spdf_basis());
  build_projectors();
  // d shell: Cartesian functions 5 .. 10 (xx yy zz xy xz yz)
  for (int j = 8; j <= 10; ++j) EXPECT_NEAR(ebascom::cprim_cnt(j), std::sqrt(3.0) * ebascom::cprim_cnt(5), 1e-15);
  EXPECT_EQ(ebascom::cprim_count(10), 9);
}

farray<double, 1> potential(const farray<double, 1>& cn) {
  vorn_test::compute_integrals(25.0);
  farray<double, 1> h(vorn::packed_size(bascom::ndim));
  for (vorn::index_t k = 1; k <= h.size(); ++k) h(k) = 0.01 * k;
  vorn::calcvacp(bascom::ndim, cn, h);
  for (vorn::index_t k = 1; k <= h.size(); ++k) h(k) -= 0.01 * k;
  return h;
}

TEST_F(ProjectorPotential, ZeroStrengthsLeaveTheMatrixAndCoordinationScalesTheStrengths) {
  vorn_test::build_molecule({{6, {0, 0, 0}}, {8, {0.3, 0.4, 2.2}}}, vorn_test::spdf_basis());
  set_projectors(0.0);
  build_projectors();
  farray<double, 1> cn(2);
  for (double v : potential(cn)) EXPECT_EQ(v, 0.0);

  set_projectors(0.2);
  build_projectors();
  cn(1) = cn(2) = 2.0;
  const auto v0 = potential(cn);  // zr3_acpcn = 0: the coordination numbers do not matter
  cn.fill(0.0);
  const auto v1 = potential(cn);
  for (vorn::index_t k = 1; k <= v0.size(); ++k) EXPECT_EQ(v0(k), v1(k));
  // With zr3_acpcn = 0.5 on both, CN = 2 doubles every strength and so the whole potential.
  parcom::zr3_acpcn(6) = parcom::zr3_acpcn(8) = 0.5;
  cn(1) = cn(2) = 2.0;
  const auto v2 = potential(cn);
  for (vorn::index_t k = 1; k <= v0.size(); ++k) EXPECT_NEAR(v2(k), 2.0 * v1(k), 1e-14);
}

TEST_F(ProjectorPotential, OneAtomCouplesOnlyFunctionsOfEqualLAndM) {
  vorn_test::build_molecule({{8, {0.2, -0.1, 0.3}}}, vorn_test::spdf_basis());
  set_projectors(0.3);
  build_projectors();
  const auto v = potential(farray<double, 1>(1));
  for (int i = 1; i <= bascom::ndim; ++i)
    for (int j = 1; j <= i; ++j) {
      const int li = bascom::bas_lsh(bascom::shell2ao(i), 8), lj = bascom::bas_lsh(bascom::shell2ao(j), 8);
      const int mi = i - bascom::aoshell(bascom::shell2ao(i), 1), mj = j - bascom::aoshell(bascom::shell2ao(j), 1);
      if (li != lj || mi != mj) {
        EXPECT_NEAR(v(vorn::lin(i, j)), 0.0, 1e-15) << i << " " << j;
      } else if (li < 3) {  // no f projector
        EXPECT_GT(v(vorn::lin(i, j)), 0.0) << i << " " << j;
      }
    }
}

TEST_F(ProjectorPotential, IsLinearInTheStrengthsOfEitherSign) {
  // The potential sum_k c_k g_k g_k^T of strengths c of mixed sign is the sum of the potentials of
  // each shell's strength alone, and negating every strength negates it.
  const std::vector<std::array<double, 3>> strengths = {{0.3, -0.2, 0.1}, {-0.3, 0.2, -0.1}, {-0.4, -0.1, 0.0}};
  vorn_test::build_molecule({{6, {0, 0, 0}}, {8, {0.3, 0.4, 2.2}}, {1, {-1.5, 0.2, -0.9}}}, vorn_test::spdf_basis());
  auto with = [&](const std::array<double, 3>& c) {
    set_projectors(1.0);
    for (int z = 1; z <= 103; ++z)
      for (int ish = 1; ish <= 3; ++ish) parcom::zr3_acp(1, ish, z) = c[ish - 1];
    build_projectors();
    return potential(farray<double, 1>(3));
  };
  for (const auto& c : strengths) {
    const auto all = with(c), negated = with({-c[0], -c[1], -c[2]});
    farray<double, 1> sum(all.size());
    for (int ish = 0; ish < 3; ++ish) {
      std::array<double, 3> one{};
      one[ish] = c[ish];
      const auto part = with(one);
      for (vorn::index_t k = 1; k <= sum.size(); ++k) sum(k) += part(k);
    }
    double largest = 0.0;
    for (vorn::index_t k = 1; k <= all.size(); ++k) {
      largest = std::max(largest, std::fabs(all(k)));
      EXPECT_NEAR(all(k), sum(k), 1e-13) << k;
      EXPECT_NEAR(negated(k), -all(k), 1e-13) << k;
    }
    EXPECT_GT(largest, 1e-3);
  }
}

TEST_F(ProjectorPotential, AtomsBeyond40BohrAddUpAsSeparateAtoms) {
  set_projectors(0.3);
  vorn_test::build_molecule({{6, {0, 0, 0}}}, vorn_test::spdf_basis());
  build_projectors();
  const auto one = potential(farray<double, 1>(1));
  vorn_test::build_molecule({{6, {0, 0, 0}}, {6, {0, 0, 41.0}}}, vorn_test::spdf_basis());
  build_projectors();
  const auto two = potential(farray<double, 1>(2));
  const int nc = bascom::ndim / 2;
  for (int i = 1; i <= bascom::ndim; ++i)
    for (int j = 1; j <= i; ++j) {
      const bool same = (i <= nc) == (j <= nc);
      const int ii = (i - 1) % nc + 1, jj = (j - 1) % nc + 1;
      EXPECT_NEAR(two(vorn::lin(i, j)), same ? one(vorn::lin(ii, jj)) : 0.0, 1e-13);
    }
}

// The potential against S^T diag(c) S from the whole projector overlap matrix, for atoms at and
// around the distance where the most diffuse AO and projector primitives reach the primitive-pair
// cut-off exp(-20) (just inside it the overlaps are tiny but not zero, just beyond it they are zero):
// every element to 1e-15 (potential() adds and takes off a matrix of order 1) and 1e-13 of the sum
// of its terms' sizes, far below the terms of about 1e-9 that a pair left out while it has an
// overlap would lose.
TEST_F(ProjectorPotential, EqualsTheProductOfTheWholeOverlapAroundThePrimitiveCutoff) {
  set_projectors(0.3);
  parcom::zr3_acpcn(6) = 0.25;
  vorn_test::build_molecule({{6, {0, 0, 0}}}, vorn_test::spdf_basis());
  build_projectors();
  double a = 1e300, b = 1e300;
  for (double e : bascom::prim_exp) a = std::min(a, e);
  for (double e : ebascom::cprim_exp) b = std::min(b, e);
  const double edge = std::sqrt(20.0 * (a + b) / (a * b));
  for (const double f : {1.0 - 1e-6, 1.0 + 1e-6}) {
    vorn_test::build_molecule({{6, {0, 0, 0}}, {6, {0.0, 0.0, 0.5 * edge}}, {6, {0.0, 0.0, f * edge}}},
                              vorn_test::spdf_basis());
    build_projectors();
    farray<double, 1> cn(3);
    cn(1) = 1.0, cn(2) = 2.0, cn(3) = 3.0;
    const auto v = potential(cn);
    farray<double, 2> s;
    vorn::csint(bascom::ndim, s);
    std::vector<double> c;
    for (int i = 1; i <= bascom::n; ++i)
      for (int jsh = 1; jsh <= ebascom::cbas_nsh(6); ++jsh)
        for (int m = 0; m <= 2 * ebascom::cbas_lsh(jsh, 6); ++m)
          c.push_back((cn(i) * parcom::zr3_acpcn(6) + 1.0) * parcom::zr3_acp(1, jsh, 6));
    for (int mu = 1; mu <= bascom::ndim; ++mu)
      for (int nu = 1; nu <= mu; ++nu) {
        double ref = 0.0, size = 0.0;
        for (int k = 1; k <= ebascom::cnsao; ++k)
          ref += c[k - 1] * s(k, mu) * s(k, nu), size += std::fabs(c[k - 1] * s(k, mu) * s(k, nu));
        EXPECT_NEAR(v(vorn::lin(mu, nu)), ref, 1e-15 + 1e-13 * size) << f << " " << mu << " " << nu;
      }
    // the outer atoms straddle the cut-off: overlaps of the first atom's projectors with the last
    // atom's AOs just inside it, none just beyond
    bool reached = false;
    for (int k = 1; k <= ebascom::aoshellc(1, 2); ++k)
      for (int mu = bascom::aostart(3); mu <= bascom::aoend(3); ++mu) reached = reached || s(k, mu) != 0.0;
    EXPECT_EQ(reached, f < 1.0);
  }
}

TEST_F(DipoleMoment, NuclearTermAloneForAnEmptyDensityAndOriginFreeWhenNeutral) {
  vorn_test::build_molecule({{8, {0.1, 0.2, -0.3}}, {1, {1.9, 0.1, 0.0}}, {1, {-0.4, 1.7, 0.2}}},
                            vorn_test::spdf_basis());
  bascom::z(1) = 6.0, bascom::z(2) = 1.0, bascom::z(3) = 1.0;
  vorn_test::compute_integrals(25.0);
  farray<double, 1> p(vorn::packed_size(bascom::nsao));
  double dip[3];
  vorn::dipmom_at(p.data(), dip);
  for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(dip[k - 1], 6.0 * bascom::xyz(k, 1) + bascom::xyz(k, 2) + bascom::xyz(k, 3));
  // A density of eight electrons (the valence charge) over the AOs, normalised with the overlap.
  for (int i = 1; i <= bascom::nsao; ++i)
    for (int j = 1; j <= i; ++j) p(vorn::lin(i, j)) = i == j ? 1.0 : 0.05 * std::sin(1.0 * i * j);
  double tr = 0.0;
  for (int i = 1; i <= bascom::nsao; ++i)
    for (int j = 1; j <= bascom::nsao; ++j) tr += p(vorn::lin(i, j)) * intcom::s_at(i, j);
  for (double& x : p) x *= 8.0 / tr;
  vorn::dipmom_at(p.data(), dip);
  const double t[3] = {3.0, -1.0, 2.0};
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) bascom::xyz(k, a) += t[k - 1];
  vorn_test::compute_integrals(25.0);
  double moved[3];
  vorn::dipmom_at(p.data(), moved);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], dip[k], 1e-11);
}

}  // namespace
