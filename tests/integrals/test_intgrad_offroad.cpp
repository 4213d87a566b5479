// Integral derivatives against central finite differences, and the alternative multipole driver.
#include <gtest/gtest.h>

#include <cmath>

#include "basis_fixture.hpp"
#include "support/records.hpp"
#include "common/stop.hpp"
#include "integrals/intgrad.hpp"

namespace {

using vorn::farray;

// A d shell on A and an f shell on B (two primitives each), far enough apart for real gradients.
struct df_pair : vorn_test::records_test {
  // The base SetUp has to run first: it resets the shared records that build_molecule then fills.
  void SetUp() override {
    records_test::SetUp();
    // The d shell supplies Cartesian functions 1 to 6 and the f shell functions 7 to 16. The shell
    // references below therefore read {0, 2, 6, ..} and {6, 3, 10, ..}: offset, angular momentum,
    // function count, centre. The pair tests pass their own centres and take only the primitives
    // from this molecule.
    vorn_test::build_molecule({{6, {0, 0, 0}}, {8, {1, 1, 1}}},
                              {{6, {{2, {0.9, 0.3}, {0.7, 0.4}}}}, {8, {{3, {0.8, 0.25}, {0.6, 0.5}}}}});
  }
  // The ten integrals about the point c, block (10, fj, fi).
  farray<double, 3> ten(const double* a, const double* c) {
    // The first function index runs over the ket (f, 10 functions) and the second over the bra (d,
    // 6 functions), so only columns 1 to 6 of these arrays are read.
    farray<double, 2> s(10, 10);
    farray<double, 3> d(3, 10, 10), q(6, 10, 10), out(10, 10, 6);
    jov_intgrad::get_multiints({0, 2, 6, a}, {6, 3, 10, b}, c, 1e300, vorn_test::primitives(), s.view(), d.view(),
                               q.view());
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 10; ++j) {
        // Slot 1 takes the overlap, slots 2 to 4 the dipole and slots 5 to 10 the second moments.
        // get_grad_multiint orders its values the same way, so one index c serves both.
        out(1, j, i) = s(j, i);
        for (int k = 1; k <= 3; ++k) out(1 + k, j, i) = d(k, j, i);
        for (int k = 1; k <= 6; ++k) out(4 + k, j, i) = q(k, j, i);
      }
    return out;
  }
  // The ket centre stays fixed in every test; only A is displaced.
  double b[3] = {0.7, -0.9, 1.2};
};

TEST_F(df_pair, MultipoleDerivativesAgreeWithCentralDifferencesAboutBothCentres) {
  const double a[3] = {0.1, 0.3, -0.2};
  farray<double, 3> sdq(10, 10, 6);
  // The 19 entries are 10 + 9: the ten integrals with the reference point held at B, then dipole
  // and second moments with the point moving with A. The overlap does not depend on that point, so
  // it has no second entry.
  farray<double, 4> dsdq(3, 19, 10, 6);
  jov_intgrad::get_grad_multiint({0, 2, 6, a}, {6, 3, 10, b}, 1e300, vorn_test::primitives(), sdq.view(), dsdq.view());
  const auto about_b = ten(a, b);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 10; ++j)
      for (int c = 1; c <= 10; ++c) EXPECT_NEAR(sdq(c, j, i), about_b(c, j, i), 1e-14);
  // The truncation error of a central difference goes as h^2 = 1e-8, while rounding adds only
  // about 1e-16 / 1e-4 = 1e-12, so a tolerance of 1e-7 leaves room for both.
  const double h = 1e-4;
  for (int k = 0; k < 3; ++k) {
    double ap[3] = {a[0], a[1], a[2]}, am[3] = {a[0], a[1], a[2]};
    ap[k] += h, am[k] -= h;
    const auto pb = ten(ap, b), mb = ten(am, b);  // reference point fixed at B
    const auto pa = ten(ap, ap), ma = ten(am, am);  // reference point moving with A
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 10; ++j) {
        for (int c = 1; c <= 10; ++c)
          EXPECT_NEAR(dsdq(k + 1, c, j, i), (pb(c, j, i) - mb(c, j, i)) / (2 * h), 1e-7) << "entry " << c;
        // Starting at 2 skips the overlap: c = 2 .. 10 lands on entries 11 .. 19.
        for (int c = 2; c <= 10; ++c)
          EXPECT_NEAR(dsdq(k + 1, 9 + c, j, i), (pa(c, j, i) - ma(c, j, i)) / (2 * h), 1e-7) << "entry " << 9 + c;
      }
  }
}

