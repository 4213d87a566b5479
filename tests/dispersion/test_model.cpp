// The D4 model: construction, reference weights, atomic C6 and polarisabilities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dispersion/cutoff.hpp"
#include "dispersion/data_tanh.hpp"
#include "dispersion/model.hpp"
#include "dispersion/ncoord.hpp"
#include "dispersion/reference.hpp"
#include "driver/com.hpp"
#include "molecules.hpp"

using vorn::farray;

namespace {

using dispersion_test::values;

// Follows the model from construction to atomic properties: species data are set up from reference
// tables, coordination numbers and charges become reference weights, and the weights combine
// reference values into C6 coefficients and polarisabilities. The order matters, because each
// stage reads the arrays filled by the one before. Weights come per atom, per atom pair and per
// partner species, and the tests require the forms to agree. Derivatives are optional outputs
// passed as pointers, and they are compared with central differences.
ondal_model::d4_model model_of(const zavo_io_structure::structure_type& mol, std::optional<int> ref = 3,
                               std::optional<double> wf = std::nullopt) {
  ondal_model::d4_model m;
  ondal_model::new_d4_model(m, mol, 0.0, 0.0, wf, ref);
  return m;
}

// The model has to be built first, since its radii and electronegativities feed the count. The
// single zero translation means that no periodic images are included.
farray<double, 1> coordination_numbers(const zavo_io_structure::structure_type& mol,
                                       const ondal_model::d4_model& m) {
  farray<double, 1> cn(mol.atom_count);
  ondal_ncoord::ncoord_erf(mol, farray<double, 2>(3, 1), 30.0, m.rcov, m.en, cn);
  return cn;
}

}  // namespace

TEST(D4Model, DefaultsAndFlavours) {
  auto mol = dispersion_test::molecule(dispersion_test::water());
  ondal_model::d4_model m;
  ondal_model::new_d4_model(m, mol);
  EXPECT_EQ(m.ga, 3.0);
  EXPECT_EQ(m.gc, 2.0);
  EXPECT_EQ(m.wf, 6.0);
  // eeq charges by default and for every unknown flavour
  EXPECT_EQ(m.q(2, 1), ondal_reference::clsq(2, 8));
  // Only the flavour number differs from the default model, as the empty optionals keep their
  // defaults. The model indexes by species and the reference tables by atomic number, so q(2, 1)
  // of water is compared with entry (2, 8) for oxygen.
  for (int flavour : {0, 4, -1, 1}) {
    ondal_model::d4_model other;
    ondal_model::new_d4_model(other, mol, std::nullopt, std::nullopt, std::nullopt, flavour);
    EXPECT_EQ(other.q(2, 1), ondal_reference::clsq(2, 8)) << flavour;
    EXPECT_EQ(other.aiw(1, 2, 1), m.aiw(1, 2, 1)) << flavour;
  }
  EXPECT_EQ(model_of(mol, ondal_model::d4_ref.quz2).q(2, 1), ondal_reference::refq(2, 8));
  EXPECT_EQ(model_of(mol, ondal_model::d4_ref.vorn).q(2, 1), ondal_reference::vornq(2, 8));
}

TEST(D4Model, HydrogenAtomAndItsStatedReferenceC6) {
  auto m = model_of(dispersion_test::molecule({{1, 0, 0, 0}}));
  EXPECT_EQ(m.mref, 2);
  EXPECT_EQ(m.ref(1), 2);
  // The free-atom reference enters with three Gaussian terms and the bonded one with a single
  // term. This count is the 3 in the expected weights of the free hydrogen test.
  EXPECT_EQ(m.ngw(1, 1), 3);
  EXPECT_EQ(m.ngw(2, 1), 1);
  EXPECT_EQ(m.cn(1, 1), 0.0);
  EXPECT_EQ(m.cn(2, 1), 0.91167370372952);
  // Two references for each partner and one species for each partner give 2 * 2 * 1 * 1 = 4
  // entries.
  EXPECT_EQ(m.c6.extent(1) * m.c6.extent(2) * m.c6.extent(3) * m.c6.extent(4), 4);
  // The tolerance is half a unit in the last stated digit.
  EXPECT_NEAR(m.c6(1, 1, 1, 1), 7.63624, 5e-6);
  EXPECT_NEAR(m.c6(2, 2, 1, 1), 3.03741, 5e-6);
  EXPECT_NEAR(m.c6(1, 2, 1, 1), 4.75931, 5e-6);
  EXPECT_EQ(m.c6(2, 1, 1, 1), m.c6(1, 2, 1, 1));
  EXPECT_EQ(m.r4r2(1), 2.00734899805689);
  EXPECT_EQ(m.rcov(1), 0.806282969929532);
  EXPECT_EQ(ondal_model::weights[0], 0.0249995);
  // This array is zero-based, unlike the one-based farray members, so index 22 belongs to the 23rd
  // frequency point, k = 23 in aiw.
  EXPECT_EQ(ondal_model::weights[22], 1.25);
}

