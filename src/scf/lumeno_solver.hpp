// Generalized symmetric-definite eigen-solvers H C = S C e (Fock matrix H, overlap S) as objects
// behind one interface, and the factory that makes them.
//
// A solver lives in an owning slot of the base type (`lumeno_scf_solver::solver_slot`); only a
// factory's new_ fills it. The solvers keep their order, their wanted count and their LAPACK
// workspaces between solves; the copy of S and its Cholesky factor are made anew on every solve,
// unless a selected-eigenpair solver is told that S stays the same (keep_factor).
// `new` and `delete` of the factory are C++ keywords, so the two operations are `new_` and `delete_`.
// Records: none are read or written; the SCF passes the arrays of its records as arguments.
#pragma once

#include <memory>
#include <optional>

#include "common/farray.hpp"

namespace lumeno_scf_solver {

// One eigen-solver: on return hmat(:, 1..m) holds the eigenvectors of the m lowest eigenvalues
// (C^T S C = 1) and eval(1..m) those eigenvalues, ascending. hmat and bmat are n x n, and only
// their upper triangles are read; bmat is never changed; eval has n entries. No status: each solver
// reports a LAPACK failure itself.
class solver_type {
 public:
  virtual ~solver_type() = default;

  virtual void solve_sp(vorn::farray_view<float, 2> hmat, vorn::farray_view<const float, 2> bmat,
                        vorn::farray_view<float, 1> eval) = 0;
  virtual void solve_dp(vorn::farray_view<double, 2> hmat, vorn::farray_view<const double, 2> bmat,
                        vorn::farray_view<double, 1> eval) = 0;

  // The one operation for the caller, chosen by the precision of the arrays.
  void solve(vorn::farray_view<float, 2> hmat, vorn::farray_view<const float, 2> bmat,
             vorn::farray_view<float, 1> eval) {
    solve_sp(hmat, bmat, eval);
  }
  void solve(vorn::farray_view<double, 2> hmat, vorn::farray_view<const double, 2> bmat,
             vorn::farray_view<double, 1> eval) {
    solve_dp(hmat, bmat, eval);
  }
};

// The polymorphic slot a solver is held in; releasing it releases the solver and its workspaces.
using solver_slot = std::unique_ptr<solver_type>;

}  // namespace lumeno_scf_solver

namespace lumeno_context_solver {

// A factory of eigen-solvers: new_ releases what the slot holds and puts a fresh solver of order
// ndim (nev wanted eigenpairs, where the solver has such a count) into it; delete_ empties the slot.
class context_solver {
 public:
  virtual ~context_solver() = default;

  virtual void new_(lumeno_scf_solver::solver_slot& solver, int ndim, std::optional<int> nev = std::nullopt) const = 0;
  virtual void delete_(lumeno_scf_solver::solver_slot& solver) const = 0;
};

}  // namespace lumeno_context_solver

