// The EEQ charge front end and the dispersion drivers: derivatives against central differences,
// extensivity, the charge independence of the three-body term, the properties the drivers use,
// and the structures they refuse.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <stdexcept>

#include "dispersion/cutoff.hpp"
#include "dispersion/model.hpp"
#include "dispersion/published_molecules.hpp"
#include "dispersion_frontends/charge.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/disp.hpp"
#include "dispersion_frontends/ondal.hpp"
#include "systems.hpp"

namespace {

using frontend_test::total;
using ondal_damping_rational::rational_damping_param;
using ondal_disp::distance_cutoffs;
using vorn::farray;
using zavo_io_structure::structure_type;

// The flat entry test passes the first five values again as literals and expects equal energies,
// so the two places have to change together.
const rational_damping_param b3lyp(1.0, 2.02929367, 1.0, 0.40868035, 4.53807137, 16.0);
// Serves as the set of standard cutoffs: the flat entry test compares against it, and the test of
// too small cells needs its long reach to provoke the refusal.
const distance_cutoffs molecule_cutoffs{30.0, 60.0, 20.0};
const distance_cutoffs cell_cutoffs{10.0, 14.0, 9.0};  // small, so the differences stay quick

struct system_case {
  const char* name;
  structure_type mol;
  distance_cutoffs cutoff;
};

std::vector<system_case> systems() {
  return {{"molecule", dispersion_test::molecule(dispersion_test::formamide_like()), molecule_cutoffs},
          {"one-atom cell", frontend_test::one_atom_cell(), cell_cutoffs},
          {"two-atom cell", frontend_test::two_atom_cell(), cell_cutoffs}};
}

// No pair or triple within a difference step of the dispersion cutoffs. (The counting functions
// of the coordination numbers are below 1e-100 at their cutoffs, so crossing those changes nothing.)
void expect_clear_of_cutoffs(const system_case& s) {
  // ASSERT_GT returns from the function it stands in, which must therefore be void; a failure here
  // ends the helper and marks the calling test as failed.
  ASSERT_GT(frontend_test::distance_to_cutoffs(s.mol, {s.cutoff.two_body, s.cutoff.three_body}),
            frontend_test::cutoff_margin);
}

ondal_model::d4_model model_of(const structure_type& mol) {
  ondal_model::d4_model disp;
  ondal_model::new_d4_model(disp, mol);
  return disp;
}

// Builds the model and solves for the charges anew for each structure. Differences of this energy
// therefore contain the response of charges and coordination numbers to a displacement, which the
// analytic gradient has to include.
double eeq_dispersion(const structure_type& mol, const distance_cutoffs& cutoff) {
  double e = 0.0;
  ondal_disp::get_dispersion(mol, model_of(mol), b3lyp, cutoff, e);
  return e;
}

// Both energies with the given charges, summed.
double fixed_charge_dispersion(const structure_type& mol, const distance_cutoffs& cutoff, const farray<double, 1>& q,
                               bool pair) {
  // Keeps q as given for every displaced structure, so differences of this sum hold no charge
  // response, unlike those of eeq_dispersion.
  double e2 = 0.0, e3 = 0.0;
  ondal::get_dispersion(mol, model_of(mol), b3lyp, cutoff, q, pair, e2, e3);
  return e2 + e3;
}

TEST(ChargeFrontEnd, ChargeDerivativesMatchCentralDifferences) {
  for (const auto& s : systems()) {
    if (s.mol.atom_count < 2) continue;  // a lone atom in its cell is always neutral
    SCOPED_TRACE(s.name);
    expect_clear_of_cutoffs(s);
    const int n = s.mol.atom_count;
    farray<double, 1> q;
    farray<double, 3> dqdr, dqdL;
    ondal_charge::get_charges(s.mol, q, &dqdr, &dqdL);
    for (int k = 1; k <= n; ++k) {
      // Presents the charge of atom k as a scalar function of the structure, so the difference
      // helpers written for energies serve here unchanged.
      auto charge_k = [&](const structure_type& m) {
        farray<double, 1> qm;
        ondal_charge::get_charges(m, qm);
        return qm(k);
      };
      const auto num_r = frontend_test::numeric_gradient(s.mol, charge_k, 2e-5);
      const auto num_L = frontend_test::numeric_virial(s.mol, charge_k, 2e-5);
      farray<double, 2> ana_r(3, n), ana_L(3, 3);
      // The last index of dqdr names the atom whose charge changes, the middle one the atom that
      // moves. Fixing k gives a 3 by n matrix laid out like an energy gradient; dqdL is cut the
      // same way below.
      for (int j = 1; j <= n; ++j)
        for (int c = 1; c <= 3; ++c) ana_r(c, j) = dqdr(c, j, k);
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) ana_L(a, b) = dqdL(a, b, k);
      frontend_test::expect_matches(ana_r, num_r);
      frontend_test::expect_matches(ana_L, num_L);
    }
  }
}

