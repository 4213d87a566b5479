// The self-consistent dispersion container: set-up, the pair dispersion matrix, the charge-
// dependent two-body energy and potential, and the three-body term with its derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "dispersion/damping_atm.hpp"
#include "dispersion/disp_d4.hpp"
#include "molecules.hpp"

using vorn::farray;

namespace {

// Checks a dispersion container by building it from small molecules, letting update fill a cache
// for that geometry, and then reading energies, potentials and gradients through the same cache.
// The two-body part depends on charges passed at call time and runs in two modes, per-atom or
// per-pair weights, which leave different arrays in the cache. The three-body part is tested both
// through the container and by direct calls with hand-made C6 values. Expected numbers come from
// closed forms, from an independent sum over pairs, from central differences of the energy, or
// from a second route that must agree, often bit for bit. Outputs are frequently preset to odd
// values to show whether a call overwrites them or leaves them alone.
constexpr auto charges = dispersion_test::values;

// The container as the SCF builds it (pair weights, vorn charges, s8 and a1 of a parameter file).
lumeno_disp_d4::d4_dispersion container(const std::vector<dispersion_test::atom>& atoms, bool pair = true) {
  lumeno_disp_d4::d4_dispersion d;
  // After the charge 0.0 come s6 = 1.0, s8 = 2.4, s9 = 1.75, a1 = 0.52 and a2 = 0.0, in the order
  // the constructor test below confirms. With a2 at zero the damping radius is a1 times a square
  // root alone, which the pair-sum test relies on, and the nonzero s9 keeps the three-body term
  // switched on.
  lumeno_disp_d4::new_d4_dispersion(d, dispersion_test::numbers(atoms), dispersion_test::coordinates(atoms), 0.0,
                                    1.0, 2.4, 1.75, 0.52, 0.0, 0.0, 0.0, pair, 3);
  return d;
}

// The cache must already have been updated for the geometry of d. It is taken by non-const
// reference because get_energy works in it, so successive calls with different charges can share
// one update.
double energy_of(const lumeno_disp_d4::d4_dispersion& d, lumeno_disp_cache::dispersion_cache& cache,
                 const farray<double, 1>& q) {
  double e = 0;
  d.get_energy(cache, q, e);
  return e;
}

}  // namespace

TEST(DispersionContainer, ConstructorFixesAlpAndTheCutoffs) {
  lumeno_disp_d4::d4_dispersion d;
  const auto atoms = dispersion_test::water();
  // Neighbouring arguments differ in value, so swapping two of them would fail a check below. alp
  // and the cutoffs are not passed in; the constructor has to supply 16 and 30, 60 and 20 itself.
  lumeno_disp_d4::new_d4_dispersion(d, dispersion_test::numbers(atoms), dispersion_test::coordinates(atoms), -1.0,
                                    0.9, 2.0, 1.5, 0.4, 4.5, 1.0, 2.0, true, 2);
  EXPECT_EQ(d.damping.s6, 0.9);
  EXPECT_EQ(d.damping.s8, 2.0);
  EXPECT_EQ(d.damping.s9, 1.5);
  EXPECT_EQ(d.damping.a1, 0.4);
  EXPECT_EQ(d.damping.a2, 4.5);
  EXPECT_EQ(d.damping.alp, 16.0);
  EXPECT_EQ(d.cutoffs.cn_cutoff, 30.0);
  EXPECT_EQ(d.cutoffs.two_body_cutoff, 60.0);
  EXPECT_EQ(d.cutoffs.three_body_cutoff, 20.0);
  EXPECT_TRUE(d.use_pair_weights);
  EXPECT_EQ(d.molecule.charge, -1.0);
  EXPECT_EQ(d.molecule.periodic(1), 0);
  EXPECT_EQ(d.model.ga, 1.0);
  EXPECT_EQ(d.model.gc, 2.0);
  EXPECT_EQ(d.model.wf, 6.0);
}

