// Generalized symmetric-definite eigen-solvers over LAPACK and their factory.
#include "scf/lumeno_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "common/array_args.hpp"
#include "linalg/blas_level3.hpp"

namespace {

using vorn::farray;
using vorn::farray_view;

// The solvers hand hmat to LAPACK with LDA = n: it must be a contiguous n x n block, and bmat and
// eval must match. Checked in bounds-checked builds, like every array index.
template <class T>
void check_shapes([[maybe_unused]] int n, [[maybe_unused]] const farray_view<T, 2>& hmat,
                  [[maybe_unused]] const farray_view<const T, 2>& bmat, [[maybe_unused]] const farray_view<T, 1>& eval) {
#ifdef VORN_BOUNDS_CHECK
  if (hmat.extent(1) != n || hmat.extent(2) != n || !hmat.contiguous())
    throw std::invalid_argument("eigen-solver: hmat must be a contiguous " + std::to_string(n) + " x " +
                                std::to_string(n) + " matrix");
  if (bmat.extent(1) != n || bmat.extent(2) != n)
    throw std::invalid_argument("eigen-solver: bmat must be " + std::to_string(n) + " x " + std::to_string(n));
  if (eval.extent(1) < n || !eval.contiguous())
    throw std::invalid_argument("eigen-solver: eval must hold " + std::to_string(n) + " contiguous values");
#endif
}

// copy = the whole of b, its storage reshaped only when its shape differs.
template <class T>
void copy_matrix(const farray_view<const T, 2>& b, farray<T, 2>& copy) {
  const vorn::index_t rows = b.extent(1), cols = b.extent(2);
  if (!copy.has_extents(rows, cols)) copy.resize_for_overwrite(rows, cols);
  for (vorn::index_t j = 1; j <= cols; ++j)
    for (vorn::index_t i = 1; i <= rows; ++i) copy(i, j) = b(i, j);
}

// The upper triangle of the n x n matrix a packed column by column into p, and back.
void pack_upper(int n, farray_view<const double, 2> a, farray<double, 1>& p) {
  p.resize_for_overwrite(std::int64_t{n} * (n + 1) / 2);
  double* to = p.data();
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) *to++ = a(i, j);
}
void expand_upper(int n, const farray<double, 1>& p, farray_view<double, 2> a) {
  const double* from = p.data();
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) a(i, j) = *from++;
}

template <class T>
void allocate_once(farray<T, 1>& a, std::int64_t length) {
  if (!a.allocated()) a.allocate(length);
}