namespace lumeno_lapack_sygvr {

// The lowest nev eigenpairs: Cholesky factor S = U^T U, reduction to U^-T H U^-1, the
// relatively-robust-representation eigen-solver for eigenpairs 1..nev, back-transformation
// C = U^-1 Y. The eigenvectors are formed in the solver's copy of S while the factor waits, as U^T,
// in the strict lower triangle of hmat (which the eigen-solver leaves alone) and its diagonal in
// ddiag. Columns nev+1..n of hmat come back zero; eval(nev+1..n) are scratch. The single-precision
// solve computes all n eigenpairs. A LAPACK failure stops the run.
class sygvr_solver final : public lumeno_scf_solver::solver_type {
 public:
  int n = 0;                         // order of the problem
  int nev = 0;                       // wanted eigenpairs, from the lowest (double precision)
  vorn::farray<int, 1> iwork;        // max(1, 10 n): integer workspace of xSYEVR, both precisions
  vorn::farray<int, 1> isuppz;       // 2 n: eigenvector supports from xSYEVR, both precisions
  vorn::farray<float, 1> swork;      // real workspace of SSYEVR, or of the standard problem in single precision
  vorn::farray<float, 2> sbmat;      // copy of S, then its factor, then the eigenvectors
  vorn::farray<float, 1> sdiag;      // n: diagonal of the factor
  vorn::farray<double, 1> dwork;     // query(n, "U", "D"): real workspace of DSYEVR
  vorn::farray<double, 2> dbmat;     // copy of S, then its factor, then the eigenvectors
  vorn::farray<double, 1> ddiag;     // n: diagonal of the factor
  // With keep_factor the caller promises that every double-precision solve has the same S (the
  // iterations of one SCF): its Cholesky factor is made on the first solve, kept in dfactor and
  // reused, and dbmat holds only the eigenvectors. The results are the same as without. Up to
  // inverse_factor_order the kept factor is inverted once, X = U^-1, and each solve forms X^T H X
  // and C = X Y by triangular products in place of the reduction and the triangular solve, with
  // nothing parked in hmat; the results then agree to rounding (energies within 1e-12 Hartree).
  bool keep_factor = false;
  bool factor_ready = false;
  vorn::farray<double, 2> dfactor;   // the kept factor U of S = U^T U, or X (upper triangle)
  // Above inverse_factor_order, with the lent scratch, the kept factor U packed by columns of its
  // upper triangle in place of dfactor, expanded into the scratch where a step needs it.
  vorn::farray<double, 1> dpacked;
  // With overlap_vectors as well (double precision, kept factor), every solve also leaves the
  // products of S with the eigenvectors it found in doverlap (n x found): S C = U^T U U^-1 Y = U^T Y,
  // a triangular product in place of a product with the full S. dupper keeps U where dfactor
  // holds X.
  bool overlap_vectors = false;
  vorn::farray<double, 2> doverlap;
  vorn::farray<double, 2> dupper;
  // With standard_in_single (and a kept factor, and the lent scratch below) the double-precision
  // solve finds the eigenpairs of the reduced standard problem X^T H X in single precision: its
  // tridiagonal reduction, eigenpairs and back-transformation by the reflectors, two to three times
  // faster than in double precision; the reduction and the back-transformation by the factor stay in
  // double precision, so that C^T S C = Y^T Y is the identity to single precision whatever the
  // overlap's condition. The eigenvectors are good to about 1e-6 (the density of an SCF
  // iteration far from convergence needs no more); swork holds the single-precision workspace.
  bool standard_in_single = false;
  // Scratch of dc_length reals that the caller lends for the next double-precision solve (null: none):
  // with at least divide_and_conquer_scratch(n) of them, the divide-and-conquer step works there and
  // dwork holds no room of its own for it.
  double* dc_scratch = nullptr;
  std::int64_t dc_length = 0;

  void solve_sp(vorn::farray_view<float, 2> hmat, vorn::farray_view<const float, 2> bmat,
                vorn::farray_view<float, 1> eval) override;
  void solve_dp(vorn::farray_view<double, 2> hmat, vorn::farray_view<const double, 2> bmat,
                vorn::farray_view<double, 1> eval) override;
};

// The largest order at which a kept factor is inverted. There the two triangular products of the
// reduction (2 n^3 operations, all in matrix-matrix kernels) and the product C = X Y cost less than
// xSYGST (n^3, its diagonal blocks by matrix-vector steps) with the triangular solve and the parking
// of the factor: counted over the solves of whole SCFs, 14% fewer instructions for the eigen-solver
// at 81 functions, 3% at 200, 0.5% at 256; at 2000 xSYGST takes half the time of the two products.
inline constexpr int inverse_factor_order = 256;

// Resets self to the defaults (every workspace released), then n = ndim and nev = nev or ndim. A
// solver of order 0 takes the order of its first problem, and a count that defaulted to 0 with it.
void new_sygvr(sygvr_solver& self, int ndim, std::optional<int> nev = std::nullopt);

// The scratch the divide-and-conquer step needs beyond the tridiagonal matrix: 1 + 4 n + n^2 reals.
std::int64_t divide_and_conquer_scratch(int n);

// Workspace length of xSYEVR: max(1, 26 n, (nb + 1) n), nb the larger optimal block size of the
// tridiagonal reduction xSYTRD and of its back-transformation xORMTR; prec is 'S' or 'D'. In double
// precision also room for the tridiagonal matrix and its copies (5 n) and the divide-and-conquer
// scratch, unless divide_and_conquer is false (the scratch is lent).
int query(int n, char uplo, char prec, bool divide_and_conquer = true);

// Workspace length (single-precision reals) of the single-precision standard problem of order n:
// its eigenvalues, the tridiagonal matrix and its copies, the scratch of the tridiagonal steps
// (the divide-and-conquer scratch is lent).
std::int64_t single_standard_work(int n);

// Safe minima of IEEE single and double precision, 2^-126 and 2^-1022 (xLAMCH("S")).
float slamch_s();
double dlamch_s();

// info /= 0 stops the run with " (sygvr) failed to solve eigenvalue problem." and the code.
void handle_info(int info);

}  // namespace lumeno_lapack_sygvr