// The matrix is indexed (reference of a, atom a, reference of b, atom b). Symmetry therefore means
// swapping both index pairs together, and it is required exactly, not within a tolerance.
TEST(DispersionContainer, PairMatrixIsSymmetricWithEmptyDiagonalBlocksAndStableUpdates) {
  // Per-atom weights keep the full matrix; pair weights keep the pair damping it is made of, and
  // the matrix they imply is the same.
  auto d = container(dispersion_test::formamide_like(), false);
  lumeno_disp_cache::dispersion_cache cache;
  d.update(cache);
  const auto& m = cache.disp_matrix;
  const int n = d.molecule.atom_count, mref = d.model.mref;
  ASSERT_EQ(m.extent(1), mref);
  ASSERT_EQ(m.extent(4), n);
  EXPECT_TRUE(cache.ref_weights.allocated());
  EXPECT_FALSE(cache.pair_damping.allocated());
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      for (int i = 1; i <= mref; ++i)
        for (int j = 1; j <= mref; ++j) {
          EXPECT_EQ(m(i, a, j, b), m(j, b, i, a));
          // An atom has no dispersion with itself in a molecule, so the whole block a == b must
          // stay zero.
          if (a == b) {
            EXPECT_EQ(m(i, a, j, b), 0.0);
          }
          // mref is the common width for all elements, while ref gives how many references an
          // element really has. The slots past that number are padding and must be zero, or they
          // would add energy for references that do not exist.
          const bool beyond = i > d.model.ref(d.molecule.species_index(a)) ||
                              j > d.model.ref(d.molecule.species_index(b));
          if (beyond) {
            EXPECT_EQ(m(i, a, j, b), 0.0);
          }
        }
  // Taken before the second update overwrites the cache. If update added to the old contents
  // instead of replacing them, the values would come out doubled and the exact comparison would
  // fail.
  const auto first = m;
  const auto cn = cache.atom_cn;
  d.update(cache);
  EXPECT_EQ(cache.disp_matrix.extent(2), n);
  for (vorn::index_t k = 0; k < first.size(); ++k) EXPECT_EQ(cache.disp_matrix.data()[k], first.data()[k]);
  for (int a = 1; a <= n; ++a) EXPECT_EQ(cache.atom_cn(a), cn(a));

  auto dp = container(dispersion_test::formamide_like());
  lumeno_disp_cache::dispersion_cache pc;
  dp.update(pc);
  EXPECT_TRUE(pc.pair_weights.allocated());
  EXPECT_FALSE(pc.disp_matrix.allocated());
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      // Pair mode stores one damping factor per atom pair instead of a block of references.
      // Multiplying it by the model's C6 for a reference pair must reproduce the full matrix
      // element exactly, so both modes rest on the same damping.
      EXPECT_EQ(pc.pair_damping(a, b), pc.pair_damping(b, a));
      const int za = d.molecule.species_index(a), zb = d.molecule.species_index(b);
      for (int i = 1; i <= d.model.ref(za); ++i)
        for (int j = 1; j <= d.model.ref(zb); ++j)
          EXPECT_EQ(pc.pair_damping(a, b) * d.model.c6(i, j, za, zb), m(i, a, j, b));
    }
}

TEST(DispersionContainer, ACacheReusedForALargerMoleculeIsSizedAnew) {
  // A 2-atom container's cache, then a 4-atom one's: the same results as with a fresh cache.
  const auto small = container({{1, 0, 0, 0}, {1, 0, 0, 1.4}});
  const auto large = container({{6, 0, 0, 0}, {8, 0, 0, 2.2}, {1, 1.9, 0, -0.5}, {1, -1.9, 0, -0.5}});
  for (const bool pair : {true, false}) {
    SCOPED_TRACE(pair ? "pair weights" : "atom weights");
    auto a = small, b = large;
    // The mode is switched on the copies before any update, so that update chooses which arrays to
    // fill from the new flag.
    a.use_pair_weights = b.use_pair_weights = pair;
    lumeno_disp_cache::dispersion_cache reused, fresh;
    a.update(reused);
    // Running the energy as well as the update means that whatever the energy call leaves in the
    // cache is also two-atom data when the larger molecule arrives.
    energy_of(a, reused, charges({0.0, 0.0}));
    b.update(reused);
    b.update(fresh);
    // The atom count sits in a different dimension in each mode: the second of pair_damping, the
    // fourth of disp_matrix. Both must have grown from 2 to 4.
    EXPECT_EQ(pair ? reused.pair_damping.extent(2) : reused.disp_matrix.extent(4), 4);
    EXPECT_EQ(reused.cn_dr.extent(3), 4);
    const auto q = charges({0.1, -0.3, 0.1, 0.1});
    EXPECT_EQ(energy_of(b, reused, q), energy_of(b, fresh, q));
  }
}