TEST(D4Model, SpeciesBeyondTheirReferencesHoldResetValues) {
  auto m = model_of(dispersion_test::molecule(dispersion_test::water()));
  // mref is the largest reference count of all species, here oxygen's 4. Hydrogen has only 2, so
  // its slots 3 and 4 are padding that must hold neutral values.
  EXPECT_EQ(m.mref, 4);
  EXPECT_EQ(m.ref(1), 4);
  EXPECT_EQ(m.ref(2), 2);
  for (int ir = 3; ir <= 4; ++ir) {
    EXPECT_EQ(m.cn(ir, 2), 0.0);
    EXPECT_EQ(m.q(ir, 2), 0.0);
    EXPECT_EQ(m.ngw(ir, 2), 1);
    for (int k = 1; k <= 23; ++k) EXPECT_EQ(m.aiw(k, ir, 2), 0.0);
  }
  // the reference C6 are symmetric under exchange of the two references and species
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(m.c6(i, j, 1, 2), m.c6(j, i, 2, 1));
  // kpair takes species indices while k3_pair takes atomic numbers; species 1 is oxygen and
  // species 2 hydrogen.
  EXPECT_EQ(m.kpair(1, 2), com::k3_pair(8, 1));
  EXPECT_EQ(m.kpair(2, 2), com::k3_pair(1, 1));
  EXPECT_EQ(m.kpair(1, 1), com::k3_pair(8, 8));

  // an element without references, and one beyond the pair table
  auto heavy = model_of(dispersion_test::molecule({{105, 0, 0, 0}, {6, 0, 0, 3}, {114, 0, 0, 6}}));
  EXPECT_EQ(heavy.ref(1), 0);
  EXPECT_EQ(heavy.ref(3), 1);
  // One element outside the pair table is enough for the fallback width of 6.0, even though the
  // partner here is carbon.
  EXPECT_EQ(heavy.kpair(1, 2), 6.0);
  EXPECT_EQ(heavy.kpair(3, 3), 6.0);
  EXPECT_EQ(heavy.kpair(2, 2), com::k3_pair(6, 6));
  // The hardness table is 0 from element 104 on, whereas the electronegativity there is still 1.5.
  EXPECT_EQ(heavy.eta(1), 0.0);
  EXPECT_EQ(heavy.en(1), 1.5);
}

