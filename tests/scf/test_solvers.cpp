// The generalized eigen-solver objects and their factory, checked against LAPACK's own
// generalized driver on random symmetric-definite pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "common/blas_lapack.hpp"
#include "scf/lumeno_solver.hpp"
#include "scf_test_util.hpp"

namespace {

using scf_test::farray;
using scf_test::farray_view;
using scf_test::matrix_pair;

// The selected-eigenpair solver on a fresh object; returns the matrix it leaves in hmat.
farray<double, 2> sygvr_solve(const matrix_pair& p, int nev, farray<double, 1>& e) {
  const int n = static_cast<int>(p.h.extent(1));
  lumeno_lapack_sygvr::sygvr_solver solver;
  lumeno_lapack_sygvr::new_sygvr(solver, n, nev);
  farray<double, 2> c = p.h;
  e.allocate(n);
  solver.solve_dp(c.view(), p.s.view(), e.view());
  return c;
}

// Eigenpairs of random pairs of order n, nev of them (nev = n: all), against the direct solve.
class selected_eigenpairs : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(selected_eigenpairs, agree_with_lapack_and_solve_the_generalized_problem) {
  const auto [n, all] = GetParam();
  const int nev = all ? n : n / 3 + 1;
  const auto p = scf_test::random_pair(n, 100 + n);
  const farray<double, 2> s_before = p.s;
  farray<double, 1> e;
  const auto c = sygvr_solve(p, nev, e);

  const auto ref = scf_test::reference_eigenvalues(p);
  for (int k = 1; k <= nev; ++k) EXPECT_NEAR(e(k), ref(k), 1e-10 * std::max(1.0, std::fabs(ref(k)))) << k;
  for (int k = 2; k <= nev; ++k) EXPECT_LE(e(k - 1), e(k));
  const auto r = scf_test::eigen_residuals(p, c, e, nev);
  EXPECT_LT(r.orthonormality, 1e-10);
  EXPECT_LT(r.eigen, 1e-10);
  for (int j = nev + 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) ASSERT_EQ(c(i, j), 0.0) << i << ", " << j;
  for (int k = 1; k <= n * n; ++k) ASSERT_EQ(p.s.data()[k - 1], s_before.data()[k - 1]);
}

INSTANTIATE_TEST_SUITE_P(orders, selected_eigenpairs,
                         ::testing::Combine(::testing::Values(1, 2, 7, 60, 500), ::testing::Bool()));

class divide_and_conquer : public ::testing::TestWithParam<int> {};

TEST_P(divide_and_conquer, returns_all_eigenpairs_and_keeps_the_factor_of_s) {
  const int n = GetParam();
  const auto p = scf_test::random_pair(n, 200 + n);
  const farray<double, 2> s_before = p.s;
  lumeno_lapack_sygvd::sygvd_solver solver;
  lumeno_lapack_sygvd::new_sygvd(solver, n);
  farray<double, 2> c = p.h;
  farray<double, 1> e(n);
  solver.solve_dp(c.view(), p.s.view(), e.view());

  const auto ref = scf_test::reference_eigenvalues(p);
  for (int k = 1; k <= n; ++k) EXPECT_NEAR(e(k), ref(k), 1e-10 * std::max(1.0, std::fabs(ref(k)))) << k;
  const auto r = scf_test::eigen_residuals(p, c, e, n);
  EXPECT_LT(r.orthonormality, 1e-10);
  EXPECT_LT(r.eigen, 1e-10);
  for (int k = 1; k <= n * n; ++k) ASSERT_EQ(p.s.data()[k - 1], s_before.data()[k - 1]);

  // dbmat holds U with S = U^T U in its upper triangle
  farray<double, 2> u(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) u(i, j) = solver.dbmat(i, j);
  const auto utu = scf_test::product('T', u, u);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) ASSERT_NEAR(utu(i, j), p.s(i, j), 1e-12) << i << ", " << j;
}

INSTANTIATE_TEST_SUITE_P(orders, divide_and_conquer, ::testing::Values(1, 2, 7, 60, 500));

