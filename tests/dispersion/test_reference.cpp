// Reference systems of the dispersion model: the stated rows, the facts about the whole tables,
// and the per-element setters.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "dispersion/reference.hpp"

using vorn::farray;

namespace {

// Checks the reference tables against literal rows and against rules that hold across all 118
// elements, then checks the setters that hand out one element's data. The tables are indexed from
// 1 by reference and element, with the frequency first for polarisabilities, while the expected C
// arrays count from 0, hence the many "- 1" offsets. This helper runs one polarisability setter on
// a 23 x 7 array, choosing the eeq, quz2 or vorn charges by flavour 1, 2 or 3. The tests share no
// mutable state, so they can run in any order.
farray<double, 2> reference_alpha(int z, int flavour = 3) {
  farray<double, 2> alpha(23, 7);
  // The fill value is negative, so an entry the setter leaves unwritten fails the later
  // comparisons with zero or with table values.
  alpha.fill(-1.0);
  if (flavour == 1) ondal_reference::set_refalpha_eeq_num(alpha.view(), 0.0, 0.0, z);
  if (flavour == 2) ondal_reference::set_refalpha_quz2_num(alpha.view(), 0.0, 0.0, z);
  if (flavour == 3) ondal_reference::set_refalpha_vorn_num(alpha.view(), 0.0, 0.0, z);
  return alpha;
}

}  // namespace

