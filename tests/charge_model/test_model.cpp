// EEQ charges of molecules: an independent numpy solve of the bordered system, the one-atom and
// H-F cases, invariances, the two solution routes, finite differences of every derivative, and
// the input the solve refuses or reports.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>
#include <tuple>

#include "common/reference_program.hpp"
#include "eeq_systems.hpp"

namespace {

using namespace eeq_test;
using quorvane_model::qorv_model_type;

// The tests build small structures, take the parameters of their species from eeq2019 and go on in
// one of two ways. evaluate returns charges, energies, coordination numbers, derivatives and a
// status together; a direct call of solve passes null for the outputs it leaves out, which decides
// what is computed. The expected values come from a separate numpy program, from closed forms, or
// from evaluating the same structure again after moving it. Array indices start at 1, and a status
// of 0 means that the solve went through.
double charge_sum(const farray<double, 1>& q) {
  double s = 0;
  for (double v : q) s += v;
  return s;
}

// numpy solves the same bordered system by LU in double precision; both solutions of these
// well-conditioned systems agree to a few ulps of the charges, hence the tolerance 1e-12.
TEST(EeqMolecule, ChargesAndEnergiesMatchAnIndependentNumpySolve) {
  // Structure, charge and result are kept together because the test runs in two passes: all cases
  // go into one input file, and the answers are compared after a single run of the reference.
  struct solved {
    structure_type mol;
    double charge;
    result r;
  };
  std::vector<solved> cases;
  // Molecules of 10, 13 and 16 atoms with three charges each give 9 cases and 3 * (10 + 13 + 16) =
  // 117 atoms to compare.
  for (unsigned seed : {1u, 2u, 3u})
    for (double charge : {0.0, -1.0, 2.0}) {
      auto mol = random_molecule(7 + 3 * seed, seed, charge);
      auto r = evaluate(mol, eeq2019(mol));
      ASSERT_EQ(r.status, 0);
      cases.push_back({std::move(mol), charge, std::move(r)});
    }
  const auto dir = vorn::testing::reference_dir();
  const auto input = dir / "eeq_molecules.txt";
  {
    // The stream lives only in this block, so its destructor flushes and closes the file before
    // the reference program opens it.
    std::ofstream f(input);
    // 17 significant digits bring a double back unchanged. With the default of 6 the two solvers
    // would see different inputs and could not agree to 1e-12.
    f << std::setprecision(17);
    for (const auto& c : cases) {
      const auto model = eeq2019(c.mol);
      f << c.charge << ' ' << c.mol.atom_count << '\n';
      for (int i = 1; i <= c.mol.atom_count; ++i) {
        // Parameters are stored per species, so each atom looks them up through its species index.
        // The coordination number is handed over as computed here, which limits the comparison to
        // the solve and leaves the counting to other tests.
        const int s = c.mol.species_index(i);
        f << c.mol.xyz(1, i) << ' ' << c.mol.xyz(2, i) << ' ' << c.mol.xyz(3, i) << ' ' << model.chi(s) << ' '
          << model.eta(s) << ' ' << model.kcn(s) << ' ' << model.rad(s) << ' ' << c.r.cn(i) << '\n';
      }
    }
  }
  const auto lines = vorn::testing::run_reference(VORN_SYSTEM_PYTHON,
                                                  {VORN_TEST_SOURCE_DIR "/eeq_reference.py", input.string()}, "",
                                                  dir / "eeq_molecules.out");
  // Runs on over all cases, since the output holds one line per atom in the order written. The
  // assertion below guards the index against output that is too short, and the last check catches
  // surplus lines.
  std::size_t line = 0;
  for (const auto& c : cases) {
    for (int i = 1; i <= c.mol.atom_count; ++i, ++line) {
      ASSERT_LT(line, lines.size());
      std::istringstream in(lines[line]);
      double q = 0, e = 0;
      in >> q >> e;
      EXPECT_NEAR(c.r.q(i), q, 1e-12) << "charge " << c.charge << " atom " << i;
      EXPECT_NEAR(c.r.energy(i), e, 1e-12) << "charge " << c.charge << " atom " << i;
    }
    // This is the constraint row of the bordered system, checked without help from the reference.
    EXPECT_NEAR(charge_sum(c.r.q), c.charge, 1e-12);
  }
  EXPECT_EQ(line, lines.size());
}

TEST(EeqMolecule, SingleAnionCarriesTheWholeCharge) {
  const auto mol = molecule({1}, {0.3, -0.2, 0.1}, -1.0);
  const auto model = eeq2019(mol);
  // The arrays start at zero. With cn = 0 the right-hand side is plain -chi, and energy needs the
  // zero because solve adds to it.
  farray<double, 1> cn(1), q(1), energy(1);
  model.solve(mol, cn, nullptr, nullptr, &energy, nullptr, nullptr, &q);
  // With one atom the constraint row alone fixes q = Q = -1, whatever the parameters are.
  EXPECT_EQ(q(1), -1.0);
  // lambda = x_1 - A_11 Q; the energy q (1/2 (A_11 q + lambda) - x_1) = -1/2 x_1 q = -1/2 chi(H)
  EXPECT_NEAR(energy(1), -0.5 * 1.23695041, 1e-15);
  // The bordered matrix of one atom.
  farray<double, 2> amat;
  // The matrix has one row and column more than there are atoms, here 2 x 2. The ones couple the
  // atom to the charge constraint, whose own diagonal element is zero.
  quorvane_model::get_amat_0d(model, mol, amat);
  EXPECT_EQ(amat(1, 1), -0.35015861 + 0.7978845608028654 / 0.55159092);
  EXPECT_EQ(amat(1, 2), 1.0);
  EXPECT_EQ(amat(2, 1), 1.0);
  EXPECT_EQ(amat(2, 2), 0.0);
}

TEST(EeqMolecule, HydrogenFluorideIsPolarisedTowardsFluorine) {
  const auto mol = molecule({1, 9}, {0, 0, 0, 0, 0, 1.7});
  const auto model = eeq2019(mol);
  farray<double, 1> cn(2), q(2), energy(2);
  // Setting the coordination numbers by hand keeps the counting function out of this test.
  cn.fill(1.0);
  model.solve(mol, cn, nullptr, nullptr, &energy, nullptr, nullptr, &q);
  EXPECT_GT(q(1), 0.0);
  EXPECT_NEAR(q(1), -q(2), 1e-15);
  // At the solution an atom's energy comes to -1/2 x q. With x negative for both atoms, the
  // positive hydrogen gets a positive energy and the negative fluorine a negative one.
  EXPECT_GT(energy(1), 0.0);
  EXPECT_LT(energy(2), 0.0);
}

TEST(EeqMolecule, RigidMotionsChangeNothing) {
  const auto mol = random_molecule(9, 7, -1.0);
  const auto model = eeq2019(mol);
  const auto ref = evaluate(mol, model);
  auto moved = mol;
  // A rotation by 0.7 radian about the z axis, followed by a shift of (3.1, -1.2, 0.4). Distances
  // survive up to rounding, hence tolerances and not exact equality.
  const double c = std::cos(0.7), s = std::sin(0.7);
  for (int i = 1; i <= mol.atom_count; ++i) {
    // Both components are read before either is replaced, because the new y needs the old x.
    const double x = mol.xyz(1, i), y = mol.xyz(2, i);
    moved.xyz(1, i) = c * x - s * y + 3.1;
    moved.xyz(2, i) = s * x + c * y - 1.2;
    moved.xyz(3, i) += 0.4;
  }
  const auto r = evaluate(moved, model);
  for (int i = 1; i <= mol.atom_count; ++i) {
    EXPECT_NEAR(r.q(i), ref.q(i), 1e-12);
    EXPECT_NEAR(r.energy(i), ref.energy(i), 1e-12);
    EXPECT_NEAR(r.cn(i), ref.cn(i), 1e-12);
  }
}

TEST(EeqMolecule, InverseAndTriangularSolveGiveTheSameCharges) {
  const auto mol = random_molecule(12, 5, 1.0);
  const auto model = eeq2019(mol);
  const auto full = evaluate(mol, model);  // with charge derivatives: charges from the inverse
  farray<double, 1> q(mol.atom_count), energy(mol.atom_count);
  // Asking for charges and energies without charge derivatives selects the triangular solve.
  // Reusing full.cn gives both routes the same right-hand side, so a difference can only come from
  // the solution step.
  model.solve(mol, full.cn, nullptr, nullptr, &energy, nullptr, nullptr, &q);
  for (int i = 1; i <= mol.atom_count; ++i) {
    EXPECT_NEAR(q(i), full.q(i), 1e-13);
    EXPECT_NEAR(energy(i), full.energy(i), 1e-13);
  }
  // Energies are added, charges overwritten.
  model.solve(mol, full.cn, nullptr, nullptr, &energy, nullptr, nullptr, &q);
  for (int i = 1; i <= mol.atom_count; ++i) EXPECT_NEAR(energy(i), 2 * full.energy(i), 1e-13);
}

// Central differences of every derivative the caller's path returns, for molecules and a periodic
// cell, neutral and charged.
struct fd_case {
  const char* name;
  structure_type mol;
};

std::vector<fd_case> fd_cases() {
  // All nine lattice entries are nonzero and no two are equal, so an exchanged index in the virial
  // or strain derivatives is not hidden by symmetry.
  const auto cell = lattice_of({7.1, 0.3, -0.2, 0.4, 6.6, 0.5, -0.1, 0.2, 7.4});
  return {
      {"neutral molecule", random_molecule(6, 11, 0.0)},
      {"cation", random_molecule(5, 12, 1.0)},
      {"periodic neutral", molecule({11, 17, 1}, {0.2, 0.1, 0.3, 3.4, 3.1, 2.9, 1.5, 4.6, 5.2}, 0.0, &cell)},
      {"periodic anion", molecule({8, 1, 1}, {0.1, 0.2, 0.3, 1.9, 0.1, 0.5, -0.3, 1.7, 0.2}, -1.0, &cell)},
  };
}

TEST(EeqDerivatives, CentralDifferencesOfGradientVirialAndChargeDerivatives) {
  // For values of order one the step leaves a truncation error near h^2 = 1e-10 and a rounding
  // error near 1e-16 / 1e-5 = 1e-11, both well below the tolerances of 1e-8 and 1e-7.
  const double h = 1e-5;
  for (const auto& c : fd_cases()) {
    SCOPED_TRACE(c.name);
    // One record serves all displaced and strained copies, since its parameters depend on the
    // species and not on the positions.
    const auto model = eeq2019(c.mol);
    const auto r = evaluate(c.mol, model);
    ASSERT_EQ(r.status, 0);
    const int n = c.mol.atom_count;
    for (int a = 1; a <= n; ++a)
      for (int k = 1; k <= 3; ++k) {
        const auto plus = evaluate(displaced(c.mol, a, k, h), model);
        const auto minus = evaluate(displaced(c.mol, a, k, -h), model);
        // The difference is taken of functional and not of the summed energies; for charged
        // systems the two have different derivatives, as the next test shows.
        EXPECT_NEAR(r.gradient(k, a), (plus.functional - minus.functional) / (2 * h), 1e-8) << a << ',' << k;
        for (int b = 1; b <= n; ++b) {
          // Index order: k is the direction and a the atom that moves, b is the atom whose charge
          // responds.
          EXPECT_NEAR(r.dqdr(k, a, b), (plus.q(b) - minus.q(b)) / (2 * h), 1e-7) << a << ',' << k << ',' << b;
          EXPECT_NEAR(r.dcndr(k, a, b), (plus.cn(b) - minus.cn(b)) / (2 * h), 1e-7) << a << ',' << k << ',' << b;
        }
      }
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) {
        const auto plus = evaluate(strained(c.mol, k, l, h), model);
        const auto minus = evaluate(strained(c.mol, k, l, -h), model);
        // sigma is compared with the bare strain derivative, so it is not divided by a cell
        // volume.
        EXPECT_NEAR(r.sigma(k, l), (plus.functional - minus.functional) / (2 * h), 1e-7) << k << ',' << l;
        for (int b = 1; b <= n; ++b) {
          EXPECT_NEAR(r.dqdL(k, l, b), (plus.q(b) - minus.q(b)) / (2 * h), 1e-7) << k << ',' << l << ',' << b;
          EXPECT_NEAR(r.dcndL(k, l, b), (plus.cn(b) - minus.cn(b)) / (2 * h), 1e-7) << k << ',' << l << ',' << b;
        }
      }
    // Sum rules: the total charge and a rigid translation change nothing.
    for (int b = 1; b <= n; ++b)
      for (int k = 1; k <= 3; ++k) {
        double s = 0;
        // This sum runs over the moved atoms a: shifting all of them together leaves the
        // coordination number of b as it was.
        for (int a = 1; a <= n; ++a) s += r.dcndr(k, a, b);
        EXPECT_NEAR(s, 0.0, 1e-12);
      }
    for (int k = 1; k <= 3; ++k) {
      double g = 0;
      for (int a = 1; a <= n; ++a) {
        g += r.gradient(k, a);
        double s = 0;
        // Here the sum runs over the responding atoms b instead: the charges add up to a fixed
        // total, so their derivatives cancel for each single displacement.
        for (int b = 1; b <= n; ++b) s += r.dqdr(k, a, b);
        EXPECT_NEAR(s, 0.0, 1e-12);
      }
      EXPECT_NEAR(g, 0.0, 1e-11);
      for (int l = 1; l <= 3; ++l) {
        double s = 0;
        for (int b = 1; b <= n; ++b) s += r.dqdL(k, l, b);
        EXPECT_NEAR(s, 0.0, 1e-12);
      }
    }
  }
}

