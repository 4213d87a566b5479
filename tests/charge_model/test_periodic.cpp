// The periodic charge model: the Madelung constant of rocksalt, the Ewald splitting parameter,
// the translation boxes and the Wigner-Seitz images, the limit of a molecule in a growing box, and
// the symmetries of the Ewald matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/reference_program.hpp"
#include "dispersion/io_math.hpp"
#include "eeq_systems.hpp"

namespace {

using namespace eeq_test;
using quorvane_model::qorv_model_type;

constexpr double two_pi = 6.283185307179586;

qorv_model_type model_of(double rad, double eta, double chi, double kcn, int nspecies) {
  farray<double, 1> r(nspecies), e(nspecies), c(nspecies), k(nspecies);
  r.fill(rad), e.fill(eta), c.fill(chi), k.fill(kcn);
  qorv_model_type model;
  quorvane_model::new_qorv_model(model, c, r, e, k);
  return model;
}

structure_type cubic(double a, const std::vector<int>& numbers, const std::vector<double>& xyz) {
  const auto lat = lattice_of({a, 0, 0, 0, a, 0, 0, 0, a});
  return molecule(numbers, xyz, 0.0, &lat);
}

TEST(EeqPeriodic, RocksaltGivesTheMadelungConstant) {
  // The primitive cell as ASE builds it; edge 10, nearest-neighbour distance 5.
  const auto dir = vorn::testing::reference_dir();
  const auto lines = vorn::testing::run_reference(
      VORN_SYSTEM_PYTHON, {VORN_TEST_SOURCE_DIR "/rocksalt_cell.py", "10.0"}, "", dir / "rocksalt_cell.out");
  ASSERT_EQ(lines.size(), 5u);
  std::vector<double> cell, xyz;
  std::vector<int> numbers;
  for (int i = 0; i < 3; ++i) {
    std::istringstream in(lines[i]);
    for (double v; in >> v;) cell.push_back(v);
  }
  for (int i = 3; i < 5; ++i) {
    std::istringstream in(lines[i]);
    int z = 0;
    in >> z;
    numbers.push_back(z);
    for (double v; in >> v;) xyz.push_back(v);
  }
  const auto lat = lattice_of(cell);
  const auto mol = molecule(numbers, xyz, 0.0, &lat);
  // Point charges: a tiny width, no hardness; the Gaussian self term sqrt(2/pi)/rad is taken off.
  const double rad = 1e-3;
  const auto model = model_of(rad, 0.0, 1.0, 0.0, mol.species_count);
  auto amat = periodic_matrix(model, mol);
  for (int i = 1; i <= 2; ++i) amat(i, i) -= 0.7978845608028654 / rad;
  const double q[2] = {1.0, -1.0};
  double e = 0;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) e += 0.5 * q[i - 1] * amat(i, j) * q[j - 1];
  // E per ion pair = -M / r0; the published constant of rocksalt is 1.747565. The fixed boxes of
  // +-2 cells leave about 4e-5.
  EXPECT_NEAR(-e * 5.0, 1.747565, 1e-4);
}

TEST(EeqPeriodic, EwaldParameterScalesWithTheCell) {
  double a5 = 0, a10 = 0, left = 0;
  quorvane_ewald::get_alpha(lattice_of({5, 0, 0, 0, 5, 0, 0, 0, 5}), a5);
  quorvane_ewald::get_alpha(lattice_of({10, 0, 0, 0, 10, 0, 0, 0, 10}), a10);
  EXPECT_EQ(a5, 2 * a10);  // every length halves: the search meets the same numbers, scaled by 2
  EXPECT_NE(a10, 0.25);
  // Order and handedness of the lattice vectors do not matter.
  quorvane_ewald::get_alpha(lattice_of({0, 10, 0, -10, 0, 0, 0, 0, 10}), left);
  EXPECT_EQ(left, a10);
  // Cells too large for the tolerance: the widening overflows, or the first difference is already
  // above -2^-26; both give the fallback 0.25.
  for (double edge : {1e6, 2e7}) {
    double a = 0;
    quorvane_ewald::get_alpha(lattice_of({edge, 0, 0, 0, edge, 0, 0, 0, edge}), a);
    EXPECT_EQ(a, 0.25) << edge;
  }
  // The balance it finds: the two drops agree within the tolerance.
  const double g = two_pi / 10, r = 10, v = 1000;
  EXPECT_LE(std::abs(quorvane_ewald::rec_dir_diff(a10, quorvane_ewald::get_rec_term_3d, g, r, v)),
            1.4901161193847656e-08);
  EXPECT_EQ(quorvane_ewald::get_dir_term(2.0, 0.5), std::erfc(1.0) / 2.0);
  // A tolerance of zero is never met: after 30 halvings the search gives up with 0.25; a loose one
  // ends early at a midpoint of the bracket.
  const auto lat = lattice_of({10, 0, 0, 0, 10, 0, 0, 0, 10});
  const auto rec = lattice_of({g, 0, 0, 0, g, 0, 0, 0, g});
  double strict = 0, loose = 0;
  quorvane_ewald::search_alpha(lat, rec, v, 0.0, strict);
  EXPECT_EQ(strict, 0.25);
  quorvane_ewald::search_alpha(lat, rec, v, 1e-4, loose);
  EXPECT_NE(loose, 0.25);
  EXPECT_LE(std::abs(quorvane_ewald::rec_dir_diff(loose, quorvane_ewald::get_rec_term_3d, g, r, v)), 1e-4);
}

