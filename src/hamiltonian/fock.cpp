// Exchange-type Fock term in the Mulliken approximation of the two-electron integrals.
#include "hamiltonian/fock.hpp"

#include <algorithm>

#include "common/blas_lapack.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

// C = alpha A B + beta C with A symmetric (lower triangle read), all n x n.
void symm(int n, double alpha, const double* a, const double* b, double beta, double* c) {
  const int ld = std::max(1, n);
  dsymm_("L", "L", &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}
void symm(int n, float alpha, const float* a, const float* b, float beta, float* c) {
  const int ld = std::max(1, n);
  ssymm_("L", "L", &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}
// C = alpha A B + beta C, all n x n.
void gemm(int n, double alpha, const double* a, const double* b, double beta, double* c) {
  const int ld = std::max(1, n);
  dgemm_("N", "N", &n, &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}
void gemm(int n, float alpha, const float* a, const float* b, float beta, float* c) {
  const int ld = std::max(1, n);
  sgemm_("N", "N", &n, &n, &n, &alpha, a, &ld, b, &ld, &beta, c, &ld, 1, 1);
}

template <class Packed>
void expand(int n, const Packed& p, farray<double, 2>& full) {
  blowsym(n, p, full);
}
template <class Packed>
void expand(int n, const Packed& p, farray<float, 2>& full) {
  blowsym84(n, p, full);
}

// One density channel in precision T (double, or float for the single-precision twin). Sf is the
// expanded overlap and p the packed density of the channel, Pf, A and B n x n scratch (every element
// written before it is read); on return sp (when given) holds S P and fx (packed, overwritten) the
// Fock term with spin factor f; the channel's energy is added to e.
template <class T, class Packed, class PackedOut>
void exchange_channel(int n, const farray<double, 2>& W, const farray<T, 2>& Sf, const Packed& p, double f,
                      farray<T, 2>& Pf, farray<T, 2>& A, farray<T, 2>& B, T* sp, PackedOut&& fx, double& e) {
  Pf.resize_for_overwrite(n, n), A.resize_for_overwrite(n, n), B.resize_for_overwrite(n, n);
  expand(n, p, Pf);
  // A = S P, B = S P S
  symm(n, T(1), Sf.data(), Pf.data(), T(0), A.data());
  if (sp) std::copy(A.begin(), A.end(), sp);
  gemm(n, T(1), A.data(), Sf.data(), T(0), B.data());
  // Element-wise kernel products, each formed in double precision:
  //   B = 1/2 (S P S) o W,  A = (S P) o W,  Pf = 1/2 P o W
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double w = W(i, j);
      B(i, j) = static_cast<T>(0.5 * static_cast<double>(B(i, j)) * w);
      A(i, j) = static_cast<T>(static_cast<double>(A(i, j)) * w);
      Pf(i, j) = static_cast<T>(0.5 * static_cast<double>(Pf(i, j)) * w);
    }
  // K = 1/2 S (P o W) S + ((S P) o W) S + 1/2 (S P S) o W, built in B
  symm(n, T(1), Sf.data(), Pf.data(), T(1), A.data());
  gemm(n, T(1), A.data(), Sf.data(), T(1), B.data());
  const farray<T, 2>& K = B;
  // Fx = -f/4 (K + K^T), packed; E = 1/2 sum_ij P_ij Fx_ij, summed over the triangle.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      const int ij = lin(i, j);
      fx(ij) = f * static_cast<double>(T(-0.25) * (K(i, j) + K(j, i)));
      e += p(ij) * fx(ij);
    }
    const int ii = lin(i, i);
    fx(ii) = f * static_cast<double>(T(-0.5) * K(i, i));
    e += 0.5 * p(ii) * fx(ii);
  }
}

}  // namespace

void setfock_mat(const farray<double, 2>& W, const farray<double, 1>& S, const farray<double, 2>& P,
                 farray<double, 3>& X, farray<double, 2>& Fx, double& E, exchange_scratch& scratch) {
  const int n = bascom::ndim;
  const int nspin = bascom::nspin;
  const double f = nspin == 1 ? 0.5 : 1.0;  // spin factor
  (void)S;  // expanded in scratch.Sf
  E = 0.0;
  if (n <= 0) return;
  for (int s = 1; s <= nspin; ++s)
    exchange_channel(n, W, scratch.Sf, column(P, s), f, scratch.Pf, scratch.A, scratch.B, X.ptr(1, 1, s),
                     column(Fx, s), E);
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
  exchange_channel(n, W, Sf, P, 1.0, Pf, A, B, static_cast<float*>(nullptr), Fx, E);
}

}  // namespace vorn
