// Exchange-type Fock term against a brute-force build from explicit Mulliken-approximated
// two-electron integrals, and the one-centre term against its closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/blas_lapack.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/fock.hpp"
#include "hamiltonian/fock_indo.hpp"
#include "hamiltonian_fixture.hpp"
#include "support/ao_rotation.hpp"

using vorn::farray;
using vorn::lin;

namespace {

struct exchange_result {
  farray<double, 3> X;
  farray<double, 2> Fx;
  double E = 0.0;
};

exchange_result run_setfock_mat(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 2>& P) {
  const int n = bascom::ndim;
  exchange_result r;
  r.X.allocate(n, n, bascom::nspin);
  r.Fx.allocate(vorn::packed_size(n), bascom::nspin);
  r.Fx.fill(7.0);  // overwritten, never accumulated
  vorn::setfock_mat(W, S, P, r.X, r.Fx, r.E);
  return r;
}

// A random packed overlap of n AOs with a unit diagonal that vanishes between AOs more than band
// apart, as between distant atoms of a long molecule (band n: dense).
farray<double, 1> banded_overlap(int n, int band, std::mt19937& rng) {
  farray<double, 1> S = vorn_test::random_packed(n, rng, 0.2);
  for (int i = 1; i <= n; ++i) {
    S(lin(i, i)) = 1.0;
    for (int j = 1; j < i; ++j)
      if (i - j > band) S(lin(i, j)) = 0.0;
  }
  return S;
}

// Exchange matrix Kx_mu,nu = sum_lambda,sigma P_lambda,sigma (mu lambda|nu sigma) with
// (ab|cd) = 1/4 S_ab S_cd (W_ac + W_ad + W_bc + W_bd), each integral built explicitly.
farray<double, 2> brute_force_exchange(const farray<double, 2>& S, const farray<double, 2>& W,
                                       const farray<double, 2>& P) {
  const int n = static_cast<int>(S.extent(1));
  auto eri = [&](int a, int b, int c, int d) {
    return 0.25 * S(a, b) * S(c, d) * (W(a, c) + W(a, d) + W(b, c) + W(b, d));
  };
  farray<double, 2> K(n, n);
  for (int mu = 1; mu <= n; ++mu)
    for (int nu = 1; nu <= n; ++nu)
      for (int la = 1; la <= n; ++la)
        for (int si = 1; si <= n; ++si) K(mu, nu) += P(la, si) * eri(mu, la, nu, si);
  return K;
}

class ExchangeTerm : public vorn_test::records_test {
 protected:
  static constexpr int n = 7;
  void SetUp() override {
    records_test::SetUp();
    bascom::ndim = n;
    std::mt19937 rng(11);
    S = vorn_test::random_packed(n, rng, 0.3);
    for (int i = 1; i <= n; ++i) S(lin(i, i)) = 1.0;
    W = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.5, 0.8));
    alpha = vorn_test::random_packed(n, rng, 0.4, 0.5);
    beta = vorn_test::random_packed(n, rng, 0.4, 0.3);
  }
  farray<double, 2> channels(std::initializer_list<const farray<double, 1>*> ps) {
    farray<double, 2> P(vorn::packed_size(n), static_cast<int>(ps.size()));
    int s = 0;
    for (const auto* p : ps) {
      ++s;
      for (int k = 1; k <= p->size(); ++k) P(k, s) = (*p)(k);
    }
    bascom::nspin = s;
    return P;
  }
  farray<double, 1> S, alpha, beta;
  farray<double, 2> W;
};

TEST_F(ExchangeTerm, EqualsBruteForceMullikenIntegralsForOneAndTwoSpinChannels) {
  const farray<double, 2> Sf = vorn_test::unpack(n, S);
  for (int nspin : {1, 2}) {
    SCOPED_TRACE(nspin);
    const farray<double, 2> P = nspin == 1 ? channels({&alpha}) : channels({&alpha, &beta});
    const double f = nspin == 1 ? 0.5 : 1.0;
    const exchange_result r = run_setfock_mat(W, S, P);
    double e = 0.0;
    for (int s = 1; s <= nspin; ++s) {
      const farray<double, 2> Pf = vorn_test::unpack(n, s == 1 ? alpha : beta);
      const farray<double, 2> K = brute_force_exchange(Sf, W, Pf);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          if (j <= i) {
            EXPECT_NEAR(r.Fx(lin(i, j), s), -f * K(i, j), 1e-13) << i << "," << j;
          }
          double sp = 0.0;
          for (int k = 1; k <= n; ++k) sp += Sf(i, k) * Pf(k, j);
          EXPECT_NEAR(r.X(i, j, s), sp, 1e-14);
          e += 0.5 * Pf(i, j) * (-f * K(i, j));
        }
    }
    EXPECT_NEAR(r.E, e, 1e-13);
  }
}