TEST(EeqPeriodic, TranslationBoxesAndImageCounts) {
  const auto lat = lattice_of({10, 0, 0, 0, 10, 0, 0, 0, 10});
  farray<int, 1> rep(3), periodic(3);
  periodic.fill(1);
  farray<double, 2> trans;
  quorvane_cutoff::get_translations(lat, 25.0, rep);
  EXPECT_EQ(rep(1), 3);
  quorvane_cutoff::get_lattice_points_cutoff(periodic, lat, 25.0, trans);
  EXPECT_EQ(trans.extent(2), 343);
  quorvane_cutoff::get_translations(lat, 20.0, rep);
  EXPECT_EQ(rep(3), 2);
  struct box {
    int rep;
    bool origin;
    int count;
  };
  for (const auto& b : {box{1, true, 27}, box{1, false, 26}, box{2, true, 125}, box{2, false, 124}, box{0, true, 1},
                        box{0, false, 0}}) {
    rep.fill(b.rep);
    quorvane_cutoff::get_lattice_points_rep_3d(lat, rep, b.origin, trans);
    EXPECT_EQ(trans.extent(2), b.count) << b.rep << ' ' << b.origin;
  }
  // The Ewald boxes: 125 real-space vectors, zero first; 124 reciprocal ones, the shortest 2 pi/a.
  quorvane_model::get_dir_trans(lat, trans);
  ASSERT_EQ(trans.extent(2), 125);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(trans(k, 1), 0.0);
  quorvane_model::get_rec_trans(lat, trans);
  ASSERT_EQ(trans.extent(2), 124);
  double shortest = 1e300;
  for (int t = 1; t <= 124; ++t) {
    const double g = std::sqrt(trans(1, t) * trans(1, t) + trans(2, t) * trans(2, t) + trans(3, t) * trans(3, t));
    EXPECT_GT(g, 0.0);
    shortest = std::min(shortest, g);
  }
  EXPECT_NEAR(shortest, two_pi / 10, 1e-15);

  // Wigner-Seitz images: six own images in a simple cubic cell; two at half a lattice vector; one in
  // general position; a molecule has one image per pair and none of an atom with itself.
  const auto half = cubic(10, {1, 1, 1}, {1, 1, 1, 6, 1, 1, 2.3, 4.1, 7.9});
  quorvane_wignerseitz::wignerseitz_cell_type ws;
  quorvane_wignerseitz::new_wignerseitz_cell(ws, half);
  ASSERT_EQ(ws.translations.extent(2), 27);
  EXPECT_EQ(ws.image_count(1, 1), 6);
  EXPECT_EQ(ws.image_count(1, 2), 2);
  EXPECT_EQ(ws.image_count(1, 3), 1);
  for (int m = 1; m <= 2; ++m) {
    // The images of (2, 1) are the negatives of those of (1, 2).
    const int t12 = ws.image_index(m, 1, 2), t21 = ws.image_index(m, 2, 1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(ws.translations(k, t12), -ws.translations(k, t21));
  }
  EXPECT_EQ(ws.image_index(3, 1, 2), 0);
  const auto mol = random_molecule(3, 1);
  quorvane_wignerseitz::new_wignerseitz_cell(ws, mol);
  ASSERT_EQ(ws.translations.extent(2), 1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(ws.image_count(j, i), i == j ? 0 : 1);
      EXPECT_EQ(ws.image_index(1, j, i), i == j ? 0 : 1);
    }
}

TEST(EeqPeriodic, MoleculeInAGrowingBoxNearsItsMolecularCharges) {
  const auto mol = molecule({8, 1, 1}, {0, 0, 0, 1.8, 0, 0, -0.45, 1.75, 0}, 0.0);
  const auto model = eeq2019(mol);
  const auto ref = evaluate(mol, model);
  double previous = 1e300;
  for (double a : {15.0, 30.0, 60.0}) {
    const auto boxed = cubic(a, {8, 1, 1}, {0, 0, 0, 1.8, 0, 0, -0.45, 1.75, 0});
    farray<double, 1> q(3);
    int status = -1;
    model.solve(boxed, ref.cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0);
    double dev = 0;
    for (int i = 1; i <= 3; ++i) dev = std::max(dev, std::abs(q(i) - ref.q(i)));
    EXPECT_LT(dev, previous) << a;
    previous = dev;
  }
  EXPECT_LT(previous, 1e-4);
}

TEST(EeqPeriodic, EwaldMatrixSymmetries) {
  const auto lat = lattice_of({7.1, 0.3, -0.2, 0.4, 6.6, 0.5, -0.1, 0.2, 7.4});
  const auto mol = molecule({11, 17, 1, 8}, {0.2, 0.1, 0.3, 3.4, 3.1, 2.9, 1.5, 4.6, 5.2, 5.0, 0.5, 1.0}, 0.0, &lat);
  const auto model = eeq2019(mol);
  const auto amat = periodic_matrix(model, mol);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(amat(i, j), amat(j, i));  // both triangles from one sum
  // A left-handed cell (a3 negated) holds the same lattice: the matrix agrees to rounding.
  auto flipped = mol;
  for (int k = 1; k <= 3; ++k) flipped.lattice(k, 3) = -mol.lattice(k, 3);
  double alpha = 0, alpha2 = 0;
  quorvane_ewald::get_alpha(mol.lattice, alpha);
  quorvane_ewald::get_alpha(flipped.lattice, alpha2);
  EXPECT_EQ(alpha2, alpha);
  const auto amat2 = periodic_matrix(model, flipped);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_NEAR(amat2(i, j), amat(i, j), 1e-13);

  // The reciprocal sum at a lattice vector equals the sum at zero; at zero its gradient vanishes and
  // its strain derivative is symmetric. A vector at minus a box translation drops that one term.
  farray<double, 2> dtrans, rtrans;
  quorvane_model::get_dir_trans(lat, dtrans);
  quorvane_model::get_rec_trans(lat, rtrans);
  const double volume = std::abs(zavo_io_math::matdet_3x3(lat));
  double at_zero = 0, at_lattice = 0;
  quorvane_model::get_amat_rec_3d({0, 0, 0}, volume, alpha, rtrans, at_zero);
  quorvane_model::get_amat_rec_3d({lat(1, 2), lat(2, 2), lat(3, 2)}, volume, alpha, rtrans, at_lattice);
  EXPECT_NEAR(at_lattice, at_zero, 1e-13);
  quorvane_model::vec3 dg;
  quorvane_model::mat3 ds;
  quorvane_model::get_damat_rec_3d({0, 0, 0}, volume, alpha, rtrans, dg, ds);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(dg[k], 0.0);
    for (int l = 0; l < 3; ++l) EXPECT_DOUBLE_EQ(ds[k][l], ds[l][k]);
  }
  double dir = 0;
  quorvane_model::get_amat_dir_3d({-lat(1, 1), -lat(2, 1), -lat(3, 1)}, 1.0, alpha, dtrans, dir);
  EXPECT_TRUE(std::isfinite(dir));
}