TEST(D4Model, WeightsOfAFreeHydrogenAtomAndTheirChargeFactor) {
  auto mol = dispersion_test::molecule({{1, 0, 0, 0}});
  auto m = model_of(mol, 3, 6.0);
  farray<double, 2> w(2, 1), wdcn(2, 1), wdq(2, 1);
  m.weight_references(mol, values({0.0}), values({0.0}), w, &wdcn, &wdq);
  // At coordination number 0 the first reference contributes 3 terms of exp(0) = 1. The second
  // gives exp(-6 * 0.9117^2), about 0.00683, so the weights are about 0.9977 and 0.0023. The
  // expected values hold no charge factor because it is 1 at zero charge.
  const double e2 = std::exp(-6.0 * 0.91167370372952 * 0.91167370372952);
  EXPECT_DOUBLE_EQ(w(1, 1), 3.0 / (3.0 + e2));
  EXPECT_DOUBLE_EQ(w(2, 1), e2 / (3.0 + e2));
  EXPECT_DOUBLE_EQ(w(1, 1) + w(2, 1), 1.0);

  // a positive charge lowers every weight
  farray<double, 2> wplus(2, 1);
  m.weight_references(mol, values({0.0}), values({0.3}), wplus);
  EXPECT_LT(wplus(1, 1), w(1, 1));
  EXPECT_LT(wplus(2, 1), w(2, 1));
  // The Gaussian part is the same in both calls, so the ratio leaves only the charge factor. The
  // first four arguments are hydrogen's tanh parameters, followed by the reference charge and the
  // atom's charge.
  EXPECT_NEAR(wplus(1, 1) / w(1, 1), ondal_model::new_zeta(3.59492496, -3.59492496, 1.61471003, 0.91145542, 0.0, 0.3),
              1e-14);

  // only one derivative array: weights alone, the array keeps its contents
  wdcn.fill(9.0);
  // Derivatives are produced only when both arrays are given. The fill value of 9.0 reveals a
  // write to the single one.
  m.weight_references(mol, values({0.5}), values({0.0}), w, &wdcn, nullptr);
  EXPECT_EQ(wdcn(1, 1), 9.0);
}

TEST(D4Model, FarFromEveryReferenceTheLargestCoordinationNumberTakesTheWeight) {
  auto mol = dispersion_test::molecule({{28, 0, 0, 0}});
  auto m = model_of(mol);
  farray<double, 2> w(m.mref, 1), wdcn(m.mref, 1), wdq(m.mref, 1);
  // At a coordination number of 60 the Gaussians underflow: a distance of 50 at width 6 would give
  // exp(-15000), which is 0 in double precision. Normalising would then be 0/0, so the weights
  // have to come from the fallback to the largest coordination number.
  m.weight_references(mol, values({60.0}), values({0.0}), w, &wdcn, &wdq);
  double p1, p2, p3, p4;
  ondal_data_tanh::get_tanh_params(28, p1, p2, p3, p4);
  // References 3 and 4 share the largest coordination number, and so the weight: 1/2 each.
  for (int ir = 3; ir <= 4; ++ir)
    EXPECT_DOUBLE_EQ(w(ir, 1), 0.5 * ondal_model::new_zeta(p1, p2, p3, p4, m.q(ir, 1), 0.0)) << ir;
  EXPECT_EQ(w(1, 1), 0.0);
  EXPECT_EQ(w(2, 1), 0.0);
  // The fallback weight does not vary with the coordination number, so its derivative is exactly
  // 0.
  for (int ir = 1; ir <= 4; ++ir) EXPECT_EQ(wdcn(ir, 1), 0.0);

  // Without charge factors the weights sum to one for every element whose references tie at the
  // largest coordination number (Li, Be, Na, Mg, K, Ca, Ni, Rb, Sr, Cs, Ba), in both forms.
  for (const int z : {3, 4, 11, 12, 19, 20, 28, 37, 38, 55, 56}) {
    auto atom = dispersion_test::molecule({{z, 0, 0, 0}});
    auto mz = model_of(atom);
    const int nref = mz.ref(1);
    farray<double, 2> wz(mz.mref, 1);
    farray<double, 3> pz(mz.mref, 1, 1);
    for (int ir = 1; ir <= nref; ++ir) mz.q(ir, 1) = 0.0;  // charge factors of 1 at q = 0
    mz.weight_references(atom, values({60.0}), values({0.0}), wz);
    mz.weight_references_pair(atom, values({60.0}), values({0.0}), pz);
    double sum = 0.0, pair_sum = 0.0;
    int tied = 0;
    for (int ir = 1; ir <= nref; ++ir) {
      sum += wz(ir, 1), pair_sum += pz(ir, 1, 1);
      tied += wz(ir, 1) > 0.0;
    }
    EXPECT_NEAR(sum, 1.0, 1e-15) << z;
    EXPECT_NEAR(pair_sum, 1.0, 1e-15) << z;
    // The sum alone would also be 1 if one reference took everything; at least two positive
    // weights prove that the tie is shared.
    EXPECT_GE(tied, 2) << z;
  }
}

