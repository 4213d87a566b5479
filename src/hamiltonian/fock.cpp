// Exchange-type Fock term in the Mulliken approximation of the two-electron integrals.
#include "hamiltonian/fock.hpp"

#include <algorithm>
#include <type_traits>

#include "common/blas_lapack.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

// C = alpha A B + beta C, all n x n.
void gemm(int n, double alpha, const double* a, const double* b, double beta, double* c) {
  const int ld = std::max(1, n);
  dgemm_("N", "N", &n, &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}
void gemm(int n, float alpha, const float* a, const float* b, float beta, float* c) {
  const int ld = std::max(1, n);
  sgemm_("N", "N", &n, &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}

// Column j of the kernel W (n values): the full matrix's own column, or the shell-pair values spread
// over the AOs of their shells into buf.
struct full_kernel {
  const farray<double, 2>& W;
  const double* column(int j, std::vector<double>&) const { return W.ptr(1, j); }
};
struct shell_kernel {
  const shell_pair_kernel& W;
  int nsh;
  int shell_of(int j) const {
    return static_cast<int>(std::upper_bound(W.first_ao.begin(), W.first_ao.end(), j) - W.first_ao.begin());
  }
  const double* column(int j, std::vector<double>& buf) const {
    const int sj = shell_of(j);
    double* out = buf.data() - 1;  // 1-based AOs
    for (int si = 1; si <= nsh; ++si) {
      const double v = W.values(lin(si, sj));
      for (int mu = W.first_ao[si - 1]; mu < W.first_ao[si]; ++mu) out[mu] = v;
    }
    return buf.data();
  }
};

// The overlap's blocks of zeros: a block of panels I, J (overlap_panel AOs each) whose elements are
// all zero contributes nothing to a product with S. With most blocks non-zero (small and compact
// molecules) the plain products are used.
void find_overlap_blocks(int n, exchange_scratch& x) {
  const int np = (n + overlap_panel - 1) / overlap_panel;
  x.panels = np;
  x.nonzero_blocks.assign(static_cast<std::size_t>(np) * np, 0);
  int count = 0;
  for (int J = 0; J < np; ++J)
    for (int I = 0; I < np; ++I) {
      const int i0 = I * overlap_panel + 1, i1 = std::min(n, i0 + overlap_panel - 1);
      const int j0 = J * overlap_panel + 1, j1 = std::min(n, j0 + overlap_panel - 1);
      bool nz = false;
      for (int j = j0; j <= j1 && !nz; ++j)
        for (int i = i0; i <= i1; ++i)
          if (x.S()(i, j) != 0.0) {
            nz = true;
            break;
          }
      x.nonzero_blocks[static_cast<std::size_t>(I) + static_cast<std::size_t>(J) * np] = nz;
      count += nz;
    }
  x.sparse = count < 0.7 * np * np;
  x.fill = np > 0 ? double(count) / (double(np) * np) : 1.0;
  x.pattern_ready = true;
}

// C = alpha S M + beta C (left) or alpha M S + beta C (right) over the non-zero blocks of S only,
// S n x n, M and C n x ncol (left) or n x n (right, ncol = n), leading dimension n. The blocks of a
// panel that follow one another without a gap are summed by one DGEMM: a banded overlap then costs
// one product per panel, whose inner dimension spans the band, instead of one per block.
void blocked_product(bool left, int n, const exchange_scratch& x, const double* S, const double* M, double alpha,
                     double beta, double* C, int ncol) {
  const int np = x.panels, ld = std::max(1, n);
  auto first = [](int P) { return P * overlap_panel; };
  auto end = [&](int P) { return std::min(n, first(P) + overlap_panel); };  // one past the panel's last AO
  for (int P = 0; P < np; ++P) {  // the row panel of C (left) or its column panel (right)
    const int mp = end(P) - first(P);
    double b = beta;
    // block (P, Q) of S (left) or (Q, P) (right)
    auto nonzero = [&](int Q) {
      return x.nonzero_blocks[left ? static_cast<std::size_t>(P) + static_cast<std::size_t>(Q) * np
                                   : static_cast<std::size_t>(Q) + static_cast<std::size_t>(P) * np] != 0;
    };
    for (int Q = 0; Q < np;) {
      if (!nonzero(Q)) {
        ++Q;
        continue;
      }
      int last = Q;
      while (last + 1 < np && nonzero(last + 1)) ++last;
      const int q0 = first(Q), mq = end(last) - q0;
      if (left) {
        // C(P, :) += alpha S(P, Q..last) M(Q..last, :)
        dgemm_("N", "N", &mp, &ncol, &mq, &alpha, S + first(P) + std::size_t(q0) * ld, &ld, M + q0, &ld, &b,
               C + first(P), &ld, 1, 1);
      } else {
        // C(:, P) += alpha M(:, Q..last) S(Q..last, P)
        dgemm_("N", "N", &n, &mp, &mq, &alpha, M + std::size_t(q0) * ld, &ld, S + q0 + std::size_t(first(P)) * ld, &ld,
               &b, C + std::size_t(first(P)) * ld, &ld, 1, 1);
      }
      b = 1.0;
      Q = last + 1;
    }
    if (b != 1.0) {  // no block of S reaches this panel: C there is beta C
      for (int k = 0; k < (left ? ncol : mp); ++k)
        for (int r = 0; r < (left ? mp : n); ++r) {
          double& c = left ? C[first(P) + r + std::size_t(k) * ld] : C[r + std::size_t(first(P) + k) * ld];
          c = beta == 0.0 ? 0.0 : beta * c;
        }
    }
  }
}

// The on-site blocks of the n x n matrix a into out (onsite_size() values).
void copy_onsite(const farray<double, 2>& a, double* out) {
  for (int A = 1; A <= bascom::n; ++A) {
    const int first = bascom::aostart(A), last = bascom::aoend(A);
    for (int j = first; j <= last; ++j)
      for (int i = first; i <= last; ++i) *out++ = a(i, j);
  }
}

template <class Packed>
void expand(int n, const Packed& p, farray<double, 2>& full) {
  blowsym(n, p, full);
}
template <class Packed>
void expand(int n, const Packed& p, farray<float, 2>& full) {
  blowsym84(n, p, full);
}

// S M (M with ncol columns; left) and M S (right, ncol = n) with the expanded overlap Sf, over the
// non-zero blocks of S only where S has many blocks of zeros (double precision).
template <class T>
void overlap_product(bool left, int n, const farray<T, 2>& Sf, const exchange_scratch* blocks, T alpha, const T* m,
                     T beta, T* c, int ncol) {
  if constexpr (std::is_same_v<T, double>)
    if (blocks && blocks->sparse) return blocked_product(left, n, *blocks, Sf.data(), m, alpha, beta, c, ncol);
  const int ld = std::max(1, n);
  if (!left) return gemm(n, alpha, m, Sf.data(), beta, c);
  if constexpr (std::is_same_v<T, double>)
    dsymm_("L", "L", &n, &ncol, &alpha, Sf.data(), &ld, m, &ld, &beta, c, &ld, 1, 1);
  else
    ssymm_("L", "L", &n, &ncol, &alpha, Sf.data(), &ld, m, &ld, &beta, c, &ld, 1, 1);
}

// The closing step of one channel from the kernel-scaled Pf = 1/2 P o W, A = (S P) o W and
// B = 1/2 (S P S) o W: K = S Pf S + A S + B (built in B) and Fx = -f/4 (K + K^T), packed; with the
// packed density p given, E += 1/2 sum_ij P_ij Fx_ij over the triangle.
template <class T, class Packed, class PackedOut>
void close_exchange(int n, const farray<T, 2>& Sf, const exchange_scratch* blocks, farray<T, 2>& Pf,
                    farray<T, 2>& A, farray<T, 2>& B, double f, PackedOut&& fx, const Packed* p, double& e) {
  // K = 1/2 S (P o W) S + ((S P) o W) S + 1/2 (S P S) o W, built in B
  overlap_product(true, n, Sf, blocks, T(1), Pf.data(), T(1), A.data(), n);
  overlap_product(false, n, Sf, blocks, T(1), A.data(), T(1), B.data(), n);
  const farray<T, 2>& K = B;
  // Fx = -f/4 (K + K^T), packed; E = 1/2 sum_ij P_ij Fx_ij, summed over the triangle.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      const int ij = lin(i, j);
      fx(ij) = f * static_cast<double>(T(-0.25) * (K(i, j) + K(j, i)));
      if (p) e += (*p)(ij) * fx(ij);
    }
    const int ii = lin(i, i);
    fx(ii) = f * static_cast<double>(T(-0.5) * K(i, i));
    if (p) e += 0.5 * (*p)(ii) * fx(ii);
  }
}