TEST(divide_and_conquer, one_function_is_normalised_in_the_overlap_metric) {
  matrix_pair p{farray<double, 2>(1, 1), farray<double, 2>(1, 1)};
  p.h(1, 1) = -0.75, p.s(1, 1) = 2.5;
  lumeno_lapack_sygvd::sygvd_solver solver;
  lumeno_lapack_sygvd::new_sygvd(solver, 1);
  farray<double, 2> c = p.h;
  farray<double, 1> e(1);
  solver.solve_dp(c.view(), p.s.view(), e.view());
  EXPECT_DOUBLE_EQ(e(1), -0.75 / 2.5);
  EXPECT_DOUBLE_EQ(std::fabs(c(1, 1)), 1.0 / std::sqrt(2.5));
}

TEST(selected_eigenpairs, two_uncoupled_functions_come_back_in_ascending_order) {
  matrix_pair p{farray<double, 2>(2, 2), farray<double, 2>(2, 2)};
  p.h(1, 1) = 0.5, p.h(2, 2) = -0.25, p.s(1, 1) = 1.0, p.s(2, 2) = 4.0;
  for (int nev : {1, 2}) {
    farray<double, 1> e;
    const auto c = sygvr_solve(p, nev, e);
    EXPECT_DOUBLE_EQ(e(1), -0.0625);
    EXPECT_DOUBLE_EQ(std::fabs(c(2, 1)), 0.5);
    EXPECT_EQ(c(1, 1), 0.0);
    if (nev == 2) {
      EXPECT_DOUBLE_EQ(e(2), 0.5);
      EXPECT_DOUBLE_EQ(std::fabs(c(1, 2)), 1.0);
    }
  }
}

TEST(eigen_solvers, agree_with_each_other_up_to_the_sign_of_each_vector) {
  const int n = 40;
  const auto p = scf_test::random_pair(n, 7);
  farray<double, 1> er;
  const auto cr = sygvr_solve(p, n, er);
  lumeno_lapack_sygvd::sygvd_solver dc;
  lumeno_lapack_sygvd::new_sygvd(dc, n);
  farray<double, 2> cd = p.h;
  farray<double, 1> ed(n);
  dc.solve_dp(cd.view(), p.s.view(), ed.view());
  for (int k = 1; k <= n; ++k) {
    EXPECT_NEAR(er(k), ed(k), 1e-11);
    const double sign = cr(1, k) * cd(1, k) < 0 ? -1.0 : 1.0;
    for (int i = 1; i <= n; ++i) ASSERT_NEAR(cr(i, k), sign * cd(i, k), 1e-8) << i << ", " << k;
  }
}

TEST(eigen_solvers, read_only_the_upper_triangles) {
  const int n = 9;
  const auto clean = scf_test::random_pair(n, 3);
  auto dirty = clean;
  for (int j = 1; j <= n; ++j)
    for (int i = j + 1; i <= n; ++i) dirty.h(i, j) = 1e3 * i, dirty.s(i, j) = -7.0 * j;
  farray<double, 1> e1, e2;
  const auto c1 = sygvr_solve(clean, 4, e1), c2 = sygvr_solve(dirty, 4, e2);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(e1(k), e2(k));
  for (int k = 1; k <= n * n; ++k) ASSERT_EQ(c1.data()[k - 1], c2.data()[k - 1]);

  lumeno_lapack_sygvd::sygvd_solver a, b;
  lumeno_lapack_sygvd::new_sygvd(a, n), lumeno_lapack_sygvd::new_sygvd(b, n);
  farray<double, 2> ca = clean.h, cb = dirty.h;
  farray<double, 1> ea(n), eb(n);
  a.solve_dp(ca.view(), clean.s.view(), ea.view());
  b.solve_dp(cb.view(), dirty.s.view(), eb.view());
  for (int k = 1; k <= n; ++k) EXPECT_EQ(ea(k), eb(k));
}

