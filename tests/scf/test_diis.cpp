// Commutator error vector, Fock-matrix DIIS by its stages, and single-vector DIIS, on hand-made
// histories and on a model fixed-point problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "common/blas_lapack.hpp"
#include "driver/packed.hpp"
#include "scf/diis.hpp"
#include "scf/diis_fock.hpp"
#include "scf/fpcom.hpp"
#include "scf_test_util.hpp"

namespace {

using scf_test::farray;

// Full symmetric matrix of a packed column.
farray<double, 2> unpacked(const farray<double, 2>& pk, int s, int ndim) {
  farray<double, 2> a(ndim, ndim);
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j) a(i, j) = a(j, i) = pk(vorn::lin(i, j), s);
  return a;
}

void fill_random(farray<double, 2>& a, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto& v : a) v = u(gen);
}

TEST(commutator_error, is_s_p_f_minus_f_p_s_and_vanishes_at_self_consistency) {
  const int ndim = 7, npack = 28;
  const auto pair = scf_test::random_pair(ndim, 31);
  const auto spk = scf_test::packed(pair.s);
  farray<double, 2> f(npack, 2), p(npack, 2), e(npack, 2);
  fill_random(f, 1), fill_random(p, 2);
  vorn::fpcom(ndim, 2, spk.view(), f.view(), p.view(), e.view());
  for (int s = 1; s <= 2; ++s) {
    const auto fs = unpacked(f, s, ndim), ps = unpacked(p, s, ndim);
    const auto spf = scf_test::product('N', pair.s, scf_test::product('N', ps, fs));
    for (int i = 1; i <= ndim; ++i)
      for (int j = 1; j <= i; ++j) ASSERT_NEAR(e(vorn::lin(i, j), s), spf(i, j) - spf(j, i), 1e-13);
  }

  // the density of the lowest eigenvectors of F commutes with F in the overlap metric: S P F = F P S
  const auto fpk = scf_test::packed(pair.h);
  farray<double, 2> c = pair.h, b = pair.s, pfull(ndim, ndim);
  farray<double, 1> w(ndim), work(1 + 6 * ndim + 2 * ndim * ndim);
  farray<int, 1> iwork(3 + 5 * ndim);
  int info = 0, itype = 1, n = ndim, lwork = static_cast<int>(work.size()), liwork = static_cast<int>(iwork.size());
  dsygvd_(&itype, "V", "U", &n, c.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
          &info, 1, 1);
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= ndim; ++j)
      for (int k = 1; k <= 3; ++k) pfull(i, j) += 2.0 * c(i, k) * c(j, k);
  const auto ppk = scf_test::packed(pfull);
  farray<double, 2> f1(npack, 1), p1(npack, 1);
  for (int k = 1; k <= npack; ++k) f1(k, 1) = fpk(k), p1(k, 1) = ppk(k);
  vorn::fpcom(ndim, 1, spk.view(), f1.view(), p1.view(), p1.view());  // the density's own place
  for (int k = 1; k <= npack; ++k) EXPECT_NEAR(p1(k, 1), 0.0, 1e-12) << k;
}

// The arrays the SCF hands to diisfock, for npack = 3 (ndim 2).
struct fock_history {
  int ndim = 2, nspin, maxgen, ngen = 1, newest = 1;
  farray<double, 1> s{3};
  farray<double, 2> f, p, r, e, fnewest;
  farray<double, 3> ehist;
  farray<float, 3> fhist, rhist;

  fock_history(int nspin_, int maxgen_) : nspin(nspin_), maxgen(maxgen_) {
    s(1) = s(3) = 1.0, s(2) = 0.2;
    f.allocate(3, nspin), p.allocate(3, nspin), r.allocate(3, nspin), e.allocate(3, nspin);
    fnewest.allocate(3, nspin);
    ehist.allocate(3, maxgen, nspin), fhist.allocate(3, std::max(maxgen - 1, 1), nspin), rhist.allocate(3, maxgen, nspin);
  }
  void call(int iter, int idiis = 3, int idiis2 = 4, int icomm = 1000) {
    vorn::diisfock(ndim, nspin, iter, maxgen, 0.1, idiis2, idiis, icomm, ngen, newest, s, f, p, r, e, ehist, fhist,
                   rhist, fnewest);
  }
  int slot(int column) const { return vorn::history_slot(column, newest, maxgen); }  // column 1: the newest
  // Element k of channel s_ of the input matrix of column g, as the history holds it: the newest
  // one itself, the others as their differences from it in slot g - 1 (column 1 first).
  void put_input(int g, int s_, int k, double v) {
    if (g == 1)
      fnewest(k, s_) = v;
    else
      fhist(k, g - 1, s_) = static_cast<float>(v - fnewest(k, s_));
  }
  double input(int g, int s_, int k) const { return fnewest(k, s_) + (g == 1 ? 0.0 : double(fhist(k, g - 1, s_))); }
  void set(int s_, std::array<double, 3> fv, std::array<double, 3> rv) {
    for (int k = 1; k <= 3; ++k) f(k, s_) = fv[k - 1], r(k, s_) = rv[k - 1], e(k, s_) = 0.5 * k;
  }
};

