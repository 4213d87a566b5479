// The global records: built-in tables and the return to the process-start state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/fitdata.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"
#include "support/records.hpp"

namespace {

// Compares the built-in element tables with literal values and checks that the global records
// return to their starting contents. Tables are indexed from 1 by atomic number, and most
// comparisons are exact, so single-precision literals are widened to double just as the stored
// values are. The records are process-wide state shared by all tests. Tests that depend on the
// scaling of the shell-pair constants therefore reset com first, and tests that change records
// reset them before they end.
struct stated {
  const char* table;
  const vorn::farray<double, 1>& values;
  int z;
  double value;
};

}  // namespace

TEST(BuiltInTables, StatedValuesAreExact) {
  // Each row refers to the live table instead of copying it, so the loop below reads the current
  // contents. The double(...f) casts round the literal to float first; a plain double literal
  // would differ in the low digits and fail the exact comparison.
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
  // From 93 on the table holds one positive value for every element, after -0.2 at 92.
  for (int z = 93; z <= 103; ++z) EXPECT_EQ(parcom::zr3_gam3(z), double(0.4f)) << z;
  // The tables differ in length. An atomic number that is valid for rcov, such as 118, is out of
  // range for pen.
  EXPECT_EQ(com::pen.extent(1), 103);
  EXPECT_EQ(com::rcov.extent(1), 118);
  // Held in single precision: not the double nearest the decimal.
  EXPECT_NE(com::gam(1), 0.4725929);
}

