// The overlap and dipole matrix drivers against libint2 over spherical shells, renormalised by
// libint2's own overlap diagonal.
//
// Our function k of a spherical shell is libint2's function lib_index[l][k] of the same shell, sign
// +1: p x, y, z is libint2's 2, 0, 1 (its order y, z, x); d x2-y2, z2, xy, xz, yz is its 4, 2, 0, 3, 1
// (its m = -2 .. 2). The first test confirms the d map on a pair of lone d shells.
//
// Where nothing is cut both compute the same integrals, so they agree to rounding: 1e-12 of the
// largest element. Each cut of the drivers (primitive pairs with R^2 ab/(a+b) > 20, atom pairs beyond
// 40 Bohr in the overlap of the record and beyond 30 Bohr in the overlap of the caller's array and in
// the dipoles) is tested on its own against libint2 values with the same terms left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "basis_fixture.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "integrals/intcom.hpp"
#include "legacy_integrals/intpack.hpp"
#include "legacy_integrals/ints.hpp"
#include "libint_support.hpp"
#include "support/records.hpp"

namespace {

namespace ip = vorn::intpack;
using vorn::farray;
using vorn::farray_view;
using vorn_test::atom_def;
using vorn_test::element_basis;

constexpr int lib_index[3][5] = {{0}, {2, 0, 1}, {4, 2, 0, 3, 1}};

// Renormalised overlap and dipole x, y, z about the origin from libint2 in our AO order; m[c] is
// ndim x ndim column-major.
std::vector<std::vector<double>> libint_matrices(const std::vector<atom_def>& atoms, const element_basis& basis) {
  std::vector<libint2::Shell> shells;
  for (const auto& a : atoms)
    for (const auto& sh : basis.at(a.z))
      shells.emplace_back(libint2::svector<double>(sh.exps.begin(), sh.exps.end()),
                          libint2::svector<libint2::Shell::Contraction>{
                              {sh.l, true, libint2::svector<double>(sh.coefs.begin(), sh.coefs.end())}},
                          std::array<double, 3>{a.r[0], a.r[1], a.r[2]});
  int ndim = 0;
  std::vector<int> first;
  for (const auto& s : shells) first.push_back(ndim), ndim += static_cast<int>(s.size());
  libint2::Engine engine(libint2::Operator::emultipole1, 4, 2);
  engine.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  std::vector<std::vector<double>> m(4, std::vector<double>(static_cast<std::size_t>(ndim) * ndim));
  for (std::size_t a = 0; a < shells.size(); ++a)
    for (std::size_t b = 0; b < shells.size(); ++b) {
      engine.compute(shells[a], shells[b]);
      const int la = shells[a].contr[0].l, lb = shells[b].contr[0].l;
      for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2 * la + 1; ++i)
          for (int j = 0; j < 2 * lb + 1; ++j)
            m[c][(first[a] + i) + static_cast<std::size_t>(ndim) * (first[b] + j)] =
                engine.results()[c][lib_index[la][i] * (2 * lb + 1) + lib_index[lb][j]];
    }
  std::vector<double> f(ndim);
  for (int i = 0; i < ndim; ++i) f[i] = 1.0 / std::sqrt(m[0][i + static_cast<std::size_t>(ndim) * i]);
  for (auto& c : m)
    for (int j = 0; j < ndim; ++j)
      for (int i = 0; i < ndim; ++i) c[i + static_cast<std::size_t>(ndim) * j] *= f[i] * f[j];
  return m;
}

// Largest deviation of a packed matrix of ours from scale times a full libint2 matrix, relative to
// the largest element of the latter.
double relative_deviation(const double* packed, const std::vector<double>& full, double scale, int ndim) {
  double diff = 0.0, largest = 0.0;
  for (int mu = 1; mu <= ndim; ++mu)
    for (int nu = 1; nu <= mu; ++nu) {
      const double ref = scale * full[(mu - 1) + static_cast<std::size_t>(ndim) * (nu - 1)];
      diff = std::max(diff, std::abs(packed[vorn::lin(mu, nu) - 1] - ref));
      largest = std::max(largest, std::abs(ref));
    }
  return diff / largest;
}

// Overlap of stint and sintm and dipoles of dipint against libint2.
void expect_drivers_match_libint(const std::vector<atom_def>& atoms, const element_basis& basis, double tol) {
  vorn_test::build_molecule(atoms, basis);
  const int ndim = bascom::ndim;
  const auto lib = libint_matrices(atoms, basis);
  ip::stint();
  ip::dipint();
  farray<double, 1> s(vorn::packed_size(ndim));
  ip::sintm(s);
  EXPECT_LT(relative_deviation(intcom::s.data(), lib[0], 1.0, ndim), tol) << "stint";
  EXPECT_LT(relative_deviation(s.data(), lib[0], 1.0, ndim), tol) << "sintm";
  for (int c = 1; c <= 3; ++c)
    EXPECT_LT(relative_deviation(intcom::d.ptr(1, c), lib[c], -1.0, ndim), tol) << "dipint component " << c;
}

