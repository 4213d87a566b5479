// Bond-frame rotation and scaling, the diatomic-scaled overlap and the scaling of AO matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "basis_fixture.hpp"
#include "support/records.hpp"
#include "common/blas_lapack.hpp"
#include "common/stop.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "integrals/diat_trafo.hpp"
#include "integrals/sint_diat.hpp"

namespace {

using vorn::farray;
using vorn_test::atom_def;
namespace dt = lumeno_integral_diat_trafo;

TEST(BondDirection, SnapsOntoAxesAndPlanesWithin4e8) {
  struct row {
    double v[3];
    double want[3];
  };
  const double c = 1.0 - 3e-8, f = 1.0 - 5e-8;
  const row rows[] = {
      {{0.0, 0.0, c}, {0.0, 0.0, 1.0}},
      {{0.0, 0.0, f}, {0.0, 0.0, f}},
      {{-c, 0.0, 0.0}, {-1.0, 0.0, 0.0}},
      {{2e-8, 0.6, 0.8}, {0.0, 0.6, 0.8}},
      {{1e-13, 0.6, 0.8}, {1e-13, 0.6, 0.8}},
      {{0.6, 0.8, -2e-8}, {0.6, 0.8, 0.0}},
  };
  for (const auto& r : rows) {
    double e[3];
    dt::relvec(r.v, 1.0, e);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], r.want[k], 1e-16) << r.v[0] << " " << r.v[1] << " " << r.v[2];
  }
}

TEST(BondFrame, BondAlongZPermutesThePFunctions) {
  farray<double, 2> t;
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  dt::harmtr(1, up, t);
  EXPECT_EQ(t(3, 2), 1.0);  // p_y in slot 2
  EXPECT_EQ(t(2, 3), 1.0);  // p_x in slot 3
  EXPECT_EQ(t(4, 4), 1.0);  // p_z in slot 4
  dt::harmtr(1, down, t);
  EXPECT_EQ(t(2, 3), -1.0);  // x' = (-1, 0, 0)
  EXPECT_EQ(t(3, 2), 1.0);   // y' = (0, 1, 0)
  EXPECT_EQ(t(4, 4), -1.0);  // z' = (0, 0, -1)
}

farray<double, 2> random_block(unsigned seed) {
  farray<double, 2> b(16, 16);
  for (int j = 1; j <= 16; ++j)
    for (int i = 1; i <= 16; ++i) b(i, j) = std::sin(0.7 * i + 1.3 * j + seed);
  return b;
}

TEST(BondFrame, UnitFactorsReturnTheLeadingBlockAndZeroTheRest) {
  double e[3];
  const double v[3] = {0.3, -0.5, 0.81};
  dt::relvec(v, std::sqrt(0.09 + 0.25 + 0.81 * 0.81), e);
  for (int maxl = 0; maxl <= 3; ++maxl) {
    auto b = random_block(maxl);
    const auto orig = b;
    dt::diat_trafo(b, e, 1.0, 1.0, 1.0, maxl, 1.0, 1.0);
    const int n = (maxl + 1) * (maxl + 1);
    for (int j = 1; j <= 16; ++j)
      for (int i = 1; i <= 16; ++i) EXPECT_NEAR(b(i, j), i <= n && j <= n ? orig(i, j) : 0.0, 1e-14);
  }
}

TEST(BondFrame, FSlotsAreNeverScaledAndMaxl0ScalesOnlyTheSElement) {
  double e[3];
  const double v[3] = {0.6, 0.0, 0.8};
  dt::relvec(v, 1.0, e);
  auto b = random_block(7);
  const auto orig = b;
  dt::diat_trafo(b, e, 2.0, 0.3, 5.0, 3, 0.7, 1.9);
  for (int j = 10; j <= 16; ++j)
    for (int i = 10; i <= 16; ++i) EXPECT_NEAR(b(i, j), orig(i, j), 1e-14);
  b = orig;
  dt::diat_trafo(b, e, 2.0, 0.3, 5.0, 0);
  EXPECT_EQ(b(1, 1), 2.0 * orig(1, 1));
  EXPECT_EQ(std::count(b.begin(), b.end(), 0.0), 255);
}