TEST(fock_diis, mixes_before_storing_and_counts_the_input_matrix_twice_in_the_first_stored_iteration) {
  fock_history h(1, 7);
  h.set(1, {1.0, 2.0, 3.0}, {0.5, -1.0, 2.0});
  h.call(2);  // stage 1: F + 0.1 R, nothing stored
  EXPECT_DOUBLE_EQ(h.f(1, 1), 1.05);
  EXPECT_DOUBLE_EQ(h.f(3, 1), 3.2);
  EXPECT_EQ(h.ngen, 1);
  for (auto v : h.fhist) EXPECT_EQ(v, 0.0);

  h.set(1, {1.0, 2.0, 3.0}, {0.5, -1.0, 2.0});
  h.call(3);  // stage 2: stored, and 2 F + 0.1 R returned
  EXPECT_EQ(h.ngen, 2);
  EXPECT_DOUBLE_EQ(h.f(1, 1), 2.05);
  EXPECT_DOUBLE_EQ(h.f(2, 1), 3.9);
  EXPECT_DOUBLE_EQ(h.f(3, 1), 6.2);
  EXPECT_EQ(h.input(1, 1, 2), 2.0);
  EXPECT_EQ(h.rhist(3, h.slot(1), 1), 2.0);
  EXPECT_EQ(h.ehist(1, h.slot(1), 1), 0.5);
}

TEST(fock_diis, one_generation_returns_the_newest_output_fock_matrix) {
  // after a restart DIIS starts with the first storing iteration; with maxgen = 1 it stays at m = 1
  for (int maxgen : {7, 1}) {
    fock_history h(1, maxgen);
    for (int iter = 1; iter <= 3; ++iter) {
      h.set(1, {1.0 * iter, 2.0, 3.0}, {0.5, -1.0 * iter, 2.0});
      h.call(iter, 1, 1);
      if (maxgen == 1 || iter == 1) {
        EXPECT_DOUBLE_EQ(h.f(1, 1), 1.0 * iter + 0.5) << maxgen << " " << iter;
        EXPECT_DOUBLE_EQ(h.f(2, 1), 2.0 - iter);
        EXPECT_DOUBLE_EQ(h.f(3, 1), 5.0);
      }
    }
    EXPECT_EQ(h.ngen, maxgen == 1 ? 1 : 4);
  }
}

TEST(fock_diis, the_history_returns_the_input_matrix_of_each_kept_iteration) {
  // four generations over nine iterations: the older columns move through the slots and drop out
  fock_history h(2, 4);
  std::vector<std::array<double, 3>> passed;
  for (int iter = 3; iter <= 11; ++iter) {
    const std::array<double, 3> fv = {1.0 + 0.5 * iter, 2.0 - 0.25 * iter * iter, 0.1 * iter};
    for (int s = 1; s <= 2; ++s) h.set(s, fv, {0.01 * iter, -0.02 * s, 0.03 / iter});
    passed.push_back(fv);
    h.call(iter);
    for (int g = 1; g <= std::min<int>(passed.size(), 4); ++g)
      for (int s = 1; s <= 2; ++s)
        for (int k = 1; k <= 3; ++k)
          EXPECT_NEAR(h.input(g, s, k), passed[passed.size() - g][k - 1], 1e-5) << iter << " " << g << " " << k;
  }
}