TEST(EeqPeriodic, EquivalentImagesShareThePairTerm) {
  // Two atoms half a lattice vector apart have two nearest images, each weighted 1/2; by symmetry
  // both give the same sum, and so do the six own images of an atom in a simple cubic cell.
  const auto mol = cubic(9.0, {8, 8}, {1.0, 2.0, 3.0, 5.5, 2.0, 3.0});
  const auto model = eeq2019(mol);
  const auto amat = periodic_matrix(model, mol);
  double alpha = 0;
  quorvane_ewald::get_alpha(mol.lattice, alpha);
  farray<double, 2> dtrans, rtrans;
  quorvane_model::get_dir_trans(mol.lattice, dtrans);
  quorvane_model::get_rec_trans(mol.lattice, rtrans);
  const double gam = 1.0 / std::sqrt(2 * model.rad(1) * model.rad(1));
  auto pair_sum = [&](const quorvane_model::vec3& v) {
    double dir = 0, rec = 0;
    quorvane_model::get_amat_dir_3d(v, gam, alpha, dtrans, dir);
    quorvane_model::get_amat_rec_3d(v, 729.0, alpha, rtrans, rec);
    return dir + rec;
  };
  const double near = pair_sum({-4.5, 0, 0}), far = pair_sum({4.5, 0, 0});
  EXPECT_NEAR(near, far, 1e-14);
  EXPECT_NEAR(amat(1, 2), 0.5 * (near + far), 1e-14);
  double own[6];
  const quorvane_model::vec3 images[6] = {{9, 0, 0}, {-9, 0, 0}, {0, 9, 0}, {0, -9, 0}, {0, 0, 9}, {0, 0, -9}};
  for (int m = 0; m < 6; ++m) own[m] = pair_sum(images[m]);
  for (int m = 1; m < 6; ++m) EXPECT_NEAR(own[m], own[0], 1e-14);
}