// Rotation by a random unit quaternion, then a shift.
std::vector<atom_def> randomly_oriented(std::vector<atom_def> atoms, std::mt19937& rng, std::array<double, 3> shift) {
  std::normal_distribution<double> g;
  double q[4] = {g(rng), g(rng), g(rng), g(rng)};
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& x : q) x /= n;
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  for (auto& a : atoms) {
    const auto p = a.r;
    for (int i = 0; i < 3; ++i) a.r[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + shift[i];
  }
  return atoms;
}

// The molecule's pairs stay clear of every cut: R below 30 Bohr, R^2 ab/(a+b) below 20 for every
// primitive pair (kappa is the same quantity, so it stays below 20.723266 too), and no product coefficient between 1e-13 (the rounding of E for a pair on one
// centre) and 1e-7 (the pair routines leave out coefficients of 1e-8 or less).
void expect_clear_of_cuts() {
  for (int i = 1; i <= bascom::n; ++i)
    for (int j = 1; j <= i; ++j) {
      const double r2 = std::pow(bascom::rab(vorn::lin(i, j)), 2);
      ASSERT_LT(r2, 900.0);
      const double* a = bascom::xyz.ptr(1, i);
      const double* b = bascom::xyz.ptr(1, j);
      for (int ish = 1; ish <= bascom::bas_nsh(bascom::at(i)); ++ish)
        for (int jsh = 1; jsh <= bascom::bas_nsh(bascom::at(j)); ++jsh) {
          const int iao = bascom::caoshell(ish, i), jao = bascom::caoshell(jsh, j);
          const int li = bascom::bas_lsh(ish, bascom::at(i)), lj = bascom::bas_lsh(jsh, bascom::at(j));
          for (int ip = 1; ip <= bascom::prim_npr(iao + 1); ++ip)
            for (int jp = 1; jp <= bascom::prim_npr(jao + 1); ++jp) {
              const double al = bascom::prim_exp(bascom::prim_count(iao + 1) + ip);
              const double be = bascom::prim_exp(bascom::prim_count(jao + 1) + jp);
              ASSERT_LT(r2 * al * be / (al + be), 20.0);
              double e[3], gamma = 0.0, k = 0.0;
              ip::divpt(a, al, b, be, 0.0, 0.0, e, gamma, k);
              for (int fa = 1; fa <= (li + 1) * (li + 2) / 2; ++fa)
                for (int fb = 1; fb <= (lj + 1) * (lj + 2) / 2; ++fb) {
                  const int ia = (li == 0 ? 0 : li == 1 ? 1 : 4) + fa, ib = (lj == 0 ? 0 : lj == 1 ? 1 : 4) + fb;
                  double aa[20] = {}, bb[20] = {}, dd[84] = {};
                  aa[ia - 1] = 1.0, bb[ib - 1] = 1.0;
                  ip::rhftce(farray_view<double, 1>(aa, {20}), a, e, ia);
                  ip::rhftce(farray_view<double, 1>(bb, {20}), b, e, ib);
                  ip::prod(farray_view<const double, 1>(aa, {20}), farray_view<const double, 1>(bb, {20}),
                           farray_view<double, 1>(dd, {84}), ia, ib);
                  for (double c : dd) ASSERT_FALSE(std::abs(c) > 1e-13 && std::abs(c) <= 1e-7);
                }
            }
        }
    }
}

// Carbon with its s, p and d shells and hydrogen with its s shell, from the integral tests' basis.
element_basis spd_basis() {
  auto b = vorn_test::spdf_basis();
  return {{1, b.at(1)}, {6, b.at(6)}};
}

// Two carbons and two hydrogens within 3.4 Bohr of one another: every primitive pair stays below
// the cut of 20 even for the tightest exponents (about 3.4 on hydrogen).
const std::vector<atom_def> compact = {
    {6, {0.0, 0.0, 0.0}}, {6, {2.5, 0.0, 0.0}}, {1, {1.25, 2.0, 0.0}}, {1, {1.25, 0.2, -2.0}}};

// Every test starts and ends with all records reset.
using DriversAgainstLibint = vorn_test::records_test;

TEST_F(DriversAgainstLibint, LoneDShellsFollowTheWrittenOrderMap) {
  const element_basis d_only{{6, {{2, {0.8, 0.25}, {0.6, 0.5}}}}};
  expect_drivers_match_libint({{6, {0.1, -0.2, 0.3}}, {6, {0.9, 0.7, -0.5}}}, d_only, 1e-12);
}

