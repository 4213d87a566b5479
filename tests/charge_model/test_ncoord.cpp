// Coordination numbers of the charge model with the smooth cap, the covalent radii it takes, and the
// EEQ-2019 record of a structure's species.
#include <gtest/gtest.h>

#include <cmath>

#include "eeq_systems.hpp"

namespace {

using namespace eeq_test;

farray<double, 2> zero_translation() { return farray<double, 2>(3, 1); }

TEST(EeqCoordinationNumbers, CountingEdgeCases) {
  const auto rcov_h = quorvane_data_covrad::get_covalent_rad_num(1);
  farray<double, 1> rcov(1);
  rcov(1) = rcov_h;
  farray<double, 1> cn(2);
  farray<double, 3> dcndr(3, 2, 2), dcndL(3, 3, 2);
  // One atom: 0, derivatives 0.
  const auto one = molecule({1}, {0, 0, 0});
  farray<double, 1> cn1(1);
  farray<double, 3> d1(3, 1, 1), l1(3, 3, 1);
  d1.fill(3.0), l1.fill(3.0);
  quorvane_ncoord::get_coordination_number(one, zero_translation(), 25.0, rcov, cn1, &d1, &l1);
  EXPECT_EQ(cn1(1), 0.0);
  for (double v : d1) EXPECT_EQ(v, 0.0);
  // Two atoms at exactly their radius sum count one half each.
  const double r0 = 2 * rcov_h;
  quorvane_ncoord::get_coordination_number(molecule({1, 1}, {0, 0, 0, 0, 0, r0}), zero_translation(), 25.0, rcov, cn);
  EXPECT_EQ(cn(1), 0.5);
  EXPECT_EQ(cn(2), 0.5);
  // A pair at exactly the cutoff is counted, a pair beyond it is not.
  const auto far = molecule({1, 1}, {0, 0, 0, 0, 0, 2.25});
  quorvane_ncoord::get_coordination_number(far, zero_translation(), 2.25, rcov, cn);
  EXPECT_GT(cn(1), 0.0);
  quorvane_ncoord::get_coordination_number(far, zero_translation(), 2.2499, rcov, cn);
  EXPECT_EQ(cn(1), 0.0);
  // A single derivative array is neither computed nor cleared.
  dcndr.fill(3.0);
  quorvane_ncoord::get_coordination_number(far, zero_translation(), 25.0, rcov, cn, &dcndr, nullptr);
  for (double v : dcndr) EXPECT_EQ(v, 3.0);
  // A periodic atom counts each of its images once.
  const auto lat = lattice_of({3, 0, 0, 0, 30, 0, 0, 0, 30});
  const auto chain = molecule({1}, {0, 0, 0}, 0.0, &lat);
  farray<double, 2> trans;
  quorvane_cutoff::get_lattice_points_cutoff(chain.periodic, chain.lattice, 25.0, trans);
  quorvane_ncoord::get_coordination_number(chain, trans, 25.0, rcov, cn1);
  EXPECT_NEAR(cn1(1), 2 * quorvane_ncoord::erf_count(7.5, 3.0, r0), 1e-15);
}

TEST(EeqCoordinationNumbers, SmoothCapAndItsChainRule) {
  using quorvane_ncoord::dlog_cn_cut;
  using quorvane_ncoord::log_cn_cut;
  const double limit = std::log(1 + std::exp(8.0));
  EXPECT_EQ(log_cn_cut(0.0, 8.0), 0.0);
  EXPECT_NEAR(log_cn_cut(40.0, 8.0), limit, 1e-12);
  for (double cn : {0.5, 3.0, 8.0, 12.0, 50.0}) {
    EXPECT_LE(log_cn_cut(cn, 8.0), limit);
    EXPECT_NEAR(dlog_cn_cut(cn, 8.0), 1.0 / (1.0 + std::exp(cn - 8.0)), 1e-15);
    const double h = 1e-5;
    EXPECT_NEAR(dlog_cn_cut(cn, 8.0), (log_cn_cut(cn + h, 8.0) - log_cn_cut(cn - h, 8.0)) / (2 * h), 1e-9);
  }
  // The counting function's derivative, and the capped numbers' derivatives scaled by the factor of
  // the uncapped numbers (checked by finite differences in test_model.cpp).
  const double h = 1e-6;
  EXPECT_NEAR(quorvane_ncoord::derf_count(7.5, 2.1, 1.9),
              (quorvane_ncoord::erf_count(7.5, 2.1 + h, 1.9) - quorvane_ncoord::erf_count(7.5, 2.1 - h, 1.9)) / (2 * h),
              1e-8);
  farray<double, 1> cn(2);
  cn(1) = 2.0, cn(2) = 9.0;
  farray<double, 3> dr(3, 2, 2), dl(3, 3, 2);
  dr.fill(1.0), dl.fill(1.0);
  quorvane_ncoord::cut_coordination_number(8.0, cn, &dr, &dl);
  EXPECT_EQ(cn(1), log_cn_cut(2.0, 8.0));
  EXPECT_EQ(dr(2, 1, 2), dlog_cn_cut(9.0, 8.0));
  EXPECT_EQ(dl(3, 3, 1), dlog_cn_cut(2.0, 8.0));
}

TEST(EeqCoordinationNumbers, CappedNumbersAndTheirDerivativesByFiniteDifferences) {
  // A dense cluster in a skewed cell, capped at 2 so that the cap bends every number.
  const auto lat = lattice_of({6.1, 0.2, 0.1, -0.3, 5.8, 0.2, 0.1, 0.4, 6.4});
  const auto mol = molecule({6, 1, 1, 8, 7}, {0, 0, 0, 2.0, 0.1, 0, -0.6, 1.9, 0.2, 0.3, -0.4, 2.3, 1.8, 1.6, 1.2},
                            0.0, &lat);
  const int n = mol.atom_count;
  const double cap = 2.0, h = 1e-5;
  auto capped = [&](const structure_type& m, farray<double, 3>* dr, farray<double, 3>* dl) {
    farray<double, 2> trans;
    quorvane_cutoff::get_lattice_points_cutoff(m.periodic, m.lattice, 25.0, trans);
    farray<double, 1> cn(n);
    quorvane_ncoord::get_coordination_number(m, trans, 25.0, species_radii(m), cn, dr, dl, &cap);
    return cn;
  };
  farray<double, 3> dr(3, n, n), dl(3, 3, n);
  const auto cn = capped(mol, &dr, &dl);
  for (int b = 1; b <= n; ++b) EXPECT_LT(cn(b), std::log(1 + std::exp(cap)));
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) {
      const auto plus = capped(displaced(mol, a, k, h), nullptr, nullptr);
      const auto minus = capped(displaced(mol, a, k, -h), nullptr, nullptr);
      for (int b = 1; b <= n; ++b) EXPECT_NEAR(dr(k, a, b), (plus(b) - minus(b)) / (2 * h), 1e-8);
    }
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) {
      const auto plus = capped(strained(mol, k, l, h), nullptr, nullptr);
      const auto minus = capped(strained(mol, k, l, -h), nullptr, nullptr);
      for (int b = 1; b <= n; ++b) EXPECT_NEAR(dl(k, l, b), (plus(b) - minus(b)) / (2 * h), 1e-8);
    }
}