TEST_F(df_pair, OverlapDerivativeMatchesTheMultipoleRoutineAndVanishesOnOneCentre) {
  const double a[3] = {0.1, 0.3, -0.2}, o[3] = {0, 0, 0};
  farray<double, 2> s(10, 6);
  farray<double, 3> ds(3, 10, 6), sdq(10, 10, 6);
  farray<double, 4> dsdq(3, 19, 10, 6);
  // The reference point o differs from the B used by the multipole routine; the overlap and its
  // derivative must not notice.
  jov_intgrad::get_grad_overlap({0, 2, 6, a}, {6, 3, 10, b}, o, 1e300, vorn_test::primitives(), s.view(), ds.view());
  jov_intgrad::get_grad_multiint({0, 2, 6, a}, {6, 3, 10, b}, 1e300, vorn_test::primitives(), sdq.view(), dsdq.view());
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 10; ++j)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(ds(k, j, i), dsdq(k, 1, j, i), 1e-14);
  // Two s primitives on one centre: G_x = 2a (P_x - A_x) = 0.
  const double ra[3] = {0.2, 0.4, 0.6};
  const int l0[3] = {0, 0, 0};
  // One-dimensional moments of orders 0 to 3 for the summed exponent 1.1 + 0.9 = 2: the second is
  // 1 / (2 * 2) = 0.25 and the odd ones vanish.
  double m[4] = {1.0, 0.0, 0.25, 0.0}, val, d[3];
  // All three points are the same array, so every difference of centres is exactly zero and the
  // results can be compared without a tolerance.
  jov_intgrad::overlap_grad_3d(ra, ra, ra, 1.1, 0.9, l0, l0, m, val, d);
  EXPECT_EQ(val, 1.0);
  for (double x : d) EXPECT_EQ(x, 0.0);
}

using AltDriver = vorn_test::records_test;
using ReferencePointShift = vorn_test::records_test;

TEST_F(ReferencePointShift, ZeroShiftLeavesDipoleDerivativesMinusTheOverlapTerm) {
  farray<double, 2> g(3, 19);
  for (int c = 1; c <= 10; ++c)
    for (int k = 1; k <= 3; ++k) g(k, c) = 0.1 * k + 0.37 * c;
  const double s[4] = {0.8, 0.2, -0.3, 0.5}, r[3] = {0, 0, 0};
  jov_intgrad::shiftintg(g.view(), s, r);
  // With r = 0 the two reference points coincide, but one still moves with A, which costs one
  // overlap on the diagonal. For k = c = 1, g(1, 11) = 0.1 + 0.74 - 0.8 = 0.04; for k = 1, c = 2,
  // g(1, 12) is just g(1, 3) = 1.21.
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(g(k, 10 + c), g(k, 1 + c) - (k == c ? s[0] : 0.0));
}

// Water-like molecule with s, p and d shells, compact so that nothing is screened.
std::vector<vorn_test::atom_def> spd_molecule() {
  return {{6, {0.2, -0.1, 0.3}}, {1, {1.9, 0.4, 0.1}}, {1, {-0.5, 1.6, -0.4}}};
}

struct alt_driver : vorn_test::records_test {
  void SetUp() override {
    records_test::SetUp();
    auto basis = vorn_test::spdf_basis();
    vorn_test::build_molecule(spd_molecule(), basis);
    const int n = bascom::ndim;
    // ndim is set by build_molecule, so the allocation must follow it.
    s.allocate(n, n), d.allocate(3, n, n), q.allocate(6, n, n);
  }
  void run(const farray<double, 2>& t) { jov_intgrad::sdqint_gpu(jov_intgrad::bascom_basis(), t, 1e300, s, d, q); }
  farray<double, 2> s;
  farray<double, 3> d, q;
};