// The kernel in its shell-pair form (s, p, s, d shells here, one value per shell pair) gives the
// term, S P and the energy of the same kernel expanded over the AOs, bit for bit, with the closing
// products at once or deferred, for one and two channels.
TEST(ExchangeTermOfShellPairs, TheShellPairKernelGivesTheTermOfItsFullMatrix) {
  vorn_test::reset_all_records();
  const std::vector<int> first{1, 2, 5, 6, 11};  // shells of 1, 3, 1 and 5 AOs
  const int n = first.back() - 1, nsh = static_cast<int>(first.size()) - 1;
  bascom::ndim = n;
  std::mt19937 rng(23);
  const farray<double, 1> S = banded_overlap(n, n, rng);
  vorn::shell_pair_kernel shells{vorn_test::random_packed(nsh, rng, 0.5, 0.8), first};
  farray<double, 2> W(n, n);
  for (int a = 1; a <= nsh; ++a)
    for (int b = 1; b <= nsh; ++b)
      for (int mu = first[a - 1]; mu < first[a]; ++mu)
        for (int nu = first[b - 1]; nu < first[b]; ++nu) W(mu, nu) = shells.values(lin(a, b));
  for (const int nspin : {1, 2})
    for (const bool defer : {false, true}) {
      SCOPED_TRACE(std::to_string(nspin) + " channels" + (defer ? ", deferred" : ""));
      bascom::nspin = nspin;
      farray<double, 2> P(vorn::packed_size(n), nspin);
      for (auto& v : P) v = std::uniform_real_distribution<double>(-0.4, 0.4)(rng);
      auto term = [&](const auto& kernel) {
        exchange_result r;
        r.X.allocate(n, n, nspin), r.Fx.allocate(vorn::packed_size(n), nspin);
        vorn::exchange_scratch scratch;
        scratch.Sf = vorn_test::unpack(n, S);
        scratch.defer_fock = defer;
        vorn::setfock_mat(kernel, S, P, r.X, r.Fx, r.E, scratch);
        vorn::finish_exchange_fock(r.Fx, scratch);
        return r;
      };
      const exchange_result full = term(W), paired = term(shells);
      EXPECT_EQ(paired.E, full.E);
      for (vorn::index_t k = 0; k < full.Fx.size(); ++k) ASSERT_EQ(paired.Fx.data()[k], full.Fx.data()[k]) << k;
      for (vorn::index_t k = 0; k < full.X.size(); ++k) ASSERT_EQ(paired.X.data()[k], full.X.data()[k]) << k;
    }
}

TEST_F(ExchangeTerm, ClosedShellSplitIntoEqualSpinHalvesGivesTheSameTerm) {
  const exchange_result total = run_setfock_mat(W, S, channels({&alpha}));
  farray<double, 1> half = alpha;
  for (auto& v : half) v *= 0.5;
  const exchange_result split = run_setfock_mat(W, S, channels({&half, &half}));
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= total.Fx.extent(1); ++k) EXPECT_NEAR(split.Fx(k, s), total.Fx(k, 1), 1e-14);
  EXPECT_NEAR(split.E, total.E, 1e-14);
}

TEST_F(ExchangeTerm, ZeroDensityOrZeroKernelGivesNoTermButStillTheOverlapDensityProduct) {
  farray<double, 1> zero(alpha.size());
  const farray<double, 2> Wzero(n, n);
  const struct {
    const char* name;
    const farray<double, 1>* p;
    const farray<double, 2>* w;
  } cases[] = {{"zero density", &zero, &W}, {"zero kernel", &alpha, &Wzero}};
  const farray<double, 2> Sf = vorn_test::unpack(n, S), Pf = vorn_test::unpack(n, alpha);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const exchange_result r = run_setfock_mat(*c.w, S, channels({c.p}));
    for (double v : r.Fx) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(r.E, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double sp = 0.0;
        for (int k = 1; k <= n; ++k) sp += Sf(i, k) * (c.p == &zero ? 0.0 : Pf(k, j));
        EXPECT_NEAR(r.X(i, j, 1), sp, 1e-14);
      }
  }
}