// One density channel in precision T (double, or float for the single-precision twin). Sf is the
// expanded overlap and p the packed density of the channel, Pf, A and B n x n scratch (every element
// written before it is read); on return sp (when given) holds S P and fx (packed, overwritten) the
// Fock term with spin factor f; the channel's energy is added to e. With a factor (double precision
// only) the density is Y Y^T and S P and S P S come from S Y where that costs fewer operations.
// With defer (double precision only) the energy comes from S P and S P S and the closing step is
// left to finish_exchange_fock: fx is not written, and *defer is set.
template <class T, class Kernel, class Packed, class PackedOut>
void exchange_channel(int n, const Kernel& W, std::vector<double>& wbuf, const farray<T, 2>& Sf, const Packed& p,
                      double f, farray<T, 2>& Pf, farray<T, 2>& A, farray<T, 2>& B, T* sp, PackedOut&& fx, double& e,
                      const exchange_scratch* blocks = nullptr, const density_factor* factor = nullptr,
                      double* onsite = nullptr, bool* defer = nullptr) {
  wbuf.resize(static_cast<std::size_t>(n));
  Pf.resize_for_overwrite(n, n), A.resize_for_overwrite(n, n), B.resize_for_overwrite(n, n);
  const bool blocked = blocks && blocks->sparse;
  // A = S P, B = S P S. From the factor: T = S Y (in Pf, or the factor's own), A = T Y^T, B = T T^T, about
  // (2 fill + 3) n^2 k multiplications against 4 fill n^3 for the two products with S, where fill
  // is the part of S the products run over.
  bool from_factor = false;
  if constexpr (std::is_same_v<T, double>) {
    if (factor && factor->y && factor->k >= 1) {
      const double fill = blocked ? blocks->fill : 1.0;
      from_factor = (2.0 * fill + 3.0) * factor->k < 4.0 * fill * n;
    }
    if (from_factor) {
      const int k = factor->k, ld = std::max(1, n);
      const double one = 1.0, zero = 0.0;
      const double* t = factor->sy;
      if (!t) {
        overlap_product(true, n, Sf, blocks, 1.0, factor->y, 0.0, Pf.data(), k);
        t = Pf.data();
      }
      dgemm_("N", "T", &n, &n, &k, &one, t, &ld, factor->y, &ld, &zero, A.data(), &ld, 1, 1);
      dsyrk_("U", "N", &n, &k, &one, t, &ld, &zero, B.data(), &ld, 1, 1);
      for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) B(i, j) = B(j, i);
    }
  }
  expand(n, p, Pf);
  if (!from_factor) {
    overlap_product(true, n, Sf, blocks, T(1), Pf.data(), T(0), A.data(), n);
    overlap_product(false, n, Sf, blocks, T(1), A.data(), T(0), B.data(), n);
  }
  if (sp) std::copy(A.begin(), A.end(), sp);
  if constexpr (std::is_same_v<T, double>)
    if (onsite) copy_onsite(A, onsite);
  // The energy -f/4 sum_ij P_ij K_ij with K as below: the products with S of P o W and (S P) o W
  // enter it as traces, sum_ij W_ij (P_ij (S P S)_ij + (S P)_ij (S P)_ji) (W, P and S symmetric).
  if constexpr (std::is_same_v<T, double>) {
    if (defer) {
      double t = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double* w = W.column(j, wbuf) - 1;
        for (int i = 1; i <= n; ++i) t += w[i] * (Pf(i, j) * B(i, j) + A(i, j) * A(j, i));
      }
      e += -0.25 * f * t;
    }
  }
  // Element-wise kernel products, each formed in double precision:
  //   B = 1/2 (S P S) o W,  A = (S P) o W,  Pf = 1/2 P o W
  for (int j = 1; j <= n; ++j) {
    const double* wj = W.column(j, wbuf) - 1;
    for (int i = 1; i <= n; ++i) {
      const double w = wj[i];
      B(i, j) = static_cast<T>(0.5 * static_cast<double>(B(i, j)) * w);
      A(i, j) = static_cast<T>(static_cast<double>(A(i, j)) * w);
      Pf(i, j) = static_cast<T>(0.5 * static_cast<double>(Pf(i, j)) * w);
    }
  }
  if (defer) {
    *defer = true;
    return;
  }
  close_exchange(n, Sf, blocks, Pf, A, B, f, fx, &p, e);
}

}  // namespace