// The lowest eigenpairs 1..iu of the symmetric matrix in the upper triangle of a (n x n, LDA n), in
// the precision T of the arrays: tridiagonal reduction T = Q^T A Q, eigenpairs of T,
// back-transformation Z = Q Y of the wanted ones only. When more than a quarter of the pairs are
// wanted (an SCF wants its occupied orbitals and a few more: half the basis of an organic molecule,
// a third to a half with the d shells of second-row atoms), every eigenpair of T comes from divide
// and conquer, whose merges are matrix products: over the tridiagonal matrices of orders 300 to
// 2000 it takes less time than the relatively-robust-representation solver for a quarter of the
// spectrum and half the time for half of it (a chain of 306 atoms with 467 of its 1067 pairs
// wanted: 12% of the SCF's time). A smaller subset goes to the representation solver for the
// wanted pairs alone (DSYEVR's choice for a subset, bisection and inverse iteration, reorthogonalises
// within clusters of close eigenvalues at up to n m^2); bisection and inverse iteration serve only
// where the chosen solver fails, as in DSYEVR. The strict lower triangle of a is not touched. work
// (work_length values) holds tau, d, e and the copies of d and e that the tridiagonal solvers destroy
// (5 n) before the scratch of the routines; iwork likewise; dc (dc_length values, when given) is the
// divide-and-conquer step's scratch in place of work's. z is n x n. Returns LAPACK's INFO of the
// failing step, else 0; found is the number of wanted pairs computed (eigenvalues beyond it may
// follow in w).
template <class T>
int wanted_eigenpairs(int n, T* a, int iu, T abstol, int& found, T* w, T* z, int* isuppz, T* work,
                      std::int64_t work_length, farray<int, 1>& iwork, T* dc = nullptr, std::int64_t dc_length = 0) {
  using vorn::blas_args::pick_real;
  const int il = 1;
  const std::int64_t nn = n;
  T *tau = work, *d = tau + nn, *e = d + nn, *dd = e + nn, *ee = dd + nn, *scratch = ee + nn;
  const int lscratch = static_cast<int>(std::min<std::int64_t>(work_length - 5 * nn, std::numeric_limits<int>::max()));
  const int liwork = static_cast<int>(iwork.size());
  const char uplo = 'U';
  int info = 0;
  pick_real<T>(ssytrd_, dsytrd_)(&uplo, &n, a, &n, d, e, tau, scratch, &lscratch, &info, 1);
  if (info != 0) return info;
  std::copy(d, d + nn, dd);
  std::copy(e, e + nn, ee);

  const char jobz = 'V', range = 'I';
  const T vl = 0, vu = 0;
  const bool every_pair = 4 * iu > n && iu <= n;
  if (every_pair) {
    const char compz = 'I';  // eigenvectors of T itself
    const int ldc = dc ? static_cast<int>(std::min<std::int64_t>(dc_length, std::numeric_limits<int>::max())) : lscratch;
    pick_real<T>(sstedc_, dstedc_)(&compz, &n, dd, ee, z, &n, dc ? dc : scratch, &ldc, iwork.data(), &liwork, &info, 1);
    if (info == 0) {
      std::copy(dd, dd + nn, w);  // ascending
      found = iu;
    }
  } else if (n != 2) {
    // Order 2 goes to bisection: before LAPACK 3.10 the representation solver can return the
    // larger eigenvalue of a 2 x 2 tridiagonal matrix when the lower one is asked for.
    int tryrac = 1;  // relative accuracy is tried for: abstol is far below 2 n eps
    pick_real<T>(sstemr_, dstemr_)(&jobz, &range, &n, dd, ee, &vl, &vu, &il, &iu, &found, w, z, &n, &n, isuppz,
                                   &tryrac, scratch, &lscratch, iwork.data(), &liwork, &info, 1, 1);
  }
  if ((n == 2 && !every_pair) || info > 0) {
    // bisection and inverse iteration on the saved tridiagonal matrix, eigenvalues sorted after
    const char order = 'B';
    int nsplit = 0;
    int *iblock = iwork.data(), *isplit = iblock + nn, *ifail = isplit + nn, *iscratch = ifail + nn;
    pick_real<T>(sstebz_, dstebz_)(&range, &order, &n, &vl, &vu, &il, &iu, &abstol, d, e, &found, &nsplit, w, iblock,
                                   isplit, scratch, iscratch, &info, 1, 1);
    if (info != 0) return info;
    pick_real<T>(sstein_, dstein_)(&n, d, e, &found, w, iblock, isplit, z, &n, scratch, iscratch, ifail, &info);
    if (info != 0) return info;
    for (int j = 0; j < found - 1; ++j) {
      const int k = static_cast<int>(std::min_element(w + j, w + found) - w);
      if (k != j) {
        std::swap(w[j], w[k]);
        std::swap_ranges(z + j * nn, z + (j + 1) * nn, z + k * nn);
      }
    }
  }
  if (info != 0) return info;

  const char side = 'L', trans = 'N';
  pick_real<T>(sormtr_, dormtr_)(&side, &uplo, &trans, &n, &found, a, &n, tau, z, &n, scratch, &lscratch, &info, 1, 1,
                                 1);
  return info;
}

