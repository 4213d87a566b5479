// Spin polarisation: the built-in constants, the shell spin potentials as derivatives of the spin
// energy, and the spin contamination.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/spin.hpp"
#include "hamiltonian_fixture.hpp"

using vorn::farray;
using vorn::INDX;
using vorn::NEWSPIN;

namespace {

double single(double v) { return static_cast<double>(static_cast<float>(v)); }

TEST(SpinConstants, StatedRowsAndExtremesAreExactSinglePrecisionValues) {
  const struct {
    int z;
    double v[10];
  } rows[] = {
      {1, {-0.20045, -0.021363, 0, 0, -0.00375, 0, 0, 0, 0, 0}},
      {6, {-0.1827, -0.028837, 0, 0, -0.0678, 0, 0, 0, 0, 0}},
      {8, {-0.21725, -0.038212, 0, 0, -0.089275, 0, 0, 0, 0, 0}},
      {26, {-0.127325, -0.008475, -0.00265, 0, 0.025775, -0.000525, 0, -0.058425, 0, 0}},
      {58, {-0.088275, -0.006587, -0.001687, -0.00075, -0.0018, -0.001638, -0.0003, -0.023325, -0.0024, -0.037325}},
      {103, {-0.10695, -0.015775, -0.005175, -0.000675, -0.040625, -0.0074, -0.000638, -0.02285, -0.00115, -0.041075}},
  };
  for (const auto& r : rows)
    for (int t = 1; t <= 10; ++t) EXPECT_EQ(NEWSPIN(t, r.z), single(r.v[t - 1])) << r.z << " " << t;
  EXPECT_EQ(NEWSPIN(1, 1), -0.20045000314712524);  // widened, not the decimal
  EXPECT_EQ(NEWSPIN(1, 2), single(-0.282875));
  EXPECT_EQ(NEWSPIN(5, 3), single(0.190175));
  double lo = 0.0, hi = 0.0;
  for (double v : NEWSPIN) lo = std::min(lo, v), hi = std::max(hi, v);
  EXPECT_EQ(lo, NEWSPIN(1, 2));
  EXPECT_EQ(hi, NEWSPIN(5, 3));
}

TEST(SpinConstants, ZeroPatternOfTheWholeTable) {
  const std::set<int> no_d = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 30, 37, 48, 55, 80, 87};
  enum { ss = 1, sp, sd, sf, pp, pd, pf, dd, df, ff };
  for (int z = 1; z <= 103; ++z) {
    SCOPED_TRACE(z);
    const bool f = (z >= 57 && z <= 71) || (z >= 89 && z <= 103);
    EXPECT_NE(NEWSPIN(ss, z), 0.0);
    EXPECT_EQ(NEWSPIN(sp, z) != 0.0, z != 2);
    EXPECT_EQ(NEWSPIN(pp, z) != 0.0, z != 2);
    for (int t : {sd, pd, dd}) EXPECT_EQ(NEWSPIN(t, z) != 0.0, no_d.count(z) == 0);
    for (int t : {pf, df, ff}) EXPECT_EQ(NEWSPIN(t, z) != 0.0, f);
    EXPECT_EQ(NEWSPIN(sf, z) != 0.0, f && z != 89);
  }
}

class SpinPolarisation : public vorn_test::records_test {
 protected:
  void SetUp() override {
    records_test::SetUp();
    // Fe (s, p, d, f shells), C (s, p, d) and H (s)
    vorn_test::build_molecule({{26, {0, 0, 0}}, {6, {0, 0, 3.6}}, {1, {0, 1.9, 4.4}}}, vorn_test::valence_basis());
    parcom::zr3_atspin(26) = 1.3, parcom::zr3_atspin(6) = 0.8, parcom::zr3_atspin(1) = 1.1;
    vorn::get_spin_constants();
  }
};

TEST_F(SpinPolarisation, ConstantsOfEachShellPairComeFromItsAngularMomenta) {
  for (int z : {26, 6, 1})
    for (int k = 1; k <= bascom::bas_nsh(z); ++k)
      for (int kk = 1; kk <= bascom::bas_nsh(z); ++kk) {
        const int l = bascom::bas_lsh(k, z), ll = bascom::bas_lsh(kk, z);
        const int pair = std::min(l, ll) == 0 ? 1 + std::max(l, ll) : std::min(l, ll) == 1 ? 4 + std::max(l, ll)
                                                                     : std::min(l, ll) == 2 ? 6 + std::max(l, ll)
                                                                                            : 10;
        EXPECT_EQ(INDX(l + 1, ll + 1), pair);
        EXPECT_EQ(bascom::wll(kk, k, z), NEWSPIN(pair, z) * parcom::zr3_atspin(z)) << z << " " << k << " " << kk;
      }
  EXPECT_EQ(bascom::wll(1, 1, 8), 0.0);  // elements not in the molecule stay zero
}