namespace lumeno_lapack_potrf {

// Cholesky factorisation by one xPOTRF call (N = columns, LDA = max(1, rows)); info as LAPACK gives
// it. A strided matrix is factorised as a contiguous copy and copied back.
void wrap_dpotrf(vorn::farray_view<double, 2> amat, int& info, char uplo = 'u');
void wrap_spotrf(vorn::farray_view<float, 2> amat, int& info, char uplo = 'u');

}  // namespace lumeno_lapack_potrf

namespace lumeno_lapack_sygst {

// Reduction of a generalized symmetric-definite problem to standard form by one xSYGST call, bmat
// holding the Cholesky factor (N = columns of amat, LDA, LDB = max(1, rows)); info as LAPACK gives it.
void wrap_dsygst(vorn::farray_view<double, 2> amat, vorn::farray_view<const double, 2> bmat, int& info,
                 int itype = 1, char uplo = 'u');
void wrap_ssygst(vorn::farray_view<float, 2> amat, vorn::farray_view<const float, 2> bmat, int& info,
                 int itype = 1, char uplo = 'u');

}  // namespace lumeno_lapack_sygst

namespace lumeno_lapack_sygvd {

// All n eigenpairs by one divide-and-conquer xSYGVD call; afterwards dbmat (sbmat) holds the
// Cholesky factor of S. A failure ends the run with " (sygvd) failed to solve eigenvalue problem."
// and the code on standard output, as the selected-eigenpair solver does.
class sygvd_solver final : public lumeno_scf_solver::solver_type {
 public:
  int n = 0;                      // order of the problem
  vorn::farray<int, 1> iwork;     // 3 + 5 n: integer workspace of xSYGVD, both precisions
  vorn::farray<float, 1> swork;   // 1 + 6 n + 2 n^2: real workspace of SSYGVD
  vorn::farray<float, 2> sbmat;   // copy of S, then its Cholesky factor
  vorn::farray<double, 1> dwork;  // 1 + 6 n + 2 n^2: real workspace of DSYGVD
  vorn::farray<double, 2> dbmat;  // copy of S, then its Cholesky factor

  void solve_sp(vorn::farray_view<float, 2> hmat, vorn::farray_view<const float, 2> bmat,
                vorn::farray_view<float, 1> eval) override;
  void solve_dp(vorn::farray_view<double, 2> hmat, vorn::farray_view<const double, 2> bmat,
                vorn::farray_view<double, 1> eval) override;
};

// Resets self to the defaults (every workspace released), then n = ndim.
void new_sygvd(sygvd_solver& self, int ndim);

// info /= 0 ends the run with " (sygvd) failed to solve eigenvalue problem." and the code.
void handle_info(int info);

}  // namespace lumeno_lapack_sygvd

namespace lumeno_lapack_solver {

// The LAPACK factory. algorithm 1: new_ makes a sygvd_solver (nev unused); 2: a sygvr_solver;
// any other value: new_ leaves the slot empty.
class lapack_solver final : public lumeno_context_solver::context_solver {
 public:
  int algorithm = 1;

  void new_(lumeno_scf_solver::solver_slot& solver, int ndim, std::optional<int> nev = std::nullopt) const override;
  void delete_(lumeno_scf_solver::solver_slot& solver) const override;
};

}  // namespace lumeno_lapack_solver
