// Per-element tables of the dispersion model: stated values, derived forms and getters.
#include <gtest/gtest.h>

#include <cmath>

#include "dispersion/data_covrad.hpp"
#include "dispersion/data_en.hpp"
#include "dispersion/data_hardness.hpp"
#include "dispersion/data_r4r2.hpp"
#include "dispersion/data_tanh.hpp"
#include "dispersion/data_zeff.hpp"

// Compares the per-element lookups with literal numbers, in three forms: the raw table functions,
// the getters by atomic number and the getters by element symbol. A getter may hand back a derived
// value rather than the raw one, and gives 0 instead of failing for an element it does not know.
// The tests share no state, so they can run in any order. Nearly all comparisons are exact, so a
// change in how a product or root is evaluated can fail them even when the physics is unchanged.
TEST(ElementData, CovalentRadiiInBohrAndTheirCoordinationNumberScaling) {
  EXPECT_EQ(ondal_data_covrad::covalent_rad_2009(1), 0.604712227447149);
  // The D3 radius is 4/3 of the 2009 one: 0.604712 * 4/3 = 0.806283.
  EXPECT_EQ(ondal_data_covrad::covalent_rad_d3(1), 0.806282969929532);
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_num(6), 1.8897257107723404);
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_sym("c"), 1.8897257107723404);
  // The symbol of deuterium resolves to atomic number 1, so it shares hydrogen's entry.
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_sym("D"), ondal_data_covrad::covalent_rad_d3(1));
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_num(0), 0.0);
  // 119 is one past the last element and has to give 0, not a read beyond the table.
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_num(119), 0.0);
  EXPECT_EQ(ondal_data_covrad::get_covalent_rad_sym("Xx"), 0.0);
  // First and last values of the Angstrom list.
  EXPECT_EQ(ondal_data_covrad::covalent_rad_2009(118), 1.57 * 1.8897257107723406);
  EXPECT_EQ(ondal_data_covrad::covalent_rad_2009(55), 2.09 * 1.8897257107723406);
}

TEST(ElementData, ElectronegativitiesCoverTheNobleGasesAndTheHeavyElements) {
  const struct {
    int z;
    double en;
  } rows[] = {{1, 2.20}, {2, 3.00}, {9, 3.98}, {10, 4.50}, {18, 3.50}, {36, 3.00}, {54, 2.60},
              {86, 2.20}, {94, 1.28}, {95, 1.30}, {103, 1.30}, {104, 1.50}, {118, 1.50}};
  for (const auto& r : rows) EXPECT_EQ(ondal_data_en::get_electronegativity_num(r.z), r.en) << r.z;
  EXPECT_EQ(ondal_data_en::get_electronegativity_num(110), 1.5);
  EXPECT_EQ(ondal_data_en::get_electronegativity_sym("CL"), 3.16);
  EXPECT_EQ(ondal_data_en::get_electronegativity_num(-1), 0.0);
}

TEST(ElementData, R4R2FactorIsTheSquareRootForm) {
  EXPECT_EQ(ondal_data_r4r2::r4_over_r2(1), 8.0589);
  EXPECT_EQ(ondal_data_r4r2::r4_over_r2(118), 8.6641);
  // The getter returns a derived factor, not the raw ratio: for hydrogen sqrt(0.5 * 8.0589) =
  // 2.00735. The two must not be interchanged.
  EXPECT_EQ(ondal_data_r4r2::get_r4r2_val_num(1), 2.00734899805689);
  EXPECT_EQ(ondal_data_r4r2::get_r4r2_val_num(6), 3.104928220612981);
  EXPECT_EQ(ondal_data_r4r2::get_r4r2_val_sym("h"), 2.00734899805689);
  EXPECT_EQ(ondal_data_r4r2::get_r4r2_val_num(119), 0.0);
}