// Every value of the tables that the method defines in full, as the method lists them.
TEST(BuiltInTables, EveryValueOfTheFullyStatedTables) {
  // Pauling electronegativity
  const double pen[] = {
      2.2, 3.0, 0.98, 1.57, 2.04, 2.55, 3.04, 3.44, 3.98, 4.5, 0.93, 1.31, 1.61, 1.9, 2.19, 2.58, 3.16, 3.5,
      0.82, 1.0, 1.36, 1.54, 1.63, 1.66, 1.55, 1.83, 1.88, 1.91, 1.9, 1.65, 1.81, 2.01, 2.18, 2.55, 2.96, 3.0,
      0.82, 0.95, 1.22, 1.33, 1.6, 2.16, 1.9, 2.2, 2.28, 2.2, 1.93, 1.69, 1.78, 1.96, 2.05, 2.1, 2.66, 2.6,
      0.79, 0.89, 1.1, 1.12, 1.13, 1.14, 1.15, 1.17, 1.18, 1.2, 1.21, 1.22, 1.23, 1.24, 1.25, 1.26, 1.27, 1.3,
      1.5, 2.36, 1.9, 2.2, 2.2, 2.28, 2.54, 2.0, 1.62, 2.33, 2.02, 2.0, 2.2, 2.2, 0.8, 0.9, 1.0, 1.1, 1.1, 1.1,
      1.2, 1.2, 1.1, 1.3, 1.2, 1.3, 1.3, 1.3, 1.3, 1.3, 1.2,
  };
  // hardness, single precision
  const float gam[] = {
      0.4725929f, 0.9220339f, 0.17452888f, 0.25700733f, 0.33949086f, 0.42195413f, 0.50438195f, 0.58691865f,
      0.6693135f, 0.75191605f, 0.17964105f, 0.22157276f, 0.2634858f, 0.30539644f, 0.34734014f, 0.38924724f,
      0.4311567f, 0.4730827f, 0.17105469f, 0.20276244f, 0.21007322f, 0.21739647f, 0.22471039f, 0.23201501f,
      0.2393397f, 0.24665637f, 0.25398254f, 0.26128864f, 0.26859477f, 0.27592564f, 0.30763f, 0.3393158f,
      0.37235984f, 0.4027355f, 0.43445775f, 0.46611708f, 0.15585078f, 0.18649323f, 0.1935621f, 0.20063311f,
      0.20770521f, 0.21477254f, 0.22184613f, 0.22891872f, 0.2359862f, 0.24305612f, 0.25013018f, 0.25719938f,
      0.2878478f, 0.31848672f, 0.3491243f, 0.37976593f, 0.41040808f, 0.44105777f, 0.05019332f, 0.0676257f,
      0.08504445f, 0.10247736f, 0.11991105f, 0.13732772f, 0.15476297f, 0.17218265f, 0.18961288f, 0.2070476f,
      0.22446752f, 0.24189645f, 0.25932503f, 0.27676094f, 0.2941823f, 0.31159586f, 0.32902274f, 0.34592298f,
      0.3638805f, 0.38130587f, 0.39877477f, 0.41614297f, 0.4336451f, 0.45104015f, 0.46848986f, 0.4858455f,
      0.1252673f, 0.14268677f, 0.16011615f, 0.17755888f, 0.19497557f, 0.21240778f, 0.05019332f, 0.0676257f,
      0.08504445f, 0.10247736f, 0.11991105f, 0.13732772f, 0.15476297f, 0.17218265f, 0.18961288f, 0.2070476f,
      0.22446752f, 0.24189645f, 0.25932503f, 0.27676094f, 0.2941823f, 0.31159586f, 0.32902274f,
  };
  // reference coordination numbers, single precision
  const float cnav[] = {
      0.39211f, 0.08106f, 0.99101f, 0.74995f, 1.15437f, 1.66914f, 1.42503f, 0.87181f, 0.6334f, 0.08767f,
      0.87406f, 0.87548f, 1.21472f, 1.1335f, 1.68906f, 1.02216f, 0.53864f, 0.08278f, 1.40963f, 1.19547f,
      1.51421f, 1.7892f, 2.06461f, 1.69056f, 1.65637f, 1.51284f, 1.3179f, 0.97498f, 0.53346f, 0.6585f, 0.96965f,
      1.00831f, 1.0871f, 0.82222f, 0.54493f, 0.16471f, 1.24908f, 1.21987f, 1.56574f, 1.86976f, 1.89479f,
      1.7085f, 1.55213f, 1.49033f, 1.31774f, 0.69917f, 0.55282f, 0.66422f, 0.90698f, 1.09762f, 1.2183f,
      0.73219f, 0.54987f, 0.24671f, 1.56806f, 1.16773f, 1.66425f, 1.60326f, 1.60326f, 1.60326f, 1.60326f,
      1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f, 1.60326f,
      1.8191f, 1.81751f, 1.68023f, 1.52241f, 1.46026f, 1.11104f, 0.91026f, 0.5218f, 1.48959f, 0.84418f,
      0.94269f, 1.51719f, 0.72871f, 0.5137f, 0.26782f, 1.21225f, 1.57971f, 1.75498f, 1.75498f, 1.75498f,
      1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f, 1.75498f,
      1.75498f, 1.75498f,
  };
  // covalent radii in Angstrom, H to Og
  const double rcov_angstrom[] = {
      0.418, 0.46, 1.20, 0.94, 0.77, 0.75, 0.71, 0.63, 0.50, 0.67, 1.40, 1.25, 1.13, 1.04, 1.10, 1.02, 0.99,
      0.96, 1.76, 1.54, 1.33, 1.22, 1.21, 1.10, 1.07, 1.04, 1.00, 0.99, 1.01, 1.09, 1.12, 1.09, 1.15, 1.10,
      1.14, 1.17, 1.89, 1.67, 1.47, 1.39, 1.32, 1.24, 1.15, 1.13, 1.13, 1.08, 1.15, 1.23, 1.28, 1.26, 1.26,
      1.23, 1.32, 1.31, 2.09, 1.76, 1.62, 1.47, 1.58, 1.57, 1.56, 1.55, 1.51, 1.52, 1.51, 1.50, 1.49, 1.49,
      1.48, 1.53, 1.46, 1.37, 1.31, 1.23, 1.18, 1.16, 1.11, 1.12, 1.13, 1.32, 1.30, 1.30, 1.36, 1.31, 1.38,
      1.42, 2.01, 1.81, 1.67, 1.58, 1.52, 1.53, 1.54, 1.55, 1.49, 1.49, 1.51, 1.51, 1.48, 1.50, 1.56, 1.58,
      1.45, 1.41, 1.34, 1.29, 1.27, 1.21, 1.16, 1.15, 1.09, 1.22, 1.36, 1.43, 1.46, 1.58, 1.48, 1.57,
  };
  // third-order coefficients, single precision
  const float gam3[] = {
      -0.35f, -1.75f, -0.18f, -0.4f, -0.45f, -0.67f, -0.64f, -0.6f, -0.22f, -0.35f, -0.18f, -0.24f, -0.25f,
      -0.35f, -0.6f, -0.68f, -0.4f, -0.4f, -0.18f, -0.2f, -0.12f, -0.16f, -0.2f, -0.16f, -0.16f, -0.2f, -0.25f,
      -0.25f, -0.5f, -0.67f, -0.2f, -0.25f, -0.35f, -0.4f, -0.39f, -0.35f, -0.2f, -0.2f, -0.1f, -0.25f, -0.35f,
      -0.3f, -0.15f, -0.1f, -0.2f, -0.25f, -0.45f, -0.6f, -0.15f, -0.3f, -0.33f, -0.45f, -0.55f, -0.3f, -0.1f,
      -0.2f, -0.2f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f,
      -0.25f, -0.25f, -0.25f, -0.2f, -0.25f, -0.3f, -0.2f, -0.35f, -0.35f, -0.35f, -0.45f, -0.55f, -0.15f,
      -0.15f, -0.25f, -0.25f, -0.25f, -0.15f, -0.15f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, 0.4f, 0.4f, 0.4f, 0.4f,
      0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
  };

  // The counts are fixed at compile time, since a dropped literal would shift all later elements
  // by one and make the loops below read past the end of an array.
  static_assert(std::size(pen) == 103 && std::size(gam) == 103 && std::size(cnav) == 103);
  static_assert(std::size(rcov_angstrom) == 118 && std::size(gam3) == 103);
  for (int z = 1; z <= 103; ++z) {
    // The tables count from 1 and the plain arrays from 0: carbon, Z = 6, is compared with pen[5]
    // = 2.55.
    const auto k = static_cast<std::size_t>(z - 1);
    EXPECT_EQ(com::pen(z), pen[k]) << "Z=" << z;
    // Widening a float to double is exact, so this and the next two comparisons test the stored
    // single-precision value bit for bit, without a tolerance.
    EXPECT_EQ(com::gam(z), static_cast<double>(gam[k])) << "Z=" << z;
    EXPECT_EQ(com::cnav(z), static_cast<double>(cnav[k])) << "Z=" << z;
    EXPECT_EQ(parcom::zr3_gam3(z), static_cast<double>(gam3[k])) << "Z=" << z;
  }
  // The radii have their own loop because they reach 118. The expected value is formed from the
  // same two factors in double, which lets the product be compared exactly: hydrogen gives 0.418 *
  // 1.889725949, about 0.7899.
  for (int z = 1; z <= 118; ++z)
    EXPECT_EQ(com::rcov(z), rcov_angstrom[static_cast<std::size_t>(z - 1)] * 1.889725949) << "Z=" << z;
}

