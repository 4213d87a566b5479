// The global records: built-in tables and the return to the process-start state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"

namespace {

struct stated {
  const char* table;
  const vorn::farray<double, 1>& values;
  int z;
  double value;
};

}  // namespace

TEST(BuiltInTables, StatedValuesAreExact) {
  const std::vector<stated> rows = {
      {"pen", com::pen, 1, 2.2},          {"pen", com::pen, 2, 3.0},
      {"pen", com::pen, 6, 2.55},         {"pen", com::pen, 9, 3.98},
      {"pen", com::pen, 10, 4.5},         {"pen", com::pen, 55, 0.79},
      {"pen", com::pen, 74, 2.36},        {"pen", com::pen, 103, 1.2},
      {"gam", com::gam, 1, double(0.4725929f)},   {"gam", com::gam, 6, double(0.42195413f)},
      {"gam", com::gam, 8, double(0.58691865f)},  {"gam", com::gam, 55, double(0.05019332f)},
      {"gam", com::gam, 87, double(0.05019332f)}, {"gam", com::gam, 103, double(0.32902274f)},
      {"cnav", com::cnav, 1, double(0.39211f)},   {"cnav", com::cnav, 6, double(1.66914f)},
      {"cnav", com::cnav, 8, double(0.87181f)},   {"cnav", com::cnav, 60, double(1.60326f)},
      {"cnav", com::cnav, 103, double(1.75498f)},
      {"rcov", com::rcov, 1, 0.418 * 1.889725949},  {"rcov", com::rcov, 6, 0.75 * 1.889725949},
      {"rcov", com::rcov, 55, 2.09 * 1.889725949},  {"rcov", com::rcov, 103, 1.45 * 1.889725949},
      {"rcov", com::rcov, 118, 1.57 * 1.889725949},
      {"zr3_gam3", parcom::zr3_gam3, 1, double(-0.35f)}, {"zr3_gam3", parcom::zr3_gam3, 2, double(-1.75f)},
      {"zr3_gam3", parcom::zr3_gam3, 6, double(-0.67f)}, {"zr3_gam3", parcom::zr3_gam3, 8, double(-0.6f)},
      {"zr3_gam3", parcom::zr3_gam3, 92, double(-0.2f)},
  };
  for (const auto& r : rows) EXPECT_EQ(r.values(r.z), r.value) << r.table << " Z=" << r.z;
  for (int z = 93; z <= 103; ++z) EXPECT_EQ(parcom::zr3_gam3(z), double(0.4f)) << z;
  EXPECT_EQ(com::pen.extent(1), 103);
  EXPECT_EQ(com::rcov.extent(1), 118);
  // Held in single precision: not the double nearest the decimal.
  EXPECT_NE(com::gam(1), 0.4725929);
}

TEST(BuiltInTables, ValenceElectronsAndPeriodsFollowThePeriodicTable) {
  struct row {
    int z;
    double valel;
    int ipse;
  };
  const std::vector<row> rows = {
      {1, 1, 1},   {2, 2, 1},   {3, 1, 2},   {10, 8, 2},   {11, 1, 3},   {18, 8, 3},   {19, 1, 4},
      {20, 2, 4},  {21, 3, 4},  {29, 11, 4}, {30, 2, 4},   {31, 3, 4},   {36, 8, 4},   {37, 1, 5},
      {39, 3, 5},  {47, 11, 5}, {48, 2, 5},  {54, 8, 5},   {55, 1, 6},   {56, 2, 6},   {57, 3, 6},
      {71, 17, 6}, {72, 4, 6},  {79, 11, 6}, {80, 2, 6},   {81, 3, 6},   {86, 8, 6},   {87, 1, 6},
      {88, 2, 6},  {89, 3, 6},  {103, 17, 6},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(com::valel(r.z), r.valel) << "Z=" << r.z;
    EXPECT_EQ(com::ipse(r.z), r.ipse) << "Z=" << r.z;
  }
}

TEST(BuiltInTables, ShellOccupationsOfTheNeutralAtoms) {
  struct row {
    int z;
    int s, p, d, f;
  };
  const std::vector<row> rows = {
      {1, 1, 0, 0, 0},  {2, 2, 0, 0, 0},   {6, 2, 2, 0, 0},   {10, 2, 6, 0, 0},  {26, 2, 0, 6, 0},
      {29, 2, 0, 9, 0}, {30, 2, 0, 10, 0}, {57, 2, 0, 1, 0},  {58, 2, 0, 1, 1},  {71, 2, 0, 1, 14},
      {72, 2, 0, 2, 0}, {80, 2, 0, 10, 0}, {86, 2, 6, 0, 0},  {87, 1, 0, 0, 0},  {89, 2, 0, 1, 0},
      {90, 2, 0, 1, 1}, {103, 2, 0, 1, 14},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(com::zeff_shell(r.z, 1), r.s) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 2), r.p) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 3), r.d) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 4), r.f) << "Z=" << r.z;
  }
  // The shells hold the valence electrons, except Zn, Cd and Hg, whose full d shell is not counted.
  for (int z = 1; z <= 103; ++z) {
    int sum = 0;
    for (int k = 1; k <= 4; ++k) sum += com::zeff_shell(z, k);
    const bool closed_d = z == 30 || z == 48 || z == 80;
    EXPECT_EQ(sum, closed_d ? 12 : com::valel(z)) << "Z=" << z;
  }
}

