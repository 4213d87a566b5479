// The diagonalisation step: routes, occupations, densities and the level shift, checked against
// LAPACK's generalized driver and against the physics of the density (trace and idempotency).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/blas_lapack.hpp"
#include "driver/packed.hpp"
#include "scf/fermi.hpp"
#include "scf/solve.hpp"
#include "scf_test_util.hpp"

namespace {

using scf_test::farray;
using scf_test::matrix_pair;

// Everything one call of solve works on, for nspin channels of random Fock matrices of order ndim.
struct diagonalisation {
  int n = 3, ndim, nel, nopen = 0, nspin, ihomo;
  double tel = 0.0, ets = -1.0, lshift = 0.0;
  bool allroots = false, lsh_on = false, mom = false, fail = true;
  int diag_kind = -1;
  std::vector<matrix_pair> pairs;  // the full Fock and overlap matrices of each channel (one overlap)
  farray<double, 2> focc, fpk, ppk, eig, occ_ref;
  farray<double, 1> spk;
  farray<double, 3> cmo, cmo_ref;

  diagonalisation(int ndim_, int nel_, int nspin_, int ihomo_, unsigned seed)
      : ndim(ndim_), nel(nel_), nspin(nspin_), ihomo(ihomo_) {
    const int npack = ndim * (ndim + 1) / 2;
    focc.allocate(ndim, 2), fpk.allocate(npack, nspin), ppk.allocate(npack, nspin), eig.allocate(ndim, nspin);
    occ_ref.allocate(ndim, 2), cmo.allocate(ndim, ndim, nspin), cmo_ref.allocate(ndim, ndim, nspin);
    for (int s = 1; s <= nspin; ++s) {
      pairs.push_back(scf_test::random_pair(ndim, seed + s));
      pairs.back().s = pairs.front().s;
      set_fock(s, pairs.back().h);
    }
    spk = scf_test::packed(pairs.front().s);
  }

  // Orbital energies a tenth of an Hartree apart, as in molecules: the Fock matrices scaled by 0.05.
  void chemical_scale() {
    for (int s = 1; s <= nspin; ++s) {
      auto f = pairs[s - 1].h;
      for (auto& v : f) v *= 0.05;
      set_fock(s, f);
    }
  }

  void set_fock(int s, const farray<double, 2>& f) {
    pairs[s - 1].h = f;
    const auto p = scf_test::packed(f);
    for (int k = 1; k <= p.extent(1); ++k) fpk(k, s) = p(k);
  }

  void call() {
    vorn::solve(n, ndim, nel, nopen, nspin, ihomo, tel, focc, fpk, spk, ppk, cmo, eig, ets, allroots, lsh_on, lshift,
                diag_kind, occ_ref, cmo_ref, mom, fail);
  }

  // Full density matrix of channel s.
  farray<double, 2> density(int s) const {
    farray<double, 2> p(ndim, ndim);
    for (int i = 1; i <= ndim; ++i)
      for (int j = 1; j <= i; ++j) p(i, j) = p(j, i) = ppk(vorn::lin(i, j), s);
    return p;
  }