// The wanted eigenpairs of the reduced standard problem in the upper triangle of hmat, found in
// single precision: the matrix rounded to single precision, its tridiagonal reduction, eigenpairs and
// back-transformation by the reflectors in single precision (all n x n single-precision matrices
// in the storage of the n x n double-precision scratch bcopy, the divide-and-conquer scratch in the
// lent one), the orthonormal vectors Y and their eigenvalues widened to double precision, Y into
// columns 1..found of hmat. Returns found; info is LAPACK's code of a failing step.
int standard_eigenpairs_single(lumeno_lapack_sygvr::sygvr_solver& self, farray_view<double, 2> hmat,
                               farray_view<double, 1> eval, farray<double, 2>& bcopy, int& info) {
  const int n = self.n;
  const std::int64_t nn = n;
  // Two n x n single-precision matrices fill the storage of one in double precision.
  float* a = reinterpret_cast<float*>(bcopy.data());
  float* z = a + nn * nn;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) a[(i - 1) + (j - 1) * nn] = static_cast<float>(hmat(i, j));
  const std::int64_t length = lumeno_lapack_sygvr::single_standard_work(n);
  if (self.swork.size() < length) self.swork.allocate(length);
  float* w = self.swork.data();  // the eigenvalues, then the tridiagonal steps' workspace
  int found = 0;
  info = wanted_eigenpairs<float>(n, a, self.nev, lumeno_lapack_sygvr::slamch_s(), found, w, z, self.isuppz.data(),
                                  w + nn, length - nn, self.iwork, reinterpret_cast<float*>(self.dc_scratch),
                                  2 * self.dc_length);
  if (info != 0) return found;
  // Each vector is normalised again in double precision: a single-precision norm is off by up to
  // some n 1e-8, and the occupied vectors' norms add up to the electron count of the density (off by
  // 1e-5 at 500 occupied orbitals, which moves the energy by the chemical potential times that).
  for (int j = 1; j <= found; ++j) {
    eval(j) = w[j - 1];
    const float* zj = z + (j - 1) * nn;
    double norm = 0.0;
    for (int i = 1; i <= n; ++i) norm += double(zj[i - 1]) * double(zj[i - 1]);
    const double scale = 1.0 / std::sqrt(norm);
    for (int i = 1; i <= n; ++i) hmat(i, j) = double(zj[i - 1]) * scale;
  }
  return found;
}