TEST(fock_diis, both_spin_channels_share_one_set_of_coefficients_summing_to_one) {
  fock_history h(2, 7);
  h.ngen = 2;  // one stored generation before this call
  const std::array<double, 3> fold[2] = {{{1, 0, 2}}, {{0, 1, 1}}}, rold[2] = {{{0.4, 0.1, -0.2}}, {{1.0, 0.0, 0.0}}};
  const std::array<double, 3> fnew[2] = {{{1.5, 0.5, 2}}, {{0.5, 1, 1}}}, rnew[2] = {{{-0.1, 0.3, 0.1}}, {{0.0, 2.0, 0.0}}};
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= 3; ++k)
      h.put_input(1, s, k, fold[s - 1][k - 1]), h.rhist(k, h.slot(1), s) = rold[s - 1][k - 1];
  for (int s = 1; s <= 2; ++s) h.set(s, fnew[s - 1], rnew[s - 1]);
  h.call(5);
  // two generations: c_new = (r_old.r_old - r_old.r_new) / |r_old - r_new|^2, c_old = 1 - c_new,
  // the products over the residuals of both channels together, as the history holds them (in single
  // precision); the new output matrix from the residual as passed
  auto single = [](double v) { return double(float(v)); };
  double oo = 0, on = 0, nn = 0;
  for (int s = 1; s <= 2; ++s)
    for (int k = 0; k < 3; ++k) {
      const double ro = single(rold[s - 1][k]), rn = single(rnew[s - 1][k]);
      oo += ro * ro, on += ro * rn, nn += rn * rn;
    }
  const double cnew = (oo - on) / (oo - 2 * on + nn), cold = 1.0 - cnew;
  for (int s = 1; s <= 2; ++s)
    for (int k = 1; k <= 3; ++k)
      EXPECT_NEAR(h.f(k, s),
                  cnew * (fnew[s - 1][k - 1] + rnew[s - 1][k - 1]) +
                      cold * (fold[s - 1][k - 1] + single(rold[s - 1][k - 1])),
                  1e-14)
          << s << " " << k;
  EXPECT_EQ(h.ngen, 3);
}

TEST(fock_diis, a_singular_diis_system_ends_the_run) {
  fock_history h(1, 7);
  h.ngen = 2;  // the stored and the new residuals are all zero
  h.set(1, {1, 2, 3}, {0, 0, 0});
  testing::internal::CaptureStdout();
  const auto message = scf_test::stop_message([&] { h.call(5); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error in DIIS matrix equation solver!\n Error code           2\n");
  EXPECT_EQ(message, "");
}

TEST(fock_diis, at_the_commutator_iteration_the_stored_densities_become_error_vectors) {
  fock_history h(1, 3);
  h.ngen = 3;
  farray<double, 3> before_f(3, 2, 1), before_r(3, 2, 1), before_e(3, 2, 1);  // the columns 1 and 2
  for (int k = 1; k <= 3; ++k)
    for (int g = 1; g <= 2; ++g) {
      h.put_input(g, 1, k, before_f(k, g, 1) = 0.3 * k + g);
      before_r(k, g, 1) = h.rhist(k, h.slot(g), 1) = 0.1 * g - 0.05 * k;
      before_e(k, g, 1) = h.ehist(k, h.slot(g), 1) = 0.2 * k * g;
    }
  h.set(1, {1.0, 0.5, -0.5}, {0.1, 0.2, 0.3});
  h.call(1000);
  for (int g = 2; g <= 3; ++g) {  // the old columns 1 and 2, now 2 and 3
    farray<double, 2> fout(3, 1), dens(3, 1), expected(3, 1);
    for (int k = 1; k <= 3; ++k)
      fout(k, 1) = before_f(k, g - 1, 1) + before_r(k, g - 1, 1), dens(k, 1) = before_e(k, g - 1, 1);
    vorn::fpcom(2, 1, h.s.view(), fout.view(), dens.view(), expected.view());
    // the input matrices as the history holds them: to single-precision rounding of their differences
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(h.ehist(k, h.slot(g), 1), expected(k, 1), 1e-6) << g << " " << k;
  }
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(h.ehist(k, h.slot(1), 1), h.e(k, 1));  // the new one as passed
}

// A linear model of the SCF map, F_out = A F + b on the packed elements, whose plain mixing
// converges slowly (A has eigenvalues up to 0.95).
struct linear_model {
  int npack;
  farray<double, 2> a;
  farray<double, 1> b;
  explicit linear_model(int n) : npack(n), a(n, n), b(n) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 1; i <= n; ++i) {
      b(i) = u(gen);
      for (int j = 1; j <= n; ++j) a(i, j) = 0.3 * u(gen) / n;
      a(i, i) += 0.95 - 0.1 * i;
    }
  }
  double residual(const farray<double, 2>& f, farray<double, 2>& r) const {
    double norm = 0.0;
    for (int i = 1; i <= npack; ++i) {
      double fo = b(i);
      for (int j = 1; j <= npack; ++j) fo += a(i, j) * f(j, 1);
      r(i, 1) = fo - f(i, 1);
      norm += r(i, 1) * r(i, 1);
    }
    return std::sqrt(norm);
  }
};

