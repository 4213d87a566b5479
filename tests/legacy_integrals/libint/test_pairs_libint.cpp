// The primitive pair routines against libint2 on one-primitive Cartesian shells (s, p, d), with
// libint2's normalisation divided out.
//
// Tolerances: overlap, dipole and second moments are closed-form Gaussian moments in both
// libraries, so they agree to rounding (1e-12 of the largest value of the set). The attraction
// rests on the Boys function, which the package sums only to a relative term of 1e-8 and with
// reciprocal factorials held to 13 digits: 1e-8 of the largest value. The pairs are clear of the
// cuts: kappa well below 20.723266, and no product coefficient between 1e-13 (the rounding of E for
// a pair on one centre) and 1e-7 (the test asserts both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy_integrals/dtrf2.hpp"
#include "legacy_integrals/intpack.hpp"
#include "libint_support.hpp"
#include "support/records.hpp"

namespace {

namespace ip = vorn::intpack;
using legacy_libint::bare;
using vorn::farray;
using vorn::farray_view;

struct primitive_pair {
  double a[3];
  double alpha;
  double b[3];
  double beta;
};

// Two centres in general position, one centre shared, and a wide pair (kappa about 12).
const std::vector<primitive_pair> pairs = {
    {{0.31, -0.42, 0.77}, 1.3, {-0.93, 0.58, 1.52}, 0.45},
    {{0.2, 0.1, -0.3}, 0.8, {0.2, 0.1, -0.3}, 2.1},
    {{1.1, -0.7, 0.4}, 0.35, {-2.6, 1.9, -1.3}, 0.6},
};

// Three unit charges for the attraction: one on A, two elsewhere.
farray<double, 2> charges(const primitive_pair& p) {
  farray<double, 2> xyz(3, 3);
  const double others[2][3] = {{0.5, 1.5, -0.8}, {-1.2, -0.3, 2.2}};
  for (int c = 1; c <= 3; ++c) xyz(c, 1) = p.a[c - 1], xyz(c, 2) = others[0][c - 1], xyz(c, 3) = others[1][c - 1];
  return xyz;
}

// Collects ours and the reference per quantity and checks the largest difference against a
// tolerance relative to the largest reference value.
class deviation {
 public:
  void add(double ours, double ref) {
    diff_ = std::max(diff_, std::abs(ours - ref));
    largest_ = std::max(largest_, std::abs(ref));
  }
  void expect_within(double rel, const std::string& what) const {
    EXPECT_GT(largest_, 0.0) << what;
    EXPECT_LE(diff_, rel * largest_) << what << ": largest difference " << diff_ << " of " << largest_;
  }