// Column k of the rotation must be frame function k written in the molecular functions: evaluated
// at any point r, sum over rows of T(row, k) g_row(r) equals the frame function at the frame
// coordinates x' = r.e_theta, y' = r.e_phi, z' = r.e. A swap of two frame columns of one type
// (x'z' and y'z', say) keeps the scaled overlap rotation-invariant, so only this catches it.
TEST(BondFrame, RotationColumnsAreTheFrameFunctions) {
  constexpr double h = 0.8660254037844386;  // sqrt(3)/2
  // s, p x y z, d x2-y2 z2 xy xz yz at (x, y, z), slots 1-9 (index 0 unused)
  auto functions = [h](double x, double y, double z, double g[10]) {
    g[1] = 1.0, g[2] = x, g[3] = y, g[4] = z;
    g[5] = h * (x * x - y * y), g[6] = z * z - 0.5 * (x * x + y * y);
    g[7] = 2 * h * x * y, g[8] = 2 * h * x * z, g[9] = 2 * h * y * z;
  };
  const double directions[][3] = {{0.48, -0.6, 0.64}, {-0.3, 0.1, -std::sqrt(0.9)}, {0.6, 0.8, 0.0},
                                  {0.0, 0.0, 1.0},     {0.0, 0.0, -1.0}};
  for (const auto& e : directions) {
    farray<double, 2> t;
    dt::harmtr(3, e, t);
    const double ct = e[2], st = std::abs(ct) == 1.0 ? 0.0 : std::sqrt(1.0 - ct * ct);
    const double cp = st == 0.0 ? 1.0 : e[0] / st, sp = st == 0.0 ? 0.0 : e[1] / st;
    const double xp[3] = {ct * cp, ct * sp, -st}, yp[3] = {-sp, cp, 0.0};
    for (int s = 0; s < 6; ++s) {
      const double r[3] = {std::sin(1.3 * s + 0.2), std::cos(0.7 * s + 1.0), std::sin(2.1 * s - 0.4)};
      const double x = r[0] * xp[0] + r[1] * xp[1] + r[2] * xp[2], y = r[0] * yp[0] + r[1] * yp[1] + r[2] * yp[2],
                   z = r[0] * e[0] + r[1] * e[1] + r[2] * e[2];
      double g[10], f[10];
      functions(r[0], r[1], r[2], g);
      functions(x, y, z, f);
      std::swap(f[2], f[3]);  // frame slots 2, 3 hold p along y', x'
      for (int k = 1; k <= 9; ++k) {
        double v = 0.0;
        for (int row = 1; row <= 9; ++row) v += t(row, k) * g[row];
        EXPECT_NEAR(v, f[k], 1e-14) << "frame slot " << k << ", direction " << e[0] << " " << e[1] << " " << e[2];
      }
    }
    // f slots: the identity, and no element between different angular momenta
    for (int c = 1; c <= 16; ++c)
      for (int r = 1; r <= 16; ++r) {
        auto l = [](int slot) { return slot == 1 ? 0 : slot <= 4 ? 1 : slot <= 9 ? 2 : 3; };
        if (l(r) != l(c)) {
          EXPECT_EQ(t(r, c), 0.0) << r << " " << c;
        } else if (l(r) == 3) {
          EXPECT_EQ(t(r, c), r == c ? 1.0 : 0.0) << r << " " << c;
        }
      }
  }
}