// The selected-eigenpair solve of either precision: eigenpairs 1..nev in double precision, all n in
// single precision (by SSYEVR).
template <class T>
void sygvr_solve(lumeno_lapack_sygvr::sygvr_solver& self, farray_view<T, 2> hmat, farray_view<const T, 2> bmat,
                 farray_view<T, 1> eval, farray<T, 1>& work, farray<T, 2>& bcopy, farray<T, 1>& diag, T abstol,
                 farray<T, 2>* kept_factor = nullptr) {
  // A solver made for order 0 takes the order of its first problem; a wanted count that defaulted to
  // that order 0 follows it, so that the solver computes every eigenpair instead of none.
  if (self.n == 0) {
    self.n = static_cast<int>(hmat.extent(1));
    if (self.nev == 0) self.nev = self.n;
  }
  const int n = self.n;
  check_shapes<T>(n, hmat, bmat, eval);
  if (n == 0) return;  // an empty problem: nothing to compute, and LAPACK would refuse LDA = 0

  constexpr char prec = std::is_same_v<T, float> ? 'S' : 'D';
  // A lent divide-and-conquer scratch leaves work the smaller room of the other steps; without one
  // work grows to hold it.
  const bool lent = std::is_same_v<T, double> && self.dc_scratch &&
                    self.dc_length >= lumeno_lapack_sygvr::divide_and_conquer_scratch(n);
  const std::int64_t need = lumeno_lapack_sygvr::query(n, 'U', prec, !lent);
  if (work.size() < need) work.allocate(need);
  // The standard problem in single precision: with the kept factor, whose copy of S then holds the
  // single-precision matrix and its eigenvectors, and the lent scratch for divide and conquer.
  const bool single = std::is_same_v<T, double> && self.standard_in_single && kept_factor && lent;
  allocate_once(self.iwork, std::max(1, 10 * n));
  allocate_once(diag, n);
  allocate_once(self.isuppz, 2 * n);
  // S = U^T U in the upper triangle of the copy of S, or of the kept factor, made on its first solve.
  int info = 0;
  farray<T, 2>& factor = kept_factor ? *kept_factor : bcopy;
  // A kept factor of a small order is inverted once, X = U^-1 (upper triangle), so that every solve
  // reduces and back-transforms by triangular products instead (see inverse_factor_order).
  const bool inverse = std::is_same_v<T, double> && kept_factor && n <= lumeno_lapack_sygvr::inverse_factor_order;
  // Above that order, with the lent scratch, the kept factor is kept packed (self.dpacked) and
  // expanded into the lent scratch for the steps that need it in full: the reduction, which parks
  // it in hmat for the back-transformation, and after the eigenpairs the products of the
  // single-precision route and of S C. Half the storage of the full factor.
  const bool packed = std::is_same_v<T, double> && kept_factor && lent && !inverse;
  farray_view<T, 2> fview = factor.view();
  if constexpr (std::is_same_v<T, double>) {
    if (packed) {
      kept_factor->deallocate();
      fview = farray_view<T, 2>(self.dc_scratch, {n, n});
      if (self.factor_ready) expand_upper(n, self.dpacked, fview);
    } else {
      self.dpacked.deallocate();
    }
  }
  if (!kept_factor || !self.factor_ready) {
    if (packed) {
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) fview(i, j) = bmat(i, j);
    } else {
      copy_matrix(bmat, factor);
      fview = factor.view();
    }
    if constexpr (std::is_same_v<T, float>)
      lumeno_lapack_potrf::wrap_spotrf(fview, info, 'U');
    else
      lumeno_lapack_potrf::wrap_dpotrf(fview, info, 'U');
    lumeno_lapack_sygvr::handle_info(info);
    if constexpr (std::is_same_v<T, double>) {
      if (packed) pack_upper(n, fview, self.dpacked);
    }
    if constexpr (std::is_same_v<T, double>) {
      if (inverse && self.overlap_vectors) copy_matrix(std::as_const(factor).view(), self.dupper);
      if (inverse) {
        const char uplo = 'U', unit = 'N';
        dtrtri_(&uplo, &unit, &n, factor.data(), &n, &info, 1, 1);
        lumeno_lapack_sygvr::handle_info(info);
      }
    }
    self.factor_ready = kept_factor != nullptr;
  }
  if (kept_factor) bcopy.resize_for_overwrite(n, n);  // only the eigenvectors go there

  if (inverse) {
    // hmat := X^T H X, its lower triangle first made the mirror of the upper; the factor stays in
    // its own array, so nothing is parked. W = H X in full; of X^T W the tridiagonal reduction
    // reads the upper triangle alone, whose column block J needs only the rows 1..j1 of W down to
    // the block's last column j1 (X^T is lower triangular): a third of the product over all of W.
    for (int j = 1; j <= n; ++j)
      for (int i = j + 1; i <= n; ++i) hmat(i, j) = hmat(j, i);
    vrn_la_level3::la_trmm(factor.view(), hmat, 'R', 'U', 'N', 'N');
    if constexpr (std::is_same_v<T, double>) {
      constexpr int block = 32;
      const double one = 1.0;
      for (int j0 = 1; j0 <= n; j0 += block) {
        const int cols = std::min(block, n - j0 + 1), rows = j0 + cols - 1;
        dtrmm_("L", "U", "T", "N", &rows, &cols, &one, factor.data(), &n, &hmat(1, j0), &n, 1, 1, 1, 1);
      }
    }
  } else {
    // Upper triangle of hmat := U^-T H U^-1.
    if constexpr (std::is_same_v<T, float>)
      lumeno_lapack_sygst::wrap_ssygst(hmat, fview, info, 1, 'U');
    else
      lumeno_lapack_sygst::wrap_dsygst(hmat, fview, info, 1, 'U');
    lumeno_lapack_sygvr::handle_info(info);

    // Park the factor: its diagonal in diag, U^T below the diagonal of hmat (the single-precision
    // route back-transforms by the kept factor itself).
    for (int i = 1; i <= n && !single; ++i) {
      diag(i) = fview(i, i);
      for (int j = i + 1; j <= n; ++j) hmat(j, i) = fview(i, j);
    }
  }

  // Eigenpairs of the standard problem; the orthonormal eigenvectors Y go into the copy of S, or
  // from the single-precision route into hmat.
  const int il = 1, iu = self.nev;
  int found = 0;
  farray_view<T, 2> ymat = bcopy.view();
  if constexpr (std::is_same_v<T, double>) {
    if (single) {
      found = standard_eigenpairs_single(self, hmat, eval, bcopy, info);
      ymat = hmat;
    } else {
      info = wanted_eigenpairs<double>(n, hmat.data(), iu, abstol, found, eval.data(), bcopy.data(),
                                       self.isuppz.data(), work.data(), work.size(), self.iwork,
                                       lent ? self.dc_scratch : nullptr, lent ? self.dc_length : 0);
    }
  } else {
    const char jobz = 'V', range = 'A', uplo = 'U';
    const int lwork = static_cast<int>(work.size()), liwork = static_cast<int>(self.iwork.size());
    const T vl = 0, vu = 0;
    ssyevr_(&jobz, &range, &uplo, &n, hmat.data(), &n, &vl, &vu, &il, &iu, &abstol, &found, eval.data(), bcopy.data(),
            &n, self.isuppz.data(), work.data(), &lwork, self.iwork.data(), &liwork, &info, 1, 1, 1);
  }
  lumeno_lapack_sygvr::handle_info(info);

  // C = U^-1 Y for the columns found: the product with X, or the solve with the parked factor, whose
  // transpose L = U^T is now the lower triangle of hmat.
  auto y = vorn::block(ymat, 1, n, 1, found);
  if constexpr (std::is_same_v<T, double>) {
    const bool sc = kept_factor && self.overlap_vectors && found >= 1 && (!inverse || self.dupper.has_extents(n, n));
    // The eigen-solver's steps have used the lent scratch: the packed factor is expanded there again.
    if (packed && (sc || single)) expand_upper(n, self.dpacked, fview);
    if (!sc) {
      self.doverlap.deallocate();  // none of an earlier solve stays behind
    } else {
      // S C = U^T Y, U the factor itself or its copy beside X.
      self.doverlap.resize_for_overwrite(n, found);
      std::copy(ymat.data(), ymat.data() + std::int64_t{n} * found, self.doverlap.data());
      auto sy = vorn::block(self.doverlap, 1, n, 1, found);
      vrn_la_level3::la_trmm(inverse ? self.dupper.view() : fview, sy, 'L', 'U', 'T', 'N');
    }
  }
  if (inverse) {
    vrn_la_level3::la_trmm(fview, y, 'L', 'U', 'N', 'N');
  } else if (single) {
    vrn_la_level3::la_trsm(fview, y, 'L', 'U', 'N', 'N');
  } else {
    for (int i = 1; i <= n; ++i) hmat(i, i) = diag(i);
    if constexpr (std::is_same_v<T, float>)
      vrn_la_level3::la_trsm_rsp(hmat, y, 'L', 'L', 'T', 'N');
    else
      vrn_la_level3::la_trsm_rdp(hmat, y, 'L', 'L', 'T', 'N');
  }

  const std::int64_t filled = std::int64_t{n} * found;
  if (!single) std::copy(bcopy.data(), bcopy.data() + filled, hmat.data());
  std::fill(hmat.data() + filled, hmat.data() + std::int64_t{n} * n, T(0));
}