// The SCF's update without derivatives: the same coordination numbers, energies and potential bit
// for bit, no derivative arrays (a cache that held them gives them up), and no gradient from it.
TEST(DispersionContainer, AnUpdateWithoutDerivativesGivesTheSameNumbersAndHoldsNone) {
  const auto d = container(dispersion_test::formamide_like());
  const int n = d.molecule.atom_count;
  lumeno_disp_cache::dispersion_cache with, without;
  d.update(with);
  // The first update fills the derivative arrays and the second must release them. With the second
  // call alone, the checks below would only show that they were not created.
  d.update(without);
  d.update(without, false);
  EXPECT_FALSE(without.cn_dr.allocated());
  EXPECT_FALSE(without.cn_dstrain.allocated());
  for (int a = 1; a <= n; ++a) EXPECT_EQ(without.atom_cn(a), with.atom_cn(a)) << a;
  farray<double, 1> q(n), v1(n), v2(n);
  // Gives 0.0, 0.1, -0.1 and then the same again over the six atoms, so charges of both signs and
  // zero are covered.
  for (int a = 1; a <= n; ++a) q(a) = 0.1 * (a % 3) - 0.1;
  EXPECT_EQ(energy_of(d, without, q), energy_of(d, with, q));
  d.get_potential(with, q, v1);
  d.get_potential(without, q, v2);
  for (int a = 1; a <= n; ++a) EXPECT_EQ(v2(a), v1(a)) << a;
  double e1 = 0.0, e2 = 0.0;
  d.get_dispersion_nonsc(with, e1);
  d.get_dispersion_nonsc(without, e2);
  EXPECT_EQ(e2, e1);
  farray<double, 2> g(3, n), sigma(3, 3);
  // The gradient needs the coordination number derivatives that this cache no longer holds, so
  // asking for it must throw rather than return a gradient without that contribution.
  EXPECT_THROW(d.get_dispersion_nonsc(without, e2, &g, &sigma), std::logic_error);
}

TEST(DispersionContainer, TwoBodyCutoffAndCoincidentAtoms) {
  const struct {
    double r;
    bool coupled;
  } cases[] = {{59.5, true}, {60.5, false}, {0.0, false}};
  // The distances 59.5 and 60.5 bracket the 60 Bohr two-body cutoff. At distance 0.0 the pair must
  // be left out altogether, although damping alone would keep its factor finite.
  for (const auto& c : cases) {
    auto d = container({{6, 0, 0, 0}, {8, 0, 0, c.r}});
    lumeno_disp_cache::dispersion_cache cache;
    d.update(cache);
    double sum = 0;
    // Absolute values are summed so that entries of opposite sign could not cancel and pass for an
    // uncoupled pair.
    for (double v : cache.pair_damping) sum += std::abs(v);
    EXPECT_EQ(sum > 0.0, c.coupled) << c.r;
  }
  auto single = container({{26, 1, 2, 3}});
  lumeno_disp_cache::dispersion_cache cache;
  single.update(cache);
  farray<double, 1> vat(1);
  // The preset 5.0 has to become 0.0, which shows that get_potential stores its result even when
  // there is no pair to loop over.
  vat(1) = 5.0;
  single.get_potential(cache, charges({0.3}), vat);
  EXPECT_EQ(energy_of(single, cache, charges({0.3})), 0.0);
  EXPECT_EQ(vat(1), 0.0);

  // no atoms at all: empty arrays and zero energies in both modes
  for (bool pair : {true, false}) {
    auto empty = container({}, pair);
    lumeno_disp_cache::dispersion_cache c;
    empty.update(c);
    // Only one of the two arrays belongs to the current mode, and the sum asks that neither holds
    // an element.
    EXPECT_EQ(c.disp_matrix.size() + c.pair_damping.size(), 0);
    farray<double, 1> none(0);
    // Starting from 1.0 shows that the energies are set to zero even when there are no atoms, not
    // just left as they were.
    double e2 = 1.0, e3 = 1.0;
    empty.get_energy(c, none, e2);
    empty.get_potential(c, none, none);
    empty.get_dispersion_nonsc(c, e3);
    EXPECT_EQ(e2, 0.0);
    EXPECT_EQ(e3, 0.0);
  }
}

