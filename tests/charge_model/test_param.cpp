// The EEQ-2019 parameter tables: every stated row, the facts stated about the whole tables, and the
// lookups by number and by symbol with their sentinels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "charge_model/param_eeq2019.hpp"

namespace {

using namespace quorvane_param_eeq2019;

struct stated_row {
  int z;
  double chi, eta, kcn, rad;
};

// The rows stated with the model; Ce-Lu share the last one.
constexpr stated_row stated[] = {
    {1, 1.23695041, -0.35015861, 0.0491611, 0.55159092},   {2, 1.26590957, 1.04121227, 0.10937243, 0.66205886},
    {3, 0.54341808, 0.09281243, -0.12349591, 0.90529132},  {6, 1.40028282, 0.19408787, 0.06005196, 1.88862966},
    {7, 1.55819364, 0.05317918, 0.09279548, 1.3225029},    {8, 1.5686644, 0.03151644, 0.11689703, 1.23166285},
    {9, 1.57540015, 0.32275132, 0.15704746, 1.77503721},   {10, 1.15056627, 1.30996037, 0.07987901, 1.11955204},
    {26, 1.04025281, -0.15270393, -0.04163215, 1.02766713}, {53, 1.4034, 0.09547417, 0.08967527, 3.80138135},
    {55, 0.34125098, 0.64913257, -0.02129476, 1.75505957}, {86, 1.27465977, 0.10500484, 0.05849285, 2.82773085},
};
constexpr stated_row lanthanide = {58, 0.56999999, 0.11, -0.11, 1.63999999};

TEST(Eeq2019Parameters, StatedRowsAreExact) {
  for (const auto& r : stated) {
    EXPECT_EQ(eeq_chi(r.z), r.chi) << "Z = " << r.z;
    EXPECT_EQ(eeq_eta(r.z), r.eta) << "Z = " << r.z;
    EXPECT_EQ(eeq_kcn(r.z), r.kcn) << "Z = " << r.z;
    EXPECT_EQ(eeq_rad(r.z), r.rad) << "Z = " << r.z;
  }
  for (int z = 58; z <= 71; ++z) {
    EXPECT_EQ(get_eeq_chi_num(z), lanthanide.chi);
    EXPECT_EQ(get_eeq_eta_num(z), lanthanide.eta);
    EXPECT_EQ(get_eeq_kcn_num(z), lanthanide.kcn);
    EXPECT_EQ(get_eeq_rad_num(z), lanthanide.rad);
  }
  for (int z : {57, 72}) EXPECT_NE(get_eeq_chi_num(z), lanthanide.chi) << "Z = " << z;
}

TEST(Eeq2019Parameters, WholeTablesKeepTheStatedFacts) {
  struct fact {
    const vorn::farray<double, 1>& table;
    double lo, hi;
  };
  const fact facts[] = {{eeq_chi, 0.34125098, 1.57540015},
                        {eeq_eta, -0.35015861, 1.30996037},
                        {eeq_kcn, -0.12349591, 0.15704746},
                        {eeq_rad, 0.55159092, 3.80138135}};
  for (const auto& f : facts) {
    ASSERT_EQ(f.table.size(), 86);
    EXPECT_EQ(*std::min_element(f.table.begin(), f.table.end()), f.lo);
    EXPECT_EQ(*std::max_element(f.table.begin(), f.table.end()), f.hi);
    for (double v : f.table) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_NEAR(v * 1e8, std::round(v * 1e8), 1e-6) << v << " has more than eight decimals";
    }
  }
  // Electronegativity and radius are positive, and the diagonal element of a molecule's matrix,
  // eta + sqrt(2/pi)/rad, is positive for every element (hydrogen's negative hardness included).
  for (int z = 1; z <= 86; ++z) {
    EXPECT_GT(eeq_chi(z), 0.0);
    EXPECT_GT(eeq_eta(z) + 0.7978845608028654 / eeq_rad(z), 0.0) << "Z = " << z;
  }
}

TEST(Eeq2019Parameters, LookupsByNumberAndSymbol) {
  for (int z : {0, -1, 87, 118}) {
    EXPECT_EQ(get_eeq_chi_num(z), -1.0);
    EXPECT_EQ(get_eeq_eta_num(z), -1.0);
    EXPECT_EQ(get_eeq_kcn_num(z), -1.0);
    EXPECT_EQ(get_eeq_rad_num(z), -1.0);
  }
  EXPECT_EQ(get_eeq_eta_num(1), -0.35015861);
  // Deuterium and tritium are hydrogen; case and digits do not matter; two letters count at most.
  for (const char* sym : {"D", "t", "H", "h1"}) EXPECT_EQ(get_eeq_chi_sym(sym), get_eeq_chi_num(1)) << sym;
  for (const char* sym : {"CL", "cl", "Cl1"}) EXPECT_EQ(get_eeq_rad_sym(sym), get_eeq_rad_num(17)) << sym;
  EXPECT_EQ(get_eeq_kcn_sym("Carbon"), get_eeq_kcn_num(20));  // "ca": calcium
  EXPECT_EQ(get_eeq_eta_sym("Fe"), -0.15270393);
  for (const char* sym : {"Xx", "", "Og"}) {
    EXPECT_EQ(get_eeq_chi_sym(sym), -1.0) << sym;
    EXPECT_EQ(get_eeq_rad_sym(sym), -1.0) << sym;
  }
}

}  // namespace