TEST(EeqDerivatives, ChargedGradientIsThatOfTheFunctionalNotOfTheReportedSum) {
  // The reported energies sum to 1/2 q^T A q - x^T q + 1/2 lambda Q; for Q != 0 the lambda term has a
  // derivative of its own, which the gradient leaves out.
  const auto mol = random_molecule(5, 21, -1.0);
  const auto model = eeq2019(mol);
  const auto r = evaluate(mol, model);
  const double h = 1e-5;
  // Only the largest deviation counts, as single components may happen to agree. The bound of 1e-4
  // lies far above the error of the differences, so the gap is not numerical noise.
  double worst = 0;
  for (int a = 1; a <= mol.atom_count; ++a)
    for (int k = 1; k <= 3; ++k) {
      const auto plus = evaluate(displaced(mol, a, k, h), model);
      const auto minus = evaluate(displaced(mol, a, k, -h), model);
      const double reported = (charge_sum(plus.energy) - charge_sum(minus.energy)) / (2 * h);
      worst = std::max(worst, std::abs(reported - r.gradient(k, a)));
    }
  EXPECT_GT(worst, 1e-4);
}

TEST(EeqSolve, OptionalGroupsAreProducedOnlyWhenComplete) {
  const auto mol = random_molecule(4, 3);
  const auto model = eeq2019(mol);
  const auto r = evaluate(mol, model);
  farray<double, 2> gradient(3, 4), sigma(3, 3);
  farray<double, 3> dqdr(3, 4, 4), dqdL(3, 3, 4);
  // The value 7 marks the outputs as untouched; zeros could not be told from arrays that were
  // merely cleared.
  gradient.fill(7.0), sigma.fill(7.0), dqdr.fill(7.0), dqdL.fill(7.0);
  // dcndL missing: neither group is produced.
  model.solve(mol, r.cn, &r.dcndr, nullptr, nullptr, &gradient, &sigma, nullptr, &dqdr, &dqdL);
  for (const auto* a : {&gradient, &sigma})
    for (double v : *a) EXPECT_EQ(v, 7.0);
  for (const auto* a : {&dqdr, &dqdL})
    for (double v : *a) EXPECT_EQ(v, 7.0);
  // cn = 0 gives x = -chi exactly and the finite dx/dcn = 0.5 kcn / sqrt(1e-14).
  farray<double, 1> cn(4), xvec, dxdcn;
  // xvec and dxdcn arrive without a size and come back with 5 entries, one per atom and one for
  // the constraint.
  quorvane_model::get_vrhs(model, mol, cn, xvec, &dxdcn);
  for (int i = 1; i <= 4; ++i) {
    const int s = mol.species_index(i);
    EXPECT_EQ(xvec(i), -model.chi(s));
    // sqrt(1e-14) is 1e-7 and 0.5 / 1e-7 is 5e6. The offset keeps the derivative finite at cn = 0;
    // it is absent from x itself, where it would shift the value by kcn * 1e-7 and break the
    // equality above.
    EXPECT_NEAR(dxdcn(i), 5e6 * model.kcn(s), 1e-9 * std::abs(5e6 * model.kcn(s)));
  }
  // The last entry of the right-hand side is the total charge, 0 for this molecule, and does not
  // depend on cn.
  EXPECT_EQ(xvec(5), 0.0);
  EXPECT_EQ(dxdcn(5), 0.0);
}