TEST(BuiltInTables, ValenceElectronsAndPeriodsFollowThePeriodicTable) {
  struct row {
    int z;
    double valel;
    int ipse;
  };
  // The rows sit where the counting changes. Valence electrons start again at 1 after each noble
  // gas, rise through the d block to 11 at Z = 29, and drop to 2 at 30, where the full d shell is
  // left out. With the f elements they reach 17 at 71 and fall to 4 at 72. The period value stays
  // at 6 from 87 on instead of going to 7.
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
  // The d block is filled with two s electrons throughout: Z = 29 is stored as 2 and 9, not 1 and
  // 10. From 58 to 71 one d electron is kept while the f count climbs from 1 to 14; at 72 the f
  // shell is no longer counted and d goes to 2.
  const std::vector<row> rows = {
      {1, 1, 0, 0, 0},  {2, 2, 0, 0, 0},   {6, 2, 2, 0, 0},   {10, 2, 6, 0, 0},  {26, 2, 0, 6, 0},
      {29, 2, 0, 9, 0}, {30, 2, 0, 10, 0}, {57, 2, 0, 1, 0},  {58, 2, 0, 1, 1},  {71, 2, 0, 1, 14},
      {72, 2, 0, 2, 0}, {80, 2, 0, 10, 0}, {86, 2, 6, 0, 0},  {87, 1, 0, 0, 0},  {89, 2, 0, 1, 0},
      {90, 2, 0, 1, 1}, {103, 2, 0, 1, 14},
  };
  for (const auto& r : rows) {
    // The second index is the shell: 1 for s, 2 for p, 3 for d and 4 for f.
    EXPECT_EQ(com::zeff_shell(r.z, 1), r.s) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 2), r.p) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 3), r.d) << "Z=" << r.z;
    EXPECT_EQ(com::zeff_shell(r.z, 4), r.f) << "Z=" << r.z;
  }
  // The shells hold the valence electrons, except Zn, Cd and Hg, whose full d shell is not counted.
  for (int z = 1; z <= 103; ++z) {
    int sum = 0;
    for (int k = 1; k <= 4; ++k) sum += com::zeff_shell(z, k);
    // These three hold 2 s and 10 d electrons, which add up to 12, while valel gives 2. Code that
    // needs the valence count cannot take it from the shell sum for them.
    const bool closed_d = z == 30 || z == 48 || z == 80;
    EXPECT_EQ(sum, closed_d ? 12 : com::valel(z)) << "Z=" << z;
  }
}