// The divide-and-conquer solve of either precision.
template <class T>
void sygvd_solve(lumeno_lapack_sygvd::sygvd_solver& self, farray_view<T, 2> hmat, farray_view<const T, 2> bmat,
                 farray_view<T, 1> eval, farray<T, 1>& work, farray<T, 2>& bcopy) {
  if (self.n == 0) self.n = static_cast<int>(hmat.extent(1));
  const int n = self.n;
  check_shapes<T>(n, hmat, bmat, eval);
  if (n == 0) return;  // an empty problem: nothing to compute, and LAPACK would refuse LDA = 0

  // The minimum lengths LAPACK prescribes for xSYGVD with eigenvectors.
  const std::int64_t nn = n;
  allocate_once(work, 1 + 6 * nn + 2 * nn * nn);
  allocate_once(self.iwork, 3 + 5 * nn);
  copy_matrix(bmat, bcopy);

  const int itype = 1;
  const char jobz = 'v', uplo = 'u';
  const int lwork = static_cast<int>(std::min<std::int64_t>(work.size(), INT32_MAX));
  const int liwork = static_cast<int>(self.iwork.size());
  int info = 0;
  vorn::blas_args::pick_real<T>(ssygvd_, dsygvd_)(&itype, &jobz, &uplo, &n, hmat.data(), &n, bcopy.data(), &n, eval.data(),
                                         work.data(), &lwork, self.iwork.data(), &liwork, &info, 1, 1);
  lumeno_lapack_sygvd::handle_info(info);
}

