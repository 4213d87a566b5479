// Primitive-pair and shell-pair integrals and the molecule's integral driver.
#include <gtest/gtest.h>

#include <cmath>

#include "basis_fixture.hpp"
#include "support/records.hpp"
#include "integrals/intgrad.hpp"

namespace {

using vorn::farray;
using vorn_test::atom_def;

using IntegralDriver = vorn_test::records_test;
using PrimitivePair = vorn_test::records_test;
using ShellPairScreening = vorn_test::records_test;

TEST_F(PrimitivePair, TwoSFunctionsGiveTheMomentsOfTheProductGaussian) {
  const double a[3] = {0.1, -0.3, 0.7}, b[3] = {1.2, 0.4, -0.5}, c[3] = {0.3, 0.2, -0.1};
  const double ea = 0.8, eb = 1.7, p = ea + eb;
  double pc[3];
  jov_intgrad::gpcenter(pc, ea, a, eb, b);
  double m[5] = {1.0, 0.0, 0.5 / p, 0.0, 3.0 * 0.25 / (p * p)};
  const int l0[3] = {0, 0, 0};
  double v[10];
  jov_intgrad::multipole_3d(a, b, c, pc, ea, eb, l0, l0, m, v);
  const double t[3] = {pc[0] - c[0], pc[1] - c[1], pc[2] - c[2]};
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[1 + k], t[k]);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[4 + k], t[k] * t[k] + 0.5 / p);
  EXPECT_DOUBLE_EQ(v[7], t[0] * t[1]);
  EXPECT_DOUBLE_EQ(v[8], t[0] * t[2]);
  EXPECT_DOUBLE_EQ(v[9], t[1] * t[2]);
}

TEST_F(PrimitivePair, ProductOfTwoQuarticsHasEveryCoefficient) {
  const double a[5] = {1.0, -2.0, 0.5, 3.0, 1.5}, b[5] = {0.3, 1.1, -0.7, 2.0, -1.0};
  for (int lb = 2; lb <= 4; ++lb) {
    double d[9] = {};
    jov_intgrad::form_product(a, b, 4, lb, d);
    for (int k = 0; k <= 4 + lb; ++k) {
      double want = 0.0;
      for (int i = 0; i <= 4; ++i)
        if (k - i >= 0 && k - i <= lb) want += a[i] * b[k - i];
      EXPECT_DOUBLE_EQ(d[k], want) << "lb=" << lb << " power " << k;
    }
  }
}

TEST_F(PrimitivePair, HorizontalShiftReexpandsThePower) {
  for (int l = 0; l <= 4; ++l) {
    double c[5] = {0, 0, 0, 0, 0};
    c[l] = 1.0;
    jov_intgrad::horizontal_shift(0.7, l, c);
    // (y + 0.7)^l at y = 0.3 is 1^l = 1
    double v = 0.0;
    for (int k = 0; k <= l; ++k) v += c[k] * std::pow(0.3, k);
    EXPECT_NEAR(v, 1.0, 1e-15) << "l=" << l;
  }
}

// A p shell and a d shell of two primitives each on two centres.
struct shell_pair_case : vorn_test::records_test {
  void SetUp() override {
    records_test::SetUp();
    vorn_test::build_molecule({{8, {0.0, 0.0, 0.0}}, {6, {1.1, -0.6, 0.9}}},
                              {{8, {{1, {1.3, 0.35}, {0.5, 0.6}}}}, {6, {{2, {0.9, 0.3}, {0.7, 0.4}}}}});
  }
  void multi(const double* centre_i, const double* centre_j, const double* c, double thr, farray<double, 2>& s,
             farray<double, 3>& d, farray<double, 3>& q) {
    s.allocate(10, 10), d.allocate(3, 10, 10), q.allocate(6, 10, 10);
    jov_intgrad::get_multiints({0, 1, 3, centre_i}, {3, 2, 6, centre_j}, c, thr, vorn_test::primitives(), s.view(),
                               d.view(), q.view());
  }
  double ri[3] = {0.0, 0.0, 0.0}, rj[3] = {1.1, -0.6, 0.9};
};