TEST(EeqPeriodic, ACellBeyondTheEwaldBoxesIsReported) {
  // Water in a cubic box of edge 1e6 Bohr: no splitting parameter balances the two sums, and the
  // fixed reciprocal box is far from converged. The solve says so and computes all the same;
  // without a status argument it writes the line.
  const std::vector<double> water = {0, 0, 0, 1.8, 0, 0, -0.45, 1.75, 0};
  double alpha = 0;
  bool found = false;
  const auto huge = cubic(1e6, {8, 1, 1}, water);
  quorvane_ewald::get_alpha(huge.lattice, alpha, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(alpha, 0.25);
  quorvane_ewald::get_alpha(cubic(10.0, {8, 1, 1}, water).lattice, alpha, &found);
  EXPECT_TRUE(found);

  const auto model = eeq2019(huge);
  farray<double, 1> cn(3), q(3);
  q.fill(7.0);
  int status = 0;
  model.solve(huge, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
  EXPECT_EQ(status, quorvane_model::status_ewald_unconverged);
  EXPECT_NE(q(1), 7.0);
  ::testing::internal::CaptureStderr();
  model.solve(huge, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quorvane_model] no Ewald parameter converges the lattice sums of this cell; results not converged\n");
  const auto boxed = cubic(60.0, {8, 1, 1}, water);
  model.solve(boxed, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
  EXPECT_EQ(status, 0);
}

TEST(EeqPeriodic, CellsWithoutVolumeOrTooThinForTheirTranslationsAreRefusedUntouched) {
  // A first lattice vector of 1e-15 Bohr has a volume, but its images would need some 1e7 cells
  // along it: the translation count refuses through its status.
  const auto thin = lattice_of({1e-15, 0, 0, 0, 10, 0, 0, 0, 10});
  farray<int, 1> rep(3);
  int counted = 0;
  quorvane_cutoff::get_translations(thin, 1.4901161193847656e-08, rep, &counted);
  EXPECT_NE(counted, 0);
  EXPECT_EQ(rep(1), 0);
  EXPECT_EQ(rep(2), 1);
  quorvane_cutoff::get_translations(lattice_of({10, 0, 0, 0, 10, 0, 0, 0, 10}), 25.0, rep, &counted);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(rep(1), 3);

  const struct {
    farray<double, 2> lattice;
    int status;
  } cases[] = {{lattice_of({5, 0, 0, 0, 5, 0, 10, 0, 0}), quorvane_model::status_singular_lattice},
               {thin, quorvane_model::status_too_many_translations}};
  for (const auto& c : cases) {
    const auto mol = molecule({1, 1}, {0, 0, 0, 0, 1.4, 0}, 0.0, &c.lattice);
    farray<double, 1> cn(2), q(2);
    q.fill(7.0);
    int status = 0;
    eeq2019(mol).solve(mol, cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q, nullptr, nullptr, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(q(1), 7.0);
  }
}

}  // namespace