// Which element of a bond-frame block each factor reaches, from the slot types: sigma 1, 4, 6;
// pi along x' 3, 8 and along y' 2, 9; delta 5 and 7; f 10-16. Equal types scale by their own
// factor (two different pi or delta functions not at all), sigma-pi and pi-delta couplings by the
// optional factors, and only slots up to p (maxl 1) or d (maxl 2 and 3) take part.
TEST(BondFrame, ScalingFollowsTheSlotTypes) {
  enum kind { sig, pix, piy, del5, del7, none };
  const kind type[17] = {none, sig, piy, pix, sig, del5, sig, del7, pix, piy,
                         none, none, none, none, none, none, none};
  const double ksig = 2.0, kpi = 3.0, kdel = 5.0, ksigpi = 7.0, kpidel = 11.0;
  auto is_pi = [](kind k) { return k == pix || k == piy; };
  auto is_del = [](kind k) { return k == del5 || k == del7; };
  for (int maxl = 0; maxl <= 3; ++maxl)
    for (bool cross : {false, true}) {
      double d[256];
      std::fill(std::begin(d), std::end(d), 1.0);
      if (cross)
        dt::scale_diatomic_frame(16, d, ksig, kpi, kdel, maxl, ksigpi, kpidel);
      else
        dt::scale_diatomic_frame(16, d, ksig, kpi, kdel, maxl);
      const int top = maxl == 0 ? 1 : maxl == 1 ? 4 : 9;
      for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 16; ++i) {
          const kind a = type[i], b = type[j];
          double want = 1.0;
          if (i <= top && j <= top) {
            if (a == sig && b == sig) want = ksig;
            else if (is_pi(a) && a == b) want = kpi;
            else if (is_del(a) && a == b) want = kdel;
            else if (cross && ((a == sig && is_pi(b)) || (is_pi(a) && b == sig))) want = ksigpi;
            else if (cross && ((is_pi(a) && is_del(b)) || (is_del(a) && is_pi(b)))) want = kpidel;
          }
          EXPECT_EQ(d[(i - 1) + 16 * (j - 1)], want) << "maxl " << maxl << " (" << i << ", " << j << ")";
        }
    }
}

// Factors of the diatomic-scaled overlap: sigma and pi per element, delta fixed at 5.
void set_h0k(double sigma, double pi) {
  for (int z = 1; z <= 103; ++z) parcom::zr3_h0k(1, z) = sigma, parcom::zr3_h0k(2, z) = pi;
}

vorn_test::element_basis sp_basis() {
  auto b = vorn_test::spdf_basis();
  b[6].resize(2);  // C: s, p
  b[8].resize(2);  // O: s, p
  b.erase(26);
  return b;
}

std::vector<atom_def> formaldehyde_water(double turn) {
  std::vector<atom_def> a{{6, {0.0, 0.0, 0.0}},   {8, {0.0, 0.0, 2.28}},  {1, {1.77, 0.0, -1.1}},
                          {1, {-1.77, 0.0, -1.1}}, {8, {0.5, 3.9, 3.4}},   {1, {0.4, 3.1, 4.9}}};
  for (auto& x : a) {  // rotate about an axis through the origin
    const double c = std::cos(turn), s = std::sin(turn);
    const double y = x.r[1], z = x.r[2], xx = x.r[0];
    x.r = {c * xx - s * y, s * c * xx + c * c * y - s * z, s * s * xx + s * c * y + c * z};
  }
  return a;
}

farray<double, 1> scaled_overlap() {
  farray<double, 1> sd(vorn::packed_size(bascom::nsao));
  vorn::sintm_diat(farray<double, 1>(bascom::n), sd);
  return sd;
}

using DiatomicOverlap = vorn_test::records_test;
using DiatomicScaling = vorn_test::records_test;

