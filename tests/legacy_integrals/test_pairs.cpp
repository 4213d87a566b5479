// Primitive pair routines: closed forms, the prefactor cut, f functions and the pair record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "legacy_integrals/intpack.hpp"
#include "support/records.hpp"
#include "support/stop.hpp"

namespace {

namespace ip = vorn::intpack;
using vorn::farray;

constexpr double pi = 3.141592653589793;

// Each member with its result places, called on one pair (C = the origin for the moment members).
struct member {
  // The name goes into the failure messages, because one loop body checks all the members and the
  // place number alone would not tell them apart.
  std::string name;
  // With two nuclei propa_stv fills 4 places and propa_sv 3; the members without attraction have a
  // fixed number.
  int places;
  bool stops_on_f;
  std::function<void(const double*, const double*, double, double, int, int, farray<double, 1>&)> call;
};

// The lambdas keep a reference to xyz but a copy of nat, so the array passed in must outlive the
// returned vector and must not be a temporary.
std::vector<member> members(const farray<double, 2>& xyz) {
  // Static storage lets the lambdas below use c without capturing it and keeps the pointer valid
  // after the return.
  static const double c[3] = {0.0, 0.0, 0.0};
  const int nat = static_cast<int>(xyz.extent(2));
  return {
      {"propa_stv", nat + 2, true, [&xyz, nat](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_stv(nat, xyz, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_sv", nat + 1, true, [&xyz, nat](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_sv(nat, xyz, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_st", 2, true, [&xyz, nat](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_st(nat, xyz, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_s", 1, false, [&xyz, nat](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         // The result here is a single scalar reference, so the first element stands in for the
         // view that the others take.
         ip::propa_s(nat, xyz, a, b, al, be, ia, ib, v(1));
       }},
      {"propa_std", 5, true, [&xyz, nat](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_std(nat, xyz, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_dip", 3, false, [](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_dip(c, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_sec", 3, false, [](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_sec(c, a, b, al, be, ia, ib, v.view());
       }},
      {"propa_dq", 9, true, [](auto a, auto b, double al, double be, int ia, int ib, auto& v) {
         ip::propa_dq(c, a, b, al, be, ia, ib, v.view());
       }},
  };
}

// Every test starts and ends with all records reset.
using PairRoutines = vorn_test::records_test;

// With both functions on one centre the Gaussian prefactor is 1. Here gamma = 2.6, so the kinetic
// value is 3 * 0.7 * 1.9 / 2.6 = 1.535 times the overlap. The nucleus sits on the same centre,
// where F_0(0) = 1, which leaves -2 pi / 2.6 = -2.417 in place 3, after overlap and kinetic
// energy.
TEST_F(PairRoutines, TwoSPrimitivesOnOneCentre) {
  const double alpha = 0.7, beta = 1.9, gamma = alpha + beta;
  const double a[3] = {0.4, -0.6, 1.2};
  farray<double, 2> xyz(3, 1);
  for (int c = 1; c <= 3; ++c) xyz(c, 1) = a[c - 1];
  farray<double, 1> st(2), stv(3);
  ip::propa_st(1, xyz, a, a, alpha, beta, 1, 1, st.view());
  ip::propa_stv(1, xyz, a, a, alpha, beta, 1, 1, stv.view());
  const double s = std::pow(pi / gamma, 1.5);
  EXPECT_NEAR(st(1), s, 1e-14 * s);
  EXPECT_NEAR(st(2), 3.0 * alpha * beta / gamma * s, 1e-14 * s);
  EXPECT_NEAR(stv(3), -2.0 * pi / gamma, 1e-14);
}

TEST_F(PairRoutines, EveryMemberGivesZerosBeyondThePrefactorCut) {
  farray<double, 2> xyz(3, 2);
  xyz(1, 2) = 1.0;
  const double a[3] = {0.0, 0.0, 0.0}, b[3] = {0.0, 6.0, 5.0};  // kappa = 1.5 * 1.0 / 2.5 * 61 = 36.6
  for (const auto& m : members(xyz))
    for (const auto& [ia, ib] : {std::pair{1, 1}, std::pair{3, 9}, std::pair{10, 5}}) {
      farray<double, 1> v(m.places);
      // A nonzero start value shows that the zeros are written by the member and were not there
      // before.
      v.fill(4.0);
      m.call(a, b, 1.5, 1.0, ia, ib, v);
      for (int k = 1; k <= m.places; ++k) EXPECT_EQ(v(k), 0.0) << m.name << " " << ia << " " << ib << " place " << k;
    }
}

// A pair with an f function (index 11-20, on either side) ends the run in five members and gives
// cleared results in the other three.
TEST_F(PairRoutines, FFunctionsEndTheRunOrGiveZeros) {
  farray<double, 2> xyz(3, 1);
  // Here kappa = 0.5 / 1.5 * 0.41, about 0.14, so the prefactor is far from negligible and the
  // zeros below come from the f index alone.
  const double a[3] = {0.1, 0.2, 0.3}, b[3] = {0.5, -0.2, 0.0};
  for (const auto& m : members(xyz))
    for (const auto& pair : {std::pair{11, 1}, std::pair{2, 20}}) {
      const int ia = pair.first, ib = pair.second;  // plain locals: a lambda may capture them
      farray<double, 1> v(m.places);
      v.fill(4.0);
      if (m.stops_on_f) {
        SCOPED_TRACE(m.name);
        vorn_test::expect_stop([&] { m.call(a, b, 1.0, 0.5, ia, ib, v); }, "no f-fkt.", 1);
      } else {
        m.call(a, b, 1.0, 0.5, ia, ib, v);
      }
      // This runs after both branches, so the members that stop must clear their places before
      // they do so.
      for (int k = 1; k <= m.places; ++k) EXPECT_EQ(v(k), 0.0) << m.name << " place " << k;
    }
}

TEST_F(PairRoutines, PairRecordHoldsTheLastPair) {
  // Starting from a cleared record ties the values below to the one call that follows.
  ip::abfunc::reset();
  const double a[3] = {1.0, 2.0, 3.0}, b[3] = {-1.0, 0.5, 0.25};
  double s = 0.0;
  // No nuclei are needed for an overlap. The record is filled as a side effect, with plain copies
  // of the arguments, hence the exact comparisons.
  ip::propa_s(0, farray<double, 2>(3, 1), a, b, 0.8, 0.3, 9, 4, s);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(ip::abfunc::ra[c], a[c]);
    EXPECT_EQ(ip::abfunc::rb[c], b[c]);
  }
  EXPECT_EQ(ip::abfunc::ga, 0.8);
  EXPECT_EQ(ip::abfunc::gb, 0.3);
  EXPECT_EQ(ip::abfunc::ia, 9);
  EXPECT_EQ(ip::abfunc::ib, 4);
  ip::abfunc::reset();
  EXPECT_EQ(ip::abfunc::ia, 0);
  EXPECT_EQ(ip::abfunc::ga, 0.0);
}

}  // namespace