// A column-major block for LAPACK: the matrix itself when contiguous, else a copy put back after.
template <class T, class F>
void on_contiguous(farray_view<T, 2> a, F&& f) {
  vorn::blas_args::contiguous_block<farray_view<T, 2>> block(a);
  f(block.data(), vorn::blas_args::leading(a.extent(1)));
  block.put_back();
}

}  // namespace

namespace lumeno_lapack_sygvr {

void sygvr_solver::solve_dp(farray_view<double, 2> hmat, farray_view<const double, 2> bmat,
                            farray_view<double, 1> eval) {
  sygvr_solve<double>(*this, hmat, bmat, eval, dwork, dbmat, ddiag, dlamch_s(), keep_factor ? &dfactor : nullptr);
}

void sygvr_solver::solve_sp(farray_view<float, 2> hmat, farray_view<const float, 2> bmat, farray_view<float, 1> eval) {
  sygvr_solve<float>(*this, hmat, bmat, eval, swork, sbmat, sdiag, slamch_s());
}

void new_sygvr(sygvr_solver& self, int ndim, std::optional<int> nev) {
  self = sygvr_solver{};
  self.n = ndim;
  self.nev = nev.value_or(ndim);
}

std::int64_t divide_and_conquer_scratch(int n) { return 1 + 4 * std::int64_t{n} + std::int64_t{n} * n; }

int query(int n, char uplo, char prec, bool divide_and_conquer) {
  const int ispec = 1, unused = -1;
  const std::string trd = std::string(1, prec) + "SYTRD", mtr = std::string(1, prec) + "ORMTR";
  const int nb = std::max(ilaenv_(&ispec, trd.c_str(), &uplo, &n, &unused, &unused, &unused, trd.size(), 1),
                          ilaenv_(&ispec, mtr.c_str(), &uplo, &n, &unused, &unused, &unused, mtr.size(), 1));
  const std::int64_t nn = n;
  // Double precision: tau, d, e and their copies (5 n), then the divide-and-conquer solver's
  // scratch with eigenvectors (1 + 4 n + n^2).
  std::int64_t dc = prec == 'D' ? 5 * nn + divide_and_conquer_scratch(n) : 1;
  // With the divide-and-conquer scratch lent, the other steps keep the room the whole workspace
  // leaves them up to what their blocked forms use (the reduction n nb, the back-transformation at
  // most 64 n plus its block reflector's 4160), so that they take the same blocking and give the
  // same numbers.
  if (!divide_and_conquer && prec == 'D') dc = std::min(dc, 5 * nn + std::max(21 * nn, 64 * nn + 4160));
  return static_cast<int>(std::max({std::int64_t{1}, 26 * nn, (nb + 1) * nn, dc}));
}

std::int64_t single_standard_work(int n) {
  const int ispec = 1, unused = -1;
  const char uplo = 'U';
  const int nb = std::max(ilaenv_(&ispec, "SSYTRD", &uplo, &n, &unused, &unused, &unused, 6, 1),
                          ilaenv_(&ispec, "SORMTR", &uplo, &n, &unused, &unused, &unused, 6, 1));
  const std::int64_t nn = n;
  // the eigenvalues, tau, d, e and their copies, then the steps' scratch (the representation
  // solver 18 n, bisection and inverse iteration 5 n, the reduction n nb, the back-transformation
  // n nb plus its block reflector's 4160)
  return 6 * nn + std::max({26 * nn, (nb + 1) * nn, 64 * nn + 4160});
}

float slamch_s() { return 0x1p-126f; }
double dlamch_s() { return 0x1p-1022; }

void handle_info(int info) {
  if (info == 0) return;
  // The stop message is printed as a free-format line, which adds the leading blank again.
  vorn::stop(vorn::ff::list("(sygvr) failed to solve eigenvalue problem.", info).substr(1));
}

}  // namespace lumeno_lapack_sygvr