TEST(EeqSolve, ReportsWhatItCannotSolve) {
  const auto good = random_molecule(3, 9);
  const auto model = eeq2019(good);
  farray<double, 1> cn(3), q(3);
  // A start value that no check expects, so a status that is never set makes the first comparison
  // fail.
  int status = 99;
  // The empty structure: a 1 x 1 zero matrix, whose factorisation fails.
  structure_type empty;
  zavo_io_structure::new_structure_num(empty, farray<int, 1>(0), farray<double, 2>(3, 0));
  farray<double, 1> none(0);
  model.solve(empty, none, nullptr, nullptr, nullptr, nullptr, nullptr, &none, nullptr, nullptr, &status);
  // LAPACK returns the position of the first pivot that is exactly zero, here 1, and solve passes
  // it on.
  EXPECT_EQ(status, 1);
  // Coincident atoms: reported; the outputs are computed all the same.
  auto twin = good;
  for (int k = 1; k <= 3; ++k) twin.xyz(k, 2) = twin.xyz(k, 1);
  model.solve(twin, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
  EXPECT_EQ(status, quorvane_model::status_coincident_atoms);
  // A species without parameters (element 87): reported.
  const auto francium = molecule({87, 1}, {0, 0, 0, 0, 0, 3.0});
  const auto sentinel = eeq2019(francium);
  farray<double, 1> cn2(2), q2(2);
  sentinel.solve(francium, cn2, nullptr, nullptr, nullptr, nullptr, nullptr, &q2, nullptr, nullptr, &status);
  EXPECT_EQ(status, quorvane_model::status_missing_parameters);
  // Species beyond the record, or cn shorter than the atoms: nothing read, nothing written.
  const auto bigger = random_molecule(8, 4);
  farray<double, 1> cn8(8), q8(8);
  q8.fill(7.0);
  // A record for a single species. The molecule has species indices above 1, which would read past
  // the end of these arrays.
  qorv_model_type small_model;
  quorvane_model::new_qorv_model(small_model, farray<double, 1>(1), farray<double, 1>(1), farray<double, 1>(1),
                                 farray<double, 1>(1));
  small_model.solve(bigger, cn8, nullptr, nullptr, nullptr, nullptr, nullptr, &q8, nullptr, nullptr, &status);
  EXPECT_EQ(status, quorvane_model::status_bad_species);
  farray<double, 1> cn_short(7);
  eeq2019(bigger).solve(bigger, cn_short, nullptr, nullptr, nullptr, nullptr, nullptr, &q8, nullptr, nullptr, &status);
  EXPECT_EQ(status, quorvane_model::status_short_array);
  for (double v : q8) EXPECT_EQ(v, 7.0);
  // Coordinates or coordination numbers that are not finite, coordinates of 1e308 Bohr (their
  // distances overflow): nothing written.
  const auto cn8_finite = cn8;
  // Atom 0 marks the case in which cn is broken instead of a coordinate. The value 1e308 is finite
  // by itself, but its square exceeds the largest double, about 1.8e308, so looking at the
  // coordinates one by one would not catch it.
  for (const auto& [atom, value, cn_value] : {std::tuple{2, std::numeric_limits<double>::infinity(), 0.0},
                                              std::tuple{3, 1e308, 0.0}, std::tuple{0, 0.0, std::nan("")}}) {
    // Fresh copies in each pass keep the faults apart, so that each one has to be found alone.
    auto broken = bigger;
    auto cn_broken = cn8_finite;
    if (atom != 0) broken.xyz(3, atom) = value;
    else cn_broken(5) = cn_value;
    eeq2019(bigger).solve(broken, cn_broken, nullptr, nullptr, nullptr, nullptr, nullptr, &q8, nullptr, nullptr,
                          &status);
    EXPECT_EQ(status, quorvane_model::status_not_finite_input) << atom;
    for (double v : q8) EXPECT_EQ(v, 7.0);
  }
  // Sound input: status 0.
  model.solve(good, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
  // The variable still held the code of the last refusal, so success must write its 0 too.
  EXPECT_EQ(status, 0);
}

TEST(EeqSolve, WithoutStatusEveryRefusalWritesOneLine) {
  // An outside caller that passes no status learns of each refusal on standard error.
  structure_type empty;
  zavo_io_structure::new_structure_num(empty, farray<int, 1>(0), farray<double, 2>(3, 0));
  const auto bigger = random_molecule(8, 4);
  qorv_model_type small_model;
  quorvane_model::new_qorv_model(small_model, farray<double, 1>(1), farray<double, 1>(1), farray<double, 1>(1),
                                 farray<double, 1>(1));
  // The third vector is twice the first, (10, 0, 0) against (5, 0, 0), so the determinant is zero.
  // The two atoms lie 1.4 apart, leaving the lattice as the only fault.
  const auto flat_lattice = lattice_of({5, 0, 0, 0, 5, 0, 10, 0, 0});
  const auto flat = molecule({1, 1}, {0, 0, 0, 1.4, 0, 0}, 0.0, &flat_lattice);
  // Model and cn length are separate columns because some rows pair a structure with a record or
  // an array that does not fit it. line leaves out the common prefix and the newline, which the
  // comparison adds.
  const struct {
    const char* what;
    structure_type mol;
    qorv_model_type model;
    int cn_size;
    const char* line;
  } cases[] = {
      {"empty structure", empty, eeq2019(empty), 0, "EEQ matrix factorisation failed, LAPACK status 1"},
      {"species beyond the record", bigger, small_model, 8, "a species index outside the model; nothing computed"},
      {"cn too short", bigger, eeq2019(bigger), 7, "an array too small for the structure; nothing computed"},
      {"singular lattice", flat, eeq2019(flat), 2,
       "a periodic structure whose lattice has no volume; nothing computed"},
  };
  for (const auto& c : cases) {
    farray<double, 1> cn(c.cn_size), q(c.mol.atom_count);
    ::testing::internal::CaptureStderr();
    // The status argument is left out here, which is what sends the message to standard error.
    c.model.solve(c.mol, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("[quorvane_model] ") + c.line + "\n") << c.what;
  }
  // Sound input writes nothing.
  const auto good = random_molecule(3, 9);
  farray<double, 1> cn(3), q(3);
  ::testing::internal::CaptureStderr();
  eeq2019(good).solve(good, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