TEST(D4Model, SuperheavyElementsTakeAChargeFactorOfOne) {
  auto mol = dispersion_test::molecule({{112, 0, 0, 0}, {117, 0, 0, 5}});
  auto m = model_of(mol);
  farray<double, 2> w(1, 2), wdcn(1, 2), wdq(1, 2);
  // All tanh parameters are 0 for these elements, so the charge factor cannot be evaluated from
  // them. Nonzero charges of both signs show that it stays at 1 with a zero charge derivative.
  // With one reference each, the normalised weight is 1 at either coordination number.
  m.weight_references(mol, values({0.0, 1.0}), values({0.7, -0.4}), w, &wdcn, &wdq);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(w(1, i), 1.0);
    EXPECT_EQ(wdq(1, i), 0.0);
    EXPECT_TRUE(std::isfinite(wdcn(1, i)));
  }
}

TEST(D4Model, PairWeightsAreThePerAtomWeightsAtThePairWidth) {
  // The same per partner species (arrays sized by the call, reused with stale values in them), and
  // the atomic C6 of either form.
  auto mol = dispersion_test::molecule(dispersion_test::formamide_like());
  auto m = model_of(mol);
  const int n = mol.atom_count;
  const auto cn = coordination_numbers(mol, m);
  const auto q = values({0.2, -0.4, -0.3, 0.1, 0.15, 0.25});
  // The three species arrays start without extents, since weight_references_species sizes them
  // itself. The pair arrays are sized here.
  farray<double, 3> pw(m.mref, n, n), pdcn(m.mref, n, n), pdq(m.mref, n, n), sw, sdcn, sdq;
  m.weight_references_pair(mol, cn, q, pw, &pdcn, &pdq);
  m.weight_references_species(mol, cn, q, sw, &sdcn, &sdq);
  ASSERT_TRUE(sw.has_extents(m.mref, n, mol.species_count));
  // The second call finds arrays of the right size full of 99.0, so an entry it failed to reset
  // would show up in the comparisons below.
  for (auto* a : {&sw, &sdcn, &sdq}) a->fill(99.0);
  m.weight_references_species(mol, cn, q, sw, &sdcn, &sdq);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      // A copy of the model with its width replaced by the pair width makes the per-atom routine
      // the yardstick for both other forms. Atom b enters only through its species, which is why
      // one slot per partner species can replace one per partner atom.
      auto per_atom = m;
      const int t = mol.species_index(b);
      per_atom.wf = m.kpair(mol.species_index(a), t);
      farray<double, 2> w(m.mref, n), wdcn(m.mref, n), wdq(m.mref, n);
      per_atom.weight_references(mol, cn, q, w, &wdcn, &wdq);
      for (int i = 1; i <= m.mref; ++i) {
        // The comparisons are exact, so the three routines must carry out the same arithmetic in
        // the same order.
        EXPECT_EQ(pw(i, a, b), w(i, a));
        EXPECT_EQ(pdcn(i, a, b), wdcn(i, a));
        EXPECT_EQ(pdq(i, a, b), wdq(i, a));
        EXPECT_EQ(sw(i, a, t), w(i, a));
        EXPECT_EQ(sdcn(i, a, t), wdcn(i, a));
        EXPECT_EQ(sdq(i, a, t), wdq(i, a));
      }
    }
  farray<double, 2> c6p(n, n), dcnp(n, n), dqp(n, n), c6s(n, n), dcns(n, n), dqs(n, n);
  m.get_atomic_c6_pair(mol, pw, &pdcn, &pdq, c6p, &dcnp, &dqp);
  m.get_atomic_c6_species(mol, sw, &sdcn, &sdq, c6s, &dcns, &dqs);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      EXPECT_EQ(c6s(a, b), c6p(a, b));
      EXPECT_EQ(dcns(a, b), dcnp(a, b));
      EXPECT_EQ(dqs(a, b), dqp(a, b));
    }
}