TEST(eigen_solvers, single_precision_solves_return_all_eigenpairs) {
  const int n = 30;
  const auto p = scf_test::random_pair(n, 11);
  const auto ref = scf_test::reference_eigenvalues(p);
  farray<float, 2> h4(n, n), s4(n, n);
  for (int k = 1; k <= n * n; ++k) h4.data()[k - 1] = float(p.h.data()[k - 1]), s4.data()[k - 1] = float(p.s.data()[k - 1]);

  lumeno_lapack_solver::lapack_solver factory;
  for (int algorithm : {1, 2}) {
    factory.algorithm = algorithm;
    lumeno_scf_solver::solver_slot slot;
    factory.new_(slot, n, 5);  // the wanted count plays no part in single precision
    farray<float, 2> c = h4;
    farray<float, 1> e(n);
    slot->solve(c.view(), s4.view(), e.view());
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(e(k), ref(k), 2e-4 * std::max(1.0, std::fabs(ref(k)))) << algorithm;
    double norm = 0.0;  // the last vector is computed and normalised too
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) norm += double(c(i, n)) * s4(i, j) * c(j, n);
    EXPECT_NEAR(norm, 1.0, 1e-4) << algorithm;
  }
}

TEST(eigen_solvers, an_order_zero_solver_takes_the_order_of_its_first_problem) {
  const auto p = scf_test::random_pair(6, 5);
  lumeno_lapack_sygvr::sygvr_solver solver;
  lumeno_lapack_sygvr::new_sygvr(solver, 0, 6);
  farray<double, 2> c = p.h;
  farray<double, 1> e(6);
  solver.solve_dp(c.view(), p.s.view(), e.view());
  EXPECT_EQ(solver.n, 6);
  EXPECT_EQ(solver.ddiag.extent(1), 6);
  EXPECT_NEAR(e(1), scf_test::reference_eigenvalues(p)(1), 1e-12);

  // without a wanted count it computes every eigenpair of that order
  lumeno_lapack_solver::lapack_solver factory;
  factory.algorithm = 2;
  lumeno_scf_solver::solver_slot slot;
  factory.new_(slot, 0);
  c = p.h;
  slot->solve(c.view(), p.s.view(), e.view());
  const auto& made = dynamic_cast<const lumeno_lapack_sygvr::sygvr_solver&>(*slot);
  EXPECT_EQ(made.n, 6);
  EXPECT_EQ(made.nev, 6);
  EXPECT_NEAR(e(6), scf_test::reference_eigenvalues(p)(6), 1e-12);
}

TEST(eigen_solvers, a_reused_object_gives_the_results_of_fresh_ones) {
  const int n = 12;
  const auto p1 = scf_test::random_pair(n, 21), p2 = scf_test::random_pair(n, 22);
  lumeno_lapack_sygvr::sygvr_solver reused;
  lumeno_lapack_sygvr::new_sygvr(reused, n, 5);
  for (const auto* p : {&p1, &p2}) {
    farray<double, 2> c = p->h;
    farray<double, 1> e(n), efresh;
    reused.solve_dp(c.view(), p->s.view(), e.view());
    const auto cfresh = sygvr_solve(*p, 5, efresh);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(e(k), efresh(k));
    for (int k = 1; k <= n * n; ++k) ASSERT_EQ(c.data()[k - 1], cfresh.data()[k - 1]);
  }
}