TEST(fock_diis, converges_a_model_fixed_point_problem_in_few_iterations) {
  const int ndim = 3, npack = 6, maxgen = 7;
  const linear_model model(npack);
  farray<double, 1> s(npack);
  s(1) = s(3) = s(6) = 1.0;
  farray<double, 2> f(npack, 1), p(npack, 1), r(npack, 1), e(npack, 1);
  farray<double, 3> ehist(npack, maxgen, 1);
  farray<float, 3> fhist(npack, maxgen - 1, 1), rhist(npack, maxgen, 1);
  farray<double, 2> fnewest(npack, 1);
  int ngen = 1, newest = 1;
  double norm = 0.0;
  for (int iter = 1; iter <= 12; ++iter) {  // the history wraps round its slots
    norm = model.residual(f, r);
    e = f;
    vorn::diisfock(ndim, 1, iter, maxgen, 0.1, 4, 3, 1000, ngen, newest, s, f, p, r, e, ehist, fhist, rhist, fnewest);
    EXPECT_EQ(ngen, std::min(std::max(iter - 1, 1), maxgen)) << iter;
  }
  // six unknowns: once the history spans them the extrapolation is exact
  EXPECT_LT(norm, 1e-9);
  EXPECT_LT(model.residual(f, r), 1e-9);
}

TEST(vector_diis, mixes_then_extrapolates_over_a_ring_of_generations) {
  const int n = 6, maxgen = 7, istart = 2;
  const linear_model model(n);
  farray<double, 2> x(n, 1), r(n, 1), xhist(maxgen, n), rhist(maxgen, n);
  auto xv = vorn::column(x, 1);
  auto rv = vorn::column(r, 1);

  model.residual(x, r);
  vorn::diis(n, 1, maxgen, 0.1, istart, xv, rv, xhist.view(), rhist.view());  // before istart: x + 0.1 r
  for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(x(i, 1), 0.1 * model.b(i));
  for (auto v : xhist) EXPECT_EQ(v, 0.0);

  auto before = x;
  model.residual(x, r);
  vorn::diis(n, istart, maxgen, 0.1, istart, xv, rv, xhist.view(), rhist.view());  // slot 1, m = 1: x + r
  for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(x(i, 1), before(i, 1) + r(i, 1));
  EXPECT_EQ(xhist(1, 1), before(1, 1));

  double norm = 0.0;
  for (int iter = istart + 1; iter <= istart + maxgen; ++iter) {
    norm = model.residual(x, r);
    vorn::diis(n, iter, maxgen, 0.1, istart, xv, rv, xhist.view(), rhist.view());
  }
  EXPECT_EQ(rhist(1, 1), r(1, 1)) << "iteration istart + maxgen reuses slot 1";
  // six unknowns, seven generations: the extrapolation becomes exact (and then stops, since a
  // history of zero residuals is singular)
  int iter = istart + maxgen + 1;
  for (; iter <= 30 && (norm = model.residual(x, r)) > 1e-9; ++iter)
    vorn::diis(n, iter, maxgen, 0.1, istart, xv, rv, xhist.view(), rhist.view());
  EXPECT_LE(norm, 1e-9);
  EXPECT_LE(iter, 14);

  // one generation: always x + r
  farray<double, 2> xh1(1, n), rh1(1, n);
  for (iter = 3; iter <= 4; ++iter) {
    before = x;
    model.residual(x, r);
    vorn::diis(n, iter, 1, 0.1, 3, xv, rv, xh1.view(), rh1.view());
    for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(x(i, 1), before(i, 1) + r(i, 1));
  }
}

TEST(vector_diis, a_singular_system_ends_the_run) {
  farray<double, 2> a(3, 3);
  farray<double, 1> b(3);
  a(1, 3) = a(3, 1) = a(2, 3) = a(3, 2) = -1.0;  // two zero residuals
  b(3) = -1.0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(scf_test::stop_message([&] { vorn::solveax_b(a.view(), b.view(), 3); }), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error in DIIS matrix equation solver!\n Error code           2\n");
}

}  // namespace
