// One diagonalisation step of the SCF: orbitals of the Fock matrix of each spin channel in the
// overlap metric, their occupations (aufbau, Fermi-smeared or by maximum overlap) and the new
// density matrices; the level shift of the virtual orbitals; density matrices from orbitals and
// occupations; the single-precision variant of the step.
//
// Packed matrices hold the lower triangle row by row, ndim(ndim+1)/2 values (`lin`); per-channel
// arrays carry a last dimension of nspin (alpha, then beta). Orbitals are in ascending order of
// energy; orbitals that were not computed carry the energy 100 Hartree and occupation 0.
// Records: none are read or written; the SCF passes the arrays of its records as arguments.
#pragma once

#include <array>

#include "common/farray.hpp"
#include "scf/lumeno_solver.hpp"

namespace vorn {

// What the diagonalisation step keeps from one SCF iteration to the next, so that its matrices are
// allocated once and the eigen-solver keeps its workspaces and the Cholesky factor of the overlap,
// which does not change within one SCF. new_metric() marks the start of an SCF (a new overlap).
struct solve_workspace {
  farray<double, 2> sfull;                // the expanded overlap, then the full density of a channel
  // The eigenvectors of the standard problem before their back-transformation: scratch of the step
  // alone, lent to the solver that keeps the overlap's factor in place of a matrix of its own.
  farray<double, 2> vectors;
  // The divide-and-conquer eigen-solver's scratch (ndim x (ndim + 5) reals), likewise lent.
  farray<double, 2> dc_scratch;
  // Per channel the density's occupied orbitals scaled by their occupations, and their count k when
  // the channel's density is the product of the scaled orbitals with their transpose (-1 otherwise).
  std::array<farray<double, 2>, 2> scaled;
  std::array<int, 2> factor_columns{-1, -1};
  // With overlap_vectors (set by the caller) the kept solver also forms S C by a triangular
  // product, and scaled_overlap[s] holds the same columns of S C as scaled[s], scaled alike (empty
  // otherwise): the exchange-type term's S Y where a product with S would cost more.
  bool overlap_vectors = false;
  std::array<farray<double, 2>, 2> scaled_overlap;
  // With single_precision (set by the caller) the kept solver finds the eigenpairs of the standard
  // problem in single precision (lumeno_lapack_sygvr::sygvr_solver::standard_in_single).
  bool single_precision = false;
  // Set by the step: the sum over both channels of the squared changes of the packed density
  // elements from the density ppk held before the step to the new one.
  double density_change = 0.0;
  lumeno_scf_solver::solver_slot solver;  // the selected-eigenpair solver, both spin channels
  int solver_order = -1, solver_count = -1;
  void new_metric() { solver.reset(), solver_order = solver_count = -1; }
};

// The precision of an SCF's solves. An SCF that starts from the guess (enabled) solves its first
// iteration in single precision, and every later one as long as each iteration before changed the
// density by more than `change`; from the first double-precision solve on, every solve is in double
// precision, and so is every solve after the first last_single iterations: an SCF whose density
// still moves by that much then converges slowly or oscillates, and from there on takes the path of
// the all-double SCF. The eigenvectors of a single-precision solve are good to a few 1e-7, which moves the
// density by far less than the first iterations do; the root-mean-square change of the packed density
// falls below `change` (1.5 times the closed-shell convergence threshold of 2e-5) in the iterations
// where DIIS has begun to converge (the fourth to sixth of eight to ten at 100 to 4000 basis
// functions), at least one iteration before the convergence tests can be met. The tests are decided
// only on an iteration whose solve and whose start density's solve were both in double precision
// (testable), so the energy and density change they compare hold no single-precision rounding.
struct solve_precision {
  static constexpr double change = 3e-5;
  static constexpr int last_single = 8;
  bool enabled = false;
  bool doubles = false;                            // a double-precision solve has been made
  bool single_now = false, single_before = false;  // this iteration's solve, and the previous one's
  // Sets and returns the precision of iteration iter's solve (true: single), given the density
  // change dp of the iteration before and whether the SCF is in its confirming iteration.
  bool next(int iter, double dp, bool confirming) {
    single_before = single_now;
    single_now = enabled && !doubles && !confirming && iter <= last_single && (iter == 1 || dp > change);
    doubles = doubles || !single_now;
    return single_now;
  }
  bool testable() const { return !single_now && !single_before; }
};

// Orbital energy given to the orbitals the diagonalisation does not compute, Hartree.
constexpr double uncomputed_orbital_energy = 100.0;

// Orbitals, occupations and densities for the packed Fock matrices fpk (npack, nspin) and the
// packed overlap spk (npack):
// - m = ndim for one atom (n = 1) or with lsh_on, else min(ihomo + 10, ndim) orbitals are computed;
//   eig(m+1.., s) = 100.
// - Route: lsh_on with allroots (the previous call computed all orbitals) solves the Fock matrix in
//   the basis of the previous orbitals cmo, with lshift added to the diagonal of the ndim - ihomo
//   highest of them whose previous energy eig is not zero (|e| > 1e-8); otherwise diag_kind = 0
//   runs one LAPACK expert-driver call (printing "sygvx") and any other value the selected-eigenpair
//   solver object.
// - Occupations focc (ndim, 2): aufbau for nel electrons with nopen unpaired ones, Fermi-smeared
//   when tel > 1e-6 K (ets = -T S of both channels, else 0); with mom, the orbitals of greatest
//   overlap with the occupied reference orbitals cmo_ref (occupations occ_ref) are occupied.
//   With one channel focc(:, 1) returns the total occupation.
// - ppk (npack, nspin): the packed density of each channel; allroots = (m = ndim).
// A failed expert-driver or level-shift solve sets fail, prints "diag error : " and the LAPACK
// code and returns at once (ppk, focc, ets, allroots unchanged); a failed solver object stops the
// run itself. When smear_bisection is given it is set to whether a Fermi level had to be found by
// bisection in this call (the printing SCF reports that once). With kept, the step's matrices and
// its solver come from that workspace, which the SCF keeps over its iterations.
void solve(int n, int ndim, int nel, int nopen, int nspin, int ihomo, double tel, farray<double, 2>& focc,
           const farray<double, 2>& fpk, const farray<double, 1>& spk, farray<double, 2>& ppk, farray<double, 3>& cmo,
           farray<double, 2>& eig, double& ets, bool& allroots, bool lsh_on, double lshift, int diag_kind,
           const farray<double, 2>& occ_ref, farray<double, 3>& cmo_ref, bool mom, bool& fail,
           bool* smear_bisection = nullptr, solve_workspace* kept = nullptr);

// Takes the level shift off the orbital energies above the reference HOMO: eig(ihomo+1..ndim, s)
// -= lshift in every channel (by position in the ascending list).
void remove_lshift(int ndim, int nspin, int ihomo, double lshift, farray<double, 2>& eig);

// Sign convention of a pair of orbital sets cref, cnew (nrow, ncol): in each column the first
// element of largest magnitude of cref is made non-negative, and the element of cnew in that row too.
void align_phase_pair(farray_view<double, 2> cref, farray_view<double, 2> cnew, int nrow, int ncol);

// Density matrix P = C diag(f) C^T of the orbitals cmo (ndim, ndim) with occupations occv (ndim),
// full square into pfull (ndim, ndim), by one matrix product; not symmetrised.
void dmat(int ndim, farray_view<const double, 1> occv, farray_view<const double, 2> cmo, farray_view<double, 2> pfull);
// The same in single precision; each C(:, i) f_i is formed in double precision and rounded.
void dmat4(int ndim, farray_view<const double, 1> occv, farray_view<const float, 2> cmo4, farray_view<float, 2> pfull4);

// Packed symmetric matrices of order n: cpk = apk + scal bpk, and bpk = bpk + scal apk. The output
// may be the same array as an input.
void addsym(int n, double scal, farray_view<const double, 1> apk, farray_view<const double, 1> bpk,
            farray_view<double, 1> cpk);
void adddsym(int n, double scal, farray_view<const double, 1> apk, farray_view<double, 1> bpk);

// The diagonalisation step in single precision for one set of orbitals shared by both spin
// channels: the lowest min(ihomo + 3, ndim) orbitals of fpk in the metric spk, aufbau occupations
// smeared at tel (a temperature of 0 K or below keeps the aufbau occupations), their total focc
// (ndim), the packed density ppk, the energies eig (ndim) and ets, all in double precision. A failed
// solve sets fail and prints the LAPACK code alone on a line.
void solve4(int ndim, int nel, int nopen, int ihomo, double tel, farray<double, 1>& focc, const farray<double, 1>& fpk,
            const farray<double, 1>& spk, farray<double, 1>& ppk, farray<double, 1>& eig, double& ets, bool& fail);

}  // namespace vorn
