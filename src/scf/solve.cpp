// The diagonalisation step of the SCF and the density matrices.
#include "scf/solve.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "driver/packed.hpp"
#include "driver/sort.hpp"
#include "scf/fermi.hpp"
#include "scf/lumeno_solver.hpp"

namespace vorn {

namespace {

constexpr double smearing_threshold_kelvin = 1e-6;  // Fermi smearing above this temperature
constexpr double zero_energy_threshold = 1e-8;      // a previous orbital energy below counts as zero
constexpr int orbitals_above_homo = 10;             // orbitals computed above the reference HOMO
constexpr int orbitals_above_homo_sp = 3;           // the same in single precision

// Matrix s of a per-channel (ndim, ndim, nspin) array.
farray_view<double, 2> channel(farray<double, 3>& a, int s) {
  return farray_view<double, 2>(a.ptr(1, 1, s), {a.extent(1), a.extent(2)});
}

// Matrices go to BLAS with leading dimension ndim.
template <class V>
void require_square([[maybe_unused]] const V& a, [[maybe_unused]] int ndim, [[maybe_unused]] const char* what) {
#ifdef VORN_BOUNDS_CHECK
  if (a.extent(1) != ndim || a.extent(2) != ndim || !a.contiguous())
    throw std::invalid_argument(std::string(what) + ": a contiguous ndim x ndim matrix is needed");
#endif
}

void copy_matrix(farray_view<const double, 2> from, farray_view<double, 2> to) {
  std::copy(from.data(), from.data() + from.size(), to.data());
}

// c := a^T b (transa 'T') or a b ('N'), all ndim x ndim.
void product(char transa, int ndim, const double* a, const double* b, double* c) {
  const char transb = 'N';
  const double one = 1.0, zero = 0.0;
  dgemm_(&transa, &transb, &ndim, &ndim, &ndim, &one, a, &ndim, b, &ndim, &zero, c, &ndim, 1, 1);
}

// The m lowest eigenpairs of F C = S C e by one expert-driver call (workspace query first); F and S
// are destroyed. Columns m+1..ndim of the orbitals are zeroed, so that they carry nothing into the
// density. Returns LAPACK's INFO.
int expert_driver_solve(int ndim, int m, farray<double, 2>& f, farray<double, 2>& s, double abstol,
                        farray_view<double, 1> w, farray_view<double, 2> z) {
  const int itype = 1, il = 1, iu = m;
  const char jobz = 'V', range = 'I', uplo = 'U';
  const double vl = 0.0, vu = 0.0;
  farray<int, 1> iwork(5 * ndim), ifail(ndim);
  int found = 0, info = 0, lwork = -1;
  double optimum = 0.0;
  dsygvx_(&itype, &jobz, &range, &uplo, &ndim, f.data(), &ndim, s.data(), &ndim, &vl, &vu, &il, &iu, &abstol, &found,
          w.data(), z.data(), &ndim, &optimum, &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
  if (info != 0) return info;
  lwork = static_cast<int>(optimum);
  farray<double, 1> work(std::max(1, lwork));
  dsygvx_(&itype, &jobz, &range, &uplo, &ndim, f.data(), &ndim, s.data(), &ndim, &vl, &vu, &il, &iu, &abstol, &found,
          w.data(), z.data(), &ndim, work.data(), &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
  std::fill(z.data() + std::int64_t{ndim} * m, z.data() + std::int64_t{ndim} * ndim, 0.0);
  return info;
}

// All eigenpairs of the symmetric matrix a (upper triangle) by divide and conquer, eigenvectors
// into a. Returns LAPACK's INFO.
int symmetric_solve(int ndim, farray<double, 2>& a, farray_view<double, 1> w) {
  const char jobz = 'V', uplo = 'U';
  int lwork = -1, liwork = -1, info = 0, ioptimum = 0;
  double optimum = 0.0;
  dsyevd_(&jobz, &uplo, &ndim, a.data(), &ndim, w.data(), &optimum, &lwork, &ioptimum, &liwork, &info, 1, 1);
  if (info != 0) return info;
  lwork = static_cast<int>(optimum), liwork = ioptimum;
  farray<double, 1> work(std::max(1, lwork));
  farray<int, 1> iwork(std::max(1, liwork));
  dsyevd_(&jobz, &uplo, &ndim, a.data(), &ndim, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
  return info;
}

// The Fock matrix f (full) in the basis of the previous orbitals cold, F' = Cold^T F Cold, with the
// level shift on the diagonal of the previous orbitals at the sorted positions ihomo+1..ndim of
// diag(F') whose previous energies eold are not zero; F' replaces f. t is ndim x ndim scratch.
void shifted_fock(int ndim, int ihomo, double lshift, farray<double, 2>& f, farray_view<const double, 2> cold,
                  farray_view<const double, 1> eold, farray<double, 2>& t) {
  const char side = 'L', uplo = 'L';
  const double one = 1.0, zero = 0.0;
  dsymm_(&side, &uplo, &ndim, &ndim, &one, f.data(), &ndim, cold.data(), &ndim, &zero, t.data(), &ndim, 1, 1);
  product('T', ndim, cold.data(), t.data(), f.data());

  farray<double, 1> d(ndim);
  farray<int, 1> idx(ndim);
  for (int j = 1; j <= ndim; ++j) d(j) = f(j, j), idx(j) = j;
  qsort(d, 1, ndim, idx);
  for (int k = std::max(ihomo + 1, 1); k <= ndim; ++k) {
    const int j = idx(k);
    if (std::fabs(eold(j)) > zero_energy_threshold) f(j, j) += lshift;
  }
}

// Occupations of greatest overlap with the occupied reference orbitals, channel s: the nref new
// orbitals j of largest w(j) = sum over occupied reference orbitals i of |(Cref^T S C)(i, j)|.
void max_overlap_occupations(int ndim, int s, const farray<double, 1>& spk, const farray<double, 2>& occ_ref,
                             farray<double, 3>& cmo_ref, farray<double, 3>& cmo, farray<double, 2>& focc,
                             farray<double, 2>& work1, farray<double, 2>& work2) {
  double total = 0.0;
  for (int i = 1; i <= ndim; ++i) total += occ_ref(i, s);
  const int nref = static_cast<int>(total);

  auto cref = channel(cmo_ref, s), cnew = channel(cmo, s);
  align_phase_pair(cref, cnew, ndim, ndim);

  // O = Cref^T S C
  blowsym(ndim, spk, work1);
  product('T', ndim, cref.data(), work1.data(), work2.data());
  product('N', ndim, work2.data(), cnew.data(), work1.data());

  farray<double, 1> w(ndim), sorted(ndim);
  for (int j = 1; j <= ndim; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= ndim; ++i)
      if (occ_ref(i, s) > 0.0) sum += std::fabs(work1(i, j));
    w(j) = sorted(j) = sum;
  }
  qqsort(sorted, 1, ndim);
  const double threshold = nref >= ndim ? -std::numeric_limits<double>::infinity() : sorted(ndim - nref);
  double change = 0.0;
  for (int j = 1; j <= ndim; ++j) {
    focc(j, s) = w(j) > threshold ? 1.0 : 0.0;
    change += std::fabs(focc(j, s) - occ_ref(j, s));
  }
  if (change > 0.0) print("Warning: MOM occupations differ from initial occupations");
}

// P = C diag(f) C^T in the precision T of C over the orbitals up to the last one with a non-zero
// occupation (those above add exact zeros, and in an SCF step they are most of the basis), as one
// level-3 product: the symmetric rank-k update P = X X^T with X(:, i) = sqrt(f_i) C(:, i), half the
// work of a general product and exactly symmetric, its upper triangle mirrored into the lower. A
// negative occupation, which no occupation scheme gives, takes the general product P = C W^T with
// W(:, i) = f_i C(:, i). Each scaled coefficient is formed in double precision.
// With upper_only (the SCF step, which packs the upper triangle) the mirroring is left out. The
// scaled coefficients go to w, which the SCF step keeps from one call to the next; factor_columns
// (when given) is set to k when P = W W^T, to -1 otherwise. With sc (ndim x sc_columns, the
// products S C of the first orbitals) and P = W W^T over k <= sc_columns orbitals, ws receives
// S W, the columns of sc scaled alike; else ws is emptied.
template <class T>
void density(int ndim, farray_view<const double, 1> occv, farray_view<const T, 2> cmo, farray_view<T, 2> pfull,
             farray<T, 2>& w, bool upper_only = false, int* factor_columns = nullptr, const double* sc = nullptr,
             int sc_columns = 0, farray<double, 2>* ws = nullptr) {
  if (factor_columns) *factor_columns = -1;
  if (ndim < 1) return;
  require_square(cmo, ndim, "dmat");
  require_square(pfull, ndim, "dmat");
  int k = ndim;
  while (k > 0 && occv(k) == 0.0) --k;
  bool rank_k = true;
  for (int i = 1; i <= k; ++i) rank_k = rank_k && occv(i) >= 0.0;

  w.resize_for_overwrite(ndim, std::max(k, 1));  // the columns 1..k that the product reads are written here
  for (int i = 1; i <= k; ++i) {
    const double scale = rank_k ? std::sqrt(occv(i)) : occv(i);
    for (int mu = 1; mu <= ndim; ++mu) w(mu, i) = static_cast<T>(double(cmo(mu, i)) * scale);
  }
  const char uplo = 'U', notrans = 'N', trans = 'T';
  const T one = 1, zero = 0;
  if (rank_k && factor_columns) *factor_columns = k;
  if constexpr (std::is_same_v<T, double>) {
    if (rank_k && ws && sc && k >= 1 && k <= sc_columns) {
      ws->resize_for_overwrite(ndim, k);
      for (int i = 1; i <= k; ++i) {
        const double scale = std::sqrt(occv(i));
        const double* from = sc + std::int64_t{ndim} * (i - 1);
        for (int mu = 1; mu <= ndim; ++mu) (*ws)(mu, i) = from[mu - 1] * scale;
      }
    } else if (ws) {
      ws->deallocate();
    }
  }
  if (rank_k) {
    if constexpr (std::is_same_v<T, float>)
      ssyrk_(&uplo, &notrans, &ndim, &k, &one, w.data(), &ndim, &zero, pfull.data(), &ndim, 1, 1);
    else
      dsyrk_(&uplo, &notrans, &ndim, &k, &one, w.data(), &ndim, &zero, pfull.data(), &ndim, 1, 1);
    if (!upper_only)
      for (int j = 1; j <= ndim; ++j)
        for (int i = j + 1; i <= ndim; ++i) pfull(i, j) = pfull(j, i);
  } else if constexpr (std::is_same_v<T, float>) {
    sgemm_(&notrans, &trans, &ndim, &ndim, &k, &one, cmo.data(), &ndim, w.data(), &ndim, &zero, pfull.data(), &ndim,
           1, 1);
  } else {
    dgemm_(&notrans, &trans, &ndim, &ndim, &k, &one, cmo.data(), &ndim, w.data(), &ndim, &zero, pfull.data(), &ndim,
           1, 1);
  }
}

}  // namespace

void solve(int n, int ndim, int nel, int nopen, int nspin, int ihomo, double tel, farray<double, 2>& focc,
           const farray<double, 2>& fpk, const farray<double, 1>& spk, farray<double, 2>& ppk, farray<double, 3>& cmo,
           farray<double, 2>& eig, double& ets, bool& allroots, bool lsh_on, double lshift, int diag_kind,
           const farray<double, 2>& occ_ref, farray<double, 3>& cmo_ref, bool mom, bool& fail, bool* smear_bisection,
           solve_workspace* kept) {
  fail = false;
  if (smear_bisection) *smear_bisection = false;
  const double abstol = 2.0 * dlamch_("S", 1);
  const int m = (n == 1 || lsh_on) ? ndim : std::min(ihomo + orbitals_above_homo, ndim);
  const bool shift_route = lsh_on && allroots;

  // The solver objects leave the orbitals in place of the Fock matrix, so there F is expanded into
  // cmo directly; the other routes need F of its own.
  solve_workspace local;
  solve_workspace& ws = kept ? *kept : local;
  farray<double, 2>& sfull = ws.sfull;
  sfull.resize_for_overwrite(ndim, ndim);  // written before it is read: the overlap, the density
  farray<double, 2> ffull;
  if (shift_route || diag_kind == 0) ffull.allocate(ndim, ndim);
  farray<double, 3> cold;
  farray<double, 2> scratch;
  if (shift_route || mom) scratch.allocate(ndim, ndim);
  if (shift_route) cold.allocate(ndim, ndim, nspin);
  lumeno_lapack_solver::lapack_solver factory;
  factory.algorithm = 2;
  lumeno_scf_solver::solver_slot& solver = ws.solver;

  for (int s = 1; s <= nspin && ndim > 0; ++s) {
    auto cmo_s = channel(cmo, s);
    auto eig_s = column(eig, s);
    if (!shift_route) {
      if (diag_kind == 0) {
        blowsym(ndim, spk, sfull);
        blowsym(ndim, column(fpk, s), ffull);
        print("sygvx");
        const int info = expert_driver_solve(ndim, m, ffull, sfull, abstol, eig_s, cmo_s);
        if (info != 0) {
          fail = true;
          print("diag error : ", info);
          return;
        }
      } else {
        blowsym(ndim, column(fpk, s), cmo_s);
        if (!kept || !solver || ws.solver_order != ndim || ws.solver_count != m) {
          factory.new_(solver, ndim, m);
          ws.solver_order = ndim, ws.solver_count = m;
          // The overlap stays the same over the iterations of the SCF that keeps this workspace.
          if (kept) static_cast<lumeno_lapack_sygvr::sygvr_solver&>(*solver).keep_factor = true;
        }
        // A solver that keeps the overlap's factor from an earlier call does not read the overlap.
        auto& sygvr = static_cast<lumeno_lapack_sygvr::sygvr_solver&>(*solver);
        sygvr.overlap_vectors = kept && ws.overlap_vectors && !mom;  // occupations by overlap flip signs of C
        sygvr.standard_in_single = kept && ws.single_precision;
        if (!kept || !sygvr.factor_ready) blowsym(ndim, spk, sfull);
        // A solver that keeps the factor forms its eigenvectors in the step's scratch matrix and
        // works in its scratch for the divide-and-conquer step; both are handed back however the
        // solve ends.
        struct lent {
          farray<double, 2>* a = nullptr;
          farray<double, 2>* b = nullptr;
          lumeno_lapack_sygvr::sygvr_solver* solver = nullptr;
          ~lent() {
            if (a) std::swap(*a, *b);
            if (solver) solver->dc_scratch = nullptr, solver->dc_length = 0;
          }
        } vectors{kept ? &sygvr.dbmat : nullptr, &ws.vectors, kept ? &sygvr : nullptr};
        if (kept) {
          std::swap(sygvr.dbmat, ws.vectors);
          ws.dc_scratch.resize_for_overwrite(ndim, ndim + 5);
          sygvr.dc_scratch = ws.dc_scratch.data(), sygvr.dc_length = ws.dc_scratch.size();
        }
        solver->solve_dp(cmo_s, sfull.view(), eig_s);
      }
      for (int i = m + 1; i <= ndim; ++i) eig(i, s) = uncomputed_orbital_energy;
    } else {
      auto cold_s = channel(cold, s);
      blowsym(ndim, column(fpk, s), ffull);
      copy_matrix(cmo_s, cold_s);
      shifted_fock(ndim, ihomo, lshift, ffull, cold_s, eig_s, scratch);
      const int info = symmetric_solve(ndim, ffull, eig_s);
      copy_matrix(ffull.view(), cmo_s);
      if (info != 0) {
        fail = true;
        print("diag error : ", info);
        return;
      }
    }
  }

  if (!mom) {
    int ihomoa = 0, ihomob = 0;
    if (nel < 1) {
      focc.fill(0.0);
    } else {
      occu(ndim, nel, nopen, ihomoa, ihomob, column(focc, 1), column(focc, 2));
    }
    double ets_alpha = 0.0, ets_beta = 0.0, fod = 0.0, efermi = 0.0;
    bool bisected = false;
    if (tel > smearing_threshold_kelvin) {
      if (1 <= ihomoa && ihomoa < ndim)
        bisected |= fermismear(false, ndim, ihomoa, tel, column(eig, 1), column(focc, 1), fod, efermi, ets_alpha);
      if (1 <= ihomob && ihomob < ndim)
        bisected |= fermismear(false, ndim, ihomob, tel, column(eig, nspin == 1 ? 1 : 2), column(focc, 2), fod,
                               efermi, ets_beta);
    }
    ets = ets_alpha + ets_beta;
    if (smear_bisection) *smear_bisection = bisected;
  } else {
    focc.fill(0.0);
    for (int s = 1; s <= nspin && ndim > 0; ++s)
      max_overlap_occupations(ndim, s, spk, occ_ref, cmo_ref, cmo, focc, sfull, scratch);
    ets = 0.0;
  }

  // New orbitals of the level-shift route: C = Cold U.
  if (shift_route) {
    for (int s = 1; s <= nspin && ndim > 0; ++s) {
      auto cmo_s = channel(cmo, s);
      product('N', ndim, channel(cold, s).data(), cmo_s.data(), scratch.data());
      copy_matrix(scratch.view(), cmo_s);
    }
  }

  // Densities; one channel carries the total occupation.
  farray<double, 2>& pfull = sfull;
  if (nspin == 1)
    for (int i = 1; i <= ndim; ++i) focc(i, 1) += focc(i, 2);
  ws.factor_columns = {-1, -1};
  // S C of this step's orbitals, where the kept solver formed it (not on the level-shift route).
  const farray<double, 2>* sc = nullptr;
  if (kept && solver && !shift_route && diag_kind != 0) {
    const auto& kept_solver = static_cast<const lumeno_lapack_sygvr::sygvr_solver&>(*solver);
    if (kept_solver.overlap_vectors && kept_solver.doverlap.extent(1) == ndim) sc = &kept_solver.doverlap;
  }
  ws.density_change = 0.0;
  for (int s = 1; s <= nspin && ndim > 0; ++s) {
    // The solver's S C is that of the last channel solved: the first channel's is gone with two.
    const bool own = sc && (nspin == 1 || s == nspin);
    density<double>(ndim, column(focc, s), channel(cmo, s), pfull.view(), ws.scaled[s - 1], true,
                    &ws.factor_columns[s - 1], own ? sc->data() : nullptr,
                    own ? static_cast<int>(sc->extent(2)) : 0, &ws.scaled_overlap[s - 1]);  // dmat, upper triangle
    // Column i (rows 1..i) of the full density is row i of the packed one, which holds the density
    // the step started from until it is overwritten here.
    double& change = ws.density_change;
    double* p = column(ppk, s).data();
    for (std::int64_t i = 1, k = 0; i <= ndim; ++i) {
      const double* col = pfull.ptr(1, static_cast<int>(i));
      for (std::int64_t j = 0; j < i; ++j, ++k) {
        const double d = col[j] - p[k];
        change += d * d;
        p[k] = col[j];
      }
    }
  }
  allroots = m == ndim;
}

void remove_lshift(int ndim, int nspin, int ihomo, double lshift, farray<double, 2>& eig) {
  for (int s = 1; s <= nspin; ++s)
    for (int i = std::max(ihomo + 1, 1); i <= ndim; ++i) eig(i, s) -= lshift;
}

void align_phase_pair(farray_view<double, 2> cref, farray_view<double, 2> cnew, int nrow, int ncol) {
  if (nrow < 1 || ncol < 1) return;
  for (int j = 1; j <= ncol; ++j) {
    int r = 1;
    for (int i = 2; i <= nrow; ++i)
      if (std::fabs(cref(i, j)) > std::fabs(cref(r, j))) r = i;
    if (cref(r, j) < 0.0)
      for (int i = 1; i <= nrow; ++i) cref(i, j) = -cref(i, j);
    if (cnew(r, j) < 0.0)
      for (int i = 1; i <= nrow; ++i) cnew(i, j) = -cnew(i, j);
  }
}


void dmat(int ndim, farray_view<const double, 1> occv, farray_view<const double, 2> cmo, farray_view<double, 2> pfull) {
  farray<double, 2> w;
  density<double>(ndim, occv, cmo, pfull, w);
}

void dmat4(int ndim, farray_view<const double, 1> occv, farray_view<const float, 2> cmo4,
           farray_view<float, 2> pfull4) {
  farray<float, 2> w;
  density<float>(ndim, occv, cmo4, pfull4, w);
}

void addsym(int n, double scal, farray_view<const double, 1> apk, farray_view<const double, 1> bpk,
            farray_view<double, 1> cpk) {
  const std::int64_t npack = n > 0 ? packed_size(n) : 0;
  for (std::int64_t k = 1; k <= npack; ++k) cpk(k) = bpk(k) * scal + apk(k);
}

void adddsym(int n, double scal, farray_view<const double, 1> apk, farray_view<double, 1> bpk) {
  const std::int64_t npack = n > 0 ? packed_size(n) : 0;
  for (std::int64_t k = 1; k <= npack; ++k) bpk(k) = apk(k) * scal + bpk(k);
}

void solve4(int ndim, int nel, int nopen, int ihomo, double tel, farray<double, 1>& focc, const farray<double, 1>& fpk,
            const farray<double, 1>& spk, farray<double, 1>& ppk, farray<double, 1>& eig, double& ets, bool& fail) {
  fail = false;
  farray<float, 2> f4(ndim, ndim), s4(ndim, ndim), c4(ndim, ndim);
  blowsym84(ndim, fpk, f4);
  blowsym84(ndim, spk, s4);
  const int m = std::min(ihomo + orbitals_above_homo_sp, ndim);

  // The m lowest eigenpairs by the single-precision expert driver (workspace query first).
  farray<float, 1> e4(ndim);
  {
    const int itype = 1, il = 1, iu = m;
    const char jobz = 'V', range = 'I', uplo = 'U';
    const float vl = 0.0f, vu = 0.0f, abstol = 1e-12f;
    farray<int, 1> iwork(5 * ndim), ifail(ndim);
    int found = 0, info = 0, lwork = -1;
    const int ld = std::max(1, ndim);
    float optimum = 0.0f;
    ssygvx_(&itype, &jobz, &range, &uplo, &ndim, f4.data(), &ld, s4.data(), &ld, &vl, &vu, &il, &iu, &abstol, &found,
            e4.data(), c4.data(), &ld, &optimum, &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
    if (info == 0) {
      lwork = static_cast<int>(optimum);
      farray<float, 1> work(std::max(1, lwork));
      ssygvx_(&itype, &jobz, &range, &uplo, &ndim, f4.data(), &ld, s4.data(), &ld, &vl, &vu, &il, &iu, &abstol,
              &found, e4.data(), c4.data(), &ld, work.data(), &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
    }
    if (info != 0) {
      fail = true;
      print(info);
      return;
    }
  }
  for (int i = m + 1; i <= ndim; ++i) e4(i) = float(uncomputed_orbital_energy);
  for (int i = 1; i <= ndim; ++i) eig(i) = e4(i);

  farray<double, 1> focca(ndim), foccb(ndim);
  int ihomoa = 0, ihomob = 0;
  if (nel >= 1) occu(ndim, nel, nopen, ihomoa, ihomob, focca.view(), foccb.view());
  double ets_alpha = 0.0, ets_beta = 0.0, fod = 0.0, efermi = 0.0;
  if (tel > 0.0) {
    if (1 <= ihomoa && ihomoa < ndim) fermismear(false, ndim, ihomoa, tel, eig.view(), focca.view(), fod, efermi, ets_alpha);
    if (1 <= ihomob && ihomob < ndim) fermismear(false, ndim, ihomob, tel, eig.view(), foccb.view(), fod, efermi, ets_beta);
  }
  for (int i = 1; i <= ndim; ++i) focc(i) = focca(i) + foccb(i);
  ets = ets_alpha + ets_beta;

  farray<float, 2>& p4 = f4;
  dmat4(ndim, focc.view(), c4.view(), p4.view());
  packsym48(ndim, p4, ppk);
}

}  // namespace vorn