namespace lumeno_lapack_potrf {

void wrap_dpotrf(farray_view<double, 2> amat, int& info, char uplo) {
  const int n = static_cast<int>(amat.extent(2));
  on_contiguous(amat, [&](double* a, int lda) { dpotrf_(&uplo, &n, a, &lda, &info, 1); });
}

void wrap_spotrf(farray_view<float, 2> amat, int& info, char uplo) {
  const int n = static_cast<int>(amat.extent(2));
  on_contiguous(amat, [&](float* a, int lda) { spotrf_(&uplo, &n, a, &lda, &info, 1); });
}

}  // namespace lumeno_lapack_potrf

namespace lumeno_lapack_sygst {

namespace {

template <class T>
void sygst(farray_view<T, 2> amat, farray_view<const T, 2> bmat, int& info, int itype, char uplo) {
  const int n = static_cast<int>(amat.extent(2));
  vorn::blas_args::contiguous_block<farray_view<const T, 2>> b(bmat);
  const int ldb = vorn::blas_args::leading(bmat.extent(1));
  on_contiguous(amat, [&](T* a, int lda) {
    vorn::blas_args::pick_real<T>(ssygst_, dsygst_)(&itype, &uplo, &n, a, &lda, b.data(), &ldb, &info, 1);
  });
}

}  // namespace

void wrap_dsygst(farray_view<double, 2> amat, farray_view<const double, 2> bmat, int& info, int itype, char uplo) {
  sygst(amat, bmat, info, itype, uplo);
}

void wrap_ssygst(farray_view<float, 2> amat, farray_view<const float, 2> bmat, int& info, int itype, char uplo) {
  sygst(amat, bmat, info, itype, uplo);
}

}  // namespace lumeno_lapack_sygst

namespace lumeno_lapack_sygvd {

void sygvd_solver::solve_dp(farray_view<double, 2> hmat, farray_view<const double, 2> bmat,
                            farray_view<double, 1> eval) {
  sygvd_solve<double>(*this, hmat, bmat, eval, dwork, dbmat);
}

void sygvd_solver::solve_sp(farray_view<float, 2> hmat, farray_view<const float, 2> bmat, farray_view<float, 1> eval) {
  sygvd_solve<float>(*this, hmat, bmat, eval, swork, sbmat);
}

void new_sygvd(sygvd_solver& self, int ndim) {
  self = sygvd_solver{};
  self.n = ndim;
}

// A failed solve leaves hmat and eval as LAPACK left them, no eigenpairs to go on with: the run
// ends, as with the selected-eigenpair solver.
void handle_info(int info) {
  if (info == 0) return;
  // The stop message is printed as a free-format line, which adds the leading blank again.
  vorn::stop(vorn::ff::list("(sygvd) failed to solve eigenvalue problem.", info).substr(1));
}

}  // namespace lumeno_lapack_sygvd

namespace lumeno_lapack_solver {

void lapack_solver::new_(lumeno_scf_solver::solver_slot& solver, int ndim, std::optional<int> nev) const {
  solver.reset();
  if (algorithm == 1) {
    auto s = std::make_unique<lumeno_lapack_sygvd::sygvd_solver>();
    lumeno_lapack_sygvd::new_sygvd(*s, ndim);
    solver = std::move(s);
  } else if (algorithm == 2) {
    auto s = std::make_unique<lumeno_lapack_sygvr::sygvr_solver>();
    lumeno_lapack_sygvr::new_sygvr(*s, ndim, nev);
    solver = std::move(s);
  }
}

void lapack_solver::delete_(lumeno_scf_solver::solver_slot& solver) const { solver.reset(); }

}  // namespace lumeno_lapack_solver