// The pair-mode energy is the rational-damped sum over atom pairs with the C6 of the model.
TEST(DispersionContainer, TwoBodyEnergyIsTheDampedPairSum) {
  auto d = container(dispersion_test::water());
  lumeno_disp_cache::dispersion_cache cache;
  d.update(cache);
  const auto q = charges({-0.5, 0.25, 0.25});
  double e = 7.0;
  d.get_energy(cache, q, e);
  const double e_again = energy_of(d, cache, q);
  EXPECT_EQ(e, e_again);  // stored, not added

  const auto& mol = d.molecule;
  farray<double, 3> pw(d.model.mref, 3, 3);
  // The weights and the C6 are rebuilt here outside get_energy, from the cached coordination
  // numbers and the same charges, so the check does not reuse the energy's own intermediate
  // results. The null pointers in the next call leave out the C6 derivatives.
  d.model.weight_references_pair(mol, cache.atom_cn, q, pw);
  farray<double, 2> c6(3, 3);
  d.model.get_atomic_c6_pair(mol, pw, nullptr, nullptr, c6);
  double expected = 0;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b < a; ++b) {
      const int za = mol.species_index(a), zb = mol.species_index(b);
      const double rr = 3.0 * d.model.r4r2(za) * d.model.r4r2(zb);
      const double r0 = d.damping.a1 * std::sqrt(rr);
      double r2 = 0;
      for (int c = 1; c <= 3; ++c) r2 += std::pow(mol.xyz(c, a) - mol.xyz(c, b), 2);
      // With r2 the squared distance, its cube is R^6 and its fourth power R^8. For O-H, r2 =
      // 1.4309^2 + 1.1084^2, about 3.276, so R^6 is about 35.2. The second term is the C8 part: C8
      // is C6 times rr, scaled by s8 = 2.4. The factor s6 is 1 and is left out.
      expected -= c6(a, b) * (1.0 / (std::pow(r2, 3) + std::pow(r0, 6)) + 2.4 * rr / (std::pow(r2, 4) + std::pow(r0, 8)));
    }
  EXPECT_NEAR(e, expected, 1e-14 * std::abs(expected));
  EXPECT_LT(e, 0.0);
}

TEST(DispersionContainer, PotentialIsTheChargeDerivativeOfTheEnergyInBothModes) {
  for (bool pair : {true, false}) {
    auto d = container(dispersion_test::formamide_like(), pair);
    lumeno_disp_cache::dispersion_cache cache;
    d.update(cache);
    const auto q = charges({0.3, -0.45, -0.5, 0.2, 0.25, 0.2});
    farray<double, 1> vat(6);
    // The 99.0 would remain in any entry that get_potential skipped, and would shift every entry
    // if it added to the array instead of storing.
    vat.fill(99.0);
    d.get_potential(cache, q, vat);
    const double h = 1e-5;
    for (int a = 1; a <= 6; ++a) {
      auto qp = q, qm = q;
      qp(a) += h, qm(a) -= h;
      // Only the charge changes, so one update serves all of these energies. The central
      // difference has an error of order h squared, about 1e-10 here, which the tolerance below
      // leaves room for.
      const double fd = (energy_of(d, cache, qp) - energy_of(d, cache, qm)) / (2 * h);
      EXPECT_NEAR(vat(a), fd, 1e-9 * std::max(1.0, std::abs(fd)) + 1e-12) << (pair ? "pair " : "atom ") << a;
      EXPECT_NE(vat(a), 99.0);
    }
  }
}