TEST_F(DiatomicOverlap, UnitSigmaAndPiFactorsGiveThePlainOverlapForSAndPShells) {
  set_h0k(1.0, 1.0);
  vorn_test::build_molecule(formaldehyde_water(0.4), sp_basis());
  const auto sd = scaled_overlap();
  vorn_test::compute_integrals(20.0);  // the same primitive cut-off
  for (int i = 1; i <= bascom::nsao; ++i)
    for (int j = 1; j <= i; ++j) {
      const bool same_atom = bascom::aoat(i) == bascom::aoat(j);
      EXPECT_NEAR(sd(vorn::lin(i, j)), same_atom ? (i == j ? 1.0 : 0.0) : intcom::s_at(i, j), 1e-14);
    }
}

// Atoms at and around the distance where their most diffuse primitives reach the primitive-pair
// cut-off exp(-20): with unit factors the scaled overlap is the plain one (to 1e-14, far below the
// elements of about 1e-9 of the outer pair just inside the cut-off), and zero beyond it.
TEST_F(DiatomicOverlap, PairsAroundThePrimitiveCutoffKeepTheirOverlap) {
  set_h0k(1.0, 1.0);
  vorn_test::build_molecule({{6, {0, 0, 0}}}, sp_basis());
  double a = 1e300;
  for (double e : bascom::prim_exp) a = std::min(a, e);
  const double edge = std::sqrt(20.0 * 2.0 / a);
  for (const double f : {1.0 - 1e-6, 1.0 + 1e-6}) {
    vorn_test::build_molecule({{6, {0, 0, 0}}, {6, {0.3, 0.0, 0.5 * edge}}, {6, {0.0, 0.0, f * edge}}}, sp_basis());
    const auto sd = scaled_overlap();
    vorn_test::compute_integrals(20.0);
    bool reached = false;
    for (int i = 1; i <= bascom::nsao; ++i)
      for (int j = 1; j < i; ++j) {
        if (bascom::aoat(i) == bascom::aoat(j)) continue;
        EXPECT_NEAR(sd(vorn::lin(i, j)), intcom::s_at(i, j), 1e-14)
            << f << " " << i << " " << j;
        if (bascom::aoat(i) == 3 && bascom::aoat(j) == 1) reached = reached || sd(vorn::lin(i, j)) != 0.0;
      }
    EXPECT_EQ(reached, f < 1.0);
  }
}

TEST_F(DiatomicOverlap, H2OffDiagonalIsSigmaTimesTheOverlap) {
  set_h0k(1.0, 1.0);
  parcom::zr3_h0k(1, 1) = 1.37;
  vorn_test::build_molecule({{1, {0.1, 0.2, 0.3}}, {1, {0.9, 1.0, 0.7}}}, sp_basis());
  const auto sd = scaled_overlap();
  vorn_test::compute_integrals(20.0);
  EXPECT_NEAR(sd(2), 1.37 * intcom::s_at(1, 2), 1e-15);
  EXPECT_EQ(sd(1), 1.0);
  EXPECT_EQ(sd(3), 1.0);
}

std::vector<double> eigenvalues(const farray<double, 1>& packed, int n) {
  farray<double, 2> a(n, n);
  vorn::blowsym(n, packed, a);
  std::vector<double> w(n), work(3 * n);
  int lwork = 3 * n, info = 0;
  dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return w;
}