TEST_F(ExchangeTerm, SinglePrecisionTwinIsTwiceTheOneChannelTermToFloatAccuracy) {
  const exchange_result r = run_setfock_mat(W, S, channels({&alpha}));
  farray<double, 1> fx4(alpha.size());
  double e4 = 0.0;
  vorn::setfock_mat4(W, S, alpha, fx4, e4);
  double scale = 0.0;
  for (double v : r.Fx) scale = std::max(scale, std::fabs(v));
  for (int k = 1; k <= fx4.size(); ++k) EXPECT_NEAR(fx4(k), 2.0 * r.Fx(k, 1), 1e-5 * scale);
  EXPECT_NEAR(e4, 2.0 * r.E, 1e-5 * std::fabs(r.E));
  EXPECT_NE(fx4(1), 2.0 * r.Fx(1, 1));  // the products really are single precision
}

TEST(ExchangeTermOfALargeMolecule, OverlapBlocksOfZerosAreSkippedWithoutChangingTheTerm) {
  // An overlap of 400 AOs that vanishes between AOs more than 40 apart, as between distant atoms of
  // a long molecule: most of its 64 x 64 blocks are zero, and the products skip them. The term equals
  // its closed form K = 1/2 S (P o W) S + ((S P) o W) S + 1/2 (S P S) o W evaluated densely.
  vorn_test::reset_all_records();
  const int n = 400;
  bascom::ndim = n, bascom::nspin = 1;
  std::mt19937 rng(17);
  farray<double, 1> S = banded_overlap(n, 40, rng);
  const farray<double, 2> W = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.5, 0.8));
  const farray<double, 1> p = vorn_test::random_packed(n, rng, 0.3, 0.5);
  farray<double, 2> P(vorn::packed_size(n), 1), Fx(vorn::packed_size(n), 1);
  for (int k = 1; k <= p.size(); ++k) P(k, 1) = p(k);
  farray<double, 3> X(n, n, 1);
  double e = 0.0;
  vorn::exchange_scratch scratch;
  scratch.Sf = vorn_test::unpack(n, S);
  vorn::setfock_mat(W, S, P, X, Fx, e, scratch);
  ASSERT_TRUE(scratch.sparse);

  const farray<double, 2> Sf = vorn_test::unpack(n, S), Pf = vorn_test::unpack(n, p);
  auto product = [&](const farray<double, 2>& a, const farray<double, 2>& b) {  // one dense product
    farray<double, 2> c(n, n);
    const double one = 1.0, zero = 0.0;
    dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1);
    return c;
  };
  const farray<double, 2> SP = product(Sf, Pf), SPS = product(SP, Sf);
  farray<double, 2> T(n, n), U(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) T(i, j) = Pf(i, j) * W(i, j), U(i, j) = SP(i, j) * W(i, j);
  const farray<double, 2> STS = product(product(Sf, T), Sf), US = product(U, Sf);
  double scale = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) scale = std::max(scale, std::fabs(Fx(lin(i, j), 1)));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      auto k = [&](int a, int b) { return 0.5 * STS(a, b) + US(a, b) + 0.5 * SPS(a, b) * W(a, b); };
      ASSERT_NEAR(Fx(lin(i, j), 1), -0.5 * 0.25 * (k(i, j) + k(j, i)), 1e-12 * scale) << i << "," << j;
      ASSERT_NEAR(X(i, j, 1), SP(i, j), 1e-12) << i << "," << j;
    }
}