TEST(DispersionContainer, BothModesAgreeWhenEveryPairWidthIsTheGlobalOne) {
  auto pair = container(dispersion_test::formamide_like(), true);
  auto atom = container(dispersion_test::formamide_like(), false);
  // Replaces each pair's own width with the global one before the cache is filled, which removes
  // the difference between the two weightings. The modes still sum in a different order, hence a
  // tolerance of 1e-15 instead of equality.
  pair.model.kpair.fill(pair.model.wf);
  lumeno_disp_cache::dispersion_cache cp, ca;
  pair.update(cp);
  atom.update(ca);
  const auto q = charges({0.3, -0.45, -0.5, 0.2, 0.25, 0.2});
  EXPECT_NEAR(energy_of(pair, cp, q), energy_of(atom, ca, q), 1e-15);
  farray<double, 1> vp(6), va(6);
  pair.get_potential(cp, q, vp);
  atom.get_potential(ca, q, va);
  for (int a = 1; a <= 6; ++a) EXPECT_NEAR(vp(a), va(a), 1e-15);
}

// With a1 = a2 = 0 there is no damping radius, and with all C6 and the strength at 1 the energy
// reduces to the bare angular factor. Any deviation then points to the geometry part.
TEST(ThreeBody, EquilateralAndCollinearTriplesFollowTheClosedForm) {
  farray<double, 1> r4r2(1);
  r4r2(1) = 1.0;
  farray<double, 2> c6(3, 3), trans(3, 1);
  c6.fill(1.0);
  const double r = 3.0;
  // equilateral: ang = 3/8 * R^6 / R^9 + 1/R^9 = 1.375 / R^9, one third on each atom
  auto tri = dispersion_test::molecule({{6, 0, 0, 0}, {6, r, 0, 0}, {6, 0.5 * r, 0.5 * std::sqrt(3.0) * r, 0}});
  farray<double, 1> e(3);
  ondal_damping_atm::get_atm_dispersion(tri, trans, 20.0, 1.0, 0.0, 0.0, 16.0, r4r2, c6, nullptr, nullptr, e);
  // For R = 3, R^9 is 19683, so the triple gives about 6.986e-5 and each atom gets about 2.329e-5.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(e(i), 1.375 / std::pow(r, 9) / 3.0, 1e-16);
  // collinear at 0, R, 2R: 3 cos(a) cos(b) cos(c) = -3 (angles 0, 0, pi), so
  // ang = 1/r^3 - 3/r^3 with r^3 = (R R 2R)^3: attractive
  auto line = dispersion_test::molecule({{6, 0, 0, 0}, {6, r, 0, 0}, {6, 2 * r, 0, 0}});
  e.fill(0.0);
  ondal_damping_atm::get_atm_dispersion(line, trans, 20.0, 1.0, 0.0, 0.0, 16.0, r4r2, c6, nullptr, nullptr, e);
  // The product of the sides is 3 * 3 * 6 = 54 and its cube 157464, so the expected energy is
  // about -1.270e-5.
  const double expected = (1.0 - 3.0) / std::pow(2 * r * r * r, 3);
  EXPECT_NEAR(e(1) + e(2) + e(3), expected, 1e-16);
  EXPECT_LT(expected, 0.0);
  // one derivative argument missing: energy alone, the other outputs untouched
  farray<double, 2> dc6(3, 3), grad(3, 3), sigma(3, 3);
  farray<double, 1> dedcn(3);
  dc6.fill(0.1);
  grad.fill(2.0);
  e.fill(0.0);
  // The charge derivative is the null argument here. One missing output is enough to turn off all
  // the derivatives, so the 2.0 in grad has to survive.
  ondal_damping_atm::get_atm_dispersion(tri, trans, 20.0, 1.0, 0.0, 0.0, 16.0, r4r2, c6, &dc6, &dc6, e, &dedcn,
                                        nullptr, &grad, &sigma);
  EXPECT_NEAR(e(1), 1.375 / std::pow(r, 9) / 3.0, 1e-16);
  for (double g : grad) EXPECT_EQ(g, 2.0);
  for (double v : dedcn) EXPECT_EQ(v, 0.0);
  // s9 = 0: nothing changes
  e.fill(0.5);
  ondal_damping_atm::get_atm_dispersion(tri, trans, 20.0, 1e-17, 0.0, 0.0, 16.0, r4r2, c6, nullptr, nullptr, e);
  EXPECT_EQ(e(1), 0.5);
  // The factor is 1/6 when all three indices are equal, 1/2 when two are, and 1 when all differ.
  // The middle case uses 2, 3, 2 so that the equal indices are not neighbours.
  EXPECT_EQ(ondal_damping_atm::triple_scale(2, 2, 2), 1.0 / 6.0);
  EXPECT_EQ(ondal_damping_atm::triple_scale(2, 3, 2), 0.5);
  EXPECT_EQ(ondal_damping_atm::triple_scale(1, 2, 3), 1.0);
}

