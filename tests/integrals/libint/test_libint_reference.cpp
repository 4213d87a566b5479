// The molecule's overlap, dipole and second-moment matrices and the projector-potential overlaps
// against libint2, an independent integral library.
//
// libint2 and this program order the functions of a spherical shell differently. Worked out once on
// a single shell of each l (the first test below checks it) and written down here, our function k
// of a shell is libint2's function lib_index[l][k] of the same shell, with sign +1 in every case:
//   s:  s                          -> 0
//   p:  x, y, z                    -> libint2 y, z, x (m = -1, 0, 1):      2, 0, 1
//   d:  x2-y2, z2, xy, xz, yz      -> libint2 m = -2 .. 2 (xy, yz, z2, xz, x2-y2): 4, 2, 0, 3, 1
//   f:  m = -3 .. 3                -> libint2 m = -3 .. 3:                 0 .. 6
// libint2's emultipole2 gives overlap, x, y, z, xx, xy, xz, yy, yz, zz about the chosen origin,
// without a charge sign; our second moments come as xx, yy, zz, xy, xz, yz.
#include <gtest/gtest.h>

#include <cmath>
#include <libint2.hpp>
#include <random>
#include <vector>

#include "basis_fixture.hpp"
#include "support/records.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "integrals/ebas.hpp"
#include "integrals/ebascom.hpp"
#include "integrals/intgrad.hpp"