TEST(ExchangeTermFromOrbitals, TheFactorsOfTheDensityGiveTheSameTermToRounding) {
  // P_s = Y_s Y_s^T of k_s scaled orbitals: the term with the factors equals the term of the packed
  // density alone, for a dense and a banded overlap, one and two channels, few orbitals (the products
  // start from S Y) and every orbital (the two products with S).
  const struct {
    int n, band;
    std::vector<int> k;
  } cases[] = {{7, 7, {2}}, {7, 7, {3, 2}}, {7, 7, {7}}, {100, 100, {25}}, {200, 20, {20}}, {200, 20, {30, 25}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " band " << c.band << " k " << c.k[0]);
    vorn_test::reset_all_records();
    const int n = c.n, nspin = static_cast<int>(c.k.size());
    bascom::ndim = n, bascom::nspin = nspin;
    std::mt19937 rng(23);
    farray<double, 1> S = banded_overlap(n, c.band, rng);
    const farray<double, 2> W = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.5, 0.8));
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<farray<double, 2>> Y;
    farray<double, 2> P(vorn::packed_size(n), nspin);
    std::vector<vorn::density_factor> factors;
    for (int s = 1; s <= nspin; ++s) {
      const int k = c.k[s - 1];
      Y.emplace_back(n, k);
      for (double& v : Y.back()) v = u(rng);
    }
    for (int s = 1; s <= nspin; ++s) {
      const farray<double, 2>& y = Y[s - 1];
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          double p = 0.0;
          for (int l = 1; l <= c.k[s - 1]; ++l) p += y(i, l) * y(j, l);
          P(lin(i, j), s) = p;
        }
      factors.push_back({y.data(), c.k[s - 1]});
    }
    auto term = [&](const vorn::density_factor* f) {
      exchange_result r;
      r.X.allocate(n, n, nspin);
      r.Fx.allocate(vorn::packed_size(n), nspin);
      vorn::exchange_scratch scratch;
      scratch.Sf = vorn_test::unpack(n, S);
      vorn::setfock_mat(W, S, P, r.X, r.Fx, r.E, scratch, f);
      return r;
    };
    const exchange_result plain = term(nullptr), factored = term(factors.data());
    double fmax = 0.0, xmax = 0.0;
    for (double v : plain.Fx) fmax = std::max(fmax, std::fabs(v));
    for (double v : plain.X) xmax = std::max(xmax, std::fabs(v));
    for (vorn::index_t k = 0; k < plain.Fx.size(); ++k)
      ASSERT_NEAR(factored.Fx.data()[k], plain.Fx.data()[k], 1e-13 * fmax) << k;
    for (vorn::index_t k = 0; k < plain.X.size(); ++k)
      ASSERT_NEAR(factored.X.data()[k], plain.X.data()[k], 1e-13 * xmax) << k;
    EXPECT_NEAR(factored.E, plain.E, 1e-13 * std::fabs(plain.E));
  }
}

TEST(ExchangeTermDeferred, TheFinishedTermIsTheTermAndItsEnergyAgreesToRounding) {
  // With the Fock term deferred (one channel), the energy comes from S P and S P S before the
  // closing products, and finish_exchange_fock then writes the very Fx of the call without
  // deferral: for a dense and a banded overlap (whose products skip blocks of zeros), from the
  // packed density and from its factor. With two channels nothing is deferred.
  const struct {
    int n, band, k, nspin;
  } cases[] = {{7, 7, 0, 1}, {7, 7, 3, 1}, {200, 20, 0, 1}, {200, 20, 30, 1}, {100, 100, 25, 1}, {7, 7, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " band " << c.band << " k " << c.k << " nspin " << c.nspin);
    vorn_test::reset_all_records();
    const int n = c.n;
    bascom::ndim = n, bascom::nspin = c.nspin;
    std::mt19937 rng(29);
    farray<double, 1> S = banded_overlap(n, c.band, rng);
    const farray<double, 2> W = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.5, 0.8));
    farray<double, 2> Y(n, std::max(c.k, 1)), P(vorn::packed_size(n), c.nspin);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (double& v : Y) v = u(rng);
    for (int s = 1; s <= c.nspin; ++s)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          double p = c.k > 0 ? 0.0 : u(rng);
          for (int l = 1; l <= c.k; ++l) p += Y(i, l) * Y(j, l);
          P(lin(i, j), s) = p;
        }
    const vorn::density_factor factor[2] = {{Y.data(), c.k}, {Y.data(), c.k}};
    auto term = [&](bool defer) {
      exchange_result r;
      r.X.allocate(n, n, c.nspin);
      r.Fx.allocate(vorn::packed_size(n), c.nspin);
      vorn::exchange_scratch scratch;
      scratch.Sf = vorn_test::unpack(n, S);
      scratch.defer_fock = defer;
      vorn::setfock_mat(W, S, P, r.X, r.Fx, r.E, scratch, c.k > 0 ? factor : nullptr);
      EXPECT_EQ(scratch.fock_pending, defer && c.nspin == 1);
      const farray<double, 2> before = r.Fx;
      vorn::finish_exchange_fock(r.Fx, scratch);
      EXPECT_FALSE(scratch.fock_pending);
      if (!defer || c.nspin == 2) {
        for (vorn::index_t k = 0; k < r.Fx.size(); ++k) EXPECT_EQ(r.Fx.data()[k], before.data()[k]) << k;
      }
      return r;
    };
    const exchange_result plain = term(false), deferred = term(true);
    for (vorn::index_t k = 0; k < plain.Fx.size(); ++k) ASSERT_EQ(deferred.Fx.data()[k], plain.Fx.data()[k]) << k;
    EXPECT_NEAR(deferred.E, plain.E, 1e-13 * std::fabs(plain.E));
    EXPECT_NE(plain.E, 0.0);
  }
}

