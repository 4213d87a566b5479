// Anisotropic electrostatics: AO-pair lists, damped kernels, atomic multipoles (translation
// invariance with recomputed integrals), the potentials as derivatives of the energy with respect
// to the density, and the symmetries of the energy.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian_fixture.hpp"

using vorn::farray;
using vorn::lin;
using vorn_test::atom_def;

namespace {

struct multipoles {
  farray<double, 2> dipm, qp;
};

multipoles moments(const farray<double, 2>& p) {
  multipoles m;
  m.dipm.allocate(3, bascom::n);
  m.qp.allocate(6, bascom::n);
  jov_aespot::mmompop(bascom::n, bascom::ndim, static_cast<int>(p.extent(2)), bascom::aoat, bascom::xyz, p,
                      intcom::s_at, intcom::d_at, intcom::qint_at, m.dipm, m.qp);
  return m;
}

struct kernels {
  farray<double, 1> g3, g5, g7, g9;  // packed
};

kernels damped_kernels() {
  const int n = bascom::n;
  kernels k;
  const auto np = vorn::packed_size(n);
  k.g3.allocate(np), k.g5.allocate(np), k.g7.allocate(np), k.g9.allocate(np);
  jov_aespot::mmomgaberf(n, bascom::at, bascom::xyz, 0.45, 1.05, 0, k.g3, k.g5, k.g7, k.g9);
  return k;
}

double energy(const farray<double, 1>& q, const multipoles& m, const kernels& k) {
  double e = 0.0;
  jov_aespot::aniso_electro(bascom::n, bascom::at, bascom::xyz, q, m.dipm, m.qp, k.g3, k.g5, k.g7, k.g9, e);
  return e;
}

void set_parameters() {
  parcom::zr3_glob(16) = 1.2, parcom::zr3_glob(17) = 0.9, parcom::zr3_glob(18) = 0.6;
  parcom::zr3_aesr0.fill(3.5);
}

// Atomic charges of the density relative to no electrons: minus the Mulliken populations.
farray<double, 1> minus_populations(const farray<double, 2>& p) {
  farray<double, 1> q(bascom::n);
  for (int mu = 1; mu <= bascom::ndim; ++mu)
    for (int nu = 1; nu <= bascom::ndim; ++nu)
      for (int s = 1; s <= p.extent(2); ++s) q(bascom::aoat(mu)) -= p(lin(mu, nu), s) * intcom::s_at(mu, nu);
  return q;
}

farray<double, 2> random_density(int nspin, unsigned seed) {
  std::mt19937 rng(seed);
  farray<double, 2> p(vorn::packed_size(bascom::ndim), nspin);
  for (int s = 1; s <= nspin; ++s) {
    const farray<double, 1> c = vorn_test::random_packed(bascom::ndim, rng, 0.3, 0.4);
    for (int k = 1; k <= c.size(); ++k) p(k, s) = c(k);
  }
  return p;
}

const std::vector<atom_def> formaldehyde_like = {
    {6, {0.2, -0.1, 0.3}}, {8, {0.1, 0.2, 2.6}}, {1, {1.8, -0.3, -0.8}}, {1, {-1.6, 0.1, -0.9}}};

class Anisotropic : public vorn_test::records_test {
 protected:
  void SetUp() override {
    records_test::SetUp();
    set_parameters();
  }
};

TEST_F(Anisotropic, PairListsHoldTheSignificantPairsAndTheCountsNeverFallShort) {
  vorn_test::molecule_with_integrals(formaldehyde_like);
  const int n = bascom::ndim;
  for (double thr : {1e-9, 1e-2, 1.0}) {
    SCOPED_TRACE(thr);
    int cd = 0, cq = 0;
    vorn::count_dpint(n, cd, intcom::d_at, thr);
    vorn::count_qpint(n, cq, intcom::qint_at, thr);
    farray<int, 2> dl(2, std::max(cd, 1)), ql(2, std::max(cq, 1));
    int ndp = -1, nqp = -1;
    jov_aespot::setdqlist(n, ndp, nqp, thr, intcom::d_at, intcom::qint_at, dl, ql);
    EXPECT_LE(ndp, cd);
    EXPECT_LE(nqp, cq);
    int expect_d = 0, expect_q = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        double d2 = 0.0, q2 = 0.0;
        for (int c = 1; c <= 3; ++c) d2 += std::pow(intcom::d_at(c, i, j), 2);
        for (int c = 1; c <= 6; ++c) q2 += (c <= 3 ? 1.0 : 2.0) * std::pow(intcom::qint_at(c, i, j), 2);
        if (d2 > 0.01 * thr) {
          ++expect_d;
          ASSERT_LE(expect_d, ndp);
          EXPECT_EQ(dl(1, expect_d), i);
          EXPECT_EQ(dl(2, expect_d), j);
        }
        if (q2 > 0.01 * thr) {
          ++expect_q;
          ASSERT_LE(expect_q, nqp);
          EXPECT_EQ(ql(1, expect_q), i);
          EXPECT_EQ(ql(2, expect_q), j);
        }
      }
    EXPECT_EQ(ndp, expect_d);
    EXPECT_EQ(nqp, expect_q);
    EXPECT_GT(ndp, 0);
  }
  // No functions, no pairs; a list without room stops instead of writing past its end.
  int ndp = -1, nqp = -1;
  farray<int, 2> dl(2, 1), ql(2, 1);
  jov_aespot::setdqlist(0, ndp, nqp, 1e-9, intcom::d_at, intcom::qint_at, dl, ql);
  EXPECT_EQ(ndp, 0);
  EXPECT_EQ(nqp, 0);
  EXPECT_THROW(jov_aespot::setdqlist(n, ndp, nqp, 1e-9, intcom::d_at, intcom::qint_at, dl, ql), vorn::run_stop);
}