TEST(BuiltInTables, PolarisationShellFlags) {
  int ones2 = 0, ones3 = 0;
  for (int z = 1; z <= 103; ++z) {
    EXPECT_EQ(bascom::bas_pol(z, 1), 0) << z;
    EXPECT_EQ(bascom::bas_pol(z, 4), 0) << z;
    ones2 += bascom::bas_pol(z, 2);
    ones3 += bascom::bas_pol(z, 3);
  }
  EXPECT_EQ(ones2, 37);
  EXPECT_EQ(ones3, 29);
  for (int z : {3, 11, 19, 30, 37, 48, 55, 58, 71, 80, 87, 90, 103}) EXPECT_EQ(bascom::bas_pol(z, 2), 1) << z;
  for (int z : {12, 18, 20, 31, 36, 38, 49, 54, 56, 81, 86, 88}) EXPECT_EQ(bascom::bas_pol(z, 3), 1) << z;
  for (int z : {1, 2, 6, 57, 89}) EXPECT_EQ(bascom::bas_pol(z, 2) + bascom::bas_pol(z, 3), 0) << z;
}

TEST(BuiltInTables, ShellPairConstants) {
  com::reset();
  const double h[9] = {0.1092956, 0.0282702, 0, 0, 0, 0, 0, 0, 0};
  const double c[9] = {0.1321082, 0.0332146, 0.0414313, 0.0489387, 0.0162883, 0, 0, 0, 0};
  for (int t = 1; t <= 9; ++t) {
    EXPECT_EQ(com::gmunu(t, 1), h[t - 1]) << t;
    EXPECT_EQ(com::gmunu(t, 6), c[t - 1]) << t;
  }
  for (int z = 1; z <= 103; ++z) {
    const bool f = (z >= 58 && z <= 71) || (z >= 89 && z <= 103);
    for (int t = 1; t <= 9; ++t) {
      const bool nonzero = t <= 2 || (z > 2 && t <= 5) || f;
      EXPECT_EQ(com::gmunu(t, z) > 0, nonzero) << "Z=" << z << " type " << t;
      EXPECT_TRUE(std::isfinite(com::gmunu(t, z)));
    }
  }
}

TEST(BuiltInTables, PairWidthFactorsAreSymmetricAndInRange) {
  EXPECT_EQ(com::k3_pair(1, 1), 3.673526786);
  EXPECT_EQ(com::k3_pair(6, 6), 1.828392857);
  EXPECT_EQ(com::k3_pair(8, 8), 6.0);
  EXPECT_EQ(com::k3_pair(1, 6), 2.978258929);
  EXPECT_EQ(com::k3_pair(6, 1), 2.978258929);
  for (int i = 1; i <= 103; ++i)
    for (int j = 1; j <= 103; ++j) {
      EXPECT_EQ(com::k3_pair(i, j), com::k3_pair(j, i));
      EXPECT_GE(com::k3_pair(i, j), 0.036741071);
      EXPECT_LE(com::k3_pair(i, j), 6.0);
    }
}

TEST(BuiltInTables, ShellPairConstantsAreScaledOncePerProcess) {
  com::reset();
  const double sp_c = com::gmunu(1, 6);
  EXPECT_TRUE(com::scale_gmunu_once());
  EXPECT_EQ(com::gmunu(1, 6), sp_c * 0.15);
  EXPECT_FALSE(com::scale_gmunu_once());
  EXPECT_EQ(com::gmunu(1, 6), sp_c * 0.15);
  com::reset();
  EXPECT_EQ(com::gmunu(1, 6), sp_c);
}

TEST(Records, ResetRestoresTheProcessStartState) {
  bascom::n = 3;
  bascom::at.allocate(3);
  bascom::nspin = 2;
  bascom::chrg = -1.0;
  bascom::bas_nsh(6) = 3;
  bascom::bas_ec(1, 1, 1, 6) = 0.5;
  parcom::zr3_rad(6) = 1.2;
  parcom::zr3_acp(2, 4, 103) = 3.0;
  parcom::omega_fx = 0.3;
  refcom::raman = true;
  refcom::grad_ref.allocate(3, 3);
  refcom::checksum = 42.0;

  bascom::reset();
  parcom::reset();
  refcom::reset();

  EXPECT_EQ(bascom::n, 0);
  EXPECT_FALSE(bascom::at.allocated());
  EXPECT_EQ(bascom::nspin, 1);
  EXPECT_EQ(bascom::chrg, 0.0);
  EXPECT_EQ(bascom::bas_nsh(6), 0);
  EXPECT_EQ(bascom::bas_nsh.extent(1), 103);
  EXPECT_EQ(bascom::bas_ec(1, 1, 1, 6), 0.0);
  EXPECT_EQ(bascom::bas_pol(3, 2), 1);
  for (int z = 1; z <= 103; ++z) EXPECT_EQ(parcom::zr3_rad(z), 0.0);
  EXPECT_EQ(parcom::zr3_acp(2, 4, 103), 0.0);
  EXPECT_EQ(parcom::omega_fx, 0.0);
  EXPECT_EQ(parcom::zr3_gam3(6), double(-0.67f));
  EXPECT_FALSE(refcom::raman);
  EXPECT_FALSE(refcom::grad_ref.allocated());
  EXPECT_EQ(refcom::checksum, 0.0);
}