namespace {

using vorn_test::atom_def;
using vorn_test::element_basis;

constexpr int lib_index[4][7] = {{0}, {2, 0, 1}, {4, 2, 0, 3, 1}, {0, 1, 2, 3, 4, 5, 6}};
// libint2's component of our dipole x, y, z and second moments xx, yy, zz, xy, xz, yz.
constexpr int lib_dipole[3] = {1, 2, 3};
constexpr int lib_second[6] = {4, 7, 9, 5, 6, 8};

// libint2 is initialised once for the process; its own static clean-up runs at exit.
struct libint_session {
  libint_session() { libint2::initialize(); }
};

// The same shells as the fixture basis, as libint2 shells (spherical), in our AO order.
std::vector<libint2::Shell> libint_shells(const std::vector<atom_def>& atoms, const element_basis& basis) {
  std::vector<libint2::Shell> out;
  for (const auto& a : atoms) {
    auto it = basis.find(a.z);
    if (it == basis.end()) continue;
    for (const auto& sh : it->second)
      out.emplace_back(libint2::svector<double>(sh.exps.begin(), sh.exps.end()),
                       libint2::svector<libint2::Shell::Contraction>{
                           {sh.l, true, libint2::svector<double>(sh.coefs.begin(), sh.coefs.end())}},
                       std::array<double, 3>{a.r[0], a.r[1], a.r[2]});
  }
  return out;
}

// Full matrices of the ten multipole components from libint2, in our AO order, renormalised
// with libint2's own overlap diagonal. m[c] is ndim x ndim column-major.
std::vector<std::vector<double>> libint_multipoles(const std::vector<libint2::Shell>& shells, int ndim) {
  libint2::Engine engine(libint2::Operator::emultipole2, 4, 3);
  engine.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  std::vector<std::vector<double>> m(10, std::vector<double>(static_cast<std::size_t>(ndim) * ndim));
  std::vector<int> first;
  int off = 0;
  for (const auto& s : shells) first.push_back(off), off += static_cast<int>(s.size());
  for (std::size_t a = 0; a < shells.size(); ++a)
    for (std::size_t b = 0; b < shells.size(); ++b) {
      engine.compute(shells[a], shells[b]);
      const int la = shells[a].contr[0].l, lb = shells[b].contr[0].l;
      const int na = 2 * la + 1, nb = 2 * lb + 1;
      for (int c = 0; c < 10; ++c) {
        const double* r = engine.results()[c];
        for (int i = 0; i < na; ++i)
          for (int j = 0; j < nb; ++j)
            m[c][(first[a] + i) + static_cast<std::size_t>(ndim) * (first[b] + j)] =
                r[lib_index[la][i] * nb + lib_index[lb][j]];
      }
    }
  std::vector<double> f(ndim);
  for (int i = 0; i < ndim; ++i) f[i] = 1.0 / std::sqrt(m[0][i + static_cast<std::size_t>(ndim) * i]);
  for (auto& c : m)
    for (int j = 0; j < ndim; ++j)
      for (int i = 0; i < ndim; ++i) c[i + static_cast<std::size_t>(ndim) * j] *= f[i] * f[j];
  return m;
}

// Largest deviation of our matrices from libint2's, relative to max(1, |value|).
double max_deviation(const std::vector<std::vector<double>>& lib, int ndim) {
  double dev = 0.0;
  auto rel = [](double a, double b) { return std::abs(a - b) / std::max(1.0, std::abs(b)); };
  for (int j = 1; j <= ndim; ++j)
    for (int i = 1; i <= ndim; ++i) {
      const std::size_t o = (i - 1) + static_cast<std::size_t>(ndim) * (j - 1);
      dev = std::max(dev, rel(intcom::s_at(i, j), lib[0][o]));
      for (int k = 0; k < 3; ++k) dev = std::max(dev, rel(intcom::d_at(k + 1, i, j), lib[lib_dipole[k]][o]));
      for (int k = 0; k < 6; ++k) dev = std::max(dev, rel(intcom::qint_at(k + 1, i, j), lib[lib_second[k]][o]));
    }
  return dev;
}

// A rotation matrix from three random angles.
std::array<std::array<double, 3>, 3> random_rotation(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 2.0 * 3.141592653589793);
  const double a = u(rng), b = u(rng), c = u(rng);
  const std::array<std::array<double, 3>, 3> rz{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
  const std::array<std::array<double, 3>, 3> ry{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const std::array<std::array<double, 3>, 3> rx{{{1, 0, 0}, {0, std::cos(c), -std::sin(c)}, {0, std::sin(c), std::cos(c)}}};
  auto mul = [](const auto& x, const auto& y) {
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i][j] += x[i][k] * y[k][j];
    return r;
  };
  return mul(rz, mul(ry, rx));
}

std::vector<atom_def> rotated(std::vector<atom_def> atoms, const std::array<std::array<double, 3>, 3>& rot,
                              std::array<double, 3> shift) {
  for (auto& a : atoms) {
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = rot[i][0] * a.r[0] + rot[i][1] * a.r[1] + rot[i][2] * a.r[2] + shift[i];
    a.r = r;
  }
  return atoms;
}

// Fe(CO)-like cluster with an H and an O: s, p, d and f shells on several centres, every pair
// well inside the pair cut.
std::vector<atom_def> cluster() {
  return {{26, {0.0, 0.0, 0.0}}, {6, {3.4, 0.2, -0.1}}, {8, {5.5, 0.3, -0.4}},
          {1, {-1.2, 2.6, 0.8}}, {8, {-0.5, -2.9, 1.7}}, {6, {1.1, 1.9, -3.0}}};
}

const libint_session session;

using LibintReference = vorn_test::records_test;

TEST_F(LibintReference, SingleShellOfEachLFollowsTheWrittenMap) {
  for (int l = 0; l <= 3; ++l) {
    const element_basis basis{{6, {{l, {0.7, 0.21}, {0.6, 0.5}}}}};
    const std::vector<atom_def> atoms{{6, {0.0, 0.0, 0.0}}, {6, {0.7, -0.4, 1.1}}};
    vorn_test::build_molecule(atoms, basis);
    vorn_test::compute_integrals(1e300);
    EXPECT_LT(max_deviation(libint_multipoles(libint_shells(atoms, basis), bascom::ndim), bascom::ndim), 1e-12)
        << "l = " << l;
  }
}

// With the primitive-pair screening switched off the two libraries compute the same integrals, so
// they agree to rounding: 1e-12 relative to max(1, |value|).
TEST_F(LibintReference, MultipoleMatricesAgreeWithoutScreeningInRandomOrientations) {
  std::mt19937 rng(20261215);
  const auto basis = vorn_test::spdf_basis();
  for (int trial = 0; trial < 4; ++trial) {
    const auto atoms = rotated(cluster(), random_rotation(rng), {0.3 * trial, -0.2 * trial, 0.5});
    vorn_test::build_molecule(atoms, basis);
    vorn_test::compute_integrals(1e300);
    EXPECT_LT(max_deviation(libint_multipoles(libint_shells(atoms, basis), bascom::ndim), bascom::ndim), 1e-12)
        << "orientation " << trial;
  }
}

// One primitive of an AO shell as a normalised libint2 shell, with its contraction coefficient c0,
// its exponent and the first AO (0-based) of its shell.
struct primitive {
  libint2::Shell shell;
  double c0, alpha;
  int first_ao, l;
  std::array<double, 3> centre;
};

std::vector<primitive> libint_primitives(const std::vector<atom_def>& atoms, const element_basis& basis) {
  std::vector<primitive> out;
  int off = 0;
  for (const auto& a : atoms) {
    auto it = basis.find(a.z);
    if (it == basis.end()) continue;
    for (const auto& sh : it->second) {
      for (std::size_t p = 0; p < sh.exps.size(); ++p)
        out.push_back({libint2::Shell({sh.exps[p]}, {{sh.l, true, {1.0}}}, {{a.r[0], a.r[1], a.r[2]}}), sh.coefs[p],
                       sh.exps[p], off, sh.l, a.r});
      off += 2 * sh.l + 1;
    }
  }
  return out;
}

double screening_quantity(double a, const std::array<double, 3>& ra, double b, const std::array<double, 3>& rb) {
  const double r2 = (ra[0] - rb[0]) * (ra[0] - rb[0]) + (ra[1] - rb[1]) * (ra[1] - rb[1]) + (ra[2] - rb[2]) * (ra[2] - rb[2]);
  return r2 / (a + b) * a * b;
}

// With the set-up cut-off (25) a primitive pair with e = a b R^2 / (a + b) > 25 is left out.
// Its Gaussian prefactor is exp(-e) < exp(-25) = 1.4e-11 of its unscreened size, so the change of
// an element of the renormalised matrices is bounded by the sum of the dropped terms,
//   |X(25) - X| <= N_mu N_nu sum over dropped pairs |c0_p c0_q <chi_p| O |chi_q>|,
// which libint2 gives primitive pair by primitive pair. The bound is what the test checks; that it
// is of the order exp(-25) times the moments' size is checked too.
TEST_F(LibintReference, ScreeningAt25ChangesTheMatricesByNoMoreThanTheDroppedTerms) {
  auto atoms = cluster();
  atoms.push_back({8, {9.0, 1.0, 0.5}});
  atoms.push_back({1, {12.0, -2.0, 1.0}});
  const auto basis = vorn_test::spdf_basis();
  vorn_test::build_molecule(atoms, basis);
  vorn_test::compute_integrals(25.0);
  const int ndim = bascom::ndim;
  const auto lib = libint_multipoles(libint_shells(atoms, basis), ndim);

  const auto prims = libint_primitives(atoms, basis);
  libint2::Engine engine(libint2::Operator::emultipole2, 1, 3);
  engine.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  std::vector<std::vector<double>> bound(10, std::vector<double>(static_cast<std::size_t>(ndim) * ndim, 0.0));
  int dropped = 0;
  for (const auto& p : prims)
    for (const auto& q : prims) {
      if (screening_quantity(p.alpha, p.centre, q.alpha, q.centre) <= 25.0) continue;
      ++dropped;
      engine.compute(p.shell, q.shell);
      const int np = 2 * p.l + 1, nq = 2 * q.l + 1;
      for (int c = 0; c < 10; ++c)
        for (int i = 0; i < np; ++i)
          for (int j = 0; j < nq; ++j) {
            const int mu = p.first_ao + i, nu = q.first_ao + j;
            bound[c][mu + static_cast<std::size_t>(ndim) * nu] +=
                std::abs(p.c0 * q.c0 * engine.results()[c][lib_index[p.l][i] * nq + lib_index[q.l][j]]) *
                intcom::norm(mu + 1) * intcom::norm(nu + 1);
          }
    }
  ASSERT_GT(dropped, 0) << "the molecule must have screened primitive pairs";
  double largest_change = 0.0, largest_bound = 0.0;
  for (int j = 1; j <= ndim; ++j)
    for (int i = 1; i <= ndim; ++i) {
      const std::size_t o = (i - 1) + static_cast<std::size_t>(ndim) * (j - 1);
      const double ours[10] = {intcom::s_at(i, j),      intcom::d_at(1, i, j),    intcom::d_at(2, i, j),
                               intcom::d_at(3, i, j),   intcom::qint_at(1, i, j), intcom::qint_at(4, i, j),
                               intcom::qint_at(5, i, j), intcom::qint_at(2, i, j), intcom::qint_at(6, i, j),
                               intcom::qint_at(3, i, j)};  // libint2's component order
      for (int c = 0; c < 10; ++c) {
        const double change = std::abs(ours[c] - lib[c][o]);
        EXPECT_LE(change, bound[c][o] + 1e-12 * std::max(1.0, std::abs(lib[c][o]))) << "component " << c;
        largest_change = std::max(largest_change, change);
        largest_bound = std::max(largest_bound, bound[c][o] / std::max(1.0, std::abs(lib[c][o])));
      }
    }
  EXPECT_GT(largest_change, 1e-12);                 // the screening does act here
  EXPECT_LT(largest_bound, 1e5 * std::exp(-25.0));  // and stays of the order exp(-25)
}

// The projector potential V = S^T diag(c) S with S rebuilt from libint2 overlaps between the AOs
// and the projector functions, the primitive pairs above the projector cut-off (20) left out in
// the same way; no atom pair here reaches the 40 Bohr cut.
TEST_F(LibintReference, ProjectorPotentialFromLibintOverlaps) {
  std::mt19937 rng(7);
  const auto atoms = rotated(cluster(), random_rotation(rng), {0.2, 0.1, -0.3});
  const auto basis = vorn_test::spdf_basis();
  vorn_test::build_molecule(atoms, basis);
  parcom::zr3_acp.fill(0.0);
  parcom::zr3_acpcn.fill(0.0);
  for (int z : {1, 6, 8, 26}) {
    for (int ish = 1; ish <= 4; ++ish)
      parcom::zr3_acp(1, ish, z) = 0.05 * ish + 0.01 * z, parcom::zr3_acp(2, ish, z) = 0.3 + 0.25 * ish + 0.02 * z;
    parcom::zr3_acpcn(z) = 0.1 * (z % 5);
  }
  testing::internal::CaptureStdout();
  vorn::setupcbas0();
  vorn::setupcbas();
  testing::internal::GetCapturedStdout();
  vorn_test::compute_integrals(25.0);
  const int ndim = bascom::ndim;
  vorn::farray<double, 1> cn(bascom::n), h(vorn::packed_size(ndim));
  for (int i = 1; i <= bascom::n; ++i) cn(i) = 0.7 * i;
  vorn::calcvacp(ndim, cn, h);

  // Projector functions in our order with their strengths; S(k, mu) from libint2.
  const auto prims = libint_primitives(atoms, basis);
  libint2::Engine engine(libint2::Operator::overlap, 1, 3);
  std::vector<double> s, strength;
  int nproj = 0;
  for (int ib = 1; ib <= bascom::n; ++ib) {
    const int z = bascom::at(ib);
    for (int jsh = 1; jsh <= ebascom::cbas_nsh(z); ++jsh) {
      const int l = ebascom::cbas_lsh(jsh, z);
      const double alpha = parcom::zr3_acp(2, jsh, z);
      const std::array<double, 3> rb = atoms[ib - 1].r;
      const libint2::Shell proj({alpha}, {{l, true, {1.0}}}, {{rb[0], rb[1], rb[2]}});
      std::vector<double> rows(static_cast<std::size_t>(2 * l + 1) * ndim, 0.0);
      for (const auto& p : prims) {
        if (screening_quantity(p.alpha, p.centre, alpha, rb) > 20.0) continue;
        engine.compute(proj, p.shell);
        const int np = 2 * p.l + 1;
        for (int m = 0; m < 2 * l + 1; ++m)
          for (int i = 0; i < np; ++i)
            rows[m + static_cast<std::size_t>(2 * l + 1) * (p.first_ao + i)] +=
                p.c0 * engine.results()[0][lib_index[l][m] * np + lib_index[p.l][i]] * intcom::norm(p.first_ao + i + 1);
      }
      for (int m = 0; m < 2 * l + 1; ++m) {
        for (int mu = 0; mu < ndim; ++mu) s.push_back(rows[m + static_cast<std::size_t>(2 * l + 1) * mu]);
        strength.push_back((cn(ib) * parcom::zr3_acpcn(z) + 1.0) * parcom::zr3_acp(1, jsh, z));
        ++nproj;
      }
    }
  }
  ASSERT_EQ(nproj, ebascom::cnsao);
  for (int mu = 0; mu < ndim; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      double v = 0.0;
      for (int k = 0; k < nproj; ++k) v += s[k * static_cast<std::size_t>(ndim) + mu] * strength[k] * s[k * static_cast<std::size_t>(ndim) + nu];
      EXPECT_NEAR(h(vorn::lin(mu + 1, nu + 1)), v, 1e-12 * std::max(1.0, std::abs(v))) << mu << " " << nu;
    }
}

}  // namespace
