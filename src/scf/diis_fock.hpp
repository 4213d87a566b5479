// Convergence acceleration of the SCF on the Fock matrix: linear mixing in the first iterations,
// then DIIS extrapolation over the stored iterations, with one set of coefficients for both spin
// channels.
// P. Pulay, Chem. Phys. Lett. 73, 393 (1980); J. Comput. Chem. 3, 556 (1982).
//
// Matrices are packed (npack = ndim(ndim+1)/2) with a last dimension of nspin channels; the
// histories are (npack, maxgen, nspin) rings of slots: column 1, the newest iteration, is in slot
// `newest` and column k in slot history_slot(k, newest, maxgen), the one before it (slot maxgen
// before slot 1), so that a new iteration takes the oldest one's slot and no column moves. F + R
// of a column is that iteration's output Fock matrix. The input matrices are kept in single
// precision as their differences from the newest one, which fnewest (npack, nspin) holds in double
// precision: fhist (npack, maxgen - 1, nspin) holds column k >= 2 in its slot k - 1 (these move one
// slot on in each iteration, as they are referred to the new matrix); the residuals R in single
// precision as they are.
// Near convergence the differences and residuals are small, so that their rounding moves the
// extrapolated matrix by some 1e-8 of their size; the newest input matrix and residual enter as
// passed.
// Records: none are read or written; the SCF passes the arrays of its records as arguments.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// The Fock matrix to diagonalise next, in place of the input Fock matrix F of this iteration, from
// its residual R = F_out - F and error vector E (the density before iteration icomm, the
// commutator S P F - F P S from then on):
// - iter < idiis: F + damp R; nothing is stored.
// - otherwise the iteration enters the histories in the slot after `newest`, which becomes the
//   newest (ngen counts the valid columns, at most maxgen;
//   the columns beyond them keep what they held; at iter = icomm the stored densities become
//   commutators), and
//   - iter < idiis2: F + F + damp R (the input matrix counted twice),
//   - else sum_i c_i (F_i + R_i) over ngen columns, the c_i minimising |sum_i c_i V_i| (both
//     channels together) under sum_i c_i = 1, V the residuals before icomm and the error vectors
//     from then on.
// P is not read. ehist and E may be empty (neither stored nor read) in the iterations that are more
// than maxgen before icomm, where no stored error vector can be read. An exactly singular DIIS system ends the run (see solveax_bfock); with `singular`
// given it does not: the history is cut back to the newest iteration, whose output Fock matrix
// F + R is the extrapolation of a one-column history, and *singular is set (false otherwise).
void diisfock(int ndim, int nspin, int iter, int maxgen, double damp, int idiis2, int idiis, int icomm, int& ngen,
              int& newest, const farray<double, 1>& S, farray<double, 2>& F, const farray<double, 2>& P,
              const farray<double, 2>& R, const farray<double, 2>& E, farray<double, 3>& ehist,
              farray<float, 3>& fhist, farray<float, 3>& rhist, farray<double, 2>& fnewest,
              bool* singular = nullptr);

// The slot of history column k (1 = newest) when the newest column is in slot newest of maxgen
// (column 0 gives the slot after the newest).
int history_slot(int column, int newest, int maxgen);

// The bordered DIIS system A x = b of order n: b becomes the solution, A its LU factors; an exactly
// singular A prints "Error in DIIS matrix equation solver!" and "Error code" with the LAPACK code
// and ends the run.
void solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n);

// The same solve without the stop: returns LAPACK's code, 0 for a solved system.
int try_solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n);

}  // namespace vorn
