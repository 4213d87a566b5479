// Mixing and DIIS extrapolation of the Fock matrix.
#include "scf/diis_fock.hpp"

#include <algorithm>

#include "common/blas_lapack.hpp"
#include "scf/diis.hpp"
#include "scf/fpcom.hpp"

namespace vorn {

namespace {

// Slot k of a history as an (npack, nspin) matrix.
farray_view<double, 2> history_slot_view(farray<double, 3>& h, int k) {
  return farray_view<double, 2>(h.ptr(1, k, 1), {h.extent(1), h.extent(3)}, {1, h.extent(1) * h.extent(2)});
}

template <class T>
void store(farray<T, 3>& h, int slot, const farray<double, 2>& x) {
  for (int s = 1; s <= x.extent(2); ++s)
    std::transform(x.ptr(1, s), x.ptr(1, s) + x.extent(1), h.ptr(1, slot, s), [](double v) { return T(v); });
}

}  // namespace

void solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n) { solveax_b(A, b, n); }

int try_solveax_bfock(farray_view<double, 2> A, farray_view<double, 1> b, int n) { return try_solveax_b(A, b, n); }

int history_slot(int column, int newest, int maxgen) {
  maxgen = std::max(maxgen, 1);
  return (newest - column + maxgen) % maxgen + 1;
}

void diisfock(int ndim, int nspin, int iter, int maxgen, double damp, int idiis2, int idiis, int icomm, int& ngen,
              int& newest, const farray<double, 1>& S, farray<double, 2>& F, [[maybe_unused]] const farray<double, 2>& P,
              const farray<double, 2>& R, const farray<double, 2>& E, farray<double, 3>& ehist,
              farray<float, 3>& fhist, farray<float, 3>& rhist, farray<double, 2>& fnewest, bool* singular) {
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
  // read, before the last maxgen iterations ahead of icomm. The new iteration takes the slot after
  // the newest, that of the oldest column: the others keep their place.
  const bool errors = !ehist.empty();
  newest = history_slot(0, newest, maxgen);
  const auto slot = [&](int column) { return history_slot(column, newest, maxgen); };
  // The stored input matrices are kept as their differences from the newest one, fnewest, column k
  // (2..m) in slot k - 1 of fhist: the columns that stay move one slot on as they are referred to
  // the new input matrix F, and the previous newest one takes the first slot.
  for (int s = 1; s <= nspin; ++s)
    for (int k = m; k >= 2; --k) {
      const float* from = k >= 3 ? fhist.ptr(1, k - 2, s) : nullptr;
      float* to = fhist.ptr(1, k - 1, s);
      for (int l = 1; l <= npack; ++l)
        to[l - 1] = float((from ? double(from[l - 1]) : 0.0) + (fnewest(l, s) - F(l, s)));
    }
  fnewest = F;
  store(rhist, newest, R);
  if (errors) store(ehist, newest, E);
  // The input matrix of column k (valid for k <= m, the others hold nothing: zero).
  const auto input = [&](int k, int l, int s) {
    return k > m ? 0.0 : k == 1 ? fnewest(l, s) : fnewest(l, s) + double(fhist(l, k - 1, s));
  };

  // From iteration icomm on the error vectors are commutators; the stored densities are turned
  // into the commutators of their iterations' output Fock matrices once.
  if (iter == icomm && maxgen >= 2) {
    farray<double, 2> fout(npack, nspin);
    for (int k = 2; k <= maxgen; ++k) {
      const int j = slot(k);
      for (int s = 1; s <= nspin; ++s)
        for (int l = 1; l <= npack; ++l) fout(l, s) = input(k, l, s) + (k <= m ? double(rhist(l, j, s)) : 0.0);
      auto e = history_slot_view(ehist, j);
      fpcom(ndim, nspin, S.view(), fout.view(), e, e);
    }
  }

  if (iter < idiis2) {
    // column 1 is F itself, so the input matrix enters twice
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npack; ++k) F(k, s) = F(k, s) + fnewest(k, s) + damp * R(k, s);
    return;
  }

  // DIIS: B_ij = <V_i|V_j> over the packed elements of both spin channels, bordered by -1;
  // c = (0, ..., 0, -1). The alpha and beta Fock matrices are one coupled problem: one set of
  // coefficients serves both channels (coefficients of their own let the two extrapolations work
  // against each other, and open shells then converge slowly or not at all).
  // The residuals are stored in single precision; their products are summed in double precision.
  farray<double, 2> b(m + 1, m + 1);
  farray<double, 1> c(m + 1);
  const int one = 1;
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= i; ++j) {
      double bij = 0.0;
      for (int s = 1; s <= nspin; ++s)
        bij += iter < icomm ? dsdot_(&npack, rhist.ptr(1, slot(i), s), &one, rhist.ptr(1, slot(j), s), &one)
                            : ddot_(&npack, ehist.ptr(1, slot(i), s), &one, ehist.ptr(1, slot(j), s), &one);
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
      for (int k = 1; k <= npack; ++k) F(k, s) = fnewest(k, s) + R(k, s);
    return;
  }
  // F_s = sum_i c_i (F_i + R_i), the combination of the stored output Fock matrices, with the
  // newest input matrix and residual as passed: (sum_i c_i) fnewest + c_1 R + sum_i>1 c_i (D_i + R_i)
  double csum = 0.0;
  for (int i = 1; i <= m; ++i) csum += c(i);
  for (int s = 1; s <= nspin; ++s) {
    for (int k = 1; k <= npack; ++k) F(k, s) = csum * fnewest(k, s) + c(1) * R(k, s);
    for (int i = 2; i <= m; ++i) {
      const int j = slot(i);
      for (int k = 1; k <= npack; ++k) F(k, s) += c(i) * (double(fhist(k, i - 1, s)) + double(rhist(k, j, s)));
    }
  }
}

}  // namespace vorn