// A solver that keeps the factor of S (the iterations of one SCF) solves several Fock matrices in
// that metric as fresh solvers do: below and above the order at which it inverts the factor, for
// every eigenpair and for a subset, reading only the upper triangle of each Fock matrix (the lower
// one holds garbage here). Eigenvalues to rounding, the vectors as residuals and the density of the
// wanted vectors, which does not depend on their signs. Asked for them, it leaves S C of the
// vectors it found, formed from the factor.
TEST(eigen_solvers, a_kept_factor_solves_every_fock_matrix_of_its_metric) {
  const int inverted = lumeno_lapack_sygvr::inverse_factor_order;
  for (const int n : {1, 7, inverted, inverted + 1})
    for (const int nev : {n, n / 3 + 1}) {
      SCOPED_TRACE(std::to_string(n) + " functions, " + std::to_string(nev) + " eigenpairs");
      auto p1 = scf_test::random_pair(n, 500 + n);
      auto p2 = scf_test::random_pair(n, 600 + n);
      p2.s = p1.s;
      lumeno_lapack_sygvr::sygvr_solver kept;
      lumeno_lapack_sygvr::new_sygvr(kept, n, nev);
      kept.keep_factor = true;
      kept.overlap_vectors = true;
      for (const auto* p : {&p1, &p2, &p1}) {
        farray<double, 2> c = p->h;
        for (int j = 1; j <= n; ++j)
          for (int i = j + 1; i <= n; ++i) c(i, j) = 1e3 * i - j;
        farray<double, 1> e(n), efresh;
        kept.solve_dp(c.view(), p->s.view(), e.view());
        EXPECT_TRUE(kept.factor_ready);
        const auto cfresh = sygvr_solve(*p, nev, efresh);
        for (int k = 1; k <= nev; ++k) EXPECT_NEAR(e(k), efresh(k), 1e-12 * std::max(1.0, std::fabs(efresh(k)))) << k;
        const auto r = scf_test::eigen_residuals(*p, c, e, nev);
        EXPECT_LT(r.orthonormality, 1e-10);
        EXPECT_LT(r.eigen, 1e-10);
        double most = 0.0;
        for (int j = 1; j <= n; ++j)
          for (int i = 1; i <= n; ++i) {
            double d = 0.0, dfresh = 0.0;
            for (int k = 1; k <= nev; ++k) d += c(i, k) * c(j, k), dfresh += cfresh(i, k) * cfresh(j, k);
            most = std::max(most, std::fabs(d - dfresh));
          }
        EXPECT_LT(most, 1e-10);
        for (int j = nev + 1; j <= n; ++j)
          for (int i = 1; i <= n; ++i) ASSERT_EQ(c(i, j), 0.0) << i << ", " << j;
        ASSERT_TRUE(kept.doverlap.has_extents(n, nev));
        for (int j = 1; j <= nev; ++j)
          for (int i = 1; i <= n; ++i) {
            double sc = 0.0;
            for (int l = 1; l <= n; ++l) sc += p->s(i, l) * c(l, j);
            ASSERT_NEAR(kept.doverlap(i, j), sc, 1e-10 * std::max(1.0, std::fabs(sc))) << i << ", " << j;
          }
      }
    }
}

// With the standard problem in single precision (a kept factor and the lent scratch), the solver
// gives the eigenvalues of the double-precision solve to single-precision rounding (relative to the
// largest) and vectors that are orthonormal in the metric of S to rounding as well: the reduction
// and the back-transformation stay in double precision, and each vector is normalised in double
// precision. Switched off again, the same object gives the double-precision numbers once more. With
// the lent scratch a factor above the inverted order is kept packed, and S C comes from it alike.
TEST(eigen_solvers, the_standard_problem_in_single_precision_gives_eigenpairs_to_its_rounding) {
  const int inverted = lumeno_lapack_sygvr::inverse_factor_order;
  for (const int n : {1, 7, inverted, inverted + 1})
    for (const int nev : {n, n / 3 + 1}) {
      SCOPED_TRACE(std::to_string(n) + " functions, " + std::to_string(nev) + " eigenpairs");
      const auto p = scf_test::random_pair(n, 700 + n);
      farray<double, 1> efresh;
      const auto cfresh = sygvr_solve(p, nev, efresh);
      lumeno_lapack_sygvr::sygvr_solver kept;
      lumeno_lapack_sygvr::new_sygvr(kept, n, nev);
      kept.keep_factor = true;
      kept.overlap_vectors = true;
      farray<double, 1> scratch(lumeno_lapack_sygvr::divide_and_conquer_scratch(n));
      for (const bool single : {true, false, true}) {
        kept.standard_in_single = single;
        kept.dc_scratch = scratch.data(), kept.dc_length = scratch.size();
        farray<double, 2> c = p.h;
        farray<double, 1> e(n);
        kept.solve_dp(c.view(), p.s.view(), e.view());
        const auto r = scf_test::eigen_residuals(p, c, e, nev);
        double most = 0.0, emax = 1.0;
        for (int k = 1; k <= nev; ++k) emax = std::max(emax, std::fabs(efresh(k)));
        for (int k = 1; k <= nev; ++k) most = std::max(most, std::fabs(e(k) - efresh(k)) / emax);
        if (single) {
          EXPECT_LT(most, 1e-5);
          EXPECT_LT(r.orthonormality, 1e-5);
          EXPECT_LT(r.eigen, 1e-5);
          if (n > 1) {
            EXPECT_GT(most, 1e-12);  // the solve was made in single precision
          }
        } else {
          EXPECT_LT(most, 1e-12);
          EXPECT_LT(r.orthonormality, 1e-10);
          EXPECT_LT(r.eigen, 1e-10);
        }
        for (int j = nev + 1; j <= n; ++j)
          for (int i = 1; i <= n; ++i) ASSERT_EQ(c(i, j), 0.0) << i << ", " << j;
        EXPECT_EQ(kept.dfactor.allocated(), n <= inverted);
        EXPECT_EQ(kept.dpacked.allocated(), n > inverted);
        ASSERT_TRUE(kept.doverlap.has_extents(n, nev));
        const auto sc = scf_test::product('N', p.s, c);
        for (int j = 1; j <= nev; ++j)
          for (int i = 1; i <= n; ++i)
            ASSERT_NEAR(kept.doverlap(i, j), sc(i, j), 1e-10 * std::max(1.0, std::fabs(sc(i, j)))) << i << ", " << j;
      }
    }
}