TEST(ChargeFrontEnd, OnlyOneDerivativeArrayGivesChargesAlone) {
  const auto mol = dispersion_test::molecule(dispersion_test::water());
  farray<double, 1> q, q_again;
  farray<double, 3> dqdr(3, 3, 3);
  dqdr.fill(5.0);
  // The two derivative arrays count as a pair: with one of them null neither is computed, and the
  // preset 5.0 has to survive.
  ondal_charge::get_charges(mol, q, &dqdr, nullptr);
  for (double x : dqdr) EXPECT_EQ(x, 5.0);
  ondal_charge::get_charges(mol, q_again);
  // Exact equality, since asking for half of the derivatives must not change how the charges are
  // solved for.
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(q(a), q_again(a));
  EXPECT_NEAR(total(q), 0.0, 1e-12);
  EXPECT_LT(q(1), 0.0);  // oxygen takes electrons
}

TEST(DispersionDriver, GradientAndVirialMatchCentralDifferences) {
  for (const auto& s : systems()) {
    SCOPED_TRACE(s.name);
    expect_clear_of_cutoffs(s);
    const auto disp = model_of(s.mol);
    double energy = 0.0;
    farray<double, 2> gradient(3, s.mol.atom_count), sigma(3, 3);
    gradient.fill(3.0);  // overwritten, not added to
    ondal_disp::get_dispersion(s.mol, disp, b3lyp, s.cutoff, energy, &gradient, &sigma);
    // The energy from the call with derivatives has to agree with the one from the call without
    // them, or the differences below would test another function than the gradient belongs to.
    EXPECT_DOUBLE_EQ(energy, eeq_dispersion(s.mol, s.cutoff));
    auto e = [&](const structure_type& m) { return eeq_dispersion(m, s.cutoff); };
    // A lone atom in its cell has no net force, so only its virial is compared.
    if (s.mol.atom_count > 1) frontend_test::expect_matches(gradient, frontend_test::numeric_gradient(s.mol, e));
    frontend_test::expect_matches(sigma, frontend_test::numeric_virial(s.mol, e));
  }
}

TEST(FixedChargeDriver, GradientAndVirialMatchCentralDifferencesForBothWeightKinds) {
  for (bool pair : {false, true})
    for (const auto& s : systems()) {
      SCOPED_TRACE(std::string(s.name) + (pair ? ", pair weights" : ", atom weights"));
      expect_clear_of_cutoffs(s);
      const int n = s.mol.atom_count;
      farray<double, 1> q(n);
      // These charges sum to zero for every n: -0.1 and 0.1 for two atoms, -0.5 to 0.5 in steps of
      // 0.2 for six, and 0 for one atom.
      for (int a = 1; a <= n; ++a) q(a) = 0.2 * a - 0.1 * n - 0.1;
      const farray<double, 1> q_before = q;
      // Presets of 1.0 would show up in the comparison with fixed_charge_dispersion below, which
      // starts from zero, if the driver added to its results.
      double e2 = 1.0, e3 = 1.0;
      farray<double, 2> gradient(3, n), sigma(3, 3);
      ondal::get_dispersion(s.mol, model_of(s.mol), b3lyp, s.cutoff, q, pair, e2, e3, &gradient, &sigma);
      for (int a = 1; a <= n; ++a) EXPECT_EQ(q(a), q_before(a));
      EXPECT_DOUBLE_EQ(e2 + e3, fixed_charge_dispersion(s.mol, s.cutoff, q, pair));
      // The charges are captured and held while the atoms move, so the gradient of this driver is
      // the one at constant q.
      auto e = [&](const structure_type& m) { return fixed_charge_dispersion(m, s.cutoff, q, pair); };
      if (n > 1) frontend_test::expect_matches(gradient, frontend_test::numeric_gradient(s.mol, e));
      frontend_test::expect_matches(sigma, frontend_test::numeric_virial(s.mol, e));
    }
}