// ---------------------------------------------------------------------------------------------
// One-centre term

class OneCentreTerm : public vorn_test::records_test {
 protected:
  void SetUp() override {
    records_test::SetUp();
    com::scale_gmunu_once();
    // C (s, p, d), H (s), Ce (s, p, d, f): every pair type, and an atom with one AO.
    vorn_test::molecule_with_integrals({{6, {0.0, 0.0, 0.0}}, {1, {0.0, 1.2, 1.6}}, {58, {0.3, -1.0, -3.9}}});
    n = bascom::ndim;
    std::mt19937 rng(5);
    X.allocate(n, n, 2);
    // X = S P of two channels, from random symmetric densities
    const farray<double, 2> Sf = intcom::s_at;
    for (int s = 1; s <= 2; ++s) {
      const farray<double, 2> Pf = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.3, 0.4));
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          for (int k = 1; k <= n; ++k) X(i, j, s) += Sf(i, k) * Pf(k, j);
    }
  }
  // setfock_indo of the given channels on a zero start; returns E.
  double run(const farray<double, 3>& x, int nspin, farray<double, 2>& fx) {
    bascom::nspin = nspin;
    fx.allocate(vorn::packed_size(n), nspin);
    farray<double, 2> p(vorn::packed_size(n), nspin);
    double e = 0.0;
    vorn::setfock_indo(intcom::s, x, p, fx, e);
    return e;
  }
  int n = 0;
  farray<double, 3> X;
};

int ao_l(int mu) { return bascom::bas_lsh(bascom::shell2ao(mu), bascom::at(bascom::aoat(mu))); }

double gconst(int la, int lb, int z) {
  const int type[4][4] = {{0, 1, 3, 6}, {1, 2, 4, 7}, {3, 4, 5, 8}, {6, 7, 8, 9}};
  return type[la][lb] == 0 ? 0.0 : com::gmunu(type[la][lb], z);
}

TEST_F(OneCentreTerm, MatchesItsClosedFormOnEveryPairTypeForTwoChannels) {
  farray<double, 2> fx;
  const double e = run(X, 2, fx);
  // Closed form: with M = (X + X^T)/2, E = -f sum_atoms [2 sum_{mu<nu} g M_mu,nu^2 + sum_shells g
  // sum (M_nu,nu - mean)^2], and D = 1/2 dE/dM (off-diagonal one-centre -g M_mu,nu; on the
  // diagonal of a p, d or f shell -g (M_nu,nu - shell mean)), the Fock term is S D + D S: the
  // packed element (a, b) gets (DS)_ab + (DS)_ba and the diagonal 2 (DS)_aa.
  const farray<double, 2>& S = intcom::s_at;
  double e_ref = 0.0;
  for (int s = 1; s <= 2; ++s) {
    farray<double, 2> M(n, n), D(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) M(i, j) = 0.5 * (X(i, j, s) + X(j, i, s));
    for (int a = 1; a <= bascom::n; ++a) {
      const int z = bascom::at(a);
      for (int mu = bascom::aostart(a); mu <= bascom::aoend(a); ++mu)
        for (int nu = bascom::aostart(a); nu <= bascom::aoend(a); ++nu) {
          if (mu == nu) continue;
          const double g = gconst(ao_l(mu), ao_l(nu), z);
          D(nu, mu) = -g * M(mu, nu);
          if (mu > nu) e_ref -= 2.0 * g * M(mu, nu) * M(mu, nu);
        }
      for (int sh = 1; sh <= bascom::bas_nsh(z); ++sh) {
        const int l = bascom::bas_lsh(sh, z);
        if (l == 0) continue;
        const double g = gconst(l, l, z);
        const int c = bascom::aoshell(sh, a) + 1;  // first AO of the shell, from the basis maps
        double mean = 0.0;
        for (int k = 0; k <= 2 * l; ++k) mean += M(c + k, c + k) / (2 * l + 1);
        for (int k = 0; k <= 2 * l; ++k) {
          const double dev = M(c + k, c + k) - mean;
          D(c + k, c + k) = -g * dev;
          e_ref -= g * dev * dev;
        }
      }
    }
    farray<double, 2> G(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k) G(i, j) += D(i, k) * S(k, j);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j)
        EXPECT_NEAR(fx(lin(i, j), s), i == j ? 2.0 * G(i, i) : G(i, j) + G(j, i), 1e-14) << s << ": " << i << "," << j;
  }
  EXPECT_NEAR(e, e_ref, 1e-14);
  EXPECT_NE(e, 0.0);
}

