// The rational two-body and zero-damped three-body dispersion of the damping record, on synthetic
// C6 coefficients that depend on each atom's coordination number and charge.
#include <gtest/gtest.h>

#include <cmath>

#include "dispersion_frontends/damping_rational.hpp"
#include "systems.hpp"

namespace {

using frontend_test::total;
using ondal_damping_rational::rational_damping_param;
using vorn::farray;
using zavo_io_structure::structure_type;

// C6(i, j) = b_ij g_i g_j with g = (1 + 0.05 cn)(1 + 0.2 q) and b_ij = 12 + 3 (i + j): a product
// form whose derivative by the quantities of atom i is b_ij g'_i g_j, for i = j as well.
struct synthetic_c6 {
  // Entry (i, j) of the two derivative arrays belongs to the first index alone; the derivative of
  // the same C6 by the quantity of atom j stands at (j, i). On the diagonal c6(i, i) = b g_i^2
  // changes by 2 b g'_i g_i in total, so the stored value is the half that belongs to one of the
  // two indices.
  farray<double, 2> c6, dc6dcn, dc6dq;
  synthetic_c6(const farray<double, 1>& cn, const farray<double, 1>& q) {
    const int n = cn.extent(1);
    c6.allocate(n, n), dc6dcn.allocate(n, n), dc6dq.allocate(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const double b = 12.0 + 3.0 * (i + j);
        // With cn = 1 and q = -0.3, as for the first atom of the ramps below, g = 1.05 * 0.94 =
        // 0.987 and c6(1, 1) = 18 * 0.987^2, about 17.54.
        auto g = [&](int k) { return (1.0 + 0.05 * cn(k)) * (1.0 + 0.2 * q(k)); };
        c6(i, j) = b * g(i) * g(j);
        // Only the factor being differentiated is replaced by its slope, 0.05 here and 0.2 in the
        // next line; the other factor of atom i and the whole g of atom j stay. A change to g must
        // be repeated in both lines by hand.
        dc6dcn(i, j) = b * 0.05 * (1.0 + 0.2 * q(i)) * g(j);
        dc6dq(i, j) = b * 0.2 * (1.0 + 0.05 * cn(i)) * g(j);
      }
  }
};

// Indexed by species and not by atom: 1.9 for species 1, 2.2 for species 2.
farray<double, 1> r4r2_of(const structure_type& mol) {
  farray<double, 1> r(mol.species_count);
  for (int s = 1; s <= mol.species_count; ++s) r(s) = 1.6 + 0.3 * s;
  return r;
}

// The first three values are s6, s8 and s9, all non-zero so that both kernels have something to
// sum. The fourth and fifth set the damping radius; with both at zero there is no damping, which
// atm_energy relies on.
const rational_damping_param params(1.0, 1.7, 1.0, 0.45, 4.2, 16.0);

enum class term { two_body, three_body };

struct kernel_result {
  double energy = 0.0;
  farray<double, 1> dEdcn, dEdq;
  farray<double, 2> gradient, sigma;
};

// Evaluates one term with cn and q as plain inputs, so moving atoms changes only the distances and
// never the C6. With derivatives false the C6 derivatives are passed as null, which selects the
// energy path although the output arrays are still handed over.
kernel_result run(term t, const structure_type& mol, const farray<double, 1>& cn, const farray<double, 1>& q,
                  double cutoff, bool derivatives) {
  const int n = mol.atom_count;
  farray<double, 2> trans;
  // Rebuilt from the structure on each call, so a strained cell in numeric_virial gets the
  // translations of its own lattice.
  ondal_cutoff::get_lattice_points_cutoff(mol.periodic, mol.lattice, cutoff, trans);
  const synthetic_c6 c(cn, q);
  kernel_result r;
  // The kernels add to their outputs, so this array and the ones allocated next have to start at
  // zero.
  farray<double, 1> energy(n);
  r.dEdcn.allocate(n), r.dEdq.allocate(n), r.gradient.allocate(3, n), r.sigma.allocate(3, 3);
  const auto* dcn = derivatives ? &c.dc6dcn : nullptr;
  const auto* dq = derivatives ? &c.dc6dq : nullptr;
  const auto r4r2 = r4r2_of(mol);
  if (t == term::two_body)
    params.get_dispersion2(mol, trans, cutoff, r4r2, c.c6, dcn, dq, energy, &r.dEdcn, &r.dEdq, &r.gradient, &r.sigma);
  else
    params.get_dispersion3(mol, trans, cutoff, r4r2, c.c6, dcn, dq, energy, &r.dEdcn, &r.dEdq, &r.gradient, &r.sigma);
  r.energy = total(energy);
  return r;
}

// Gives each atom its own value, so that a derivative credited to the wrong atom shows: ramp(3,
// 1.0, 0.7) is 1.0, 1.7, 2.4.
farray<double, 1> ramp(int n, double start, double step) {
  farray<double, 1> v(n);
  for (int i = 1; i <= n; ++i) v(i) = start + step * (i - 1);
  return v;
}

struct kernel_case {
  const char* name;
  structure_type mol;
  double cutoff;
};

std::vector<kernel_case> kernel_cases() {
  return {{"molecule", dispersion_test::molecule(dispersion_test::formamide_like()), 40.0},
          {"one-atom cell", frontend_test::one_atom_cell(), 14.0},
          {"two-atom cell", frontend_test::two_atom_cell(), 14.0}};
}

TEST(DampingKernels, EveryDerivativeMatchesCentralDifferences) {
  for (term t : {term::two_body, term::three_body})
    for (const auto& k : kernel_cases()) {
      SCOPED_TRACE(std::string(k.name) + (t == term::two_body ? ", two-body" : ", three-body"));
      // The three-body term takes 9 Bohr for every system, in place of the 40 or 14 of the case.
      const double cutoff = t == term::two_body ? k.cutoff : 9.0;
      // A pair that crossed the cutoff between two displaced structures would make the energy
      // jump, and the difference quotient would then measure the jump instead of the slope.
      ASSERT_GT(frontend_test::distance_to_cutoffs(k.mol, {cutoff}), frontend_test::cutoff_margin);
      const int n = k.mol.atom_count;
      const auto cn = ramp(n, 1.0, 0.7), q = ramp(n, -0.3, 0.15);
      const auto r = run(t, k.mol, cn, q, cutoff, true);
      // The coordination numbers and charges stay fixed here, so gradient and sigma are checked
      // for the explicit distance dependence alone; the loop over a checks dEdcn and dEdq
      // separately.
      auto energy = [&](const structure_type& m) { return run(t, m, cn, q, cutoff, false).energy; };
      if (n > 1) frontend_test::expect_matches(r.gradient, frontend_test::numeric_gradient(k.mol, energy));
      frontend_test::expect_matches(r.sigma, frontend_test::numeric_virial(k.mol, energy));
      farray<double, 1> dcn(n), dq(n);
      const double h = 1e-4;
      for (int a = 1; a <= n; ++a) {
        // Takes the array by value and returns the changed copy, so cn and q themselves keep their
        // values for the next atom.
        auto shifted = [&](farray<double, 1> v, double d) { return v(a) += d, v; };
        dcn(a) = (run(t, k.mol, shifted(cn, h), q, cutoff, false).energy -
                  run(t, k.mol, shifted(cn, -h), q, cutoff, false).energy) / (2 * h);
        dq(a) = (run(t, k.mol, cn, shifted(q, h), cutoff, false).energy -
                 run(t, k.mol, cn, shifted(q, -h), cutoff, false).energy) / (2 * h);
      }
      frontend_test::expect_matches(r.dEdcn, dcn);
      frontend_test::expect_matches(r.dEdq, dq);
      if (n == 1) {
        // an atom with its own images: the forces cancel
        for (double g : r.gradient) EXPECT_NEAR(g, 0.0, 1e-18);
      }
    }
}

// Three carbon atoms in the plane z = 0 with the first at the origin. Being one species, they need
// a single r4r2 value.
structure_type three_atoms(double x2, double y2, double x3, double y3) {
  return dispersion_test::molecule({{6, 0.0, 0.0, 0.0}, {6, x2, y2, 0.0}, {6, x3, y3, 0.0}});
}

// All C6 are equal, so C9 = C6^(3/2) for the triple; c6 = 20 gives about 89.44. The per-atom
// shares are copied out only when asked for.
double atm_energy(const structure_type& mol, double c6, farray<double, 1>* per_atom = nullptr) {
  farray<double, 2> trans(3, 1), c6m(3, 3);
  c6m.fill(c6);
  farray<double, 1> r4r2(1), energy(3);
  r4r2(1) = 2.0;
  const rational_damping_param undamped(1.0, 0.0, 1.0, 0.0, 0.0, 16.0);  // r0 = 0: no damping
  undamped.get_dispersion3(mol, trans, 50.0, r4r2, c6m, nullptr, nullptr, energy, nullptr, nullptr, nullptr, nullptr);
  if (per_atom) *per_atom = energy;
  return total(energy);
}

TEST(ThreeBodyDispersion, TripleDipoleEnergyOfAnEquilateralAndACollinearTriple) {
  const double r = 4.0, c6 = 20.0;
  // equilateral: E = C9 (3 cos^3 60 + 1) / r^9 = 1.375 C9 / r^9, C9 = C6^(3/2); a third per atom
  farray<double, 1> per_atom;
  // The third atom lies at (2, 3.4641), which is sqrt(4 + 12) = 4 from the origin and as far from
  // the second. The expected energy is 1.375 * 89.44 / 4^9, about 4.69e-4.
  const double e = atm_energy(three_atoms(r, 0.0, 0.5 * r, std::sqrt(0.75) * r), c6, &per_atom);
  EXPECT_NEAR(e, 1.375 * std::pow(c6, 1.5) / std::pow(r, 9), 1e-13 * std::abs(e));
  for (int a = 1; a <= 3; ++a) EXPECT_NEAR(per_atom(a), e / 3.0, 1e-15 * std::abs(e));
  // collinear with the middle atom at d from both ends: E = -C9 / (4 d^9)
  const double d = 3.0;
  // The angles are 0, 0 and 180 degrees, so 3 cos cos cos + 1 = -2, and the distances d, d and 2d
  // give 8 d^9 in the denominator: -2/8 = -1/4.
  const double ec = atm_energy(three_atoms(-d, 0.0, d, 0.0), c6);
  EXPECT_NEAR(ec, -std::pow(c6, 1.5) / (4.0 * std::pow(d, 9)), 1e-13 * std::abs(ec));
}

TEST(ThreeBodyDispersion, ATripleWithAVanishingC6AddsNothingAndKeepsTheDerivativesFinite) {
  const auto mol = dispersion_test::molecule(dispersion_test::formamide_like());
  const int n = mol.atom_count;
  const auto cn = ramp(n, 1.0, 0.7), q = ramp(n, -0.3, 0.15);
  // Not const, because the row and column of atom 2 are cleared next. dc6dq keeps its values, so a
  // non-zero slope meets a zero C6, where the derivative of a square root has no finite value.
  synthetic_c6 c(cn, q);
  // atom 2 as an element without reference C6 (as Z 104-111)
  for (int k = 1; k <= n; ++k) c.c6(2, k) = c.c6(k, 2) = c.dc6dcn(2, k) = c.dc6dcn(k, 2) = 0.0;
  farray<double, 2> trans(3, 1), gradient(3, n), sigma(3, 3);
  farray<double, 1> energy(n), dEdcn(n), dEdq(n);
  params.get_dispersion3(mol, trans, 40.0, r4r2_of(mol), c.c6, &c.dc6dcn, &c.dc6dq, energy, &dEdcn, &dEdq,
                         &gradient, &sigma);
  EXPECT_EQ(energy(2), 0.0);
  for (const auto* a : {&energy, &dEdcn, &dEdq})
    for (double x : *a) EXPECT_TRUE(std::isfinite(x));
  for (double x : gradient) EXPECT_TRUE(std::isfinite(x));
  // Triples without atom 2 still count, so the zero must not spread to the other atoms.
  EXPECT_NE(energy(1), 0.0);
}

TEST(DampingKernels, SwitchedOffTermsAndMissingDerivativeArraysLeaveTheirOutputsAlone) {
  const auto mol = dispersion_test::molecule(dispersion_test::formamide_like());
  const int n = mol.atom_count;
  const synthetic_c6 c(ramp(n, 1.0, 0.5), ramp(n, 0.0, 0.1));
  farray<double, 2> trans(3, 1);
  const auto r4r2 = r4r2_of(mol);
  // s6 = s8 = 0 (two-body) and s9 = 0 (three-body) change nothing
  const rational_damping_param off(0.0, 0.0, 0.0, 0.4, 4.0, 16.0);
  farray<double, 1> energy(n);
  // A preset of 0.25 tells adding nothing apart from overwriting with zero.
  energy.fill(0.25);
  off.get_dispersion2(mol, trans, 40.0, r4r2, c.c6, nullptr, nullptr, energy, nullptr, nullptr, nullptr, nullptr);
  off.get_dispersion3(mol, trans, 40.0, r4r2, c.c6, nullptr, nullptr, energy, nullptr, nullptr, nullptr, nullptr);
  for (double e : energy) EXPECT_EQ(e, 0.25);
  // one derivative array missing: the energy path alone, the given arrays untouched
  farray<double, 1> dEdcn(n), dEdq(n);
  farray<double, 2> gradient(3, n), sigma(3, 3);
  gradient.fill(7.0);
  // The two-body call lacks an input derivative, the three-body call below an output array; either
  // gap has to switch off all derivative work.
  params.get_dispersion2(mol, trans, 40.0, r4r2, c.c6, &c.dc6dcn, nullptr, energy, &dEdcn, &dEdq, &gradient, &sigma);
  params.get_dispersion3(mol, trans, 40.0, r4r2, c.c6, &c.dc6dcn, &c.dc6dq, energy, &dEdcn, nullptr, &gradient,
                         &sigma);
  for (double g : gradient) EXPECT_EQ(g, 7.0);
  for (double x : sigma) EXPECT_EQ(x, 0.0);
  for (double x : dEdcn) EXPECT_EQ(x, 0.0);
  // The energies are still added, and the attractive two-body part outweighs the three-body part,
  // so the sum falls below its preset.
  EXPECT_LT(total(energy), 0.25 * n);
}

TEST(DampingKernels, APairExactlyAtTheCutoffCountsAndOneJustBeyondDoesNot) {
  farray<double, 2> trans(3, 1), c6(2, 2);
  c6.fill(10.0);
  farray<double, 1> r4r2(1);
  r4r2(1) = 2.0;
  auto energy_at = [&](double cutoff) {
    const auto mol = dispersion_test::molecule({{6, 0.0, 0.0, 0.0}, {6, 0.0, 0.0, 6.0}});
    farray<double, 1> e(2);
    params.get_dispersion2(mol, trans, cutoff, r4r2, c6, nullptr, nullptr, e, nullptr, nullptr, nullptr, nullptr);
    return total(e);
  };
  EXPECT_LT(energy_at(6.0), 0.0);
  // The next double below 6 is 6 - 8.9e-16. Its square is still below 36 after rounding, so the
  // step is visible to a comparison of squared distances too.
  EXPECT_EQ(energy_at(std::nextafter(6.0, 0.0)), 0.0);
}

TEST(PairwiseDispersion, PairMatricesAreSymmetricAndSumToThePerAtomEnergies) {
  for (const auto& k : kernel_cases()) {
    SCOPED_TRACE(k.name);
    const int n = k.mol.atom_count;
    const synthetic_c6 c(ramp(n, 1.0, 0.5), ramp(n, 0.0, 0.1));
    farray<double, 2> trans;
    ondal_cutoff::get_lattice_points_cutoff(k.mol.periodic, k.mol.lattice, 9.0, trans);
    const auto r4r2 = r4r2_of(k.mol);
    farray<double, 1> e2(n), e3(n);
    farray<double, 2> p2(n, n), p3(n, n);
    params.get_dispersion2(k.mol, trans, 9.0, r4r2, c.c6, nullptr, nullptr, e2, nullptr, nullptr, nullptr, nullptr);
    params.get_dispersion3(k.mol, trans, 9.0, r4r2, c.c6, nullptr, nullptr, e3, nullptr, nullptr, nullptr, nullptr);
    params.get_pairwise_dispersion2(k.mol, trans, 9.0, r4r2, c.c6, p2);
    params.get_pairwise_dispersion3(k.mol, trans, 9.0, r4r2, c.c6, p3);
    // The sum runs over both (i, j) and (j, i) and still gives the energy once, so each entry of a
    // symmetric pair holds half of the pair's share.
    EXPECT_NEAR(total(p2), total(e2), 1e-14 * std::abs(total(e2)));
    EXPECT_NEAR(total(p3), total(e3), 1e-13 * std::abs(total(e3)));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        EXPECT_EQ(p2(i, j), p2(j, i));
        EXPECT_NEAR(p3(i, j), p3(j, i), 1e-18);
      }
  }
}

TEST(ThreeBodyDispersion, TripleWeights) {
  struct row {
    int i, j, k;
    double w;
  };
  // Loops over all images meet a triple of one atom with itself 3! = 6 times and a triple with two
  // equal atoms twice; the weights undo that. The row 3, 2, 3 checks that equality of the outer
  // two indices is seen as well.
  for (const row& r : {row{2, 2, 2, 1.0 / 6.0}, row{2, 2, 1, 0.5}, row{3, 2, 3, 0.5}, row{3, 2, 2, 0.5},
                       row{3, 2, 1, 1.0}})
    EXPECT_EQ(ondal_damping_rational::triple_scale(r.i, r.j, r.k), r.w) << r.i << r.j << r.k;
}

}  // namespace