// The scaling acts in each bond's own frame, so turning the molecule changes nothing physical.
TEST_F(DiatomicOverlap, EigenvaluesDoNotChangeWhenTheMoleculeIsRotated) {
  set_h0k(1.2, 0.8);
  auto basis = vorn_test::spdf_basis();
  basis.erase(26);
  basis[8].resize(3);  // O: s, p, d
  vorn_test::build_molecule(formaldehyde_water(0.0), basis);
  const auto w0 = eigenvalues(scaled_overlap(), bascom::nsao);
  for (double turn : {0.7, 2.1}) {
    vorn_test::build_molecule(formaldehyde_water(turn), basis);
    const auto w = eigenvalues(scaled_overlap(), bascom::nsao);
    for (std::size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(w[k], w0[k], 1e-12) << "turn " << turn;
  }
}

TEST_F(DiatomicOverlap, OneAtomGivesTheUnitMatrixAndPairsBeyond40BohrNothing) {
  set_h0k(1.0, 1.0);
  vorn_test::build_molecule({{8, {0, 0, 0}}}, sp_basis());
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(scaled_overlap()(k), (k == 1 || k == 3 || k == 6 || k == 10) ? 1.0 : 0.0);
  vorn_test::build_molecule({{1, {0, 0, 0}}, {1, {0, 0, 41.0}}}, {{1, {{0, {0.001}, {1.0}}}}});
  EXPECT_EQ(scaled_overlap()(2), 0.0);
  vorn_test::build_molecule({{1, {0, 0, 0}}, {1, {0, 0, 40.0}}}, {{1, {{0, {0.001}, {1.0}}}}});
  EXPECT_GT(scaled_overlap()(2), 0.0);
}

TEST_F(DiatomicScaling, UnitFactorsCopyTheMatrixTakingOffAtomBlocksFromAbove) {
  auto basis = vorn_test::spdf_basis();
  vorn_test::build_molecule(formaldehyde_water(0.3), basis);
  const int n = bascom::ndim;
  farray<double, 2> a(n, n), b(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) a(i, j) = a(j, i) = std::cos(0.37 * i + 0.11 * j);
  // Spoil the lower triangle of every off-atom block: it must not be read.
  for (int j = 1; j <= n; ++j)
    for (int i = j + 1; i <= n; ++i)
      if (bascom::aoat(i) != bascom::aoat(j)) a(i, j) = 99.0;
  vorn::diat_scale_matrix(a.view(), 1.0, 1.0, 1.0, b.view(), 1.0, 1.0);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double want = bascom::aoat(i) == bascom::aoat(j) ? a(i, j) : a(std::min(i, j), std::max(i, j));
      EXPECT_NEAR(b(i, j), want, 1e-14);
    }
}

// Along the z axis the bond frame is the molecular frame for d functions: the delta pair is
// x2-y2 and xy (AO offsets 0 and 2 within the d shell).
TEST_F(DiatomicOverlap, DeltaCouplingsAlongABondAlongZAreScaledByFive) {
  set_h0k(1.0, 1.0);
  const vorn_test::element_basis basis{{6, {{0, {0.8}, {1.0}}, {1, {0.6}, {1.0}}, {2, {0.5}, {1.0}}}}};
  vorn_test::build_molecule({{6, {0, 0, 0}}, {6, {0, 0, 2.6}}}, basis);
  const auto sd = scaled_overlap();
  vorn_test::compute_integrals(20.0);
  for (int i = 1; i <= 9; ++i)
    for (int j = 10; j <= 18; ++j) {
      const bool delta = (i == 5 || i == 7) && (j == 14 || j == 16);
      EXPECT_NEAR(sd(vorn::lin(i, j)), (delta ? 5.0 : 1.0) * intcom::s_at(i, j), 1e-14) << i << " " << j;
    }
  // The same pair through the scaling of AO matrices with kdel = 0: only the delta part goes.
  const int n = bascom::ndim;
  farray<double, 2> out(n, n);
  vorn::diat_scale_matrix(intcom::s_at.view(), 1.0, 1.0, 0.0, out.view(), 1.0, 1.0);
  for (int i = 1; i <= 9; ++i)
    for (int j = 10; j <= 18; ++j) {
      const bool delta = (i == 5 || i == 7) && (j == 14 || j == 16);
      EXPECT_NEAR(out(i, j), delta ? 0.0 : intcom::s_at(i, j), 1e-14) << i << " " << j;
    }
}