  farray<double, 2> orbitals(int s) const {
    farray<double, 2> c(ndim, ndim);
    for (int j = 1; j <= ndim; ++j)
      for (int i = 1; i <= ndim; ++i) c(i, j) = cmo(i, j, s);
    return c;
  }
};

// P = sum_i f_i c_i c_i^T over the orbitals of LAPACK's generalized driver.
farray<double, 2> reference_density(const matrix_pair& p, const std::vector<double>& f) {
  const int n = static_cast<int>(p.h.extent(1)), itype = 1;
  farray<double, 2> c = p.h, b = p.s, d(n, n);
  farray<double, 1> w(n), work(1 + 6 * n + 2 * n * n);
  farray<int, 1> iwork(3 + 5 * n);
  int info = 0;
  const int lwork = static_cast<int>(work.size()), liwork = static_cast<int>(iwork.size());
  dsygvd_(&itype, "V", "U", &n, c.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
          &info, 1, 1);
  EXPECT_EQ(info, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= static_cast<int>(f.size()); ++k) d(i, j) += f[k - 1] * c(i, k) * c(j, k);
  return d;
}

void expect_matrix_near(const farray<double, 2>& a, const farray<double, 2>& b, double tol) {
  for (int j = 1; j <= a.extent(2); ++j)
    for (int i = 1; i <= a.extent(1); ++i) ASSERT_NEAR(a(i, j), b(i, j), tol) << i << ", " << j;
}

TEST(diagonalisation, a_closed_shell_fills_the_lowest_orbitals_and_builds_their_density) {
  diagonalisation d(20, 8, 1, 4, 1);
  d.call();
  EXPECT_FALSE(d.fail);
  EXPECT_FALSE(d.allroots);  // 14 of 20 orbitals
  EXPECT_EQ(d.ets, 0.0);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(d.focc(i, 1), i <= 4 ? 2.0 : 0.0) << i;
    EXPECT_EQ(d.focc(i, 2), i <= 4 ? 1.0 : 0.0) << i;
  }
  const auto ref = scf_test::reference_eigenvalues(d.pairs[0]);
  for (int i = 1; i <= 14; ++i) EXPECT_NEAR(d.eig(i, 1), ref(i), 1e-12) << i;
  for (int i = 15; i <= 20; ++i) EXPECT_EQ(d.eig(i, 1), 100.0) << i;
  for (int j = 15; j <= 20; ++j)
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(d.cmo(i, j, 1), 0.0);

  const auto p = d.density(1);
  expect_matrix_near(p, reference_density(d.pairs[0], {2, 2, 2, 2}), 1e-11);
  // tr(P S) = N and P S P = 2 P for a closed shell
  const auto ps = scf_test::product('N', p, d.pairs[0].s), psp = scf_test::product('N', ps, p);
  double trace = 0.0;
  for (int i = 1; i <= 20; ++i) trace += ps(i, i);
  EXPECT_NEAR(trace, 8.0, 1e-11);
  for (int j = 1; j <= 20; ++j)
    for (int i = 1; i <= 20; ++i) ASSERT_NEAR(psp(i, j), 2.0 * p(i, j), 1e-11);
}

// The step measures the change of the packed density it overwrites: the sum over both channels of
// the squared element changes, as the SCF's density change takes it.
TEST(diagonalisation, measures_the_change_of_the_packed_density_it_overwrites) {
  diagonalisation d(12, 7, 2, 4, 3);
  for (vorn::index_t k = 0; k < d.ppk.size(); ++k) d.ppk.data()[k] = 0.01 * static_cast<double>(k % 7) - 0.02;
  const farray<double, 2> before = d.ppk;
  vorn::solve_workspace ws;
  ws.density_change = -1.0;
  vorn::solve(d.n, d.ndim, d.nel, d.nopen, d.nspin, d.ihomo, d.tel, d.focc, d.fpk, d.spk, d.ppk, d.cmo, d.eig, d.ets,
              d.allroots, d.lsh_on, d.lshift, d.diag_kind, d.occ_ref, d.cmo_ref, d.mom, d.fail, nullptr, &ws);
  ASSERT_FALSE(d.fail);
  double change = 0.0;
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= d.ppk.extent(1); ++k) change += (d.ppk(k, s) - before(k, s)) * (d.ppk(k, s) - before(k, s));
  EXPECT_GT(change, 0.0);
  EXPECT_NEAR(ws.density_change, change, 1e-14 * change);
}

TEST(diagonalisation, computes_every_orbital_for_one_atom_or_few_virtuals) {
  diagonalisation atom(12, 4, 1, 2, 2);
  atom.n = 1;
  atom.call();
  diagonalisation few(12, 4, 1, 2, 2);
  few.ihomo = 3;  // 3 + 10 >= 12
  few.call();
  for (auto* d : {&atom, &few}) {
    EXPECT_TRUE(d->allroots);
    for (int i = 1; i <= 12; ++i) EXPECT_LT(d->eig(i, 1), 100.0) << i;
  }
}