TEST(ThreeBody, SidesAtTheCutoffCountAndCoincidentAtomsDoNot) {
  farray<double, 1> r4r2(1);
  r4r2(1) = 1.0;
  farray<double, 2> c6(3, 3), trans(3, 1);
  c6.fill(1.0);
  const struct {
    double side;
    double cutoff;
    // Legs of 4 and 3 give a longest side of exactly 5. A cutoff of 5 still includes the triple,
    // while one shorter by 1e-9 drops it, so the comparison is inclusive and one side that is too
    // long removes the whole triple.
    bool counts;
  } cases[] = {{4.0, 5.0, true}, {4.0, 5.0 - 1e-9, false}};  // the 3-4-5 triangle's longest side
  for (const auto& c : cases) {
    auto tri = dispersion_test::molecule({{6, 0, 0, 0}, {6, c.side, 0, 0}, {6, 0, 3.0, 0}});
    farray<double, 1> e(3);
    ondal_damping_atm::get_atm_dispersion(tri, trans, c.cutoff, 1.0, 0.0, 0.0, 16.0, r4r2, c6, nullptr, nullptr, e);
    EXPECT_EQ(e(1) != 0.0, c.counts) << c.cutoff;
  }
  // Two atoms 1e-9 apart count as coincident. Without that rule the undamped factor 1/(1e-9 * 3 *
  // 3)^3, about 1.4e24, would swamp everything else.
  auto close = dispersion_test::molecule({{6, 0, 0, 0}, {6, 1e-9, 0, 0}, {6, 0, 3.0, 0}});
  farray<double, 1> e(3);
  ondal_damping_atm::get_atm_dispersion(close, trans, 20.0, 1.0, 0.0, 0.0, 16.0, r4r2, c6, nullptr, nullptr, e);
  EXPECT_EQ(e(1), 0.0);
}

// The energy of a molecule alone (taken pair by pair) against the energy of the call with every
// derivative, which runs over all triples and their weights: six atoms of four elements with C6 of
// all sizes, one pair beyond the cutoff and one C6 of zero.
TEST(ThreeBody, EnergyAloneEqualsTheEnergyOfTheDerivativeCall) {
  const auto atoms = dispersion_test::formamide_like();
  auto mol = dispersion_test::molecule(atoms);
  const int n = static_cast<int>(atoms.size());
  farray<double, 1> r4r2(mol.species_count);
  // Indexed by species, not by atom: the four elements get 2.2, 2.9, 3.6 and 4.3, so a mixed-up
  // species index changes the result.
  for (int z = 1; z <= mol.species_count; ++z) r4r2(z) = 1.5 + 0.7 * z;
  farray<double, 2> c6(n, n), dc6(n, n), trans(3, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) c6(i, j) = 3.0 + 2.0 * (i + j) + 0.5 * i * j, dc6(i, j) = 0.1;
  // Both halves are cleared to keep the matrix symmetric. Triples containing atoms 3 and 4 then
  // have no strength, and both routes must handle that zero.
  c6(3, 4) = c6(4, 3) = 0.0;
  const double cutoff = 5.8;  // the two farthest atoms, O and the second H (5.9 Bohr apart), are beyond it
  farray<double, 1> alone(n), with(n), dedcn(n), dedq(n);
  farray<double, 2> grad(3, n), sigma(3, 3);
  ondal_damping_atm::get_atm_dispersion(mol, trans, cutoff, 1.2, 0.4, 4.0, 16.0, r4r2, c6, nullptr, nullptr, alone);
  ondal_damping_atm::get_atm_dispersion(mol, trans, cutoff, 1.2, 0.4, 4.0, 16.0, r4r2, c6, &dc6, &dc6, with, &dedcn,
                                        &dedq, &grad, &sigma);
  double total = 0.0;
  for (int i = 1; i <= n; ++i) {
    // The tolerance is relative because the two routes add the same triples in a different order,
    // which may change the last digits.
    EXPECT_NEAR(alone(i), with(i), 1e-14 * std::fabs(with(i))) << i;
    total += with(i);
  }
  // Guards against a hollow pass in which both calls returned nothing but zeros.
  EXPECT_NE(total, 0.0);
}

