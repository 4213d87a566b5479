// Mixing and DIIS extrapolation of the Fock matrix.
#include "scf/diis_fock.hpp"

#include <algorithm>
#include <cstdint>

#include "common/blas_lapack.hpp"
#include "scf/diis.hpp"
#include "scf/fpcom.hpp"

namespace vorn {

namespace {

// Column k of a history as an (npack, nspin) matrix.
farray_view<double, 2> history_column(farray<double, 3>& h, int k) {
  return farray_view<double, 2>(h.ptr(1, k, 1), {h.extent(1), h.extent(3)}, {1, h.extent(1) * h.extent(2)});
}

// Columns 1..count move to 2..count+1 in every spin channel (count < maxgen: the oldest column is
// dropped). Columns beyond the valid ones are never read, so only the valid ones move.
void shift_history(farray<double, 3>& h, int count) {
  const std::int64_t npack = h.extent(1);
  for (int s = 1; s <= h.extent(3); ++s) {
    double* first = h.ptr(1, 1, s);
    std::copy_backward(first, first + npack * count, first + npack * (count + 1));
  }
}

void store_newest(farray<double, 3>& h, const farray<double, 2>& x) {
  for (int s = 1; s <= x.extent(2); ++s) std::copy(x.ptr(1, s), x.ptr(1, s) + x.extent(1), h.ptr(1, 1, s));
}

}  // namespace

void solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n) { solveax_b(A, b, n); }

int try_solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n) { return try_solveax_b(A, b, n); }

void diisfock(int ndim, int nspin, int iter, int maxgen, double damp, int idiis2, int idiis, int icomm, int& ngen,
              const farray<double, 1>& S, farray<double, 2>& F, [[maybe_unused]] const farray<double, 2>& P,
              const farray<double, 2>& R, const farray<double, 2>& E, farray<double, 3>& ehist,
              farray<double, 3>& fhist, farray<double, 3>& rhist, bool* singular) {
  const int npack = static_cast<int>(F.extent(1));
  if (singular) *singular = false;
  if (iter < idiis) {
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npack; ++k) F(k, s) += damp * R(k, s);
    return;
  }

  const int m = ngen;
  if (ngen < maxgen) ++ngen;
  // An empty ehist (and E) holds nothing: the caller keeps no error vectors while they cannot be
  // read, before the last maxgen iterations ahead of icomm.
  const bool errors = !ehist.empty();
  if (maxgen >= 2) {
    const int moved = std::min(m, maxgen - 1);
    if (errors) shift_history(ehist, moved);
    shift_history(rhist, moved);
    shift_history(fhist, moved);
  }
  store_newest(fhist, F);
  store_newest(rhist, R);
  if (errors) store_newest(ehist, E);

  // From iteration icomm on the error vectors are commutators; the stored densities are turned
  // into the commutators of their iterations' output Fock matrices once.
  if (iter == icomm && maxgen >= 2) {
    farray<double, 2> fout(npack, nspin);
    for (int k = 2; k <= maxgen; ++k) {
      for (int s = 1; s <= nspin; ++s)
        for (int l = 1; l <= npack; ++l) fout(l, s) = fhist(l, k, s) + rhist(l, k, s);
      auto e = history_column(ehist, k);
      fpcom(ndim, nspin, S.view(), fout.view(), e, e);
    }
  }

  if (iter < idiis2) {
    // column 1 is F itself, so the input matrix enters twice
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npack; ++k) F(k, s) = F(k, s) + fhist(k, 1, s) + damp * rhist(k, 1, s);
    return;
  }

  // DIIS: B_ij = <V_i|V_j> over the packed elements of both spin channels, bordered by -1;
  // c = (0, ..., 0, -1). The alpha and beta Fock matrices are one coupled problem: one set of
  // coefficients serves both channels (coefficients of their own let the two extrapolations work
  // against each other, and open shells then converge slowly or not at all).
  farray<double, 3>& v = iter < icomm ? rhist : ehist;
  farray<double, 2> b(m + 1, m + 1);
  farray<double, 1> c(m + 1);
  const int one = 1;
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= i; ++j) {
      double bij = 0.0;
      for (int s = 1; s <= nspin; ++s) bij += ddot_(&npack, v.ptr(1, i, s), &one, v.ptr(1, j, s), &one);
      b(i, j) = b(j, i) = bij;
    }
    b(m + 1, i) = b(i, m + 1) = -1.0;
  }
  c(m + 1) = -1.0;
  if (!singular) {
    solveax_bfock(b.view(), c.view(), m + 1);
  } else if (try_solveax_bfock(b.view(), c.view(), m + 1) != 0) {
    // The stored vectors are linearly dependent (the iterations went round a cycle): the history
    // keeps only the newest iteration, and its output Fock matrix is the extrapolation.
    *singular = true;
    ngen = 1;
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npack; ++k) F(k, s) = fhist(k, 1, s) + rhist(k, 1, s);
    return;
  }
  // F_s = sum_i c_i (F_i + R_i), the combination of the stored output Fock matrices
  F.fill(0.0);
  for (int s = 1; s <= nspin; ++s)
    for (int i = 1; i <= m; ++i)
      for (int k = 1; k <= npack; ++k) F(k, s) += c(i) * (fhist(k, i, s) + rhist(k, i, s));
}

}  // namespace vorn