TEST(DispersionDriver, ADoubledCellDoublesTheEnergy) {
  const auto unit = frontend_test::two_atom_cell();
  auto lattice = unit.lattice;
  // Lattice vectors are the columns, so scaling lattice(c, 1) over c doubles the first vector and
  // leaves the other two.
  for (int c = 1; c <= 3; ++c) lattice(c, 1) *= 2.0;
  // The second copy is shifted by the first vector of the original cell, not of the doubled one.
  // The atoms of copy 0 come first, then those of copy 1, which is the order the replicated
  // charges q2 follow.
  std::vector<dispersion_test::atom> atoms;
  for (int copy = 0; copy < 2; ++copy)
    for (int a = 1; a <= unit.atom_count; ++a)
      atoms.push_back({unit.species_number(unit.species_index(a)), unit.xyz(1, a) + copy * unit.lattice(1, 1),
                       unit.xyz(2, a) + copy * unit.lattice(2, 1), unit.xyz(3, a) + copy * unit.lattice(3, 1)});
  const auto super = frontend_test::cell(atoms, lattice);

  // given charges, replicated: the same pairs and triples, counted twice
  const auto q1 = dispersion_test::values({0.3, -0.3});
  const auto q2 = dispersion_test::values({0.3, -0.3, 0.3, -0.3});
  for (bool pair : {false, true}) {
    double a2 = 0, a3 = 0, b2 = 0, b3 = 0;
    ondal::get_dispersion(unit, model_of(unit), b3lyp, cell_cutoffs, q1, pair, a2, a3);
    ondal::get_dispersion(super, model_of(super), b3lyp, cell_cutoffs, q2, pair, b2, b3);
    // The tolerance is at rounding level, because with given charges the two sums hold the same
    // terms in another order.
    EXPECT_NEAR(b2, 2.0 * a2, 1e-12 * std::abs(a2));
    EXPECT_NEAR(b3, 2.0 * a3, 1e-12 * std::abs(a3));
  }
  // EEQ charges come from a fixed box of cells, which differs between the two cells
  const double e1 = eeq_dispersion(unit, cell_cutoffs), e2 = eeq_dispersion(super, cell_cutoffs);
  // Hence the tolerance of 1e-4 in place of the 1e-12 used with given charges.
  EXPECT_NEAR(e2, 2.0 * e1, 1e-4 * std::abs(e1));
}