TEST_F(Anisotropic, KernelsAreHalfDampedAtThePairRadiusAndCutAt200Bohr) {
  vorn_test::build_molecule({{1, {0, 0, 0}}, {6, {0, 0, 1}}, {8, {0, 0, 2}}, {1, {0, 0, 3}}},
                            vorn_test::valence_basis());
  // Distances are taken from the table, never from the coordinates.
  bascom::rab(lin(1, 2)) = 3.5;           // at the pair radius
  bascom::rab(lin(1, 3)) = 200.0;         // included
  bascom::rab(lin(1, 4)) = 200.0000001;   // skipped
  bascom::rab(lin(2, 3)) = 60.0;          // fully undamped
  bascom::rab(lin(2, 4)) = 1.0, bascom::rab(lin(3, 4)) = 2.0;
  const kernels k = damped_kernels();
  const double r = 3.5;
  EXPECT_DOUBLE_EQ(k.g3(lin(1, 2)), 0.5 * 1.2 / std::pow(r, 3));
  EXPECT_DOUBLE_EQ(k.g5(lin(1, 2)), 0.5 * 0.9 / std::pow(r, 5));
  EXPECT_DOUBLE_EQ(k.g7(lin(1, 2)), 0.5 * 0.6 / std::pow(r, 7));
  EXPECT_DOUBLE_EQ(k.g9(lin(1, 2)), -0.5 * 0.003 / std::pow(r, 9));
  EXPECT_DOUBLE_EQ(k.g3(lin(2, 3)), 1.2 / std::pow(60.0, 3));
  EXPECT_DOUBLE_EQ(k.g5(lin(2, 3)), 0.9 / std::pow(60.0, 5));
  EXPECT_GT(k.g3(lin(1, 3)), 0.0);
  for (const auto* g : {&k.g3, &k.g5, &k.g7, &k.g9}) {
    EXPECT_EQ((*g)(lin(1, 4)), 0.0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ((*g)(lin(i, i)), 0.0);
  }
}

TEST_F(Anisotropic, AtomicMomentsAreUnchangedByARigidTranslation) {
  vorn_test::molecule_with_integrals(formaldehyde_like);
  const farray<double, 2> p = random_density(2, 17);
  const multipoles m0 = moments(p);
  for (double shift : {0.5, 20.0}) {
    SCOPED_TRACE(shift);
    std::vector<atom_def> moved = formaldehyde_like;
    for (auto& a : moved) a.r[0] += 0.6 * shift, a.r[1] -= 0.8 * shift;
    vorn_test::molecule_with_integrals(moved);
    const multipoles m = moments(p);
    for (int a = 1; a <= bascom::n; ++a) {
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(m.dipm(c, a), m0.dipm(c, a), 1e-10 * shift);
      for (int c = 1; c <= 6; ++c) EXPECT_NEAR(m.qp(c, a), m0.qp(c, a), 1e-10 * shift);
      EXPECT_NEAR(m.qp(1, a) + m.qp(3, a) + m.qp(6, a), 0.0, 1e-13 * (1 + shift * shift));  // traceless
    }
  }
}

TEST_F(Anisotropic, MomentsOfOneAtomFollowItsDensity) {
  vorn_test::molecule_with_integrals({{6, {1.0, -2.0, 0.5}}});
  farray<double, 2> p(vorn::packed_size(bascom::ndim), 1);
  // s functions only: a spherical cloud without dipole or traceless quadrupole
  p(lin(1, 1), 1) = 2.0;
  multipoles m = moments(p);
  for (double v : m.dipm) EXPECT_NEAR(v, 0.0, 1e-13);
  for (double v : m.qp) EXPECT_NEAR(v, 0.0, 1e-13);
  // s-pz mixing with a positive coefficient moves the electrons towards +z where <s|z|pz> > 0: the
  // dipole of the electrons points along -z.
  const int pz = 4;  // s, then p as x, y, z
  p(lin(pz, 1), 1) = 0.3;
  m = moments(p);
  const double zsp = intcom::d_at(3, 1, pz) - bascom::xyz(3, 1) * intcom::s_at(1, pz);
  ASSERT_GT(zsp, 0.0);
  EXPECT_NEAR(m.dipm(3, 1), -2.0 * 0.3 * zsp, 1e-13);
  EXPECT_NEAR(m.dipm(1, 1), 0.0, 1e-13);
  EXPECT_NEAR(m.dipm(2, 1), 0.0, 1e-13);
  // a pz population stretches the cloud along z: Theta_zz < 0 (electrons), Theta_xx = Theta_yy
  p(lin(pz, 1), 1) = 0.0;
  p(lin(pz, pz), 1) = 1.0;
  m = moments(p);
  EXPECT_LT(m.qp(6, 1), 0.0);
  EXPECT_NEAR(m.qp(1, 1), m.qp(3, 1), 1e-13);
  EXPECT_NEAR(m.qp(1, 1) + m.qp(3, 1) + m.qp(6, 1), 0.0, 1e-13);
}

// The one-electron term is the derivative of the anisotropic energy with respect to the density:
// with q the Mulliken charges and the multipoles of P, and the R^-7 and R^-9 couplings (which have
// no potential) switched off, dE/dP(mu, nu) = h(mu, nu) on the diagonal and 2 h(mu, nu) for a packed
// off-diagonal element; and the expectation value of h over P is E itself (E is quadratic in P).
TEST_F(Anisotropic, OneElectronTermIsTheDensityDerivativeOfTheEnergy) {
  vorn_test::molecule_with_integrals(formaldehyde_like);
  const int n = bascom::n, ndim = bascom::ndim;
  kernels k = damped_kernels();
  k.g7.fill(0.0), k.g9.fill(0.0);
  const farray<double, 2> p = random_density(1, 23);
  auto e_of = [&](const farray<double, 2>& pp) { return energy(minus_populations(pp), moments(pp), k); };

  const multipoles m = moments(p);
  farray<double, 1> vs(n);
  farray<double, 2> vd(3, n), vq(6, n);
  jov_aespot::setvsdq(n, bascom::at, bascom::xyz, minus_populations(p), m.dipm, m.qp, k.g3, k.g5, vs, vd, vq);
  const farray<double, 1> h = vorn_test::one_electron_term_of_all_pairs(vs, vd, vq);

  const double step = 1e-4;
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j) {
      farray<double, 2> pp = p, pm = p;
      pp(lin(i, j), 1) += step, pm(lin(i, j), 1) -= step;
      const double de = (e_of(pp) - e_of(pm)) / (2 * step);  // exact up to rounding: E is quadratic
      EXPECT_NEAR(de, (i == j ? 1.0 : 2.0) * h(lin(i, j)), 1e-8) << i << "," << j;
    }
  double e = 0.0;
  jov_aespot::fockelectro(1, 0, ndim, bascom::aoat, p, intcom::s_at, intcom::d_at, intcom::qint_at, vs, vd, vq, e);
  EXPECT_NEAR(e, e_of(p), 1e-12);
  EXPECT_NE(e, 0.0);
}