TEST_F(alt_driver, WithoutTranslationsTheOverlapIsTheUnitMatrix) {
  // A list without columns lets no translation contribute, hence the exact comparisons below.
  run(farray<double, 2>(3, 0));
  for (int i = 1; i <= bascom::ndim; ++i)
    for (int j = 1; j <= bascom::ndim; ++j) {
      EXPECT_EQ(s(i, j), i == j ? 1.0 : 0.0);
      // Functions on one atom can have a genuine dipole element, s with p for instance, so only
      // two-atom blocks must vanish.
      if (bascom::aoat(i) != bascom::aoat(j)) {
        EXPECT_EQ(d(1, i, j), 0.0);
      }
    }
}

// With one zero translation the two-atom blocks are those of the main driver before its
// renormalisation, except that the z2 function of a d shell has the opposite sign.
TEST_F(alt_driver, OneZeroTranslationGivesTheMainDriverBlocksWithZ2Flipped) {
  run(farray<double, 2>(3, 1));
  vorn_test::compute_integrals(1e300);
  auto sign = [](int ao) {
    const int at = bascom::aoat(ao), ish = bascom::shell2ao(ao);
    // aoshell is the offset before the shell's first function: with offset 4 the d functions are 5
    // to 9, and 6 is z2.
    const bool z2 = bascom::bas_lsh(ish, bascom::at(at)) == 2 && ao - bascom::aoshell(ish, at) == 2;
    return z2 ? -1.0 : 1.0;
  };
  for (int i = 1; i <= bascom::ndim; ++i)
    for (int j = 1; j <= bascom::ndim; ++j) {
      if (bascom::aoat(i) == bascom::aoat(j)) continue;
      // Dividing by both norms undoes the main driver's renormalisation. The signs multiply, so a
      // z2 with z2 element keeps its sign and z2 with anything else changes it.
      const double f = sign(i) * sign(j) / (intcom::norm(i) * intcom::norm(j));
      EXPECT_NEAR(s(i, j), f * intcom::s_at(i, j), 1e-13);
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(d(k, i, j), f * intcom::d_at(k, i, j), 1e-13);
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR(q(k, i, j), f * intcom::qint_at(k, i, j), 1e-12);
    }
}

TEST_F(AltDriver, RefusesFShells) {
  vorn_test::build_molecule({{8, {0, 0, 0}}}, vorn_test::spdf_basis());
  // t has no columns, so the refusal must not depend on there being a translation to sum over.
  farray<double, 2> s(bascom::ndim, bascom::ndim), t(3, 0);
  farray<double, 3> d(3, bascom::ndim, bascom::ndim), q(6, bascom::ndim, bascom::ndim);
  EXPECT_THROW(jov_intgrad::sdqint_gpu(jov_intgrad::bascom_basis(), t, 25.0, s, d, q), vorn::run_stop);
}