TEST(DispersionDriver, TheThreeBodyTermIgnoresTheCharges) {
  const auto neutral = dispersion_test::molecule(dispersion_test::formamide_like());
  const auto cation = dispersion_test::molecule(dispersion_test::formamide_like(), 1.0);
  // One model serves both molecules, which differ in their total charge alone.
  const auto disp = model_of(neutral);
  farray<double, 2> p2n, p3n, p2c, p3c;
  // Given a wrong shape on purpose, while p2c and p3c are left unallocated; the driver has to
  // bring all four to one row and column per atom.
  p2n.allocate(2, 2), p3n.allocate(2, 2);
  p2n.fill(9.0), p3n.fill(9.0);  // preset values are lost
  ondal_disp::get_pairwise_dispersion(neutral, disp, b3lyp, molecule_cutoffs, p2n, p3n);
  ondal_disp::get_pairwise_dispersion(cation, disp, b3lyp, molecule_cutoffs, p2c, p3c);
  EXPECT_NE(total(p2n), total(p2c));
  EXPECT_DOUBLE_EQ(total(p3n), total(p3c));
  // the driver's energies change by the two-body difference alone, and the pair matrices sum to them
  const double en = eeq_dispersion(neutral, molecule_cutoffs), ec = eeq_dispersion(cation, molecule_cutoffs);
  EXPECT_NEAR(en, total(p2n) + total(p3n), 1e-14);
  // The three-body sums are equal and cancel, so the difference of the total energies is that of
  // the two-body matrices.
  EXPECT_NEAR(ec - en, total(p2c) - total(p2n), 1e-14);
  // with given charges likewise
  const int n = neutral.atom_count;
  farray<double, 1> q0(n), q1(n);
  // Runs from -0.25 to 0.25 over the six atoms and sums to zero, so q0 and q1 differ in how the
  // charge is spread and not in its total.
  for (int a = 1; a <= n; ++a) q1(a) = 0.1 * a - 0.35;
  double a2 = 0, a3 = 0, b2 = 0, b3 = 0;
  ondal::get_dispersion(neutral, disp, b3lyp, molecule_cutoffs, q0, false, a2, a3);
  ondal::get_dispersion(neutral, disp, b3lyp, molecule_cutoffs, q1, false, b2, b3);
  EXPECT_NE(a2, b2);
  // Exact equality, stronger than the rounding allowed above: the charges must not enter the
  // three-body term at all.
  EXPECT_EQ(a3, b3);
}

TEST(DispersionDriver, PropertiesAreThoseOfTheTwoBodyTerm) {
  for (const auto& s : systems()) {
    SCOPED_TRACE(s.name);
    const auto disp = model_of(s.mol);
    farray<double, 1> cn, q, alpha;
    farray<double, 2> c6, p2, p3;
    ondal_disp::get_properties(s.mol, disp, s.cutoff, cn, q, c6, alpha);
    ondal_disp::get_pairwise_dispersion(s.mol, disp, b3lyp, s.cutoff, p2, p3);
    farray<double, 2> trans;
    ondal_cutoff::get_lattice_points_cutoff(s.mol.periodic, s.mol.lattice, s.cutoff.two_body, trans);
    farray<double, 1> e2(s.mol.atom_count);
    // Feeds the C6 of get_properties back into the two-body kernel, with the same cutoff and r4r2
    // as the driver. The energy can only be reproduced if those are the C6 that the driver itself
    // used.
    b3lyp.get_dispersion2(s.mol, trans, s.cutoff.two_body, disp.r4r2, c6, nullptr, nullptr, e2, nullptr, nullptr,
                          nullptr, nullptr);
    // The three-body part is taken from the pair matrix, because it ignores the charges and so
    // cannot be rebuilt from these charge-dependent C6.
    EXPECT_NEAR(total(e2) + total(p3), eeq_dispersion(s.mol, s.cutoff), 1e-13 * std::abs(total(e2)));
    for (double a : alpha) EXPECT_GT(a, 0.0);
  }
}

TEST(DispersionDriver, OnlyOneDerivativeOutputGivesTheEnergyAndLeavesItAlone) {
  const auto mol = dispersion_test::molecule(dispersion_test::water());
  const auto disp = model_of(mol);
  farray<double, 2> gradient(3, 3), sigma(3, 3);
  gradient.fill(2.0), sigma.fill(4.0);
  double e = 1.0, e2 = 1.0, e3 = 1.0;
  ondal_disp::get_dispersion(mol, disp, b3lyp, molecule_cutoffs, e, &gradient, nullptr);
  ondal_disp::get_dispersion(mol, disp, b3lyp, molecule_cutoffs, e, nullptr, &sigma);
  // The temporary array holds three zero charges. This call covers the pair weights together with
  // a missing sigma, so the gradient must keep its 2.0 here too.
  ondal::get_dispersion(mol, disp, b3lyp, molecule_cutoffs, farray<double, 1>(3), true, e2, e3, &gradient, nullptr);
  for (double g : gradient) EXPECT_EQ(g, 2.0);
  for (double x : sigma) EXPECT_EQ(x, 4.0);
  // e was last written by the call that had only sigma; its preset of 1.0 must be gone and the
  // value must match the plain energy call exactly.
  EXPECT_EQ(e, eeq_dispersion(mol, molecule_cutoffs));
  EXPECT_LT(e2, 0.0);
  EXPECT_GT(e3, 0.0);  // the three-body term of a triangle is repulsive
}