TEST_F(Anisotropic, EnergyAndPotentialsOfSimpleArrangements) {
  vorn_test::build_molecule({{6, {0.3, 0.1, -0.2}}, {8, {0.9, 1.7, 2.4}}}, vorn_test::valence_basis());
  bascom::rab(lin(1, 2)) = std::sqrt(0.36 + 2.56 + 6.76);
  kernels k = damped_kernels();
  farray<double, 1> q(2), vs(2);
  farray<double, 2> dipm(3, 2), qp(6, 2), vd(3, 2), vq(6, 2);
  // Charges only: no anisotropic energy, but the charges' field acts on the other atom's dipole
  // and quadrupole.
  q(1) = 0.4, q(2) = -0.7;
  EXPECT_EQ(energy(q, {dipm, qp}, k), 0.0);
  jov_aespot::setdvsdq(2, bascom::at, bascom::xyz, q, dipm, qp, k.g3, k.g5, vs, vd, vq);
  for (int c = 1; c <= 3; ++c) {
    const double d = bascom::xyz(c, 1) - bascom::xyz(c, 2);
    EXPECT_DOUBLE_EQ(vd(c, 1), k.g3(lin(2, 1)) * q(2) * d);
  }
  EXPECT_NE(vq(1, 1), 0.0);
  EXPECT_NEAR(vq(1, 1) + vq(2, 1) + vq(3, 1), 0.0, 1e-15);

  // Exchanging the two atoms leaves the energy unchanged.
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (auto* a : {&dipm, &qp})
    for (auto& v : *a) v = u(rng);
  for (int a = 1; a <= 2; ++a) qp(6, a) = -qp(1, a) - qp(3, a);
  const double e12 = energy(q, {dipm, qp}, k);
  farray<double, 1> qs(2);
  farray<double, 2> ds(3, 2), qps(6, 2), xs(3, 2);
  for (int a = 1; a <= 2; ++a) {
    qs(a) = q(3 - a);
    for (int c = 1; c <= 3; ++c) ds(c, a) = dipm(c, 3 - a), xs(c, a) = bascom::xyz(c, 3 - a);
    for (int c = 1; c <= 6; ++c) qps(c, a) = qp(c, 3 - a);
  }
  bascom::xyz = xs;
  EXPECT_NEAR(energy(qs, {ds, qps}, k), e12, 1e-15);

  // With the origin on atom 1 the shift terms vanish for that atom.
  for (int a = 2; a >= 1; --a)
    for (int c = 1; c <= 3; ++c) bascom::xyz(c, a) -= bascom::xyz(c, 1);
  farray<double, 1> vs_shift(2);
  farray<double, 2> vd_shift(3, 2), vq_shift(6, 2);
  jov_aespot::setvsdq(2, bascom::at, bascom::xyz, qs, ds, qps, k.g3, k.g5, vs_shift, vd_shift, vq_shift);
  jov_aespot::setdvsdq(2, bascom::at, bascom::xyz, qs, ds, qps, k.g3, k.g5, vs, vd, vq);
  EXPECT_DOUBLE_EQ(vs_shift(1), vs(1));
  for (int c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(vd_shift(c, 1), vd(c, 1));
  for (int c = 1; c <= 6; ++c) EXPECT_DOUBLE_EQ(vq_shift(c, 1), vq(c, 1));
  EXPECT_NE(vs_shift(2), vs(2));

  // A single atom feels nothing and has no energy.
  bascom::n = 1;
  jov_aespot::setvsdq(1, bascom::at, bascom::xyz, qs, ds, qps, k.g3, k.g5, vs, vd, vq);
  EXPECT_EQ(vs(1), 0.0);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(vd(c, 1), 0.0);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(vq(c, 1), 0.0);
  EXPECT_EQ(energy(qs, {ds, qps}, k), 0.0);
}

// Rotating a molecule of s functions with its density (s functions rotate into themselves) keeps
// the energy, all five couplings included.
TEST_F(Anisotropic, EnergyOfAnSOnlyMoleculeIsUnchangedByARotation) {
  const std::vector<atom_def> h4 = {{1, {0.0, 0.0, 0.0}}, {1, {1.5, 0.2, 0.0}}, {1, {1.9, 1.6, 0.4}}, {1, {0.1, 1.1, 1.8}}};
  vorn_test::build_molecule(h4, vorn_test::valence_basis());
  const farray<double, 2> p = random_density(1, 31);
  auto e_at = [&](const std::vector<atom_def>& atoms) {
    vorn_test::molecule_with_integrals(atoms);
    const kernels k = damped_kernels();
    const multipoles m = moments(p);
    return energy(minus_populations(p), m, k);
  };
  const double e0 = e_at(h4);
  // rotation by 0.7 rad about the axis (1, 2, 2)/3
  const double ax[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3}, c = std::cos(0.7), s = std::sin(0.7);
  double rot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int e = (i + 1) % 3 == j ? 1 : (j + 1) % 3 == i ? -1 : 0;
      rot[i][j] = (i == j ? c : 0.0) + (1 - c) * ax[i] * ax[j] - (i == j ? 0.0 : e * s * ax[3 - i - j]);
    }
  std::vector<atom_def> turned = h4;
  for (auto& a : turned) {
    double r[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i] += rot[i][j] * a.r[j];
    for (int i = 0; i < 3; ++i) a.r[i] = r[i];
  }
  EXPECT_NE(e0, 0.0);
  EXPECT_NEAR(e_at(turned), e0, 1e-12 * std::fabs(e0) + 1e-14);
}

}  // namespace