TEST(EeqCoordinationNumbers, CovalentRadiiAreTheDispersionTables) {
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_num(1), 0.806282969929532);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_num(6), 1.8897257107723404);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_num(118), 3.9558258212167665);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_num(119), 0.0);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_num(0), 0.0);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_sym("Xx"), 0.0);
  EXPECT_EQ(quorvane_data_covrad::get_covalent_rad_sym("c"), 1.8897257107723404);
  EXPECT_EQ(&quorvane_data_covrad::covalent_rad_d3, &ondal_data_covrad::covalent_rad_d3);  // one table
  for (int z = 1; z <= 118; ++z)
    EXPECT_EQ(quorvane_data_covrad::covalent_rad_d3(z), 4.0 / 3.0 * quorvane_data_covrad::covalent_rad_2009(z));
}

TEST(EeqModelRecord, Eeq2019RecordOfTheSpecies) {
  const auto ch = molecule({6, 1, 1, 6}, {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2.9});
  quorvane_model::qorv_model_type model;
  int unknown = -1;
  quorvane_param::new_eeq2019_model(ch, model, &unknown);
  EXPECT_EQ(unknown, 0);
  ASSERT_EQ(model.chi.size(), 2);
  EXPECT_EQ(model.chi(1), 1.40028282);
  EXPECT_EQ(model.chi(2), 1.23695041);
  EXPECT_EQ(model.rad(1), 1.88862966);
  EXPECT_EQ(model.rad(2), 0.55159092);
  // A species outside H..Rn keeps the sentinels, and is named.
  const auto heavy = molecule({1, 87, 118}, {0, 0, 0, 3, 0, 0, 6, 0, 0});
  quorvane_param::new_eeq2019_model(heavy, model, &unknown);
  EXPECT_EQ(unknown, 2);
  for (int s : {2, 3}) {
    EXPECT_EQ(model.chi(s), -1.0);
    EXPECT_EQ(model.eta(s), -1.0);
    EXPECT_EQ(model.kcn(s), -1.0);
    EXPECT_EQ(model.rad(s), -1.0);
  }
  // new_qorv_model sends each argument to the field of its name and replaces a filled record.
  farray<double, 1> chi(1), rad(1), eta(1), kcn(1);
  chi(1) = 1, rad(1) = 2, eta(1) = 3, kcn(1) = 4;
  quorvane_model::new_qorv_model(model, chi, rad, eta, kcn);
  EXPECT_EQ(model.chi.size(), 1);
  EXPECT_EQ(model.chi(1), 1.0);
  EXPECT_EQ(model.rad(1), 2.0);
  EXPECT_EQ(model.eta(1), 3.0);
  EXPECT_EQ(model.kcn(1), 4.0);
}

}  // namespace
