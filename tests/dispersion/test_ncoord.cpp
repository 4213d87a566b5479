// Coordination numbers and lattice translations.
#include <gtest/gtest.h>

#include <cmath>

#include "dispersion/cutoff.hpp"
#include "dispersion/data_covrad.hpp"
#include "dispersion/ncoord.hpp"
#include "molecules.hpp"

using vorn::farray;

namespace {

// Checks the smooth neighbour count and the lattice translations that supply its periodic images.
// Each pair of atoms contributes an error-function step centred on the sum of their radii, and the
// translation list says which copies of the cell take part. A periodic count therefore needs the
// list built first, with a matching cutoff, while a molecule uses the single zero vector returned
// here. Derivatives with respect to positions and strain are compared with central differences.
farray<double, 2> zero_translation() { return farray<double, 2>(3, 1); }

// The result is indexed by species, not by atom, as the counting routines expect.
farray<double, 1> radii(const zavo_io_structure::structure_type& mol) {
  farray<double, 1> rcov(mol.species_count);
  for (int k = 1; k <= mol.species_count; ++k)
    rcov(k) = ondal_data_covrad::get_covalent_rad_num(mol.species_number(k));
  return rcov;
}

// The radii also fill the electronegativity argument. That is harmless because these numbers do
// not depend on it, which the finite-difference test below confirms by passing other values.
farray<double, 1> cn_of(const zavo_io_structure::structure_type& mol, double cutoff = 30.0) {
  farray<double, 1> cn(mol.atom_count);
  ondal_ncoord::ncoord_erf(mol, zero_translation(), cutoff, radii(mol), radii(mol), cn);
  return cn;
}

}  // namespace

TEST(CoordinationNumbers, TwoAtomsAtTheirRadiusSumCountHalfEach) {
  // The bond length equals the sum of both radii, 2 * 1.88973 = 3.77945 Bohr. There the argument
  // of the error function is 0 and each atom counts exactly one half.
  const double rc = 2.0 * ondal_data_covrad::covalent_rad_d3(6);
  auto mol = dispersion_test::molecule({{6, 0, 0, 0}, {6, 0, 0, rc}});
  farray<double, 1> cn(2), en(1);
  farray<double, 3> dcndr(3, 2, 2), dcndL(3, 3, 2);
  ondal_ncoord::ncoord_derf(mol, zero_translation(), 30.0, radii(mol), en, cn, dcndr, dcndL);
  EXPECT_DOUBLE_EQ(cn(1), 0.5);
  EXPECT_DOUBLE_EQ(cn(2), 0.5);
  // d cn(2)/d z(2) = -7.5 / (sqrt(pi) rc) along the bond
  EXPECT_NEAR(dcndr(3, 2, 2), -7.5 / (std::sqrt(M_PI) * rc), 1e-14);
  // The indices are component, displaced atom and counted atom. Raising atom 1 shortens the bond,
  // so the sign is opposite to that for atom 2.
  EXPECT_NEAR(dcndr(3, 1, 2), 7.5 / (std::sqrt(M_PI) * rc), 1e-14);
  EXPECT_EQ(dcndr(1, 1, 2), 0.0);
  EXPECT_EQ(ondal_ncoord::erf_count(7.5, rc, rc), 0.5);
  EXPECT_NEAR(ondal_ncoord::derf_count(7.5, rc, rc), -7.5 / (std::sqrt(M_PI) * rc), 1e-15);
}

TEST(CoordinationNumbers, CutoffIsInclusiveAndCoincidentOrLoneAtomsCountNothing) {
  // The first two rows bracket the cutoff. At 5e-7 the counting function itself would be close to
  // 1, so the zero has to come from a lower limit on the distance.
  const struct {
    double distance, cutoff;
    bool counts;
  } cases[] = {{3.0, 3.0, true}, {3.0 + 1e-9, 3.0, false}, {5e-7, 30.0, false}, {40.0, 30.0, false}};
  for (const auto& c : cases) {
    auto mol = dispersion_test::molecule({{6, 0, 0, 0}, {6, c.distance, 0, 0}});
    const auto cn = cn_of(mol, c.cutoff);
    EXPECT_EQ(cn(1) > 0.0, c.counts) << c.distance;
    EXPECT_EQ(cn(1), cn(2));
  }
  auto one = dispersion_test::molecule({{26, 1, 2, 3}});
  // The zero translation pairs the atom with itself at distance 0, which must not count as a
  // neighbour.
  EXPECT_EQ(cn_of(one)(1), 0.0);
}

