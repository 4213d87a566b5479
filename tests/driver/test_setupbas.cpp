// Charge-adaptive basis: index maps, effective charges, primitive coefficients, the counting
// function of the coordination number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas.hpp"
#include "driver/setupbas0.hpp"
#include "support/molecule.hpp"
#include "support/records.hpp"
#include "support/stop.hpp"

using testing::ElementsAreArray;

namespace {

// Copies the entries out, so the result also serves as a snapshot that later writes to the source
// array cannot change.
template <class A>
std::vector<double> values(const A& a) {
  return std::vector<double>(a.begin(), a.end());
}

// Shell ish of element z: angular momentum l and primitives (exponent, c0, c1).
struct prim {
  double alpha, c0, c1;
};
// Writes straight into the bascom tables, where shells and primitives count from 1 while p counts
// from 0. The shell count only ever grows, so shells may be given in any order. Call it before
// molecule(), whose counting step sizes the basis from these tables.
void define_shell(int z, int ish, int l, const std::vector<prim>& p) {
  bascom::bas_nsh(z) = std::max(bascom::bas_nsh(z), ish);
  bascom::bas_lsh(ish, z) = l;
  bascom::bas_npr(ish, z) = static_cast<int>(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) {
    const int q = static_cast<int>(k) + 1;
    bascom::bas_ec(1, q, ish, z) = p[k].alpha;
    bascom::bas_ec(2, q, ish, z) = p[k].c0;
    bascom::bas_ec(3, q, ish, z) = p[k].c1;
  }
}

// A molecule of the given atoms on the x axis, 2 Bohr apart, with charges q and coordination
// numbers cn; the basis counted by setupbas0.
void molecule(const std::vector<int>& at, const std::vector<double>& q = {}, const std::vector<double>& cn = {}) {
  vorn_test::atoms_on_a_line(at);
  for (int i = 1; i <= bascom::n; ++i) {
    // bascom::q_eeq counts from 1 and the vector from 0. A vector that is given needs an entry for
    // each atom; an empty one leaves the stored values as they are.
    if (!q.empty()) bascom::q_eeq(i) = q[i - 1];
    if (!cn.empty()) bascom::cn_eeq(i) = cn[i - 1];
  }
  // Counting comes last, after both the element tables and the atoms are in place; setupbas later
  // relies on these counts.
  vorn::setupbas0();
}

class ChargeAdaptiveBasis : public vorn_test::records_test {
 protected:
  // Water's basis: H one s shell of 3 primitives; O s, s, p of 4, 3 and 2 primitives.
  static void water_basis() {
    define_shell(1, 1, 0, {{3.4, 0.15, 0.01}, {0.62, 0.53, 0.02}, {0.17, 0.44, 0.03}});
    define_shell(8, 1, 0, {{130.7, 0.15, 0.0}, {23.8, 0.53, 0.0}, {6.4, 0.44, 0.0}, {1.8, 0.1, 0.0}});
    define_shell(8, 2, 0, {{5.0, -0.1, 0.05}, {1.2, 0.4, 0.04}, {0.38, 0.7, 0.03}});
    define_shell(8, 3, 1, {{1.2, 0.5, -0.02}, {0.3, 0.6, -0.01}});
  }
};

}  // namespace