TEST_F(SpinPolarisation, PotentialIsTheDerivativeOfTheEnergy) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.8, 0.8);
  farray<double, 1> m(bascom::nsh), v(bascom::nsh);
  for (auto& x : m) x = u(rng);
  vorn::setospot(m, v);
  const double h = 1e-5;
  for (int i = 1; i <= bascom::nsh; ++i) {
    farray<double, 1> mp = m, mm = m;
    mp(i) += h, mm(i) -= h;
    double ep = 0.0, em = 0.0;
    vorn::energy_os(mp, ep);
    vorn::energy_os(mm, em);
    EXPECT_NEAR(v(i), (ep - em) / (2 * h), 1e-9) << "shell " << i;  // exact for a quadratic form
  }
}

TEST_F(SpinPolarisation, EnergyCountsEachShellPairOnceAndEachShellHalf) {
  farray<double, 1> m(bascom::nsh), v(bascom::nsh);
  double e = 1.0;
  vorn::energy_os(m, e);
  EXPECT_EQ(e, 0.0);  // no magnetisation
  vorn::setospot(m, v);
  for (double x : v) EXPECT_EQ(x, 0.0);
  // Magnetisation on the H s shell alone: e = 1/2 W m^2, v = W m
  const int sh_h = bascom::shmap(1, 3);
  m(sh_h) = 0.6;
  vorn::energy_os(m, e);
  const double w = NEWSPIN(1, 1) * 1.1;
  EXPECT_DOUBLE_EQ(e, 0.5 * w * 0.36);
  vorn::setospot(m, v);
  EXPECT_DOUBLE_EQ(v(sh_h), w * 0.6);
  // The s and p shells of C: the s-p pair once, each shell with weight 1/2
  m.fill(0.0);
  m(bascom::shmap(1, 2)) = 0.5, m(bascom::shmap(2, 2)) = -0.3;
  vorn::energy_os(m, e);
  const double wss = bascom::wll(1, 1, 6), wsp = bascom::wll(1, 2, 6), wpp = bascom::wll(2, 2, 6);
  EXPECT_NEAR(e, wsp * 0.5 * -0.3 + 0.5 * (wss * 0.25 + wpp * 0.09), 1e-16);
}

using SpinContamination = vorn_test::records_test;

TEST_F(SpinContamination, PureSpinStateAndASpinFlipPair) {
  // Orthonormal basis of 3 functions: pm(:, :, c) = S P_c = P_c.
  bascom::ndim = 3;
  farray<double, 3> pm(3, 3, 2);
  // Doublet: alpha occupies functions 1 and 2, beta function 1 — beta within alpha, s = 0
  bascom::nelb = 1;
  pm(1, 1, 1) = pm(2, 2, 1) = 1.0;
  pm(1, 1, 2) = 1.0;
  double s = -1.0;
  vorn::spin_contamination(pm, s);
  EXPECT_DOUBLE_EQ(s, 0.0);
  // Broken symmetry: alpha in function 1, beta in function 2 — one contaminating pair, s = 1
  pm.fill(0.0);
  pm(1, 1, 1) = 1.0, pm(2, 2, 2) = 1.0;
  vorn::spin_contamination(pm, s);
  EXPECT_DOUBLE_EQ(s, 1.0);
  // Beta orbital at 60 degrees to the alpha one: s = 1 - cos^2 = 3/4 (trace taken as M1(j,i) M2(i,j))
  pm.fill(0.0);
  pm(1, 1, 1) = 1.0;
  const double c = 0.5, sn = std::sqrt(0.75);
  pm(1, 1, 2) = c * c, pm(1, 2, 2) = c * sn, pm(2, 1, 2) = c * sn, pm(2, 2, 2) = sn * sn;
  vorn::spin_contamination(pm, s);
  EXPECT_NEAR(s, 0.75, 1e-15);
}

}  // namespace