TEST(diagonalisation, smearing_above_a_microkelvin_spreads_both_channels_alike) {
  diagonalisation d(16, 6, 1, 3, 3);
  d.chemical_scale();
  d.tel = 20000.0;
  d.call();
  // one channel: alpha and beta are smeared from the same energies
  farray<double, 1> f(16);
  double fod, ef, ets1;
  vorn::fermismear(false, 16, 3, 20000.0, vorn::column(d.eig, 1), f.view(), fod, ef, ets1);
  EXPECT_LT(ets1, 0.0);
  EXPECT_DOUBLE_EQ(d.ets, 2.0 * ets1);
  for (int i = 1; i <= 16; ++i) EXPECT_DOUBLE_EQ(d.focc(i, 1), 2.0 * d.focc(i, 2)) << i;
  double n = 0.0;
  for (int i = 1; i <= 16; ++i) n += d.focc(i, 1);
  EXPECT_NEAR(n, 6.0, 1e-8);

  d.tel = 1e-6;  // at and below the threshold: integer occupations
  d.call();
  EXPECT_EQ(d.ets, 0.0);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(d.focc(i, 1), i <= 3 ? 2.0 : 0.0) << i;
}

TEST(diagonalisation, tells_the_caller_when_a_fermi_level_needed_bisection) {
  // a threefold degenerate HOMO at 1 Hartree and 0.001 K (see the smearing tests), in an
  // orthonormal basis
  diagonalisation d(5, 4, 1, 2, 12);
  farray<double, 2> f(5, 5), s(5, 5);
  const double diag[] = {-0.5, 1.0, 1.0, 1.0, 2.0};
  for (int i = 1; i <= 5; ++i) f(i, i) = diag[i - 1], s(i, i) = 1.0;
  d.set_fock(1, f);
  d.spk = scf_test::packed(s);
  d.tel = 0.001;
  bool bisected = false;
  vorn::solve(d.n, 5, 4, 0, 1, 2, d.tel, d.focc, d.fpk, d.spk, d.ppk, d.cmo, d.eig, d.ets, d.allroots, false, 0.0, -1,
              d.occ_ref, d.cmo_ref, false, d.fail, &bisected);
  EXPECT_TRUE(bisected);
  EXPECT_NEAR(d.focc(2, 1), 2.0 / 3.0, 1e-6);

  d.tel = 300.0;  // an ordinary temperature: Newton's level
  d.set_fock(1, scf_test::random_pair(5, 3).h);
  vorn::solve(d.n, 5, 4, 0, 1, 2, d.tel, d.focc, d.fpk, d.spk, d.ppk, d.cmo, d.eig, d.ets, d.allroots, false, 0.0, -1,
              d.occ_ref, d.cmo_ref, false, d.fail, &bisected);
  EXPECT_FALSE(bisected);
}

TEST(diagonalisation, no_electrons_and_an_empty_beta_channel_give_zero_occupations) {
  diagonalisation none(10, 0, 1, 0, 4);
  none.tel = 5000.0;
  none.call();
  for (int k = 1; k <= 55; ++k) EXPECT_EQ(none.ppk(k, 1), 0.0);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(none.focc(i, 1), 0.0);

  diagonalisation triplet(10, 2, 2, 1, 5);  // two alpha electrons, beta empty
  triplet.nopen = 2;
  triplet.chemical_scale();
  triplet.tel = 20000.0;
  triplet.call();
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(triplet.focc(i, 2), 0.0) << i;
  for (int k = 1; k <= 55; ++k) EXPECT_EQ(triplet.ppk(k, 2), 0.0);
  double n = 0.0;
  for (int i = 1; i <= 10; ++i) n += triplet.focc(i, 1);
  EXPECT_NEAR(n, 2.0, 1e-8);
  EXPECT_LT(triplet.ets, 0.0);
}

TEST(diagonalisation, the_expert_driver_route_agrees_with_the_solver_objects) {
  diagonalisation objects(18, 6, 2, 3, 6), expert(18, 6, 2, 3, 6);
  objects.nopen = expert.nopen = 2;
  objects.call();
  expert.diag_kind = 0;
  expert.cmo.fill(7.0);  // stale orbitals in the columns that are not computed
  testing::internal::CaptureStdout();
  expert.call();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " sygvx\n sygvx\n");
  EXPECT_FALSE(expert.fail);
  for (int s = 1; s <= 2; ++s) {
    for (int i = 1; i <= 18; ++i) EXPECT_NEAR(expert.eig(i, s), objects.eig(i, s), 1e-12) << s << " " << i;
    expect_matrix_near(expert.density(s), objects.density(s), 1e-11);
    for (int j = 14; j <= 18; ++j)
      for (int i = 1; i <= 18; ++i) ASSERT_EQ(expert.cmo(i, j, s), 0.0);
  }
}