TEST_F(DriversAgainstLibint, OverlapAndDipolesOfACompactMoleculeInRandomOrientations) {
  std::mt19937 rng(2026);
  for (int trial = 0; trial < 3; ++trial) {
    const auto atoms = randomly_oriented(compact, rng, {0.4 * trial, -0.3, 0.2 * trial});
    vorn_test::build_molecule(atoms, spd_basis());
    expect_clear_of_cuts();
    expect_drivers_match_libint(atoms, spd_basis(), 1e-12);
  }
}

// Two hydrogens with a tight and a diffuse s primitive: the tight-tight pair has R^2 ab/(a+b) = 20.5
// (left out) or 19.5 (kept); the others stay far below 20.
TEST_F(DriversAgainstLibint, PrimitivePairsBeyondTwentyAreLeftOut) {
  const double tight = 3.0, diffuse = 0.3, c_tight = 0.4, c_diffuse = 0.7;
  const element_basis h{{1, {{0, {tight, diffuse}, {c_tight, c_diffuse}}}}};
  libint2::Engine overlap(libint2::Operator::overlap, 1, 0);
  const double exps[2] = {tight, diffuse}, c0[2] = {c_tight, c_diffuse};
  for (const double e_tight : {20.5, 19.5}) {
    const double r = std::sqrt(e_tight / (tight / 2.0));
    const double ra[3] = {0.2, -0.1, 0.3}, dir[3] = {0.48, 0.6, 0.64};
    const double rb[3] = {ra[0] + r * dir[0], ra[1] + r * dir[1], ra[2] + r * dir[2]};
    vorn_test::build_molecule({{1, {ra[0], ra[1], ra[2]}}, {1, {rb[0], rb[1], rb[2]}}}, h);
    // Normalised primitive overlaps from libint2, with the pair rule of the drivers.
    auto contracted = [&](const double* p, const double* q, bool cut) {
      double s = 0.0;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          double r2 = 0.0;
          for (int c = 0; c < 3; ++c) r2 += (p[c] - q[c]) * (p[c] - q[c]);
          if (cut && r2 * exps[i] * exps[j] / (exps[i] + exps[j]) > 20.0) continue;
          overlap.compute(libint2::Shell({exps[i]}, {{0, false, {1.0}}}, {{p[0], p[1], p[2]}}),
                          libint2::Shell({exps[j]}, {{0, false, {1.0}}}, {{q[0], q[1], q[2]}}));
          s += c0[i] * c0[j] * overlap.results()[0][0];
        }
      return s;
    };
    const double diag = contracted(ra, ra, true);
    const double expected = contracted(ra, rb, true) / diag, full = contracted(ra, rb, false) / diag;
    ip::stint();
    EXPECT_NEAR(intcom::s(2), expected, 1e-12 * expected);
    if (e_tight > 20.0)
      EXPECT_GT(std::abs(full - expected), 1e-9 * expected);  // the left-out pair does count
    else
      EXPECT_EQ(expected, full);
  }
}

// Two hydrogens with one diffuse s primitive (R^2 ab/(a+b) at most 12.7 here): the overlap of the
// record keeps atom pairs up to 40 Bohr, the caller's overlap and the dipoles up to 30 Bohr. The
// diagonal of the dipoles stays -R of each atom.
TEST_F(DriversAgainstLibint, AtomPairCutsAt40And30Bohr) {
  const element_basis h{{1, {{0, {0.015}, {1.0}}}}};
  const double dir[3] = {0.36, -0.48, 0.8};
  for (const double r : {29.0, 35.0, 41.0}) {
    const std::vector<atom_def> atoms{{1, {0.5, 0.2, -0.4}}, {1, {0.5 + r * dir[0], 0.2 + r * dir[1], -0.4 + r * dir[2]}}};
    vorn_test::build_molecule(atoms, h);
    const auto lib = libint_matrices(atoms, h);
    ip::stint();
    ip::dipint();
    farray<double, 1> s(3);
    ip::sintm(s);
    const double s12 = lib[0][1];
    ASSERT_GT(s12, 1e-7);
    EXPECT_NEAR(intcom::s(2), r <= 40.0 ? s12 : 0.0, 1e-12 * s12) << r;
    EXPECT_NEAR(s(2), r <= 30.0 ? s12 : 0.0, 1e-12 * s12) << r;
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(intcom::d(2, c), r <= 30.0 ? -lib[c][1] : 0.0, 1e-12 * std::abs(lib[c][1])) << r;
      EXPECT_NEAR(intcom::d(1, c), -atoms[0].r[c - 1], 1e-12);
      EXPECT_NEAR(intcom::d(3, c), -atoms[1].r[c - 1], 1e-12 * r);
    }
  }
}

}  // namespace