// The AO-matrix scaling has no distance cut: two atoms 100 Bohr apart along z (bond frame = the
// molecular frame for d functions) lose their delta-delta elements x2-y2/x2-y2 and xy/xy with
// kdel = 0, and keep everything else.
TEST_F(DiatomicScaling, PairsFarApartAreStillTransformed) {
  const vorn_test::element_basis basis{{6, {{0, {0.8}, {1.0}}, {1, {0.6}, {1.0}}, {2, {0.5}, {1.0}}}}};
  vorn_test::build_molecule({{6, {0, 0, 0}}, {6, {0, 0, 100.0}}}, basis);
  const int n = bascom::ndim;
  farray<double, 2> a(n, n), b(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) a(i, j) = a(j, i) = 0.1 + std::cos(0.37 * i + 0.11 * j);
  vorn::diat_scale_matrix(a.view(), 1.0, 1.0, 0.0, b.view(), 1.0, 1.0);
  for (int i = 1; i <= 9; ++i)
    for (int j = 10; j <= 18; ++j) {
      const bool delta = (i == 5 && j == 14) || (i == 7 && j == 16);
      EXPECT_NEAR(b(i, j), delta ? 0.0 : a(i, j), 1e-14) << i << " " << j;
      EXPECT_EQ(b(j, i), b(i, j));
    }
}

// The 9 x 9 rotation with its own row and column order, and its derivatives through the azimuth
// (x, y) and the polar angle (z), against central differences in the angles.
TEST(BondFrame, OrderedRotationDerivativesFollowTheAngles) {
  auto dir = [](double th, double ph) {
    return std::array<double, 3>{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
  };
  const double th = 0.7, ph = 1.1, h = 1e-6;
  const auto e = dir(th, ph);
  farray<double, 2> t, tp, tm;
  farray<double, 3> dt0, scratch;
  testing::internal::CaptureStdout();
  dt::d_harmtr(2, e.data(), t, dt0);
  dt::d_harmtr(2, dir(th, ph + h).data(), tp, scratch);
  dt::d_harmtr(2, dir(th, ph - h).data(), tm, scratch);
  farray<double, 2> tq, tr;
  dt::d_harmtr(2, dir(th + h, ph).data(), tq, scratch);
  dt::d_harmtr(2, dir(th - h, ph).data(), tr, scratch);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 32), " We are doing a pair with up to ");
  const double rho2 = e[0] * e[0] + e[1] * e[1];
  for (int c = 1; c <= 9; ++c)
    for (int r = 1; r <= 9; ++r) {
      const double dph = (tp(r, c) - tm(r, c)) / (2 * h), dth = (tq(r, c) - tr(r, c)) / (2 * h);
      EXPECT_NEAR(dt0(1, r, c), dph * (-e[1] / rho2), 1e-8);
      EXPECT_NEAR(dt0(2, r, c), dph * (e[0] / rho2), 1e-8);
      EXPECT_NEAR(dt0(3, r, c), dth * (-1.0 / std::sqrt(1.0 - e[2] * e[2])), 1e-8);
    }
  // Orthogonal, with the p rows y, z, x: the bond direction e is frame column 3 (sigma).
  EXPECT_NEAR(t(2, 3), e[1], 1e-15);
  EXPECT_NEAR(t(3, 3), e[2], 1e-15);
  EXPECT_NEAR(t(4, 3), e[0], 1e-15);
  try {
    dt::d_harmtr(3, e.data(), t, dt0);
    FAIL();
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.message(), "ERROR: f function or higher ang. mom. not implemented in harmtr");
    EXPECT_EQ(s.stream(), vorn::stop_stream::err);
  }
}

// The older 9 x 9 form: sigma columns first, sqrt(3)/2 in single precision, still orthogonal to
// that precision.
TEST(BondFrame, OlderRotationPutsSigmaFirst) {
  const double e[3] = {0.48, -0.6, 0.64};
  farray<double, 2> t;
  vorn::harmtr(3, e, t);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(t(2 + k, 2), e[k], 1e-15);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) {
      double v = 0.0;
      for (int k = 1; k <= 9; ++k) v += t(k, i) * t(k, j);
      EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-7);
    }
}

}  // namespace