TEST(diagonalisation, a_failed_expert_solve_reports_and_leaves_the_results) {
  diagonalisation d(6, 2, 1, 1, 7);
  d.diag_kind = 0;
  d.spk(vorn::lin(2, 2)) = -1.0;  // not positive definite
  d.ppk.fill(3.0);
  d.allroots = true;
  testing::internal::CaptureStdout();
  d.call();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " sygvx\n diag error :            8\n");
  EXPECT_TRUE(d.fail);
  EXPECT_TRUE(d.allroots);
  EXPECT_EQ(d.ets, -1.0);
  EXPECT_EQ(d.ppk(1, 1), 3.0);
}

// The level-shift route solves F' = Cold^T F Cold + lshift on the previous virtual orbitals.
TEST(diagonalisation, the_level_shift_route_solves_the_shifted_fock_matrix_of_the_previous_orbitals) {
  const int ndim = 14, ihomo = 4;
  const double lshift = 0.7;
  diagonalisation d(ndim, 8, 1, ihomo, 8);
  d.lsh_on = true, d.lshift = lshift;
  d.call();
  ASSERT_TRUE(d.allroots);
  const auto cold = d.orbitals(1);
  const auto plain = d.eig;  // the energies of the first call, unshifted

  // a changed Fock matrix, and a previous virtual orbital whose energy counts as zero
  auto f2 = d.pairs[0].h;
  for (int i = 1; i <= ndim; ++i) f2(i, i) += 0.05 * i;
  d.set_fock(1, f2);
  d.eig(ndim - 1, 1) = 5e-9;
  const auto eold = d.eig;
  d.call();
  ASSERT_FALSE(d.fail);

  // reference: F' with the shift on the previous orbitals at sorted positions ihomo+1..ndim
  auto fprime = scf_test::product('T', cold, scf_test::product('N', f2, cold));
  std::vector<int> order(ndim);
  std::iota(order.begin(), order.end(), 1);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return fprime(a, a) < fprime(b, b); });
  int shifted = 0;
  for (int k = ihomo + 1; k <= ndim; ++k) {
    const int j = order[k - 1];
    if (std::fabs(eold(j, 1)) > 1e-8) fprime(j, j) += lshift, ++shifted;
  }
  EXPECT_EQ(shifted, ndim - ihomo - 1);
  const int n = ndim;
  farray<double, 1> w(n), work(1 + 6 * n + 2 * n * n);
  farray<int, 1> iwork(3 + 5 * n);
  int info = 0;
  const int lwork = static_cast<int>(work.size()), liwork = static_cast<int>(iwork.size());
  dsyevd_("V", "U", &n, fprime.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
  ASSERT_EQ(info, 0);
  for (int i = 1; i <= ndim; ++i) EXPECT_NEAR(d.eig(i, 1), w(i), 1e-12) << i;
  const auto c = scf_test::product('N', cold, fprime);
  farray<double, 2> pref(ndim, ndim);
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= ndim; ++j)
      for (int k = 1; k <= 4; ++k) pref(i, j) += 2.0 * c(i, k) * c(j, k);
  expect_matrix_near(d.density(1), pref, 1e-11);
  EXPECT_TRUE(d.allroots);

  // the virtual energies come out raised by about the shift; removing it leaves plain energies
  for (int i = ihomo + 2; i <= ndim; ++i) EXPECT_GT(d.eig(i, 1) - plain(i, 1), 0.5 * lshift) << i;
  vorn::remove_lshift(ndim, 1, ihomo, lshift, d.eig);
  const auto ref = scf_test::reference_eigenvalues(d.pairs[0]);
  for (int i = 1; i <= ihomo; ++i) EXPECT_NEAR(d.eig(i, 1), ref(i), 0.05) << i;
}

TEST(level_shift, is_taken_off_by_position_above_the_reference_homo) {
  farray<double, 2> e(4, 2);
  for (int i = 1; i <= 4; ++i) e(i, 1) = i, e(i, 2) = 10 + i;
  vorn::remove_lshift(4, 2, 2, 0.5, e);
  const double alpha[] = {1, 2, 2.5, 3.5}, beta[] = {11, 12, 12.5, 13.5};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(e(i, 1), alpha[i - 1]);
    EXPECT_EQ(e(i, 2), beta[i - 1]);
  }
  const auto before = e;
  vorn::remove_lshift(4, 2, 4, 0.5, e);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(e.data()[k], before.data()[k]);
}