// With the divide-and-conquer scratch lent, the solver holds no n^2 workspace of its own and gives
// the eigenpairs of its own workspace bit for bit (its other steps keep their blocking), for every
// eigenpair (divide and conquer) and for a subset.
TEST(eigen_solvers, a_lent_scratch_gives_the_numbers_of_the_solvers_own_workspace) {
  for (const int n : {1, 2, 7, 60, 300})
    for (const int nev : {n, n / 3 + 1}) {
      SCOPED_TRACE(std::to_string(n) + " functions, " + std::to_string(nev) + " eigenpairs");
      const auto p = scf_test::random_pair(n, 300 + n);
      farray<double, 1> eown;
      const auto cown = sygvr_solve(p, nev, eown);
      lumeno_lapack_sygvr::sygvr_solver lent;
      lumeno_lapack_sygvr::new_sygvr(lent, n, nev);
      farray<double, 1> scratch(lumeno_lapack_sygvr::divide_and_conquer_scratch(n));
      lent.dc_scratch = scratch.data(), lent.dc_length = scratch.size();
      farray<double, 2> c = p.h;
      farray<double, 1> e(n);
      lent.solve_dp(c.view(), p.s.view(), e.view());
      for (int k = 1; k <= nev; ++k) EXPECT_EQ(e(k), eown(k)) << k;
      for (int k = 1; k <= n * n; ++k) ASSERT_EQ(c.data()[k - 1], cown.data()[k - 1]) << k;
      if (n >= 300) {  // below about 100 functions the whole workspace is no larger
        EXPECT_LT(lent.dwork.size(), std::int64_t{n} * n);
      }
    }
}