// Oxygen brings 1 + 1 + 3 = 5 functions in three shells and each hydrogen one function in one
// shell, hence 7 functions and 5 shells. Primitives are counted per Cartesian function: 4 + 3 + 3
// * 2 = 13 for oxygen and 3 for each hydrogen make 19.
TEST_F(ChargeAdaptiveBasis, WaterIndexMaps) {
  water_basis();
  molecule({8, 1, 1});
  vorn::setupbas(false);
  EXPECT_EQ(bascom::nsh, 5);
  EXPECT_EQ(bascom::nsao, 7);
  EXPECT_EQ(bascom::ncao, 7);
  EXPECT_EQ(bascom::npr, 19);
  // First and last function of each atom, counted from 1 with both ends included.
  EXPECT_THAT(std::vector<int>(bascom::aostart.begin(), bascom::aostart.end()), ElementsAreArray({1, 6, 7}));
  EXPECT_THAT(std::vector<int>(bascom::aoend.begin(), bascom::aoend.end()), ElementsAreArray({5, 6, 7}));
  EXPECT_THAT((std::vector<int>{bascom::shmap(1, 1), bascom::shmap(2, 1), bascom::shmap(3, 1), bascom::shmap(1, 2),
                                bascom::shmap(1, 3)}),
              ElementsAreArray({1, 2, 3, 4, 5}));
  // Number of functions in front of a shell, so these offsets start at 0: oxygen's p shell follows
  // two s functions and gets 2.
  EXPECT_THAT((std::vector<int>{bascom::aoshell(1, 1), bascom::aoshell(2, 1), bascom::aoshell(3, 1)}),
              ElementsAreArray({0, 1, 2}));
  EXPECT_THAT((std::vector<int>{bascom::caoshell(1, 1), bascom::caoshell(2, 1), bascom::caoshell(3, 1),
                                bascom::caoshell(1, 2)}),
              ElementsAreArray({0, 1, 2, 5}));
  // Each function maps to the offset of its shell, not to the shell's number: the hydrogens give 5
  // and 6 although their shells are numbers 4 and 5.
  EXPECT_THAT((std::vector<int>(bascom::ao2sh.begin(), bascom::ao2sh.begin() + 7)),
              ElementsAreArray({0, 1, 2, 2, 2, 5, 6}));
  // Shell number within the atom, so it starts again at 1 for each hydrogen.
  EXPECT_THAT(std::vector<int>(bascom::shell2ao.begin(), bascom::shell2ao.end()),
              ElementsAreArray({1, 2, 3, 3, 3, 1, 1}));
  EXPECT_THAT(std::vector<int>(bascom::aoat.begin(), bascom::aoat.end()), ElementsAreArray({1, 1, 1, 1, 1, 2, 3}));
  EXPECT_THAT(std::vector<int>(bascom::prim_npr.begin(), bascom::prim_npr.end()),
              ElementsAreArray({4, 3, 2, 2, 2, 3, 3}));
  // Running sum of the primitive counts before each function; the last offset plus its own 3
  // primitives gives 16 + 3 = 19, the total.
  EXPECT_THAT(std::vector<int>(bascom::prim_count.begin(), bascom::prim_count.end()),
              ElementsAreArray({0, 4, 7, 9, 11, 13, 16}));
  // The p shell's primitives repeat once per Cartesian function.
  EXPECT_THAT(values(bascom::prim_exp), ElementsAreArray({130.7, 23.8, 6.4, 1.8, 5.0, 1.2, 0.38, 1.2, 0.3, 1.2, 0.3,
                                                          1.2, 0.3, 3.4, 0.62, 0.17, 3.4, 0.62, 0.17}));
}

TEST_F(ChargeAdaptiveBasis, AtomWithoutBasisContributesNothing) {
  define_shell(1, 1, 0, {{1.0, 1.0, 0.0}});
  define_shell(6, 1, 2, {{1.0, 1.0, 0.0}});  // one d shell: 5 spherical, 6 Cartesian functions
  define_shell(6, 2, 3, {{1.0, 1.0, 0.0}});  // one f shell: 7 and 10
  molecule({1, 2, 6});                        // helium has no basis block
  vorn::setupbas(false);
  // Helium gets an empty range, with the end one below the start, so a loop from aostart to aoend
  // does nothing. It takes no shell number either, which is why carbon's first shell is number 2.
  EXPECT_EQ(bascom::aostart(2), 2);
  EXPECT_EQ(bascom::aoend(2), 1);
  EXPECT_EQ(bascom::nsao, 1 + 5 + 7);
  EXPECT_EQ(bascom::ncao, 1 + 6 + 10);
  EXPECT_EQ(bascom::shmap(1, 3), 2);
  // Functions before carbon's f shell: 1 + 5 = 6 spherical but 1 + 6 = 7 Cartesian, so the two
  // offsets part after the first d shell.
  EXPECT_EQ(bascom::aoshell(2, 3), 6);
  EXPECT_EQ(bascom::caoshell(2, 3), 7);
}