TEST(ElementData, EffectiveChargesFollowTheCoreOfEachRange) {
  // The rows sit at the ends of ranges with a constant core, where a wrong boundary would show. 37
  // to 54 lose 28 electrons (54 - 28 = 26), 55 to 57 lose 46, 58 to 71 lose 28 again (58 - 28 =
  // 30), and 72 to 86 lose 60.
  const struct {
    int z, zeff;
  } rows[] = {{1, 1}, {36, 36}, {37, 9}, {54, 26}, {55, 9}, {57, 11}, {58, 30}, {71, 43},
              {72, 12}, {86, 26}, {87, 9}, {89, 11}, {90, 30}, {103, 43}, {104, 12}, {118, 26}};
  for (const auto& r : rows) EXPECT_EQ(ondal_data_zeff::get_effective_charge_num(r.z), r.zeff) << r.z;
  EXPECT_EQ(ondal_data_zeff::get_effective_charge_sym("Xe"), 26.0);
  EXPECT_EQ(ondal_data_zeff::get_effective_charge_num(0), 0.0);
}

TEST(ElementData, HardnessKeepsItsStatedRows) {
  const struct {
    int z;
    double eta;
  } rows[] = {{1, 0.2},         {2, 0.92203391}, {3, 0.17452888}, {6, 0.42195412},  {7, 0.50438193},
              {8, 0.58691863},  {10, 0.75191607}, {55, 0.05019332}, {95, 0.2511}, {103, 0.4014}};
  for (const auto& r : rows) EXPECT_EQ(ondal_data_hardness::get_hardness_num(r.z), r.eta) << r.z;
  for (int z = 104; z <= 118; ++z) EXPECT_EQ(ondal_data_hardness::chemical_hardness(z), 0.0) << z;
  // Strictly positive values up to 103 would expose a row missing from the table.
  for (int z = 1; z <= 103; ++z) EXPECT_GT(ondal_data_hardness::chemical_hardness(z), 0.0) << z;
  EXPECT_EQ(ondal_data_hardness::get_hardness_num(110), 0.0);
  EXPECT_EQ(ondal_data_hardness::get_hardness_sym("he"), 0.92203391);
}

TEST(ElementData, ChargeScalingKeepsItsStatedRowsAndTheSignRule) {
  const struct {
    int z;
    double p1, p3, p4;
  } rows[] = {{1, 3.59492496, 1.61471003, 0.91145542},    {6, 1.87800408, 0.212020979, 0.506891658},
              {7, 1.76569604, 0.191338502, 0.464384692},  {8, 1.89932711, 0.188509812, 0.514569333},
              {88, 5.58086891, 0.192369117, 1.15931474},  {103, 1.68679952, 0.134089241, 0.432203694}};
  for (const auto& r : rows) {
    double p1, p2, p3, p4;
    ondal_data_tanh::get_tanh_params(r.z, p1, p2, p3, p4);
    EXPECT_EQ(p1, r.p1) << r.z;
    EXPECT_EQ(p2, -r.p1) << r.z;
    EXPECT_EQ(p3, r.p3) << r.z;
    EXPECT_EQ(p4, r.p4) << r.z;
  }
  // For hydrogen the denominator checked below is 3.59492 * (1 - tanh(0.91146)), about 1.0. Beyond
  // 103 all four parameters are 0, so that expression would vanish there.
  for (int z = 1; z <= 118; ++z) {
    const double p1 = ondal_data_tanh::tanh_params(1, z);
    EXPECT_EQ(ondal_data_tanh::tanh_params(2, z), -p1) << z;
    if (z <= 103) {
      EXPECT_GT(p1, 0.0) << z;
      EXPECT_GT(ondal_data_tanh::tanh_params(3, z), 0.0) << z;
      // The charge factor's denominator at zero charge stays away from zero.
      EXPECT_GT(p1 - p1 * std::tanh(ondal_data_tanh::tanh_params(4, z)), 0.05) << z;
    } else {
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(ondal_data_tanh::tanh_params(k, z), 0.0) << z;
    }
  }
  // Starting at 1 shows that the getter writes its outputs: values left alone would sum to 4.
  double p1 = 1, p2 = 1, p3 = 1, p4 = 1;
  ondal_data_tanh::get_tanh_params(110, p1, p2, p3, p4);
  EXPECT_EQ(p1 + p2 + p3 + p4, 0.0);
}