TEST(eigen_solvers, an_empty_problem_computes_nothing) {
  farray<double, 2> h(0, 0), s(0, 0);
  farray<double, 1> e(0);
  lumeno_lapack_sygvr::sygvr_solver r;
  lumeno_lapack_sygvr::new_sygvr(r, 0);
  testing::internal::CaptureStdout();
  r.solve_dp(h.view(), s.view(), e.view());
  lumeno_lapack_sygvd::sygvd_solver d;
  lumeno_lapack_sygvd::new_sygvd(d, 0);
  d.solve_dp(h.view(), s.view(), e.view());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(eigen_solvers, an_overlap_that_is_not_positive_definite_is_reported) {
  auto p = scf_test::random_pair(5, 9);
  p.s(3, 3) = -1.0;
  farray<double, 1> e;
  // the selected-eigenpair solver ends the run with the leading minor that failed
  EXPECT_EQ(scf_test::stop_message([&] { sygvr_solve(p, 5, e); }),
            "(sygvr) failed to solve eigenvalue problem.           3");

  // the divide-and-conquer solver ends the run too, with n + that minor
  lumeno_lapack_sygvd::sygvd_solver d;
  lumeno_lapack_sygvd::new_sygvd(d, 5);
  farray<double, 2> c = p.h;
  farray<double, 1> w(5);
  EXPECT_EQ(scf_test::stop_message([&] { d.solve_dp(c.view(), p.s.view(), w.view()); }),
            "(sygvd) failed to solve eigenvalue problem.           8");
}

TEST(eigen_solvers, a_wanted_count_beyond_the_order_ends_the_run) {
  const auto p = scf_test::random_pair(4, 1);
  farray<double, 1> e;
  testing::internal::CaptureStdout();  // the library may add its own note on the illegal argument
  const auto message = scf_test::stop_message([&] { sygvr_solve(p, 5, e); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(message.rfind("(sygvr) failed to solve eigenvalue problem.", 0), 0u) << message;
  EXPECT_LT(std::stoi(message.substr(43)), 0);
}

TEST(eigen_solvers, safe_minima_are_those_of_the_library) {
  EXPECT_EQ(lumeno_lapack_sygvr::slamch_s(), slamch_("S", 1));
  EXPECT_EQ(lumeno_lapack_sygvr::dlamch_s(), dlamch_("S", 1));
}

TEST(lapack_wrappers, factorise_and_reduce_a_strided_block_as_its_contiguous_copy) {
  const int n = 6;
  const auto p = scf_test::random_pair(n, 13);
  // the pair as the leading block of larger arrays, seen through strided views
  farray<double, 2> sbig(n + 3, n + 2), hbig(n + 3, n + 2);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) sbig(i, j) = p.s(i, j), hbig(i, j) = p.h(i, j);
  int info = -1;
  auto sview = vorn::block(sbig, 1, n, 1, n), hview = vorn::block(hbig, 1, n, 1, n);
  lumeno_lapack_potrf::wrap_dpotrf(sview, info, 'U');
  EXPECT_EQ(info, 0);
  lumeno_lapack_sygst::wrap_dsygst(hview, farray_view<const double, 2>(sview), info);
  EXPECT_EQ(info, 0);

  farray<double, 2> s = p.s, h = p.h;
  lumeno_lapack_potrf::wrap_dpotrf(s.view(), info);  // default: upper triangle
  lumeno_lapack_sygst::wrap_dsygst(h.view(), s.view(), info, 1, 'u');
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      EXPECT_EQ(sbig(i, j), s(i, j)) << i << ", " << j;
      EXPECT_EQ(hbig(i, j), h(i, j)) << i << ", " << j;
    }
  EXPECT_EQ(sbig(n + 1, 1), 0.0);  // the elements around the block are left alone
  EXPECT_EQ(hbig(1, n + 1), 0.0);
}

TEST(eigen_solver_factory, makes_the_solver_its_selector_names) {
  lumeno_lapack_solver::lapack_solver factory;
  lumeno_scf_solver::solver_slot slot;
  EXPECT_EQ(factory.algorithm, 1);

  factory.new_(slot, 8, 3);
  auto* dc = dynamic_cast<lumeno_lapack_sygvd::sygvd_solver*>(slot.get());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->n, 8);

  factory.algorithm = 2;
  factory.new_(slot, 8);
  auto* sel = dynamic_cast<lumeno_lapack_sygvr::sygvr_solver*>(slot.get());
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->nev, 8);
  factory.new_(slot, 8, 3);
  EXPECT_EQ(dynamic_cast<lumeno_lapack_sygvr::sygvr_solver&>(*slot).nev, 3);

  for (int other : {0, 3}) {
    factory.algorithm = 2;
    factory.new_(slot, 8);
    factory.algorithm = other;
    factory.new_(slot, 8);
    EXPECT_EQ(slot, nullptr) << other;
  }

  factory.delete_(slot);  // an empty slot stays empty
  EXPECT_EQ(slot, nullptr);
  factory.algorithm = 1;
  factory.new_(slot, 4);
  factory.delete_(slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(eigen_solver_factory, a_refilled_slot_holds_a_solver_without_workspaces) {
  const auto p = scf_test::random_pair(5, 4);
  lumeno_lapack_solver::lapack_solver factory;
  factory.algorithm = 2;
  lumeno_scf_solver::solver_slot slot;
  factory.new_(slot, 5, 2);
  farray<double, 2> c = p.h;
  farray<double, 1> e(5);
  slot->solve(c.view(), p.s.view(), e.view());
  auto& used = dynamic_cast<lumeno_lapack_sygvr::sygvr_solver&>(*slot);
  EXPECT_TRUE(used.dwork.allocated() && used.iwork.allocated() && used.ddiag.allocated() && used.isuppz.allocated());

  factory.new_(slot, 5, 2);
  auto& fresh = dynamic_cast<lumeno_lapack_sygvr::sygvr_solver&>(*slot);
  EXPECT_FALSE(fresh.dwork.allocated() || fresh.iwork.allocated() || fresh.ddiag.allocated() ||
               fresh.isuppz.allocated() || fresh.dbmat.allocated());
}

}  // namespace