TEST(FlatEntry, BuildsAMoleculeWithTheSumOfTheChargesAndTheStandardCutoffs) {
  const auto atoms = dispersion_test::formamide_like();
  const auto num = dispersion_test::numbers(atoms);
  const auto xyz = dispersion_test::coordinates(atoms);
  const auto q = dispersion_test::values({0.31, -0.52, -0.4, 0.2, 0.21, 0.3});  // sums to 0.1
  double e2 = 0, e3 = 0;
  ondal::ondal_dispersion(num, xyz, q, 1.0, 2.02929367, 1.0, 0.40868035, 4.53807137, 3.0, 2.0, false, e2, e3);
  structure_type mol;
  // The total charge 0.1 is the sum of q, which the flat entry has to form by itself because it
  // receives only the atomic charges.
  zavo_io_structure::new_structure_num(mol, num, xyz, 0.1);
  double r2 = 0, r3 = 0;
  ondal::get_dispersion(mol, model_of(mol), b3lyp, molecule_cutoffs, q, false, r2, r3);
  // Exact equality holds only while the flat entry uses the same damping values, cutoffs and kind
  // of weights as the reference call.
  EXPECT_EQ(e2, r2);
  EXPECT_EQ(e3, r3);
}

TEST(DispersionEntries, RefuseElementsWithoutChargeParametersAndCellsTheyCannotSum) {
  auto with = [](std::vector<dispersion_test::atom> atoms) { return dispersion_test::molecule(atoms); };
  // Element 86 is the last one accepted, so this pins the upper edge of the range; 87 and 0 in the
  // cases below lie just outside it.
  const auto radon_ok = with({{86, 0, 0, 0}, {1, 0, 0, 3.0}});
  farray<double, 1> q_radon;
  EXPECT_NO_THROW(ondal_charge::get_charges(radon_ok, q_radon));
  struct bad {
    const char* what;
    structure_type mol;
    bool element;  // an element outside 1..86 (EEQ entries only); else the cell
  };
  auto flat = frontend_test::two_atom_cell();
  // The third vector becomes the sum of the first two, so the three lie in one plane and the cell
  // has no volume.
  for (int c = 1; c <= 3; ++c) flat.lattice(c, 3) = flat.lattice(c, 1) + flat.lattice(c, 2);
  // A regular cell whose first vector is 1e-6 Bohr long: the cutoffs would need some 1e7 cells
  // along it.
  auto thin = frontend_test::two_atom_cell();
  for (int c = 1; c <= 3; ++c) thin.lattice(c, 1) *= 1e-6 / std::sqrt(thin.lattice(1, 1) * thin.lattice(1, 1) +
                                                                         thin.lattice(2, 1) * thin.lattice(2, 1) +
                                                                         thin.lattice(3, 1) * thin.lattice(3, 1));
  auto nan_lattice = frontend_test::two_atom_cell();
  // Ordered comparisons with NaN are false, so a check that only asks whether a determinant is
  // below some limit would let this cell through.
  nan_lattice.lattice(2, 2) = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // The bad element is always the second atom, because the loop looks for "atom 2" in the message.
  // The coordinate 1e308 is finite, but its square overflows to infinity, so testing the input for
  // finiteness alone does not catch it.
  const std::vector<bad> cases = {{"francium", with({{1, 0, 0, 0}, {87, 0, 0, 3.0}}), true},
                                  {"no element", with({{1, 0, 0, 0}, {0, 0, 0, 3.0}}), true},
                                  {"singular lattice", flat, false},
                                  {"a cell too thin for its translations", thin, false},
                                  {"an infinite coordinate", with({{1, 0, 0, 0}, {8, 0, inf, 3.0}}), false},
                                  {"a coordinate of 1e308 Bohr", with({{1, 0, 0, 0}, {8, 0, 0, 1e308}}), false},
                                  {"a lattice element that is not a number", nan_lattice, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Building the model has to succeed for every case, even without a valid element or cell; the
    // refusal is expected from the entries called below.
    const auto disp = model_of(c.mol);
    farray<double, 1> q, cn, alpha;
    farray<double, 2> c6, p2, p3;
    double e = 0, e2 = 0, e3 = 0;
    // Written out instead of EXPECT_THROW because the message is inspected. An exception of
    // another type is not caught here and fails the test.
    try {
      ondal_charge::get_charges(c.mol, q);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& ex) {
      if (c.element) {
        EXPECT_NE(std::string(ex.what()).find("atom 2"), std::string::npos) << ex.what();
      }
    }
    EXPECT_THROW(ondal_disp::get_dispersion(c.mol, disp, b3lyp, cell_cutoffs, e), std::invalid_argument);
    EXPECT_THROW(ondal_disp::get_properties(c.mol, disp, cell_cutoffs, cn, q, c6, alpha), std::invalid_argument);
    EXPECT_THROW(ondal_disp::get_pairwise_dispersion(c.mol, disp, b3lyp, cell_cutoffs, p2, p3), std::invalid_argument);
    // This entry takes its charges from the caller and needs no charge parameters, so only the
    // cases with a bad cell or coordinate are expected to throw.
    if (!c.element) {
      EXPECT_THROW(ondal::get_dispersion(c.mol, disp, b3lyp, cell_cutoffs, farray<double, 1>(2), false, e2, e3),
                   std::invalid_argument);
    }
  }
  // two atoms in one place: the charge equations cannot be solved soundly
  const auto fused = with({{6, 0, 0, 0}, {8, 0, 0, 0}});
  farray<double, 1> q;
  // The type differs from the refusals above: the input passes as an argument, and the failure
  // comes from the equations, hence runtime_error and not invalid_argument.
  EXPECT_THROW(ondal_charge::get_charges(fused, q), std::runtime_error);
}

TEST(DispersionEntries, RefuseCellsTooSmallOrTooFlatForTheirLatticeSumsBeforeAnySum) {
  // One carbon atom in a cube of 1 Angstrom^3, and in a cell of 10 Bohr edges with an angle of 1.5
  // degrees between its first two vectors; the default cutoffs.
  const double edge = 1.8897261;
  const double angle = 1.5 * std::acos(-1.0) / 180.0;
  // The volumes are about 6.7 and 26 cubic Bohr. The second cell has ordinary edge lengths and is
  // small only through its angle, so a check of the edges alone would miss it.
  const std::vector<std::pair<const char*, structure_type>> cells = {
      {"1 Angstrom^3", frontend_test::cell({{6, 0, 0, 0}}, frontend_test::matrix3({{edge, 0, 0}, {0, edge, 0}, {0, 0, edge}}))},
      {"1.5 degrees", frontend_test::cell({{6, 0, 0, 0}}, frontend_test::matrix3({{10, 0, 0},
                                                                                 {10 * std::cos(angle), 10 * std::sin(angle), 0},
                                                                                 {0, 0, 10}}))}};
  for (const auto& [what, mol] : cells) {
    SCOPED_TRACE(what);
    const auto disp = model_of(mol);
    double e = 0, e2 = 0, e3 = 0;
    farray<double, 2> p2, p3;
    try {
      ondal_disp::get_dispersion(mol, disp, b3lyp, molecule_cutoffs, e);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& ex) {
      // The text is matched because the other refusals throw the same type; without it a different
      // check could satisfy the test.
      EXPECT_NE(std::string(ex.what()).find("the cell is too small or too flat for the lattice sums"), std::string::npos)
          << ex.what();
    }
    EXPECT_THROW(ondal_disp::get_pairwise_dispersion(mol, disp, b3lyp, molecule_cutoffs, p2, p3), std::invalid_argument);
    EXPECT_THROW(ondal::get_dispersion(mol, disp, b3lyp, molecule_cutoffs, farray<double, 1>(1), false, e2, e3),
                 std::invalid_argument);
  }
  // A diamond primitive cell needs some 36000 translations for 60 Bohr: well within the bound.
  const double a = 6.74;
  // The matrix is symmetric, so it does not matter whether its rows or its columns are read as
  // lattice vectors.
  const auto diamond = frontend_test::matrix3({{0, a / 2, a / 2}, {a / 2, 0, a / 2}, {a / 2, a / 2, 0}});
  farray<int, 1> periodic(3);
  periodic.fill(1);
  // The lattice planes are a / sqrt(3) = 3.89 Bohr apart, and 60 / 3.89 = 15.4 rounds up to 16
  // cells on each side. That makes 2 * 16 + 1 = 33 per direction and 35937 in all.
  EXPECT_EQ(ondal_cutoff::lattice_point_count(periodic, diamond, 60.0), 33.0 * 33.0 * 33.0);
}

TEST(DispersionEntries, TheFixedChargeEntryRefusesChargesThatAreNotFinite) {
  const auto mol = dispersion_test::molecule({{1, 0, 0, 0}, {8, 0, 0, 1.8}});
  farray<double, 1> q(2);
  // The first charge stays zero, so the message must name the atom that is at fault and not merely
  // the first one.
  q(2) = std::nan("");
  double e2 = 0, e3 = 0;
  try {
    ondal::get_dispersion(mol, model_of(mol), b3lyp, molecule_cutoffs, q, false, e2, e3);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& ex) {
    EXPECT_STREQ(ex.what(), "dispersion: the charge of atom 2 is not a finite number");
  }
}

TEST(DispersionEntries, AnyPeriodicFlagWithARegularCellSumsOverAllThreeDirections) {
  const auto full = frontend_test::two_atom_cell();
  for (const auto& flags : {std::array<int, 3>{1, 0, 0}, std::array<int, 3>{1, 1, 0}}) {
    auto partial = full;
    // The periodic flags count from 1, the std::array from 0.
    for (int k = 1; k <= 3; ++k) partial.periodic(k) = flags[k - 1];
    const auto disp = model_of(partial);
    double e_full = 0, e_partial = 0;
    ondal_disp::get_dispersion(full, disp, b3lyp, cell_cutoffs, e_full);
    ondal_disp::get_dispersion(partial, disp, b3lyp, cell_cutoffs, e_partial);
    // Exact equality means that the partly periodic cell takes the same sums as the full one; the
    // flags must not drop a direction.
    EXPECT_EQ(e_partial, e_full);
    farray<double, 1> q_full, q_partial;
    ondal_charge::get_charges(full, q_full);
    ondal_charge::get_charges(partial, q_partial);
    for (int a = 1; a <= 2; ++a) EXPECT_EQ(q_partial(a), q_full(a));
  }
}

// Molecular C6 (the sum over all atom pairs of the C6 of get_properties, EEQ charges, the default
// reference-charge set) printed beside published values; the built-in reference data are a model
// of free-atom data, so 20% is an aim and not a pass mark.
TEST(DispersionDriver, MolecularC6BesidePublishedValues) {
  for (const auto& c : dispersion_test::published_c6_cases()) {
    const auto mol = dispersion_test::molecule(dispersion_test::published_in_bohr(c.atoms));
    farray<double, 1> cn, q, alpha;
    farray<double, 2> c6;
    ondal_disp::get_properties(mol, model_of(mol), molecule_cutoffs, cn, q, c6, alpha);
    // Adds the full square matrix: each unlike pair counts twice, as (i, j) and (j, i), and each
    // atom with itself once.
    const double c6_mol = total(c6);
    std::printf("%-5s molecular C6 %8.2f, published %8.2f (%+.1f%%)\n", c.name.c_str(), c6_mol, c.c6,
                100.0 * (c6_mol / c.c6 - 1.0));
    // The only requirement on the value; the printed deviation, +10.0% for 110 against a published
    // 100, is for the reader and cannot fail the test.
    EXPECT_GT(c6_mol, 0.0);
  }
}

}  // namespace