TEST(phase_alignment, the_first_largest_reference_element_decides_both_signs) {
  farray<double, 2> cref(3, 2), cnew(3, 2);
  // column 1: |-0.6| ties with |0.6| further down and the first decides; cnew is judged by its own
  // element in that row (column 1 positive, column 2 negative)
  const double r[] = {0.1, -0.6, 0.6, 0.2, 0.9, -0.3}, c[] = {0.3, 0.5, -0.1, 0.4, -0.8, 0.2};
  std::copy(r, r + 6, cref.data());
  std::copy(c, c + 6, cnew.data());
  vorn::align_phase_pair(cref.view(), cnew.view(), 3, 2);
  const double r_out[] = {-0.1, 0.6, -0.6, 0.2, 0.9, -0.3}, c_out[] = {0.3, 0.5, -0.1, -0.4, 0.8, -0.2};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(cref.data()[k], r_out[k]) << k;
    EXPECT_EQ(cnew.data()[k], c_out[k]) << k;
  }
}

TEST(maximum_overlap, follows_the_occupied_reference_orbitals) {
  diagonalisation first(12, 4, 2, 2, 9);
  first.call();
  // the reference occupies the alpha LUMO instead of the HOMO: an excited configuration to follow
  diagonalisation d(12, 4, 2, 2, 9);
  d.mom = true;
  d.cmo_ref = first.cmo;
  for (int j = 1; j <= 12; ++j)
    for (int i = 1; i <= 12; ++i) d.cmo_ref(i, j, 1) = -d.cmo_ref(i, j, 1);  // signs do not matter
  d.occ_ref(1, 1) = d.occ_ref(3, 1) = 1.0;
  d.occ_ref(1, 2) = d.occ_ref(2, 2) = 1.0;
  testing::internal::CaptureStdout();
  d.call();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(d.focc(i, 1), d.occ_ref(i, 1)) << i;
    EXPECT_EQ(d.focc(i, 2), d.occ_ref(i, 2)) << i;
  }
  EXPECT_EQ(d.ets, 0.0);

  d.occ_ref(3, 1) = 0.5;  // a reference that one-electron occupations cannot follow
  testing::internal::CaptureStdout();
  d.call();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Warning: MOM occupations differ from initial occupations\n");
}

TEST(density_matrix, is_the_occupation_weighted_sum_over_orbitals) {
  const int n = 5;
  farray<double, 2> c(n, n), p(n, n);
  farray<double, 1> f(n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) c(i, j) = std::sin(1.0 + i * j);
  vorn::dmat(n, f.view(), c.view(), p.view());
  for (auto v : p) EXPECT_EQ(v, 0.0);

  // one doubly occupied orbital of unit norm: rank one with trace 2
  farray<double, 2> u(n, n);
  for (int i = 1; i <= n; ++i) u(i, 1) = 1.0 / std::sqrt(double(n)), u(i, 2) = 0.3;
  f(1) = 2.0;
  vorn::dmat(n, f.view(), u.view(), p.view());
  double trace = 0.0;
  for (int i = 1; i <= n; ++i) trace += p(i, i);
  EXPECT_NEAR(trace, 2.0, 1e-15);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(p(i, j), 2.0 / n, 1e-15);

  // fractional, and a negative occupation (a general product then), against the plain sum
  for (double f3 : {0.25, -0.5}) {
    f.fill(0.0);
    f(1) = 2.0, f(2) = 1.0, f(3) = f3;
    vorn::dmat(n, f.view(), c.view(), p.view());
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int k = 1; k <= 3; ++k) sum += f(k) * c(i, k) * c(j, k);
        EXPECT_NEAR(p(i, j), sum, 1e-14) << f3;
      }
  }

  // the single-precision twin
  farray<float, 2> c4(n, n), p4(n, n);
  for (int k = 0; k < n * n; ++k) c4.data()[k] = float(c.data()[k]);
  for (int i = 1; i <= n; ++i) f(i) = 0.5 * i;
  vorn::dmat4(n, f.view(), c4.view(), p4.view());
  vorn::dmat(n, f.view(), c.view(), p.view());
  for (int k = 0; k < n * n; ++k) EXPECT_NEAR(p4.data()[k], p.data()[k], 1e-5);
}