// Gradient and virial of the three-body energy, through the C6 and the coordination numbers,
// against central differences of the energy.
TEST(ThreeBody, GradientAndVirialMatchFiniteDifferences) {
  const auto atoms = dispersion_test::formamide_like();
  auto d = container(atoms);
  lumeno_disp_cache::dispersion_cache cache;
  d.update(cache);
  const int n = d.molecule.atom_count;
  farray<double, 2> gradient(3, n), sigma(3, 3);
  double e0 = 0;
  d.get_dispersion_nonsc(cache, e0, &gradient, &sigma);
  EXPECT_GT(std::abs(e0), 0.0);

  // Each displaced geometry gets a new container and a fresh cache, so the coordination numbers
  // and the C6 follow the atoms. Reusing the old cache would leave those contributions out of the
  // numerical derivative.
  auto energy_at = [&](const std::vector<dispersion_test::atom>& moved) {
    auto dd = container(moved);
    lumeno_disp_cache::dispersion_cache c;
    dd.update(c);
    double e = 0;
    dd.get_dispersion_nonsc(c, e);
    return e;
  };
  const double h = 2e-5;
  double gmax = 0, smax = 0;
  // The largest components set the scale of the tolerances, so that small components are not held
  // to a relative accuracy that the differences cannot reach.
  for (double g : gradient) gmax = std::max(gmax, std::abs(g));
  for (double g : sigma) smax = std::max(smax, std::abs(g));
  double total[3] = {0, 0, 0};
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) {
      auto plus = atoms, minus = atoms;
      // Pointers to the three coordinates let the loop index c choose which one to move.
      double* p[3] = {&plus[i - 1].x, &plus[i - 1].y, &plus[i - 1].z_};
      double* m[3] = {&minus[i - 1].x, &minus[i - 1].y, &minus[i - 1].z_};
      *p[c - 1] += h;
      *m[c - 1] -= h;
      const double fd = (energy_at(plus) - energy_at(minus)) / (2 * h);
      EXPECT_NEAR(gradient(c, i), fd, 1e-7 * gmax) << i << c;
      total[c - 1] += gradient(c, i);
    }
  // Moving the whole molecule does not change its energy, so the forces along each axis must
  // cancel.
  for (double t : total) EXPECT_NEAR(t, 0.0, 1e-14);
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) {
      auto plus = atoms, minus = atoms;
      for (std::size_t k = 0; k < atoms.size(); ++k) {
        // The position is read from the undeformed atoms, so each strain step is linear in h. For
        // a = 1 and b = 2, each x changes by h times y, and the slope of the energy is sigma(1,
        // 2).
        const double xb[3] = {atoms[k].x, atoms[k].y, atoms[k].z_};
        double* p[3] = {&plus[k].x, &plus[k].y, &plus[k].z_};
        double* m[3] = {&minus[k].x, &minus[k].y, &minus[k].z_};
        *p[a - 1] += h * xb[b - 1];
        *m[a - 1] -= h * xb[b - 1];
      }
      const double fd = (energy_at(plus) - energy_at(minus)) / (2 * h);
      EXPECT_NEAR(sigma(a, b), fd, 1e-7 * smax) << a << b;
      // Rotating the molecule leaves its energy unchanged, which makes the virial symmetric.
      EXPECT_NEAR(sigma(a, b), sigma(b, a), 1e-15);
    }
}