// Weight and C6 derivatives against central differences in one atom's coordination number or charge.
TEST(D4Model, WeightAndC6DerivativesMatchFiniteDifferences) {
  auto mol = dispersion_test::molecule(dispersion_test::formamide_like());
  auto m = model_of(mol);
  const int n = mol.atom_count, mref = m.mref;
  const auto cn0 = coordination_numbers(mol, m);
  const auto q0 = values({0.2, -0.4, -0.3, 0.1, 0.15, 0.25});
  // Evaluates values only, with null derivative pointers, so the differences below do not depend
  // on the analytic code they check.
  auto eval = [&](const farray<double, 1>& cn, const farray<double, 1>& q, farray<double, 2>& c6,
                  farray<double, 2>& c6p, farray<double, 1>& alpha) {
    farray<double, 2> w(mref, n);
    farray<double, 3> pw(mref, n, n);
    m.weight_references(mol, cn, q, w);
    m.weight_references_pair(mol, cn, q, pw);
    m.get_atomic_c6(mol, w, nullptr, nullptr, c6);
    m.get_atomic_c6_pair(mol, pw, nullptr, nullptr, c6p);
    m.get_polarizibilities(mol, w, nullptr, nullptr, alpha);
  };
  farray<double, 2> w(mref, n), wdcn(mref, n), wdq(mref, n);
  farray<double, 3> pw(mref, n, n), pdcn(mref, n, n), pdq(mref, n, n);
  // The analytic derivatives are taken once at the undisturbed point; the loop below only moves
  // away from it and compares.
  m.weight_references(mol, cn0, q0, w, &wdcn, &wdq);
  m.weight_references_pair(mol, cn0, q0, pw, &pdcn, &pdq);
  farray<double, 2> c6(n, n), dc6dcn(n, n), dc6dq(n, n), c6p(n, n), dc6pdcn(n, n), dc6pdq(n, n);
  farray<double, 1> alpha(n), dadcn(n), dadq(n);
  m.get_atomic_c6(mol, w, &wdcn, &wdq, c6, &dc6dcn, &dc6dq);
  m.get_atomic_c6_pair(mol, pw, &pdcn, &pdq, c6p, &dc6pdcn, &dc6pdq);
  m.get_polarizibilities(mol, w, &wdcn, &wdq, alpha, &dadcn, &dadq);

  // The truncation error of a central difference grows with h^2, here 1e-10, and the rounding
  // error with about 1e-16 / h = 1e-11. Both lie well below the tolerance of 1e-8 for the weights.
  const double h = 1e-5;
  for (int x = 1; x <= n; ++x)
    for (int by_charge = 0; by_charge <= 1; ++by_charge) {
      // Fresh copies in each pass keep every other atom at its starting values, so a single
      // variable moves at a time.
      auto cnp = cn0, cnm = cn0, qp = q0, qm = q0;
      if (by_charge) {
        qp(x) += h, qm(x) -= h;
      } else {
        cnp(x) += h, cnm(x) -= h;
      }
      // the weights themselves, per atom and towards every partner
      farray<double, 2> wa(mref, n), wb(mref, n);
      farray<double, 3> pwa(mref, n, n), pwb(mref, n, n);
      m.weight_references(mol, cnp, qp, wa);
      m.weight_references(mol, cnm, qm, wb);
      m.weight_references_pair(mol, cnp, qp, pwa);
      m.weight_references_pair(mol, cnm, qm, pwb);
      for (int i = 1; i <= mref; ++i) {
        EXPECT_NEAR((by_charge ? wdq : wdcn)(i, x), (wa(i, x) - wb(i, x)) / (2 * h), 1e-8) << x << i;
        for (int j = 1; j <= n; ++j)
          EXPECT_NEAR((by_charge ? pdq : pdcn)(i, x, j), (pwa(i, x, j) - pwb(i, x, j)) / (2 * h), 1e-8) << x << i;
      }
      farray<double, 2> c6a(n, n), c6b(n, n), c6pa(n, n), c6pb(n, n);
      farray<double, 1> aa(n), ab(n);
      eval(cnp, qp, c6a, c6pa, aa);
      eval(cnm, qm, c6b, c6pb, ab);
      const auto& d = by_charge ? dc6dq : dc6dcn;
      const auto& dp = by_charge ? dc6pdq : dc6pdcn;
      for (int j = 1; j <= n; ++j) {
        // The tolerance is relative for large C6 and absolute below 1: a C6 of 25 allows 2.5e-5,
        // while a tiny one still allows 1e-6.
        const double scale = std::max(1.0, std::abs(c6(x, j)));
        // an atom paired with itself changes through both weights: twice the derivative
        const double factor = j == x ? 2.0 : 1.0;
        // d(x, j) is the derivative of c6(x, j) with respect to the variable of its first atom x,
        // the atom displaced here.
        EXPECT_NEAR(factor * d(x, j), (c6a(x, j) - c6b(x, j)) / (2 * h), 1e-6 * scale) << x << j << by_charge;
        EXPECT_NEAR(factor * dp(x, j), (c6pa(x, j) - c6pb(x, j)) / (2 * h), 1e-6 * scale) << x << j << by_charge;
      }
      // No factor of 2 is needed here, because a polarisability is linear in the weights of its
      // own atom.
      EXPECT_NEAR(by_charge ? dadq(x) : dadcn(x), (aa(x) - ab(x)) / (2 * h), 1e-7) << x;
    }
}