TEST_F(ChargeAdaptiveBasis, EffectiveChargeAndPrintedTable) {
  // qeff = q - a q^2 + b sqrt(CN) + c q CN with (b, a, c) = bas_par(1..3, Z)
  define_shell(6, 1, 0, {{1.0, 0.3, 0.2}});
  bascom::bas_par(1, 6) = 0.1, bascom::bas_par(2, 6) = 0.5, bascom::bas_par(3, 6) = -0.2;
  molecule({6, 6}, {0.4, -0.3}, {2.25, 0.0});
  testing::internal::CaptureStdout();
  vorn::setupbas(true);
  const std::string printed = testing::internal::GetCapturedStdout();
  // 0.4 - 0.08 + 0.15 - 0.18 = 0.29, the total in the first row of the printed table.
  const double q1 = 0.4 - 0.5 * 0.16 + 0.1 * 1.5 + (-0.2) * 0.4 * 2.25;
  // With a coordination number of 0 both CN terms vanish, leaving -0.3 - 0.045 = -0.345.
  const double q2 = -0.3 - 0.5 * 0.09;
  EXPECT_NEAR(bascom::qeff(1), q1, 1e-15);
  EXPECT_NEAR(bascom::qeff(2), q2, 1e-15);
  // Norm of an s primitive, (2 alpha / pi)^0.75, at alpha = 1. The contraction coefficient
  // multiplying it is c0 + c1 * qeff, so the two carbons differ although they share one shell
  // definition.
  const double norm = std::pow(2.0 / 3.141592653589793, 0.75);
  EXPECT_NEAR(bascom::prim_cnt(1), (0.3 + 0.2 * q1) * norm, 1e-15);
  EXPECT_NEAR(bascom::prim_cnt(2), (0.3 + 0.2 * q2) * norm, 1e-15);
  // The "q change" column holds the charge together with its quadratic term, 0.4 - 0.08 = 0.32, so
  // the three change columns add up to the total.
  EXPECT_EQ(printed,
            " q-dRYL AO setup (q+aq^2+bCN^0.5+cqCN) :\n"
            " at        q          CN       q change    CN change  qCN change    total \n"
            "   6     0.40000     2.25000     0.32000     0.15000    -0.18000     0.29000\n"
            "   6    -0.30000     0.00000    -0.34500     0.00000     0.00000    -0.34500\n"
            " ncao              2\n"
            " nsao              2\n"
            " npr               2\n");
}

TEST_F(ChargeAdaptiveBasis, LargeMoleculePrintsOnlyTheCounts) {
  define_shell(1, 1, 0, {{1.0, 1.0, 0.0}});
  // One function and one primitive per atom make all three counts 100; the table with a row per
  // atom must be absent.
  molecule(std::vector<int>(100, 1));
  testing::internal::CaptureStdout();
  vorn::setupbas(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " ncao            100\n nsao            100\n npr             100\n");
}

TEST_F(ChargeAdaptiveBasis, PrimitiveNormalisation) {
  const double s = std::pow(2.0 / 3.141592653589793, 0.75);
  EXPECT_NEAR(s, 0.71270547, 1e-8);
  // The arguments are c0, c1, effective charge, exponent, angular momentum and Cartesian
  // component. With c1 = 0 the charge of 0.7 must have no effect.
  EXPECT_DOUBLE_EQ(vorn::primitive_coefficient(1.0, 0.0, 0.7, 1.0, 0, 1), s);
  EXPECT_DOUBLE_EQ(vorn::primitive_coefficient(1.0, 0.0, 0.0, 1.0, 1, 2), 2.0 * s);
  // d: (4 alpha) / sqrt(3) on xx, yy, zz and sqrt(3) more on xy, xz, yz; f: one factor for all ten.
  const double a = 0.8, nd = std::pow(2 * a / 3.141592653589793, 0.75) * 4 * a / std::sqrt(3.0);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_DOUBLE_EQ(vorn::primitive_coefficient(1.0, 0.0, 0.0, a, 2, j), j <= 3 ? nd : nd * std::sqrt(3.0)) << j;
  }
  const double nf = std::pow(2 * a / 3.141592653589793, 0.75) * std::pow(4 * a, 1.5) / std::sqrt(15.0);
  for (int j = 1; j <= 10; ++j) EXPECT_DOUBLE_EQ(vorn::primitive_coefficient(1.0, 0.0, 0.0, a, 3, j), nf) << j;
}