TEST(BuiltInTables, PolarisationShellFlags) {
  // The totals catch a stray or lost flag anywhere in the table, and the element lists below pin
  // down where the flags belong. Neither check is enough alone, because a total does not notice a
  // flag that moved to another element.
  int ones2 = 0, ones3 = 0;
  for (int z = 1; z <= 103; ++z) {
    // Columns 1 and 4 carry no flag for any element, so a set flag can sit in column 2 or 3.
    EXPECT_EQ(bascom::bas_pol(z, 1), 0) << z;
    EXPECT_EQ(bascom::bas_pol(z, 4), 0) << z;
    ones2 += bascom::bas_pol(z, 2);
    ones3 += bascom::bas_pol(z, 3);
  }
  // The 37 matches nine single elements, 3, 11, 19, 30, 37, 48, 55, 80 and 87, plus two runs of
  // fourteen, 58 to 71 and 90 to 103.
  EXPECT_EQ(ones2, 37);
  // The 29 matches the runs 12 to 18, 31 to 36, 49 to 54 and 81 to 86, which make 25, plus 20, 38,
  // 56 and 88.
  EXPECT_EQ(ones3, 29);
  for (int z : {3, 11, 19, 30, 37, 48, 55, 58, 71, 80, 87, 90, 103}) EXPECT_EQ(bascom::bas_pol(z, 2), 1) << z;
  for (int z : {12, 18, 20, 31, 36, 38, 49, 54, 56, 81, 86, 88}) EXPECT_EQ(bascom::bas_pol(z, 3), 1) << z;
  // 57 and 89 stand directly before the two f runs and have no flag in either column.
  for (int z : {1, 2, 6, 57, 89}) EXPECT_EQ(bascom::bas_pol(z, 2) + bascom::bas_pol(z, 3), 0) << z;
}

TEST(BuiltInTables, ShellPairConstants) {
  // The constants may already have been scaled by an earlier test in the same process, and the
  // literals below are the unscaled ones.
  com::reset();
  const double h[9] = {0.1092956, 0.0282702, 0, 0, 0, 0, 0, 0, 0};
  const double c[9] = {0.1321082, 0.0332146, 0.0414313, 0.0489387, 0.0162883, 0, 0, 0, 0};
  for (int t = 1; t <= 9; ++t) {
    EXPECT_EQ(com::gmunu(t, 1), h[t - 1]) << t;
    EXPECT_EQ(com::gmunu(t, 6), c[t - 1]) << t;
  }
  for (int z = 1; z <= 103; ++z) {
    // The second range starts at 89, not at 90 as the polarisation flags do. 57 therefore has five
    // types of constant, while 89 has all nine.
    const bool f = (z >= 58 && z <= 71) || (z >= 89 && z <= 103);
    for (int t = 1; t <= 9; ++t) {
      // Types 1 and 2 exist for every element, 3 to 5 from Z = 3 on, and 6 to 9 for the f range
      // alone. Helium has no type 3, and carbon stops at type 5.
      const bool nonzero = t <= 2 || (z > 2 && t <= 5) || f;
      EXPECT_EQ(com::gmunu(t, z) > 0, nonzero) << "Z=" << z << " type " << t;
      // The sign test alone would accept an infinity as a present constant and a NaN as an absent
      // one.
      EXPECT_TRUE(std::isfinite(com::gmunu(t, z)));
    }
  }
}