std::int64_t onsite_size() {
  std::int64_t size = 0;
  for (int A = 1; A <= bascom::n; ++A) {
    const std::int64_t m = bascom::aoend(A) - bascom::aostart(A) + 1;
    size += m * m;
  }
  return size;
}

namespace {

template <class Kernel>
void exchange_term(const Kernel& W, const farray<double, 2>& P, farray<double, 3>& X, farray<double, 2>& Fx, double& E,
                   exchange_scratch& scratch, const density_factor* factors) {
  const int n = bascom::ndim;
  const int nspin = bascom::nspin;
  const double f = nspin == 1 ? 0.5 : 1.0;  // spin factor
  E = 0.0;
  if (n <= 0) return;
  if (!scratch.pattern_ready) find_overlap_blocks(n, scratch);
  if (scratch.onsite_only && !scratch.onsite.has_extents(onsite_size(), nspin))
    scratch.onsite.resize_for_overwrite(onsite_size(), nspin);
  scratch.fock_pending = false;
  const bool defer = scratch.defer_fock && nspin == 1;
  for (int s = 1; s <= nspin; ++s)
    exchange_channel(n, W, scratch.wcol, scratch.S(), column(P, s), f, scratch.Pf, scratch.A, scratch.B,
                     scratch.onsite_only ? nullptr : X.ptr(1, 1, s), column(Fx, s), E, &scratch,
                     factors ? &factors[s - 1] : nullptr, scratch.onsite_only ? scratch.onsite.ptr(1, s) : nullptr,
                     defer ? &scratch.fock_pending : nullptr);
  scratch.pending_f = f;
}

}  // namespace