TEST(D4Model, AtomsWithoutReferencesHaveNoC6AndNoPolarisability) {
  auto mol = dispersion_test::molecule({{107, 0, 0, 0}, {1, 0, 0, 2}});
  auto m = model_of(mol);
  farray<double, 2> w(m.mref, 2), c6(2, 2);
  farray<double, 1> alpha(2);
  m.weight_references(mol, values({1.0, 1.0}), values({0.0, 0.0}), w);
  m.get_atomic_c6(mol, w, nullptr, nullptr, c6);
  m.get_polarizibilities(mol, w, nullptr, nullptr, alpha);
  EXPECT_EQ(c6(1, 1), 0.0);
  EXPECT_EQ(c6(1, 2), 0.0);
  // The hydrogen pair keeps its C6, so an atom without references does not spoil the results of
  // its neighbours.
  EXPECT_GT(c6(2, 2), 0.0);
  EXPECT_EQ(alpha(1), 0.0);
  // partial derivative arguments: only the C6, the given output untouched
  farray<double, 2> dc6dcn(2, 2), wdcn(m.mref, 2);
  dc6dcn.fill(4.0);
  m.get_atomic_c6(mol, w, &wdcn, nullptr, c6, &dc6dcn, nullptr);
  EXPECT_EQ(dc6dcn(2, 2), 4.0);
}

TEST(D4Model, ScalarWeightingFunctions) {
  // The form is exp(-wf * (cn - cnref)^2): 6 * 0.5^2 = 1.5.
  EXPECT_DOUBLE_EQ(ondal_model::weight_cn(6.0, 1.0, 0.5), std::exp(-1.5));
  const double h = 1e-6;
  const double fd = (ondal_model::new_zeta(1.9, -1.9, 0.19, 0.51, -0.2, 0.3 + h) -
                     ondal_model::new_zeta(1.9, -1.9, 0.19, 0.51, -0.2, 0.3 - h)) / (2 * h);
  // The derivative is taken in the last argument, the atom's charge, with the reference charge
  // fixed at -0.2.
  EXPECT_NEAR(ondal_model::new_dzeta(1.9, -1.9, 0.19, 0.51, -0.2, 0.3), fd, 1e-9);
  const double fdz = (ondal_model::zeta(3.0, 2.0, 1.0, 1.5 + h) - ondal_model::zeta(3.0, 2.0, 1.0, 1.5 - h)) / (2 * h);
  EXPECT_NEAR(ondal_model::dzeta(3.0, 2.0, 1.0, 1.5), fdz, 1e-8);
  EXPECT_EQ(ondal_model::dzeta(3.0, 2.0, 1.0, -1.0), 0.0);
  EXPECT_TRUE(ondal_model::is_exceptional(std::nan("")));
  EXPECT_TRUE(ondal_model::is_exceptional(-std::numeric_limits<double>::infinity()));
  // The largest finite double must still count as ordinary; only NaN and the infinities are
  // exceptional.
  EXPECT_FALSE(ondal_model::is_exceptional(std::numeric_limits<double>::max()));
}