TEST(CoordinationNumbers, WaterAndMethaneCountTheirBonds) {
  const auto w = cn_of(dispersion_test::molecule(dispersion_test::water()));
  EXPECT_NEAR(w(1), 2.0, 0.1);
  EXPECT_NEAR(w(2), 1.0, 0.1);
  const auto m = cn_of(dispersion_test::molecule(dispersion_test::methane()));
  EXPECT_NEAR(m(1), 4.0, 0.15);
  for (int i = 2; i <= 5; ++i) EXPECT_NEAR(m(i), 1.0, 0.1);
}

// Derivatives against central differences of the numbers; electronegativities play no part.
TEST(CoordinationNumbers, PositionAndStrainDerivativesMatchFiniteDifferences) {
  auto mol = dispersion_test::molecule(dispersion_test::formamide_like());
  const int n = mol.atom_count;
  const auto rcov = radii(mol);
  farray<double, 1> cn(n), en(mol.species_count);
  farray<double, 3> dcndr(3, n, n), dcndL(3, 3, n);
  ondal_ncoord::get_coordination_number(mol, zero_translation(), 30.0, rcov, en, cn, &dcndr, &dcndL);

  farray<double, 1> en_other(mol.species_count);
  en_other.fill(3.0);
  // Equality here is exact: the routine with derivatives must give the same number as the plain
  // one.
  EXPECT_EQ(cn_of(mol)(3), cn(3));
  {
    farray<double, 1> cn2(n);
    ondal_ncoord::ncoord_erf(mol, zero_translation(), 30.0, rcov, en_other, cn2);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(cn2(i), cn(i));
  }

  const double h = 1e-5;
  for (int x = 1; x <= n; ++x)
    for (int c = 1; c <= 3; ++c) {
      auto plus = mol, minus = mol;
      plus.xyz(c, x) += h;
      minus.xyz(c, x) -= h;
      const auto cp = cn_of(plus), cm = cn_of(minus);
      for (int y = 1; y <= n; ++y) EXPECT_NEAR(dcndr(c, x, y), (cp(y) - cm(y)) / (2 * h), 1e-8) << c << x << y;
    }
  // Strain: x -> (1 + eps) x for component (a, b).
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) {
      // The strain displaces each atom by h times its own coordinate b. Without a lattice, only
      // the positions have to be deformed.
      auto plus = mol, minus = mol;
      for (int i = 1; i <= n; ++i) {
        plus.xyz(a, i) += h * mol.xyz(b, i);
        minus.xyz(a, i) -= h * mol.xyz(b, i);
      }
      const auto cp = cn_of(plus), cm = cn_of(minus);
      for (int y = 1; y <= n; ++y) {
        EXPECT_NEAR(dcndL(a, b, y), (cp(y) - cm(y)) / (2 * h), 1e-8) << a << b << y;
        // Each pair contributes along its distance vector times that same vector, so the strain
        // derivative is symmetric in its two components.
        EXPECT_NEAR(dcndL(a, b, y), dcndL(b, a, y), 1e-12);
      }
    }
  // Translation invariance.
  for (int y = 1; y <= n; ++y)
    for (int c = 1; c <= 3; ++c) {
      // Moving all atoms together changes no distance, so the sum over displaced atoms, the
      // counted one included, must vanish.
      double s = 0;
      for (int x = 1; x <= n; ++x) s += dcndr(c, x, y);
      EXPECT_NEAR(s, 0.0, 1e-13);
    }
}

TEST(CoordinationNumbers, OneDerivativeArrayAloneGivesThePlainNumbers) {
  auto mol = dispersion_test::molecule(dispersion_test::water());
  farray<double, 1> cn(3);
  farray<double, 3> dcndr(3, 3, 3);
  dcndr.fill(7.0);
  // With one pointer null no derivatives are computed, and the fill value of 7.0 must survive.
  ondal_ncoord::get_coordination_number(mol, zero_translation(), 30.0, radii(mol), radii(mol), cn, &dcndr, nullptr);
  EXPECT_EQ(cn(1), cn_of(mol)(1));
  EXPECT_EQ(dcndr(2, 2, 3), 7.0);
}