// dE/dP of a packed density element (a, b) counts both triangles, so it is 2 F_ab off the
// diagonal and F_aa on it; both terms are quadratic in P, so central differences are exact to
// rounding.
template <class Term>
void expect_fock_is_energy_derivative(int n, int nspin, Term&& term, std::mt19937& rng) {
  farray<double, 2> P(vorn::packed_size(n), nspin), F;
  for (int s = 1; s <= nspin; ++s) {
    const farray<double, 1> p = vorn_test::random_packed(n, rng, 0.3, 0.5);
    for (int k = 1; k <= p.size(); ++k) P(k, s) = p(k);
  }
  term(P, F);
  constexpr double h = 1e-4;
  for (int s = 1; s <= nspin; ++s)
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= a; ++b) {
        farray<double, 2> Pp = P, Pm = P, scratch;
        Pp(lin(a, b), s) += h;
        Pm(lin(a, b), s) -= h;
        const double de = (term(Pp, scratch) - term(Pm, scratch)) / (2.0 * h);
        EXPECT_NEAR(de, (a == b ? 1.0 : 2.0) * F(lin(a, b), s), 1e-9) << "channel " << s << ", element " << a << "," << b;
      }
}

TEST_F(ExchangeTerm, FockTermIsTheDerivativeOfItsEnergyForOneAndTwoChannels) {
  std::mt19937 rng(3);
  for (int nspin = 1; nspin <= 2; ++nspin) {
    SCOPED_TRACE(nspin);
    bascom::nspin = nspin;
    expect_fock_is_energy_derivative(n, nspin, [&](const farray<double, 2>& P, farray<double, 2>& F) {
      exchange_result r = run_setfock_mat(W, S, P);
      F = r.Fx;
      return r.E;
    }, rng);
  }
}

TEST_F(OneCentreTerm, FockTermIsTheDerivativeOfItsEnergyForOneAndTwoChannels) {
  std::mt19937 rng(9);
  const farray<double, 2> Sf = intcom::s_at;
  for (int nspin = 1; nspin <= 2; ++nspin) {
    SCOPED_TRACE(nspin);
    expect_fock_is_energy_derivative(n, nspin, [&](const farray<double, 2>& P, farray<double, 2>& F) {
      farray<double, 3> x(n, n, nspin);
      for (int s = 1; s <= nspin; ++s) {
        farray<double, 1> p(P.extent(1));
        for (int k = 1; k <= p.size(); ++k) p(k) = P(k, s);
        const farray<double, 2> Pf = vorn_test::unpack(n, p);
        for (int j = 1; j <= n; ++j)
          for (int k = 1; k <= n; ++k)
            for (int i = 1; i <= n; ++i) x(i, j, s) += Sf(i, k) * Pf(k, j);
      }
      return run(x, nspin, F);
    }, rng);
  }
}