TEST(ReferenceData, CountsOfEveryElement) {
  // Entry z - 1 belongs to element z. Elements 104 to 111 have no reference at all, while 112 to
  // 118 have one each.
  const int refn[118] = {2, 1, 3, 4, 5, 7, 5, 4, 2, 1, 3, 4, 4, 5, 4, 3, 2, 1, 3, 4, 4, 4, 4, 4, 3, 3, 4, 4, 2, 2,
                         3, 5, 4, 3, 2, 1, 3, 4, 3, 4, 4, 4, 3, 3, 4, 3, 2, 2, 4, 5, 4, 3, 2, 1, 3, 4, 3, 1, 2, 2,
                         2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 3, 3, 3, 5, 3, 2, 2, 4, 5, 4, 3, 2, 1, 2, 3, 7, 5,
                         6, 7, 7, 7, 7, 7, 5, 7, 7, 7, 5, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  for (int z = 1; z <= 118; ++z) EXPECT_EQ(ondal_reference::get_nref_num(z), refn[z - 1]) << z;
  // Numbers just outside 1..118 have to give a count of 0.
  for (int z : {0, -1, 119}) EXPECT_EQ(ondal_reference::get_nref_num(z), 0);
  // "T" counts as hydrogen and so returns its 2 references, whereas an unknown symbol returns 0.
  EXPECT_EQ(ondal_reference::get_nref_sym("T"), 2);
  EXPECT_EQ(ondal_reference::get_nref_sym("Xx"), 0);
}

TEST(ReferenceData, HydrogenAndCarbonRowsAreTheStatedOnes) {
  using namespace ondal_reference;
  EXPECT_EQ(refsys(1, 1), 1);
  EXPECT_EQ(refsys(2, 1), 1);
  EXPECT_EQ(refcovcn(1, 1), 0.0);
  // Compared exactly, so the table must hold the very double this literal produces.
  EXPECT_EQ(refcovcn(2, 1), 0.91167370372952);
  EXPECT_EQ(refcn(2, 1), 0.91167370372952);
  EXPECT_EQ(ascale(1, 1), 1.0);
  EXPECT_EQ(ascale(2, 1), 0.5);
  for (int ir = 1; ir <= 2; ++ir) {
    EXPECT_EQ(hcount(ir, 1), 0.0);
    for (const auto* t : {&clsq, &clsh, &refq, &refh, &vornq, &vornh}) EXPECT_EQ((*t)(ir, 1), 0.0);
  }
  // hydrogen reference 2 is secondary system 1 (H2)
  for (int k = 1; k <= 23; ++k) EXPECT_EQ(alphaiw(k, 2, 1), secaiw(k, 1)) << k;
  EXPECT_EQ(secaiw(1, 1), 5.441516);
  EXPECT_EQ(secaiw(2, 1), 5.391272);
  EXPECT_EQ(secaiw(3, 1), 5.246678);
  EXPECT_EQ(secaiw(23, 1), 0.019788);

  // Only reference 7 has partner system 2; the other six have system 1.
  const int c_refsys[7] = {1, 1, 1, 1, 1, 1, 2};
  const double c_cn[7] = {0.0, 0.987846565615, 1.99650389103652, 2.98910557476058, 3.97565272488059,
                          3.02659483981806, 0.99997497482549};
  const double c_ascale[7] = {1.0, 1.0, 0.5, 0.5, 0.5, 0.16666666666667, 1.0};
  const double c_hcount[7] = {0, 1, 2, 4, 6, 6, 1};
  const double c_q[7] = {0.0, -0.1115, -0.1986, -0.2741, -0.3678, -0.1363, 0.1995};
  // Each value is -q / (hcount ascale) from the arrays above. For reference 4 that is 0.2741 / (4
  // * 0.5) = 0.13705, and for reference 5 it is 0.3678 / (6 * 0.5) = 0.1226.
  const double c_h[7] = {0.0, 0.1115, 0.1986, 0.13705, 0.1226, 0.1363, -0.1995};
  for (int ir = 1; ir <= 7; ++ir) {
    EXPECT_EQ(refsys(ir, 6), c_refsys[ir - 1]) << ir;
    EXPECT_EQ(refcovcn(ir, 6), c_cn[ir - 1]) << ir;
    EXPECT_EQ(refcn(ir, 6), c_cn[ir - 1]) << ir;
    EXPECT_EQ(ascale(ir, 6), c_ascale[ir - 1]) << ir;
    EXPECT_EQ(hcount(ir, 6), c_hcount[ir - 1]) << ir;
    EXPECT_EQ(vornq(ir, 6), c_q[ir - 1]) << ir;
    EXPECT_EQ(vornh(ir, 6), c_h[ir - 1]) << ir;
  }
}

TEST(ReferenceData, StatedFactsAboutTheWholeTables) {
  using namespace ondal_reference;
  // nickel: references 3 and 4 share the largest coordination number
  EXPECT_EQ(refcovcn(3, 28), 6.30325735929692);
  EXPECT_EQ(refcovcn(4, 28), 6.30325735929692);
  for (int ir = 1; ir <= refn(28); ++ir) EXPECT_LE(refcovcn(ir, 28), 6.30325735929692);
  // At 113 the two coordination number tables disagree; the loop below allows that for 113, 115,
  // 116 and 117 only.
  EXPECT_EQ(refcn(1, 113), 0.94277714762458);
  EXPECT_EQ(refcovcn(1, 113), 0.83118288370659);

  // The 0 in this set comes only from the three references without a polarisability that are named
  // in the loop. A new partner system in the tables must be added here as well.
  const std::set<int> used_partners{0, 1, 2, 8, 9, 11, 17};
  std::set<int> seen;
  for (int z = 1; z <= 118; ++z)
    for (int ir = 1; ir <= 7; ++ir) {
      // Rows up to refn(z) are in use; the remaining ones up to 7 are padding and must be zero.
      const bool inside = ir <= refn(z);
      if (!inside) {
        EXPECT_EQ(refsys(ir, z), 0);
        // The charges enter by magnitude so that a negative one cannot cancel another term of the
        // sum.
        EXPECT_EQ(refcovcn(ir, z) + ascale(ir, z) + hcount(ir, z) + std::abs(vornq(ir, z)) + std::abs(clsq(ir, z)), 0.0);
        for (int k = 1; k <= 23; ++k) EXPECT_EQ(alphaiw(k, ir, z), 0.0);
        continue;
      }
      seen.insert(refsys(ir, z));
      const bool differs = z == 113 || z == 115 || z == 116 || z == 117;
      // For the four listed elements the tables must differ at every reference, and for all others
      // they must be identical at every reference.
      EXPECT_EQ(refcn(ir, z) != refcovcn(ir, z), differs) << z << " " << ir;
      EXPECT_GT(ascale(ir, z), 0.0);
      for (int k = 1; k <= 23; ++k) EXPECT_GE(alphaiw(k, ir, z), 0.0);
      const bool no_polarisability = (z == 92 && ir == 3) || (z == 95 && ir == 5) || (z == 98 && ir == 6);
      EXPECT_EQ(refsys(ir, z) == 0, no_polarisability) << z << " " << ir;
      // every set of charges keeps the reference system neutral: h = -q / (hcount ascale)
      if (hcount(ir, z) > 0 && z != 6) {
        for (const auto& [qt, ht] : {std::pair{&clsq, &clsh}, {&refq, &refh}, {&vornq, &vornh}})
          EXPECT_NEAR((*ht)(ir, z), -(*qt)(ir, z) / (hcount(ir, z) * ascale(ir, z)), 1e-6) << z << " " << ir;
      }
    }
  EXPECT_EQ(seen, used_partners);

  const double stated_sscale[17] = {0.5, 0, 0, 0, 0, 0.1666667, 1.0, 1.0, 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0.5};
  for (int is = 1; is <= 17; ++is) {
    EXPECT_EQ(sscale(is), stated_sscale[is - 1]) << is;
    // A zero scale does not imply a zero column: system 2 has scale 0 but still holds
    // polarisabilities.
    const bool zero_column = (is >= 3 && is <= 5) || (is >= 12 && is <= 16);
    double sum = 0;
    for (int k = 1; k <= 23; ++k) sum += secaiw(k, is);
    EXPECT_EQ(sum == 0.0, zero_column) << is;
  }
}

TEST(ReferenceData, SettersResetTheirWholeOutputAndFillTheReferences) {
  // Nine entries are more than the 7 references an element can have, so the tests also see whether
  // the tail is reset.
  farray<double, 1> cn(9), q(9);
  farray<int, 1> ngw(9);
  // 104 and 111 are valid element numbers at the two ends of the range without references, so they
  // must behave like the invalid numbers.
  for (int num : {0, -4, 119, 104, 111}) {
    cn.fill(5.0), q.fill(5.0), ngw.fill(5);
    ondal_reference::set_refcn_num(cn.view(), num);
    ondal_reference::set_refq_eeq_num(q.view(), num);
    ondal_reference::set_refgw_num(ngw.view(), num);
    const auto alpha = reference_alpha(num);
    for (int i = 1; i <= 9; ++i) {
      EXPECT_EQ(cn(i), 0.0) << num;
      EXPECT_EQ(q(i), 0.0) << num;
      // The reset value here is 1, not 0 as for the other arrays.
      EXPECT_EQ(ngw(i), 1) << num;
    }
    for (double a : alpha) EXPECT_EQ(a, 0.0) << num;
  }

  ondal_reference::set_refgw_num(ngw.view(), 1);
  EXPECT_EQ(ngw(1), 3);
  EXPECT_EQ(ngw(2), 1);
  EXPECT_EQ(ngw(3), 1);  // beyond the references: reset value
  ondal_reference::set_refgw_sym(ngw.view(), "c");
  // Carbon's coordination numbers round to 0, 1, 2, 3, 4, 3, 1. References 2 and 7 meet at 1, and
  // 4 and 6 meet at 3, so these get 3; references 3 and 5 stand alone and get 1. Reference 1 is
  // alone at 0 yet gets 3, as hydrogen's first reference does.
  const int carbon_ngw[7] = {3, 3, 1, 3, 1, 3, 3};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(ngw(i), carbon_ngw[i - 1]) << i;
  ondal_reference::set_refgw_num(ngw.view(), 28);  // nickel 3 and 4 share a bucket
  EXPECT_EQ(ngw(3), 3);
  EXPECT_EQ(ngw(4), 3);

  ondal_reference::set_refcn_sym(cn.view(), "D");
  EXPECT_EQ(cn(2), 0.91167370372952);
  EXPECT_EQ(cn(3), 0.0);
  ondal_reference::set_refq_vorn_sym(q.view(), "C");
  EXPECT_EQ(q(5), -0.3678);
  ondal_reference::set_refq_quz2_num(q.view(), 6);
  EXPECT_EQ(q(5), ondal_reference::refq(5, 6));
  // An unknown symbol must leave zeros behind, not carbon's charges from the calls above.
  ondal_reference::set_refq_eeq_sym(q.view(), "Xx");
  EXPECT_EQ(q(5), 0.0);
}

TEST(ReferenceData, PolarisabilitiesLoseTheirPartnersShare) {
  // hydrogen: no partner subtracted, only ascale
  const auto h = reference_alpha(1);
  for (int k = 1; k <= 23; ++k) {
    EXPECT_EQ(h(k, 1), ondal_reference::alphaiw(k, 1, 1));
    EXPECT_EQ(h(k, 2), 0.5 * ondal_reference::alphaiw(k, 2, 1));
    EXPECT_EQ(h(k, 3), 0.0);
  }
  // carbon reference 7 (partner 2, scale 0) keeps its whole scaled polarisability; the
  // hydrides lose their hydrogen shares
  const auto c = reference_alpha(6);
  for (int k = 1; k <= 23; ++k) {
    EXPECT_EQ(c(k, 7), ondal_reference::ascale(7, 6) * ondal_reference::alphaiw(k, 7, 6));
    // The strict bounds on both sides show that something was subtracted and that the result was
    // not cut to zero.
    EXPECT_LT(c(k, 5), ondal_reference::ascale(5, 6) * ondal_reference::alphaiw(k, 5, 6));
    EXPECT_GT(c(k, 5), 0.0);
  }
  // uranium 3, americium 5, californium 6 have no polarisability
  for (const auto& [z, ir] : {std::pair{92, 3}, {95, 5}, {98, 6}}) {
    const auto a = reference_alpha(z);
    for (int k = 1; k <= 23; ++k) EXPECT_EQ(a(k, ir), 0.0) << z;
    // The missing reference must not empty the others of the same element.
    EXPECT_GT(a(1, 1), 0.0) << z;
  }
  // lithium 3 (Li2O) at the highest frequency: the subtraction falls below zero and stores 0
  for (int flavour : {1, 2, 3}) {
    const auto li = reference_alpha(3, flavour);
    EXPECT_GT(ondal_reference::alphaiw(23, 3, 3), 0.0);
    EXPECT_EQ(li(23, 3), 0.0) << flavour;
    // The next lower frequency index stays positive, so the cut at zero applies to single
    // frequencies and not to the whole reference.
    EXPECT_GT(li(22, 3), 0.0) << flavour;
  }
  // the flavours differ only through the partner charges
  const auto n_eeq = reference_alpha(7, 1), n_vorn = reference_alpha(7, 3);
  EXPECT_EQ(n_eeq(1, 1), n_vorn(1, 1));
  farray<double, 2> wide(23, 7);
  // The two numeric arguments differ from the 0.0 passed by the helper, and column 4 must not
  // change with them.
  ondal_reference::set_refalpha_vorn_sym(wide.view(), 1.0, 2.0, "n");
  for (int k = 1; k <= 23; ++k) EXPECT_EQ(wide(k, 4), n_vorn(k, 4));
}

TEST(ReferenceData, ChargeScalingFunctions) {
  // The three results fit exp(a (1 - exp(c (1 - qref / q)))) with a = 3, c = 2, qref = 1. A
  // negative q gives exp(a), which is also the limit as q falls to zero from above. For q = 2 the
  // inner exponent is 2 * (1 - 0.5) = 1.
  EXPECT_DOUBLE_EQ(ondal_reference::zeta(3.0, 2.0, 1.0, -0.5), std::exp(3.0));
  EXPECT_DOUBLE_EQ(ondal_reference::zeta(3.0, 2.0, 1.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(ondal_reference::zeta(3.0, 2.0, 1.0, 2.0), std::exp(3.0 * (1.0 - std::exp(1.0))));
  EXPECT_DOUBLE_EQ(ondal_reference::new_zeta(2.0, -2.0, 0.2, 0.5, 0.3, 0.3), 1.0);
  // The result fits the ratio of 2 - 2 tanh(0.2 q + 0.5) at q = 1 to the same expression at q = 0;
  // the common factor 2 cancels. The last argument belongs to the numerator.
  EXPECT_DOUBLE_EQ(ondal_reference::new_zeta(2.0, -2.0, 0.2, 0.5, 0.0, 1.0),
                   (1.0 - std::tanh(0.7)) / (1.0 - std::tanh(0.5)));
}