// The specified argument lists are thin entry points: they give bit for bit what the shell and
// basis structs give, for every routine (argument order slips would show here).
TEST_F(df_pair, SeparateArgumentFormsEqualTheStructForms) {
  const double a[3] = {0.1, 0.3, -0.2}, c[3] = {0.3, -0.2, 0.5};
  const auto p = vorn_test::primitives();
  const jov_intgrad::shell_ref si{0, 2, 6, a}, sj{6, 3, 10, b};
  // The size check returns from the lambda alone, which keeps the loop inside both arrays and lets
  // the remaining comparisons run.
  auto same = [](const auto& x, const auto& y) {
    ASSERT_EQ(x.size(), y.size());
    for (vorn::index_t k = 0; k < x.size(); ++k) EXPECT_EQ(x.data()[k], y.data()[k]) << k;
  };
  farray<double, 2> s1(10, 10), s2(10, 10);
  farray<double, 3> d1(3, 10, 10), d2(3, 10, 10), q1(6, 10, 10), q2(6, 10, 10);
  jov_intgrad::get_multiints(si, sj, c, 1e300, p, s1.view(), d1.view(), q1.view());
  // The separate form groups by quantity, not by shell: offsets 0, 6, counts 6, 10, then angular
  // momenta 2, 3. The struct puts the angular momentum before the count.
  jov_intgrad::get_multiints(0, 6, 6, 10, 2, 3, a, b, c, 1e300, p.npr, p.count, p.exps, p.cnt, s2.view(), d2.view(),
                             q2.view());
  same(s1, s2), same(d1, d2), same(q1, q2);
  jov_intgrad::get_overlap(si, sj, c, 1e300, p, s1.view());
  jov_intgrad::get_overlap(0, 6, 6, 10, 2, 3, a, b, c, 1e300, p.npr, p.count, p.exps, p.cnt, s2.view());
  same(s1, s2);
  // The core routine takes a primitive set for each shell; the same set is given twice here.
  jov_intgrad::get_overlap_core(si, sj, c, 1e300, p, p, s1.view());
  jov_intgrad::get_overlap_core(0, 6, 6, 10, 2, 3, a, b, c, 1e300, p.npr, p.npr, p.count, p.count, p.exps, p.exps,
                                p.cnt, p.cnt, s2.view());
  same(s1, s2);
  jov_intgrad::get_grad_overlap(si, sj, c, 1e300, p, s1.view(), d1.view());
  jov_intgrad::get_grad_overlap(0, 6, 6, 10, 2, 3, a, b, c, 1e300, p.npr, p.count, p.exps, p.cnt, s2.view(), d2.view());
  same(s1, s2), same(d1, d2);
  farray<double, 3> m1(10, 10, 6), m2(10, 10, 6);
  farray<double, 4> g1(3, 19, 10, 6), g2(3, 19, 10, 6);
  jov_intgrad::get_grad_multiint(si, sj, 1e300, p, m1.view(), g1.view());
  jov_intgrad::get_grad_multiint(0, 6, 6, 10, 2, 3, a, b, 1e300, p.npr, p.count, p.exps, p.cnt, m2.view(), g2.view());
  same(m1, m2), same(g1, g2);

  // The molecule drivers, over bascom's arrays.
  const int n = bascom::ndim;
  farray<double, 2> S1(n, n), S2(n, n);
  // These are handed over without a size, so same() also checks that both forms give them equal
  // lengths.
  vorn::packed_components D1, D2, Q1, Q2;
  farray<double, 1> N1(n), N2(n);
  jov_intgrad::sdqint3(jov_intgrad::bascom_basis(), 25.0, S1, D1, Q1, N1);
  jov_intgrad::sdqint3(bascom::bas_nsh, bascom::bas_lsh, bascom::n, bascom::at, n, bascom::xyz, 25.0, bascom::caoshell,
                       bascom::aoshell, p.npr, p.count, p.exps, p.cnt, S2, D2, Q2, N2);
  same(S1, S2), same(D1, D2), same(Q1, Q2), same(N1, N2);
}

TEST_F(alt_driver, SeparateArgumentFormEqualsTheStructForm) {
  farray<double, 2> t(3, 2);
  // The first translation stays zero and the second is 0.4 along x, so the sum has two different
  // terms.
  t(1, 2) = 0.4;
  run(t);
  const int n = bascom::ndim;
  farray<double, 2> s2(n, n);
  farray<double, 3> d2(3, n, n), q2(6, n, n);
  jov_intgrad::sdqint_gpu(bascom::bas_nsh, bascom::bas_lsh, bascom::n, bascom::at, 0, 0, bascom::xyz, t, 1e300,
                          bascom::caoshell, bascom::aoshell, bascom::prim_npr, bascom::prim_count, bascom::prim_exp,
                          bascom::prim_cnt, s2, d2, q2);
  for (vorn::index_t k = 0; k < s.size(); ++k) EXPECT_EQ(s.data()[k], s2.data()[k]);
  for (vorn::index_t k = 0; k < d.size(); ++k) EXPECT_EQ(d.data()[k], d2.data()[k]);
  for (vorn::index_t k = 0; k < q.size(); ++k) EXPECT_EQ(q.data()[k], q2.data()[k]);
}

}  // namespace