 private:
  double diff_ = 0.0, largest_ = 0.0;
};

void expect_clear_of_cuts(const primitive_pair& p) {
  double e[3], gamma = 0.0, k = 0.0;
  ip::divpt(p.a, p.alpha, p.b, p.beta, 0.0, 0.0, e, gamma, k);
  ASSERT_GT(k, std::exp(-15.0));
  for (int ia = 1; ia <= 10; ++ia)
    for (int ib = 1; ib <= 10; ++ib) {
      double aa[20] = {}, bb[20] = {}, dd[84] = {};
      aa[ia - 1] = 1.0, bb[ib - 1] = 1.0;
      ip::rhftce(farray_view<double, 1>(aa, {20}), p.a, e, ia);
      ip::rhftce(farray_view<double, 1>(bb, {20}), p.b, e, ib);
      ip::prod(farray_view<const double, 1>(aa, {20}), farray_view<const double, 1>(bb, {20}),
               farray_view<double, 1>(dd, {84}), ia, ib);
      for (double c : dd) ASSERT_FALSE(std::abs(c) > 1e-13 && std::abs(c) <= 1e-7) << ia << " " << ib;
    }
}

// Every test starts and ends with all records reset.
using PairRoutinesAgainstLibint = vorn_test::records_test;

TEST_F(PairRoutinesAgainstLibint, OverlapDipoleAndSecondMoments) {
  libint2::Engine overlap(libint2::Operator::overlap, 1, 2);
  libint2::Engine about_origin(libint2::Operator::emultipole1, 1, 2);
  libint2::Engine about_c(libint2::Operator::emultipole2, 1, 2);
  const double c[3] = {0.4, -1.1, 0.9};
  about_origin.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  about_c.set_params(std::array<double, 3>{c[0], c[1], c[2]});
  constexpr int lib_second[6] = {4, 7, 9, 5, 6, 8};  // libint2's xx, yy, zz, xy, xz, yz
  for (const auto& p : pairs) {
    expect_clear_of_cuts(p);
    deviation s, dip, dip_origin, s_std, sec, dq;
    const farray<double, 2> none(3, 1);
    for (int ia = 1; ia <= 10; ++ia)
      for (int ib = 1; ib <= 10; ++ib) {
        double ov = 0.0;
        ip::propa_s(0, none, p.a, p.b, p.alpha, p.beta, ia, ib, ov);
        s.add(ov, bare(overlap, 0, ia, p.alpha, p.a, ib, p.beta, p.b));
        farray<double, 1> d(3), v(5), q(3), q9(9);
        ip::propa_dip(c, p.a, p.b, p.alpha, p.beta, ia, ib, d.view());
        ip::propa_std(0, none, p.a, p.b, p.alpha, p.beta, ia, ib, v.view());
        ip::propa_sec(c, p.a, p.b, p.alpha, p.beta, ia, ib, q.view());
        ip::propa_dq(c, p.a, p.b, p.alpha, p.beta, ia, ib, q9.view());
        s_std.add(v(4), bare(overlap, 0, ia, p.alpha, p.a, ib, p.beta, p.b));
        for (int k = 1; k <= 3; ++k) {
          dip.add(-d(k), bare(about_c, k, ia, p.alpha, p.a, ib, p.beta, p.b));
          dq.add(q9(k), bare(about_c, k, ia, p.alpha, p.a, ib, p.beta, p.b));
          dip_origin.add(v(k), bare(about_origin, k, ia, p.alpha, p.a, ib, p.beta, p.b));
          sec.add(q(k), bare(about_c, lib_second[k - 1], ia, p.alpha, p.a, ib, p.beta, p.b));
        }
        for (int k = 1; k <= 6; ++k) dq.add(q9(3 + k), bare(about_c, lib_second[k - 1], ia, p.alpha, p.a, ib, p.beta, p.b));
      }
    s.expect_within(1e-12, "overlap");
    s_std.expect_within(1e-12, "overlap of propa_std");
    dip.expect_within(1e-12, "negated dipole about C");
    dip_origin.expect_within(1e-12, "dipole about the origin");
    sec.expect_within(1e-12, "second moments");
    dq.expect_within(1e-12, "dipole and second moments about C");
  }
}

TEST_F(PairRoutinesAgainstLibint, AttractionToEveryAtom) {
  libint2::Engine nuclear(libint2::Operator::nuclear, 1, 2);
  for (const auto& p : pairs) {
    const auto xyz = charges(p);
    deviation stv, sv, s;
    for (int ia = 1; ia <= 10; ++ia)
      for (int ib = 1; ib <= 10; ++ib) {
        farray<double, 1> v(5), w(4);
        ip::propa_stv(3, xyz, p.a, p.b, p.alpha, p.beta, ia, ib, v.view());
        ip::propa_sv(3, xyz, p.a, p.b, p.alpha, p.beta, ia, ib, w.view());
        for (int j = 1; j <= 3; ++j) {
          nuclear.set_params(std::vector<std::pair<double, std::array<double, 3>>>{
              {1.0, {xyz(1, j), xyz(2, j), xyz(3, j)}}});
          const double ref = bare(nuclear, 0, ia, p.alpha, p.a, ib, p.beta, p.b);
          stv.add(v(2 + j), ref);
          sv.add(w(1 + j), ref);
        }
        s.add(w(1), v(1));
      }
    stv.expect_within(1e-8, "attraction of propa_stv");
    sv.expect_within(1e-8, "attraction of propa_sv");
    s.expect_within(1e-15, "overlap of propa_sv and propa_stv");
  }
}

// The kinetic term acts on the bra as if its polynomial were harmonic: exact for s, p, xy, xz, yz
// and the five spherical d combinations; a lone xx, yy or zz bra keeps the bare overlap
// <exp(-alpha |r-A|^2)|chi_b> on top of the kinetic energy.
TEST_F(PairRoutinesAgainstLibint, KineticEnergyOfHarmonicBrasAndTheMissingTraceTerm) {
  libint2::Engine kinetic(libint2::Operator::kinetic, 1, 2);
  libint2::Engine overlap(libint2::Operator::overlap, 1, 2);
  for (const auto& p : pairs) {
    const farray<double, 2> none(3, 1);
    deviation harmonic, lone, spherical, std_kin;
    for (int ib = 1; ib <= 10; ++ib) {
      double t[11] = {}, tref[11] = {};
      for (int ia = 1; ia <= 10; ++ia) {
        farray<double, 1> v(2), w(5);
        ip::propa_st(0, none, p.a, p.b, p.alpha, p.beta, ia, ib, v.view());
        ip::propa_std(0, none, p.a, p.b, p.alpha, p.beta, ia, ib, w.view());
        std_kin.add(w(5), v(2));
        t[ia] = v(2), tref[ia] = bare(kinetic, 0, ia, p.alpha, p.a, ib, p.beta, p.b);
        if (ia >= 5 && ia <= 7)
          lone.add(t[ia] - tref[ia], bare(overlap, 0, 1, p.alpha, p.a, ib, p.beta, p.b));
        else
          harmonic.add(t[ia], tref[ia]);
      }
      for (int sph = 2; sph <= 6; ++sph) {
        double ours = 0.0, ref = 0.0;
        for (int q = 1; q <= 6; ++q) ours += ip::trafo(q, sph) * t[4 + q], ref += ip::trafo(q, sph) * tref[4 + q];
        spherical.add(ours, ref);
      }
    }
    harmonic.expect_within(1e-12, "kinetic energy of s, p, xy, xz, yz bras");
    spherical.expect_within(1e-12, "kinetic energy of the spherical d bras");
    lone.expect_within(1e-12, "excess of a lone xx, yy, zz bra");
    std_kin.expect_within(1e-15, "kinetic energy of propa_std and propa_st");
  }
}

// kappa = alpha beta |B-A|^2/(alpha+beta) up to 20.723266 is kept, beyond it every member gives zeros.
TEST_F(PairRoutinesAgainstLibint, PrefactorCutAtKappa20_723266) {
  libint2::Engine overlap(libint2::Operator::overlap, 1, 2);
  const double a[3] = {0.0, 0.0, 0.0};
  const double alpha = 1.0, beta = 1.0;  // kappa = |B-A|^2 / 2
  for (const double kappa : {20.72, 20.7233}) {
    const double b[3] = {std::sqrt(2.0 * kappa) * 0.6, std::sqrt(2.0 * kappa) * 0.8, 0.0};
    const farray<double, 2> xyz(3, 1);
    double s = 0.0;
    farray<double, 1> stv(3), d(3), q(9);
    ip::propa_s(1, xyz, a, b, alpha, beta, 2, 8, s);
    ip::propa_stv(1, xyz, a, b, alpha, beta, 2, 8, stv.view());
    ip::propa_dq(a, a, b, alpha, beta, 2, 8, q.view());
    const double ref = bare(overlap, 0, 2, alpha, a, 8, beta, b);
    if (kappa < 20.723266) {
      EXPECT_NEAR(s, ref, 1e-12 * std::abs(ref));
      EXPECT_NEAR(stv(1), ref, 1e-12 * std::abs(ref));
      EXPECT_NE(q(1), 0.0);
    } else {
      EXPECT_GT(std::abs(ref), 1e-10);
      EXPECT_EQ(s, 0.0);
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(stv(k), 0.0);
      for (int k = 1; k <= 9; ++k) EXPECT_EQ(q(k), 0.0);
    }
  }
}

// A product coefficient of 1e-8 or less is left out: for an s bra and an x ket whose centres differ
// by 2 delta along x (alpha = beta), the overlap is the single term dd(1) = -delta (pi/gamma)^(3/2) K,
// dropped for delta = 5e-9 and kept (equal to libint2's) for delta = 2e-8.
TEST_F(PairRoutinesAgainstLibint, ProductTermsOf1e8OrLessAreLeftOut) {
  libint2::Engine overlap(libint2::Operator::overlap, 1, 2);
  const double a[3] = {0.3, -0.2, 0.1};
  const farray<double, 2> none(3, 1);
  for (const double delta : {5e-9, 2e-8}) {
    const double b[3] = {a[0] + 2.0 * delta, a[1] + 1.0, a[2] + 0.5};
    double s = 0.0;
    ip::propa_s(0, none, a, b, 1.0, 1.0, 1, 2, s);
    const double ref = bare(overlap, 0, 1, 1.0, a, 2, 1.0, b);
    const double closed = -delta * std::pow(3.141592653589793 / 2.0, 1.5) * std::exp(-0.5 * (4 * delta * delta + 1.25));
    EXPECT_NEAR(ref, closed, 1e-6 * std::abs(closed));
    if (delta < 1e-8)
      EXPECT_EQ(s, 0.0);
    else
      EXPECT_NEAR(s, ref, 1e-12 * std::abs(ref));
  }
}

}  // namespace