// Rotating the molecule with its density (P -> U P U^T, U the AO rotation of every s, p, d and f
// shell) rotates both Fock terms the same way and leaves their energies: the terms are built from
// rotation-invariant blocks (shell-pair kernels, on-site populations of whole shells).
TEST_F(OneCentreTerm, ExchangeAndOneCentreTermsAreCovariantUnderARotationOfTheMolecule) {
  const std::vector<vorn_test::atom_def> atoms = {{6, {0.0, 0.0, 0.0}}, {1, {0.0, 1.2, 1.6}}, {58, {0.3, -1.0, -3.9}}};
  std::mt19937 rng(21);
  const farray<double, 2> SA = intcom::s_at;
  const int npk = static_cast<int>(vorn::packed_size(n));
  // A kernel that is constant on every shell-pair block, as the shell kernels are.
  const int nsh = bascom::nsh;
  const farray<double, 2> wsh = vorn_test::unpack(nsh, vorn_test::random_packed(nsh, rng, 0.5, 0.8));
  farray<double, 2> W(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      W(i, j) = wsh(bascom::shmap(bascom::shell2ao(i), bascom::aoat(i)), bascom::shmap(bascom::shell2ao(j), bascom::aoat(j)));
  farray<double, 2> PA(npk, 2);
  for (int s = 1; s <= 2; ++s) {
    const farray<double, 1> p = vorn_test::random_packed(n, rng, 0.3, 0.5);
    for (int k = 1; k <= npk; ++k) PA(k, s) = p(k);
  }
  bascom::nspin = 2;
  struct terms {
    farray<double, 2> fmat, findo;
    double emat = 0.0, eindo = 0.0;
  };
  auto evaluate = [&](const farray<double, 2>& P) {
    terms t;
    farray<double, 3> SP(n, n, 2);
    t.fmat.allocate(npk, 2), t.findo.allocate(npk, 2);
    vorn::setfock_mat(W, intcom::s, P, SP, t.fmat, t.emat);
    vorn::setfock_indo(intcom::s, SP, P, t.findo, t.eindo);
    return t;
  };
  const terms A = evaluate(PA);
  const auto channel = [&](const farray<double, 2>& x, int s) {
    farray<double, 1> c(npk);
    for (int k = 1; k <= npk; ++k) c(k) = x(k, s);
    return vorn_test::unpack(n, c);
  };

  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    const vorn_test::mat3 Q = vorn_test::random_rotation(rng);
    std::vector<vorn_test::atom_def> rotated = atoms;
    for (auto& a : rotated) {
      farray<double, 2> r(3, 1);
      for (int c = 0; c < 3; ++c) r(c + 1, 1) = a.r[static_cast<std::size_t>(c)];
      vorn_test::rotate_positions(Q, r);
      for (int c = 0; c < 3; ++c) a.r[static_cast<std::size_t>(c)] = r(c + 1, 1);
    }
    vorn_test::molecule_with_integrals(rotated);
    bascom::nspin = 2;
    const farray<double, 2> U = vorn_test::ao_rotation(Q);
    const farray<double, 2> US = vorn_test::transform(U, SA);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) ASSERT_NEAR(intcom::s_at(i, j), US(i, j), 1e-12) << "AO rotation " << i << "," << j;
    farray<double, 2> PB(npk, 2);
    for (int s = 1; s <= 2; ++s) {
      const farray<double, 2> p = vorn_test::transform(U, channel(PA, s));
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) PB(lin(i, j), s) = p(i, j);
    }
    const terms B = evaluate(PB);
    EXPECT_NEAR(B.emat, A.emat, 1e-12);
    EXPECT_NEAR(B.eindo, A.eindo, 1e-12);
    for (int s = 1; s <= 2; ++s) {
      const farray<double, 2> fmat = vorn_test::transform(U, channel(A.fmat, s));
      const farray<double, 2> findo = vorn_test::transform(U, channel(A.findo, s));
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          EXPECT_NEAR(B.fmat(lin(i, j), s), fmat(i, j), 1e-10) << "exchange " << i << "," << j;
          EXPECT_NEAR(B.findo(lin(i, j), s), findo(i, j), 1e-10) << "one-centre " << i << "," << j;
        }
    }
  }
}

TEST_F(OneCentreTerm, OneChannelOfTheTotalDensityEqualsTwoChannelsOfHalfEach) {
  farray<double, 3> total(n, n, 1), halves(n, n, 2);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      total(i, j, 1) = X(i, j, 1);
      halves(i, j, 1) = halves(i, j, 2) = 0.5 * X(i, j, 1);
    }
  farray<double, 2> f1, f2;
  const double e1 = run(total, 1, f1);
  const double e2 = run(halves, 2, f2);
  EXPECT_NEAR(e1, e2, 1e-15);
  for (int k = 1; k <= f1.extent(1); ++k) {
    EXPECT_NEAR(f2(k, 1), f1(k, 1), 1e-15);
    EXPECT_NEAR(f2(k, 2), f1(k, 1), 1e-15);
  }
}