TEST(packed_sums, add_a_scaled_matrix_in_place_or_into_a_third) {
  farray<double, 1> a(6), b(6), c(6);
  for (int k = 1; k <= 6; ++k) a(k) = k, b(k) = 10.0 * k;
  vorn::addsym(3, 0.0, a.view(), b.view(), c.view());
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(c(k), a(k));
  vorn::addsym(3, 0.5, a.view(), b.view(), a.view());  // output on an input
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(a(k), 6.0 * k);
  auto d = a;
  vorn::adddsym(3, -1.0, a.view(), d.view());
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(d(k), 0.0);
}

TEST(single_precision_diagonalisation, matches_the_double_precision_step_at_single_precision) {
  diagonalisation d(16, 6, 1, 3, 10);
  d.call();
  farray<double, 1> focc(16), fpk(136), ppk(136), eig(16);
  for (int k = 1; k <= 136; ++k) fpk(k) = d.fpk(k, 1);
  double ets = 1.0;
  bool fail = true;
  vorn::solve4(16, 6, 0, 3, 1.0, focc, fpk, d.spk, ppk, eig, ets, fail);
  EXPECT_FALSE(fail);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(eig(i), d.eig(i, 1), 1e-4) << i;
  for (int i = 7; i <= 16; ++i) EXPECT_EQ(eig(i), 100.0) << i;
  for (int i = 1; i <= 16; ++i) EXPECT_NEAR(focc(i), i <= 3 ? 2.0 : 0.0, 1e-12) << i;
  EXPECT_NEAR(ets, 0.0, 1e-12);
  for (int k = 1; k <= 136; ++k) EXPECT_NEAR(ppk(k), d.ppk(k, 1), 1e-4) << k;

  vorn::solve4(16, 0, 0, 13, 300.0, focc, fpk, d.spk, ppk, eig, ets, fail);  // no electrons
  for (int k = 1; k <= 136; ++k) EXPECT_EQ(ppk(k), 0.0);
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(focc(i), 0.0);
    EXPECT_LT(eig(i), 100.0);
  }
}

// The precision of an SCF's solves: single from the first iteration as long as the density moves by
// more than the bound and for the first last_single iterations at most, double from the first
// double-precision solve on (a later large change does not switch back), double in a confirming
// iteration; the convergence tests are decided only on an
// iteration that follows a double-precision one and is one itself. An SCF not started from the
// guess solves in double precision throughout.
TEST(solve_precision, single_while_the_density_moves_then_double_for_good) {
  const double big = 10 * vorn::solve_precision::change, small = vorn::solve_precision::change / 10;
  struct step {
    double dp;        // the density change of the iteration before
    bool confirming;  // the SCF is in its confirming iteration
    bool single, testable;
  };
  const std::vector<step> steps{{0.0, false, true, false},  {big, false, true, false},   {big, false, true, false},
                                {small, false, false, false}, {small, false, false, true}, {big, false, false, true},
                                {small, true, false, true}};
  vorn::solve_precision from_guess{.enabled = true}, restarted;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("iteration " + std::to_string(k + 1));
    EXPECT_EQ(from_guess.next(static_cast<int>(k + 1), steps[k].dp, steps[k].confirming), steps[k].single);
    EXPECT_EQ(from_guess.testable(), steps[k].testable);
    EXPECT_FALSE(restarted.next(static_cast<int>(k + 1), big, false));
    EXPECT_TRUE(restarted.testable());
  }
  // A density that keeps moving: single precision for the first last_single iterations only.
  vorn::solve_precision slow{.enabled = true};
  for (int iter = 1; iter <= vorn::solve_precision::last_single + 2; ++iter)
    EXPECT_EQ(slow.next(iter, big, false), iter <= vorn::solve_precision::last_single) << iter;
  vorn::solve_precision confirming_at_once{.enabled = true};
  EXPECT_TRUE(confirming_at_once.next(1, 0.0, false));
  EXPECT_FALSE(confirming_at_once.next(2, big, true));
  EXPECT_FALSE(confirming_at_once.next(3, big, false));
}

}  // namespace