TEST(ThreeBody, EnergyIsStoredAndIgnoresTheScfChargesAndLoneDerivativeArrays) {
  auto d = container(dispersion_test::formamide_like());
  lumeno_disp_cache::dispersion_cache cache;
  d.update(cache);
  // The two calls start from 3.0 and 0.0 and must still agree, which shows that the energy is
  // stored and not added.
  double e1 = 3.0, e2 = 0.0;
  d.get_dispersion_nonsc(cache, e1);
  // the charge-dependent operations between two calls change nothing
  double e2b = 0;
  d.get_energy(cache, charges({0.3, -0.45, -0.5, 0.2, 0.25, 0.2}), e2b);
  farray<double, 2> gradient(3, 6);
  gradient.fill(1.0);
  // A gradient without its sigma counts as no derivative request: the energy is still returned and
  // the gradient keeps its 1.0.
  d.get_dispersion_nonsc(cache, e2, &gradient, nullptr);
  EXPECT_EQ(e1, e2);
  for (double g : gradient) EXPECT_EQ(g, 1.0);

  // Two atoms cannot form a triple. In the second molecule the hydrogen at 23.0 is 20.8 Bohr from
  // the oxygen, just past the three-body cutoff, so its only triple drops out.
  for (const auto& atoms : {std::vector<dispersion_test::atom>{{6, 0, 0, 0}, {8, 0, 0, 2.2}},
                            std::vector<dispersion_test::atom>{{6, 0, 0, 0}, {8, 0, 0, 2.2}, {1, 0, 0, 23.0}}}) {
    auto small = container(atoms);
    lumeno_disp_cache::dispersion_cache c;
    small.update(c);
    double e = 1.0;
    small.get_dispersion_nonsc(c, e);
    EXPECT_EQ(e, 0.0) << atoms.size();  // no triple within 20 Bohr
  }
}

// Every element 1..118 in one molecule: the derived tables keep every result finite, also for the
// elements without references (104..111, no C6) and those without charge scaling (112..118).
TEST(DispersionContainer, EveryElementGivesFiniteEnergiesPotentialsAndGradients) {
  std::vector<dispersion_test::atom> atoms;
  for (int z = 1; z <= 118; ++z) {
    const int k = z - 1;
    // Places the atoms on a grid with 4 Bohr spacing, five along x and five along y per layer.
    // Element 118 has k = 117 and lands at (8, 12, 16), and no two elements share a site.
    atoms.push_back({z, 4.0 * (k % 5), 4.0 * ((k / 5) % 5), 4.0 * (k / 25)});
  }
  for (bool pair : {true, false}) {
    auto d = container(atoms, pair);
    lumeno_disp_cache::dispersion_cache cache;
    d.update(cache);
    farray<double, 1> q(118), vat(118);
    // Charges run from -0.3 to 0.3 in a cycle of seven, so neighbouring elements are charged
    // differently.
    for (int i = 1; i <= 118; ++i) q(i) = 0.1 * ((i % 7) - 3);
    double e2 = 0, e3 = 0;
    d.get_energy(cache, q, e2);
    d.get_potential(cache, q, vat);
    farray<double, 2> gradient(3, 118), sigma(3, 3);
    // Both derivative arrays are passed, since leaving one out would skip the gradient and leave
    // nothing to check.
    d.get_dispersion_nonsc(cache, e3, &gradient, &sigma);
    EXPECT_TRUE(std::isfinite(e2));
    // Finiteness alone would also accept zero, so the sign check confirms that the attraction was
    // really summed.
    EXPECT_LT(e2, 0.0);
    EXPECT_TRUE(std::isfinite(e3));
    for (double v : vat) EXPECT_TRUE(std::isfinite(v));
    for (double g : gradient) EXPECT_TRUE(std::isfinite(g));
    for (double s : sigma) EXPECT_TRUE(std::isfinite(s));
  }
}