TEST_F(OneCentreTerm, SphericalOneCentrePopulationsAndSOnlyAtomsAddNothing) {
  // Populations without one-centre off-diagonal elements and equal within each shell, while
  // the two-centre elements stay: the term vanishes.
  farray<double, 3> x(n, n, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (bascom::aoat(i) != bascom::aoat(j)) x(i, j, 1) = X(i, j, 1);
  for (int i = 1; i <= n; ++i) x(i, i, 1) = 0.1 * bascom::shell2ao(i) + 0.2 * bascom::aoat(i);
  farray<double, 2> fx;
  EXPECT_NEAR(run(x, 1, fx), 0.0, 1e-16);
  for (double v : fx) EXPECT_NEAR(v, 0.0, 1e-16);

  // A molecule of hydrogen atoms, one s function each, whatever the populations.
  vorn_test::molecule_with_integrals({{1, {0.0, 0.0, 0.0}}, {1, {0.0, 0.0, 1.4}}, {1, {1.3, 0.0, 0.7}}});
  n = bascom::ndim;
  farray<double, 3> xh(n, n, 1);
  xh.fill(0.3);
  EXPECT_EQ(run(xh, 1, fx), 0.0);
  for (double v : fx) EXPECT_EQ(v, 0.0);
}

TEST_F(OneCentreTerm, AddsToWhatTheExchangeTermLeftAndResetsTheEnergy) {
  farray<double, 2> once;
  const double e_once = run(X, 1, once);
  farray<double, 2> fx(vorn::packed_size(n), 1), p(vorn::packed_size(n), 1);
  fx.fill(0.25);  // what the exchange term left
  double e = 99.0;
  vorn::setfock_indo(intcom::s, X, p, fx, e);
  EXPECT_DOUBLE_EQ(e, e_once);
  for (int k = 1; k <= fx.extent(1); ++k) EXPECT_NEAR(fx(k, 1), 0.25 + once(k, 1), 1e-15);
}

// A closed shell keeps of S P only the on-site blocks: the exchange and one-centre terms are those
// of the whole S P bit for bit, with one and with two channels; asked for its energy alone, the
// one-centre term gives the same energy and leaves the Fock matrix as it was.
TEST_F(OneCentreTerm, OnSiteBlocksAloneGiveTheTermsOfTheWholeOverlapDensityProduct) {
  std::mt19937 rng(9);
  const farray<double, 2> W = vorn_test::unpack(n, vorn_test::random_packed(n, rng, 0.5, 0.8));
  const auto npk = vorn::packed_size(n);
  for (const int nspin : {1, 2}) {
    SCOPED_TRACE(nspin);
    bascom::nspin = nspin;
    farray<double, 2> P(npk, nspin);
    for (int s = 1; s <= nspin; ++s) {
      const auto d = vorn_test::random_packed(n, rng, 0.3, 0.4);
      for (int k = 1; k <= npk; ++k) P(k, s) = d(k);
    }
    vorn::exchange_scratch whole, blocks;
    whole.Sf = intcom::s_at, blocks.Sf = intcom::s_at;
    blocks.onsite_only = true;
    farray<double, 3> SP(n, n, nspin), none;
    farray<double, 2> fx1(npk, nspin), fx2(npk, nspin);
    double e1 = 0.0, e2 = 0.0;
    vorn::setfock_mat(W, intcom::s, P, SP, fx1, e1, whole);
    vorn::setfock_mat(W, intcom::s, P, none, fx2, e2, blocks);
    EXPECT_EQ(e1, e2);
    for (vorn::index_t k = 0; k < fx1.size(); ++k) ASSERT_EQ(fx1.data()[k], fx2.data()[k]) << k;
    ASSERT_EQ(blocks.onsite.extent(1), vorn::onsite_size());
    for (int s = 1; s <= nspin; ++s) {
      int k = 0;
      for (int A = 1; A <= bascom::n; ++A)
        for (int j = bascom::aostart(A); j <= bascom::aoend(A); ++j)
          for (int i = bascom::aostart(A); i <= bascom::aoend(A); ++i) ASSERT_EQ(blocks.onsite(++k, s), SP(i, j, s));
    }
    const farray<double, 2> exchange_only = fx2;
    double e_alone = 0.0;
    vorn::setfock_indo_onsite(intcom::s, blocks.onsite, fx2, e_alone, false);
    for (vorn::index_t k = 0; k < fx2.size(); ++k) ASSERT_EQ(fx2.data()[k], exchange_only.data()[k]) << k;
    vorn::setfock_indo(intcom::s, SP, P, fx1, e1);
    vorn::setfock_indo_onsite(intcom::s, blocks.onsite, fx2, e2);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(e_alone, e2);
    for (vorn::index_t k = 0; k < fx1.size(); ++k) ASSERT_EQ(fx1.data()[k], fx2.data()[k]) << k;
  }
}

}  // namespace