TEST_F(shell_pair_case, OverlapAloneEqualsTheMultipoleOverlapAndDipoleShiftsWithTheReferencePoint) {
  const double origin[3] = {0, 0, 0}, c[3] = {0.4, -1.3, 2.0};
  farray<double, 2> s0, sc, so(6, 3);
  farray<double, 3> d0, q0, dc, qc;
  multi(ri, rj, origin, 25.0, s0, d0, q0);
  multi(ri, rj, c, 25.0, sc, dc, qc);
  jov_intgrad::get_overlap({0, 1, 3, ri}, {3, 2, 6, rj}, c, 25.0, vorn_test::primitives(), so.view());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(so(j, i), s0(j, i));
      EXPECT_EQ(sc(j, i), s0(j, i));
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(dc(k, j, i), d0(k, j, i) - c[k - 1] * s0(j, i), 1e-13);
    }
}

TEST_F(shell_pair_case, PairDistanceCutKeepsExactly2000AndDropsBeyond) {
  const double origin[3] = {0, 0, 0};
  farray<double, 2> s;
  farray<double, 3> d, q;
  double at_cut[3] = {40.0, 20.0, 0.0}, beyond[3] = {40.0, 20.0, 1e-5};  // R^2 = 2000 and just above
  // A huge threshold so that only the distance cut acts; the values are tiny but not zero.
  multi(ri, at_cut, origin, 1e300, s, d, q);
  EXPECT_NE(d(1, 1, 1), 0.0);
  multi(ri, beyond, origin, 1e300, s, d, q);
  for (double v : s) EXPECT_EQ(v, 0.0);
  for (double v : d) EXPECT_EQ(v, 0.0);
  for (double v : q) EXPECT_EQ(v, 0.0);
}

// The screening quantity e = a b R^2 / (a + b) against the threshold: equal is kept, above dropped.
TEST_F(ShellPairScreening, PrimitivePairAtTheThresholdIsKeptAndAboveItDropped) {
  vorn_test::build_molecule({{1, {0, 0, 0}}, {1, {2.0, 0, 0}}}, {{1, {{0, {1.0}, {1.0}}}}});
  const double ri[3] = {0, 0, 0}, rj[3] = {2.0, 0, 0}, o[3] = {0, 0, 0};
  const double e = 4.0 / 2.0 * 1.0 * 1.0;  // R^2/(a+b) a b
  farray<double, 2> s(1, 1);
  auto overlap = [&](double thr) {
    jov_intgrad::get_overlap({0, 0, 1, ri}, {1, 0, 1, rj}, o, thr, vorn_test::primitives(), s.view());
    return s(1, 1);
  };
  EXPECT_NEAR(overlap(e), std::exp(-e), 1e-15);  // normalised s primitives: overlap exp(-e)
  EXPECT_EQ(overlap(std::nextafter(e, 0.0)), 0.0);
  // Two shells on one centre are never screened, whatever the threshold.
  jov_intgrad::get_overlap({0, 0, 1, ri}, {0, 0, 1, ri}, o, 0.0, vorn_test::primitives(), s.view());
  EXPECT_NEAR(s(1, 1), 1.0, 1e-15);
}

// Full shells take loops unrolled for their types; a call that asks for fewer functions than its
// type has takes the general loops. Both must give the leading functions bit for bit alike, for
// every pair of s, p, d and f shells, with and without the moments.
TEST_F(ShellPairScreening, UnrolledShellPairsEqualTheGeneralLoopsBitForBit) {
  vorn_test::build_molecule({{8, {0.2, -0.1, 0.3}}, {8, {1.4, 0.9, -1.1}}}, vorn_test::spdf_basis());
  const double c[3] = {0.5, -0.7, 0.2};
  for (int ish = 1; ish <= 4; ++ish)
    for (int jsh = 1; jsh <= 4; ++jsh)
      for (bool moments : {false, true}) {
        const jov_intgrad::shell_ref si = jov_intgrad::bascom_basis().shell(ish, 1);
        const jov_intgrad::shell_ref sj = jov_intgrad::bascom_basis().shell(jsh, 2);
        jov_intgrad::shell_ref ti = si, tj = sj;
        if (ti.ncart > 1) --ti.ncart;
        if (tj.ncart > 1) --tj.ncart;
        if (ti.ncart == si.ncart && tj.ncart == sj.ncart) continue;  // s with s: no shorter call
        jov_intgrad::cart_blocks full{}, part{};
        ASSERT_TRUE(jov_intgrad::shell_pair_blocks(si, sj, c, 25.0, vorn_test::primitives(), vorn_test::primitives(),
                                                   moments, full));
        ASSERT_TRUE(jov_intgrad::shell_pair_blocks(ti, tj, c, 25.0, vorn_test::primitives(), vorn_test::primitives(),
                                                   moments, part));
        for (int ki = 0; ki < ti.ncart; ++ki)
          for (int kj = 0; kj < tj.ncart; ++kj) {
            const int o = kj + 10 * ki;
            ASSERT_EQ(full.s[o], part.s[o]) << "l " << si.l << ", " << sj.l << " element " << o;
            if (!moments) continue;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(full.d[k][o], part.d[k][o]) << "l " << si.l << ", " << sj.l;
            for (int k = 0; k < 6; ++k) ASSERT_EQ(full.q[k][o], part.q[k][o]) << "l " << si.l << ", " << sj.l;
          }
        EXPECT_NE(full.s[0], 0.0);
      }
}