void setfock_mat(const farray<double, 2>& W, const farray<double, 1>&, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E, exchange_scratch& scratch,
                 const density_factor* factors) {
  exchange_term(full_kernel{W}, P, X, Fx, E, scratch, factors);
}

void setfock_mat(const shell_pair_kernel& W, const farray<double, 1>&, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E, exchange_scratch& scratch,
                 const density_factor* factors) {
  exchange_term(shell_kernel{W, static_cast<int>(W.first_ao.size()) - 1}, P, X, Fx, E, scratch, factors);
}

void finish_exchange_fock(farray<double, 2>& Fx, exchange_scratch& scratch) {
  if (!scratch.fock_pending) return;
  scratch.fock_pending = false;
  double unused = 0.0;
  close_exchange(bascom::ndim, scratch.S(), &scratch, scratch.Pf, scratch.A, scratch.B, scratch.pending_f,
                 column(Fx, 1), static_cast<const farray_view<const double, 1>*>(nullptr), unused);
}

void setfock_mat(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E) {
  exchange_scratch scratch;
  const int n = bascom::ndim;
  if (n > 0) {
    scratch.Sf.resize_for_overwrite(n, n);
    blowsym(n, S, scratch.Sf);
  }
  setfock_mat(W, S, P, X, Fx, E, scratch);
}

void setfock_mat4(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 1>& P,
                  farray<double, 1>& Fx, double& E) {
  const int n = bascom::ndim;
  E = 0.0;
  if (n <= 0) return;
  farray<float, 2> Sf(n, n), Pf, A, B;
  blowsym84(n, S, Sf);
  std::vector<double> wbuf;
  exchange_channel(n, full_kernel{W}, wbuf, Sf, P, 1.0, Pf, A, B, static_cast<float*>(nullptr), Fx, E);
}

}  // namespace vorn