TEST(BuiltInTables, PairWidthFactorsAreSymmetricAndInRange) {
  // Unlike pairs have values of their own. The mean of the 1-1 and 6-6 entries would be about
  // 2.751, but the 1-6 entry is 2.978258929.
  EXPECT_EQ(com::k3_pair(1, 1), 3.673526786);
  EXPECT_EQ(com::k3_pair(6, 6), 1.828392857);
  EXPECT_EQ(com::k3_pair(8, 8), 6.0);
  EXPECT_EQ(com::k3_pair(1, 6), 2.978258929);
  EXPECT_EQ(com::k3_pair(6, 1), 2.978258929);
  for (int i = 1; i <= 103; ++i)
    for (int j = 1; j <= 103; ++j) {
      // Callers may pass the two elements in either order, so every pair is compared with its
      // mirror image.
      EXPECT_EQ(com::k3_pair(i, j), com::k3_pair(j, i));
      EXPECT_GE(com::k3_pair(i, j), 0.036741071);
      // The upper bound is reached, by the 8-8 pair above, so the comparison has to allow
      // equality.
      EXPECT_LE(com::k3_pair(i, j), 6.0);
    }
}

TEST(BuiltInTables, ShellPairConstantsAreScaledOncePerProcess) {
  // Resetting also clears the memory of an earlier scaling. Without it the first call below could
  // return false, and the starting value could already be the scaled one.
  com::reset();
  const double sp_c = com::gmunu(1, 6);
  EXPECT_TRUE(com::scale_gmunu_once());
  // The first call multiplies the constant: 0.1321082 * 0.15 = 0.01981623.
  EXPECT_EQ(com::gmunu(1, 6), sp_c * 0.15);
  // The return value tells whether this call did the scaling. A second multiplication would leave
  // about 0.00297, so the value is checked again after the refused call.
  EXPECT_FALSE(com::scale_gmunu_once());
  EXPECT_EQ(com::gmunu(1, 6), sp_c * 0.15);
  // The limit of one scaling lasts until the next reset, which puts the original constant back and
  // leaves com unscaled for later tests.
  com::reset();
  EXPECT_EQ(com::gmunu(1, 6), sp_c);
}

TEST(Records, ResetRestoresTheProcessStartState) {
  // The assignments cover each kind of member: plain numbers, a flag, arrays allocated at run
  // time, and fixed tables, including the last element of one.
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
  // Arrays sized at run time have to be released, not just zeroed, because allocated() reports
  // whether there is data.
  EXPECT_FALSE(bascom::at.allocated());
  // The starting state is not zero everywhere: nspin begins at 1.
  EXPECT_EQ(bascom::nspin, 1);
  EXPECT_EQ(bascom::chrg, 0.0);
  EXPECT_EQ(bascom::bas_nsh(6), 0);
  // Tables of fixed size keep their extent and have their contents cleared, so they can be indexed
  // straight after a reset.
  EXPECT_EQ(bascom::bas_nsh.extent(1), 103);
  EXPECT_EQ(bascom::bas_ec(1, 1, 1, 6), 0.0);
  // Built-in values must survive. A reset that zeroed the whole record would lose this flag, and
  // likewise the zr3_gam3 entry checked below.
  EXPECT_EQ(bascom::bas_pol(3, 2), 1);
  for (int z = 1; z <= 103; ++z) EXPECT_EQ(parcom::zr3_rad(z), 0.0);
  EXPECT_EQ(parcom::zr3_acp(2, 4, 103), 0.0);
  EXPECT_EQ(parcom::omega_fx, 0.0);
  EXPECT_EQ(parcom::zr3_gam3(6), double(-0.67f));
  EXPECT_FALSE(refcom::raman);
  EXPECT_FALSE(refcom::grad_ref.allocated());
  EXPECT_EQ(refcom::checksum, 0.0);
}

TEST(Records, OneCallResetsEveryRecordOfTheDriver) {
  // The lookup tests membership, so the order of the names and any further records do not matter.
  const auto names = vorn::kept_state_names();
  for (const char* record : {"bascom", "com", "parcom", "refcom", "fitdata"})
    EXPECT_NE(std::find(names.begin(), names.end(), record), names.end()) << record;
  bascom::n = 2;
  parcom::omega_fx = 0.3;
  refcom::checksum = 42.0;
  // The result is dropped on purpose; the call is here to use up the one permitted scaling.
  com::scale_gmunu_once();
  vorn_test::reset_all_records();
  EXPECT_EQ(bascom::n, 0);
  EXPECT_EQ(parcom::omega_fx, 0.0);
  EXPECT_EQ(refcom::checksum, 0.0);
  // Getting true again shows that the common reset reached com too. The call scales the constants
  // once more, which is why another reset has to follow.
  EXPECT_TRUE(com::scale_gmunu_once());
  vorn_test::reset_all_records();
}