TEST(CoordinationNumbers, PeriodicImagesOfTheAtomItselfCountOnce) {
  // One hydrogen in a cubic cell of edge 1.2 Bohr sees its own six nearest images.
  auto mol = dispersion_test::molecule({{1, 0, 0, 0}});
  farray<double, 2> lat(3, 3);
  lat(1, 1) = lat(2, 2) = lat(3, 3) = 1.2;
  farray<int, 1> periodic(3);
  periodic.fill(1);
  farray<double, 2> trans;
  // The cutoff of 1.25 lies between the edge of 1.2 and the face diagonal of 1.2 * sqrt(2) = 1.70,
  // so only the six nearest images count.
  ondal_cutoff::get_lattice_points_cutoff(periodic, lat, 1.25, trans);
  farray<double, 1> cn(1);
  ondal_ncoord::ncoord_erf(mol, trans, 1.25, radii(mol), radii(mol), cn);
  const double rc = 2 * ondal_data_covrad::covalent_rad_d3(1);
  EXPECT_NEAR(cn(1), 6 * ondal_ncoord::erf_count(7.5, 1.2, rc), 1e-14);
}

TEST(LatticeTranslations, AMoleculeHasTheZeroVectorOnly) {
  farray<int, 1> flags(1);
  // The array starts with nine columns to show that the call resizes it to the single zero vector.
  farray<double, 2> trans(3, 9), lat(0, 0);
  ondal_cutoff::get_lattice_points_cutoff(flags, lat, 60.0, trans);
  ASSERT_EQ(trans.extent(2), 1);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(trans(c, 1), 0.0);
  ondal_cutoff::get_lattice_points_cutoff(farray<int, 1>(0), lat, 60.0, trans);
  EXPECT_EQ(trans.extent(2), 1);
  // flags set but no lattice: nothing to repeat
  flags(1) = 1;
  ondal_cutoff::get_lattice_points_cutoff(flags, lat, 60.0, trans);
  EXPECT_EQ(trans.extent(2), 1);
}

TEST(LatticeTranslations, ADegenerateCellIsNotRepeated) {
  farray<double, 2> lat(3, 3);
  lat(1, 1) = lat(1, 2) = 5.0;  // a1 parallel to a2
  lat(3, 3) = 10.0;
  farray<int, 1> rep(3);
  // Parallel vectors span no volume, so distances between cell faces are undefined, and the repeat
  // counts must fall back to 0.
  ondal_cutoff::get_translations(lat, 20.0, rep);
  EXPECT_EQ(rep(1) + rep(2) + rep(3), 0);
}

TEST(LatticeTranslations, CubicCellListsTheCubeOfImagesInOrder) {
  farray<double, 2> lat(3, 3);
  lat(1, 1) = lat(2, 2) = lat(3, 3) = 10.0;
  farray<int, 1> flags(3);
  flags(2) = 1;  // any flag repeats all three directions
  farray<double, 2> trans;
  ondal_cutoff::get_lattice_points_cutoff(flags, lat, 25.0, trans);
  // A cutoff of 25 over an edge of 10 rounds up to 3 repeats each way, giving 7 images per
  // direction and 7^3 = 343 in all.
  ASSERT_EQ(trans.extent(2), 343);
  // The third direction runs fastest, and each step lists zero, then the positive and the negative
  // image.
  const double expected[3][3] = {{0, 0, 0}, {0, 0, 10}, {0, 0, -10}};
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(trans(c + 1, t + 1), expected[t][c]);

  farray<int, 1> rep(3);
  ondal_cutoff::get_translations(lat, 0.0, rep);
  EXPECT_EQ(rep(1) + rep(2) + rep(3), 0);
  ondal_cutoff::get_lattice_points_cutoff(flags, lat, 0.0, trans);
  EXPECT_EQ(trans.extent(2), 1);

  rep(1) = 1, rep(2) = 0, rep(3) = 0;
  // The false argument leaves out the zero vector; one repeat along the first direction then gives
  // two translations instead of three.
  ondal_cutoff::get_lattice_points_rep_3d(lat, rep, false, trans);
  ASSERT_EQ(trans.extent(2), 2);
  EXPECT_EQ(trans(1, 1), 10.0);
  EXPECT_EQ(trans(1, 2), -10.0);
}

TEST(LatticeTranslations, SkewedCellRepeatsByFaceDistance) {
  farray<double, 2> lat(3, 3);
  // Lattice vectors are columns: a1 = (10, 0, 0) and a2 = (5, 8.66, 0). Both have length 10, but
  // the faces they cross lie only 8.66 apart, so 9 / 8.66 rounds up to 2. Going by the lengths
  // would give 1 and miss images within the cutoff.
  lat(1, 1) = 10, lat(1, 2) = 5, lat(2, 2) = 8.660254, lat(3, 3) = 10;
  farray<int, 1> rep(3);
  ondal_cutoff::get_translations(lat, 9.0, rep);
  EXPECT_EQ(rep(1), 2);
  EXPECT_EQ(rep(2), 2);
  EXPECT_EQ(rep(3), 1);
}