// Water-like molecule with d and f shells away from the origin.
std::vector<atom_def> molecule() {
  return {{8, {0.3, -0.2, 0.5}}, {1, {2.1, 0.1, 0.4}}, {1, {-0.4, 1.6, 0.2}}, {6, {0.9, -2.6, -1.7}}};
}

TEST_F(IntegralDriver, RenormalisedMatricesHaveUnitDiagonalAndExactSymmetry) {
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  vorn_test::compute_integrals(25.0);
  const int n = bascom::ndim;
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(intcom::s_at(i, i), 1.0, 1e-14);
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(intcom::s_at(i, j), intcom::s_at(j, i));
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(intcom::d_at(k, i, j), intcom::d_at(k, j, i));
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(intcom::qint_at(k, i, j), intcom::qint_at(k, j, i));
    }
  }
}

TEST_F(IntegralDriver, TranslationKeepsTheOverlapAndShiftsTheMoments) {
  const double t[3] = {1.5, -0.8, 2.3};
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  vorn_test::compute_integrals(25.0);
  const auto s0 = intcom::s_at;
  const auto d0 = intcom::d_at;
  const auto q0 = intcom::qint_at;
  auto moved = molecule();
  for (auto& a : moved)
    for (int k = 0; k < 3; ++k) a.r[k] += t[k];
  vorn_test::build_molecule(moved, vorn_test::spdf_basis());
  vorn_test::compute_integrals(25.0);
  const int n = bascom::ndim;
  const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};  // xy, xz, yz
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(intcom::s_at(i, j), s0(i, j), 1e-13);
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(intcom::d_at(k, i, j), d0(k, i, j) + t[k - 1] * s0(i, j), 1e-12);
        // (x + t)^2 = x^2 + 2 t x + t^2
        EXPECT_NEAR(intcom::qint_at(k, i, j), q0(k, i, j) + 2 * t[k - 1] * d0(k, i, j) + t[k - 1] * t[k - 1] * s0(i, j),
                    1e-11);
      }
      for (int c = 0; c < 3; ++c) {
        const int a = pairs[c][0], b = pairs[c][1];
        EXPECT_NEAR(intcom::qint_at(4 + c, i, j),
                    q0(4 + c, i, j) + t[a - 1] * d0(b, i, j) + t[b - 1] * d0(a, i, j) + t[a - 1] * t[b - 1] * s0(i, j),
                    1e-11);
      }
    }
}

TEST_F(IntegralDriver, OneAtomAtTheOriginHasNoSDipoleAndFarPairsHaveNoBlocks) {
  vorn_test::build_molecule({{1, {0, 0, 0}}, {1, {0, 0, 45.0}}}, {{1, {{0, {0.5, 0.1}, {0.5, 0.5}}, {0, {0.02}, {1.0}}}}});
  vorn_test::compute_integrals(1e300);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(intcom::d_at(k, 1, 2), 0.0);
    EXPECT_EQ(intcom::d_at(k, 1, 1), 0.0);
  }
  // 45 Bohr apart is beyond the pair cut even for the very diffuse second s shell.
  for (int i = 1; i <= 2; ++i)
    for (int j = 3; j <= 4; ++j) {
      EXPECT_EQ(intcom::s_at(i, j), 0.0);
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(intcom::qint_at(k, j, i), 0.0);
    }
}

}  // namespace