TEST_F(ChargeAdaptiveBasis, ScaledPrimitivesAndTheirExactRestore) {
  water_basis();
  bascom::bas_par(1, 8) = 0.1, bascom::bas_par(2, 8) = 0.05, bascom::bas_par(3, 8) = 0.02;
  bascom::bas_par(1, 1) = 0.2, bascom::bas_par(2, 1) = -0.1, bascom::bas_par(3, 1) = 0.03;
  molecule({8, 1, 1}, {-0.6, 0.3, 0.3}, {1.9, 0.95, 0.95});
  vorn::setupbas(false);
  const auto exp0 = values(bascom::prim_exp), cnt0 = values(bascom::prim_cnt);

  // With all scale factors at 1, modbas(1) must reproduce what setupbas computed. The values are
  // calculated anew, so a rounding tolerance is allowed.
  parcom::zr3_kqdryl.fill(1.0);
  parcom::zr3_pln.fill(1.0);
  vorn::modbas(1);
  for (std::size_t k = 0; k < cnt0.size(); ++k) EXPECT_NEAR(bascom::prim_cnt(k + 1), cnt0[k], 1e-14) << k;

  parcom::zr3_pln(3, 8) = 1.5;  // the oxygen p shell
  parcom::zr3_kqdryl(2, 1) = 0.0;
  vorn::modbas(1);
  // Primitive 8 is the first of the p shell, after the 4 + 3 primitives of oxygen's s shells.
  EXPECT_DOUBLE_EQ(bascom::prim_exp(8), 1.5 * 1.2);
  // 0.3 + 0.009 + 0.00855 = 0.31755 for hydrogen.
  const double qh = 0.3 - (-0.1) * 0.09 + 0.03 * 0.3 * 0.95;  // the b sqrt(CN) term switched off
  // Primitive 14 is the first one of the first hydrogen, since oxygen fills 1 to 13.
  EXPECT_NEAR(bascom::prim_cnt(14), vorn::primitive_coefficient(0.15, 0.01, qh, 3.4, 0, 1), 1e-15);

  // Mode 0 must bring back the unscaled values bit for bit, hence exact comparison, even though
  // the scale factors set above are still in place.
  vorn::modbas(0);
  EXPECT_EQ(values(bascom::prim_exp), exp0);
  EXPECT_EQ(values(bascom::prim_cnt), cnt0);
  EXPECT_EQ(bascom::ncao, 7);
  EXPECT_EQ(bascom::npr, 19);
}

TEST_F(ChargeAdaptiveBasis, ShellCountChangedSinceCountingStops) {
  water_basis();
  molecule({8, 1, 1});
  define_shell(1, 2, 0, {{1.0, 1.0, 0.0}});  // hydrogen gains a shell after the basis was counted
  testing::internal::CaptureStdout();
  vorn_test::expect_stop([] { vorn::setupbas(false); }, "weird iish");
  // The shells found now, 3 + 2 + 2 = 7, are printed next to the 5 counted earlier, before the
  // stop.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "           7           5\n");
}

TEST(CoordinationNumberOfTheBasis, CountsHalfAtTheCovalentContactDistance) {
  // Carbon and nitrogen radii 0.75 and 0.71 Angstrom.
  vorn::farray<int, 1> at(2);
  at(1) = 6, at(2) = 7;
  vorn::farray<double, 1> rab(3), cn(2);
  // Packed order is (1,1), (2,1), (2,2), so these are the distances of the atoms to themselves.
  // They are tiny on purpose: a self pair counted by mistake would add nearly 1.
  rab(1) = rab(3) = 1e-12;
  // Sum of the radii converted from Angstrom to Bohr. There the error function's argument is 0 and
  // the pair counts exactly one half.
  rab(2) = (0.75 + 0.71) * 1.889725949;
  vorn::ncoord_basq(2, at, rab, cn);
  EXPECT_DOUBLE_EQ(cn(1), 0.5);
  EXPECT_DOUBLE_EQ(cn(2), 0.5);

  vorn::farray<double, 1> one(1);
  // A value left over from before must be overwritten, not added to.
  one(1) = 7.0;
  vorn::ncoord_basq(1, at, rab, one);
  EXPECT_EQ(one(1), 0.0);

  // Three hydrogens: each pair counts once for both partners.
  vorn::farray<int, 1> h(3);
  h.fill(1);
  vorn::farray<double, 1> r3(6), cn3(3);
  const double r0 = 2 * 0.29 * 1.889725949;
  r3(vorn::lin(2, 1)) = r0;
  // Far beyond contact, so this pair adds nothing within the tolerance.
  r3(vorn::lin(3, 1)) = 100.0;
  r3(vorn::lin(3, 2)) = r0 * 1.2;
  vorn::ncoord_basq(3, h, r3, cn3);
  // At 1.2 times the contact distance the argument is -3.75 * (1.2 - 1) = -0.75, giving about
  // 0.144. Atom 2 sees both neighbours, while atoms 1 and 3 each see one.
  const double w = 0.5 * (1 + std::erf(-3.75 * 0.2));
  EXPECT_NEAR(cn3(1), 0.5, 1e-15);
  EXPECT_NEAR(cn3(2), 0.5 + w, 1e-15);
  EXPECT_NEAR(cn3(3), w, 1e-15);
}
