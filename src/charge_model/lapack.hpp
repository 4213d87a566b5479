// Symmetric indefinite linear algebra of the charge model: the Bunch-Kaufman factorisation
// A = U D U^T (uplo "u") or L D L^T (uplo "l") (Math. Comp. 31, 163 (1977)), the solve with that
// factor and the inverse from it, in single (qorv_s...) and double precision (qorv_d...), with every
// size taken from the arrays.
//
// Order n = columns of a, lda = max(1, rows of a). The right-hand side of a solve is a matrix
// (nrhs = its columns), a vector seen as one column, or a three-index b(m1, m2, m3) seen in place as
// the m1 x (m2 m3) matrix whose column j + m2 (k - 1) is b(:, j, k) (it must be contiguous). Any
// other argument may be a strided view: it goes to LAPACK as a packed copy, and the copies of what
// the routine writes (a and ipiv of the factorisation, a of the inverse, b of a solve) are put back.
//
// Status: 0 on success, else LAPACK's info (negative: an invalid argument; positive: D(i, i) is
// exactly zero), or -1000 when a workspace cannot be allocated. With `info` given the status goes
// there and nothing is printed. Without it a nonzero status ends the process: the member's one-line
// message on standard error ("[quorvane_lapack] dsytrf failed"), exit status 128.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "common/array_args.hpp"
#include "common/blas_lapack.hpp"

namespace quorvane_lapack {

namespace args = vorn::blas_args;

// Status of a workspace that cannot be allocated.
inline constexpr int alloc_failed = -1000;

namespace detail {

template <class T, class... A>
concept real_arrays_of = args::real_scalar<T> && (args::element_is<A, T> && ...);

template <class A>
concept pivots = requires(const std::remove_cvref_t<A>& p) {
  p.data();
  p.extent(1);
  p.stride(1);
} && std::remove_cvref_t<A>::rank == 1 && std::same_as<args::element_t<A>, int>;

// Work length from LAPACK's size answer: the nearest integer, halves away from zero (63.5 -> 64).
int work_length(double answer);

// Reports a status: stores it in *info when given; otherwise a nonzero status ends the process
// with "[quorvane_lapack] <routine> failed" on standard error and exit status 128.
void report(int status, int* info, std::string_view routine);

// A workspace of `n` elements (none for n <= 0), or false when it cannot be allocated.
template <class T>
bool allocate(std::vector<T>& work, std::int64_t n) {
  try {
    work.assign(static_cast<std::size_t>(n > 0 ? n : 0), T(0));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

template <class T, class A, class P>
void sytrf(A& a, P& ipiv, char uplo, int* info) {
  const char* routine = std::same_as<T, float> ? "ssytrf" : "dsytrf";
  int status = 0;
  {
    args::contiguous_block ab(a);
    args::contiguous_block pb(ipiv);
    const int n = args::cols(a), lda = args::leading(args::rows(a));
    const auto call = args::pick_real<T>(ssytrf_, dsytrf_);
    T query = T(0);
    const int ask = -1;
    call(&uplo, &n, ab.data(), &lda, pb.data(), &query, &ask, &status, 1);
    if (status == 0) {
      // LAPACK takes no work length below 1, though this library answers 0 for an empty matrix.
      const int lwork = std::max(1, work_length(static_cast<double>(query)));
      std::vector<T> work;
      if (!allocate(work, lwork))
        status = alloc_failed;
      else
        call(&uplo, &n, ab.data(), &lda, pb.data(), work.data(), &lwork, &status, 1);
    }
    ab.put_back();
    pb.put_back();
  }
  report(status, info, routine);
}

// One call of ?sytrs on the right-hand-side matrix `b` (rows x nrhs, leading dimension max(1, rows)).
template <class T, class A, class P>
int sytrs(const A& a, const P& ipiv, char uplo, T* b, std::int64_t rows, std::int64_t nrhs) {
  args::contiguous_block ab(a);
  args::contiguous_block pb(ipiv);
  const int n = args::cols(a), lda = args::leading(args::rows(a));
  const int ldb = args::leading(rows), m = static_cast<int>(nrhs);
  int status = 0;
  args::pick_real<T>(ssytrs_, dsytrs_)(&uplo, &n, &m, ab.data(), &lda, pb.data(), b, &ldb, &status, 1);
  return status;
}

template <class T, class A, class B, class P>
void sytrs2(const A& a, B& b, const P& ipiv, char uplo, int* info) {
  int status = 0;
  {
    args::contiguous_block bb(b);
    status = sytrs<T>(a, ipiv, uplo, bb.data(), b.extent(1), b.extent(2));
    bb.put_back();
  }
  report(status, info, std::same_as<T, float> ? "ssytrs" : "dsytrs");
}

template <class T, class A, class B, class P>
void sytrs1(const A& a, B& b, const P& ipiv, char uplo, int* info) {
  int status = 0;
  {
    args::contiguous_block bb(b);
    status = sytrs<T>(a, ipiv, uplo, bb.data(), b.extent(1), 1);
    bb.put_back();
  }
  report(status, info, std::same_as<T, float> ? "ssytrs" : "dsytrs");
}

template <class T, class A, class B, class P>
void sytrs3(const A& a, B& b, const P& ipiv, char uplo, int* info) {
  const auto view = args::split_view(b, 1);
  const int status = sytrs<T>(a, ipiv, uplo, view.data, view.rows, view.cols);
  report(status, info, std::same_as<T, float> ? "ssytrs" : "dsytrs");
}

template <class T, class A, class P>
void sytri(A& a, const P& ipiv, char uplo, int* info) {
  int status = 0;
  {
    args::contiguous_block ab(a);
    args::contiguous_block pb(ipiv);
    const int n = args::cols(a), lda = args::leading(args::rows(a));
    std::vector<T> work;
    if (!allocate(work, n)) {
      status = alloc_failed;
    } else {
      args::pick_real<T>(ssytri_, dsytri_)(&uplo, &n, ab.data(), &lda, pb.data(), work.data(), &status, 1);
      ab.put_back();
    }
  }
  report(status, info, std::same_as<T, float> ? "ssytri" : "dsytri");
}

}  // namespace detail

// ----------------------------------------------------------------------------------------------
// Factorisation: a size query (work length -1), then the factorisation with the answered workspace
// (at least one element).

template <args::matrix A, detail::pivots P>
  requires detail::real_arrays_of<float, A> && args::writable<A> && args::writable<P>
void qorv_ssytrf(A&& a, P&& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrf<float>(a, ipiv, uplo, info);
}
template <args::matrix A, detail::pivots P>
  requires detail::real_arrays_of<double, A> && args::writable<A> && args::writable<P>
void qorv_dsytrf(A&& a, P&& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrf<double>(a, ipiv, uplo, info);
}

// ----------------------------------------------------------------------------------------------
// Solves with the factor: b is overwritten by the solution.

template <args::matrix A, args::matrix B, detail::pivots P>
  requires detail::real_arrays_of<float, A, B> && args::writable<B>
void qorv_ssytrs(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs2<float>(a, b, ipiv, uplo, info);
}
template <args::matrix A, args::matrix B, detail::pivots P>
  requires detail::real_arrays_of<double, A, B> && args::writable<B>
void qorv_dsytrs(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs2<double>(a, b, ipiv, uplo, info);
}

template <args::matrix A, args::vector B, detail::pivots P>
  requires detail::real_arrays_of<float, A, B> && args::writable<B>
void qorv_ssytrs1(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs1<float>(a, b, ipiv, uplo, info);
}
template <args::matrix A, args::vector B, detail::pivots P>
  requires detail::real_arrays_of<double, A, B> && args::writable<B>
void qorv_dsytrs1(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs1<double>(a, b, ipiv, uplo, info);
}

template <args::matrix A, args::array_of_rank<3> B, detail::pivots P>
  requires detail::real_arrays_of<float, A, B> && args::writable<B>
void qorv_ssytrs3(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs3<float>(a, b, ipiv, uplo, info);
}
template <args::matrix A, args::array_of_rank<3> B, detail::pivots P>
  requires detail::real_arrays_of<double, A, B> && args::writable<B>
void qorv_dsytrs3(const A& a, B&& b, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytrs3<double>(a, b, ipiv, uplo, info);
}

// ----------------------------------------------------------------------------------------------
// Inverse from the factor (workspace of n elements): the uplo triangle of a receives the inverse of
// the factorised matrix; the other triangle is not written.

template <args::matrix A, detail::pivots P>
  requires detail::real_arrays_of<float, A> && args::writable<A>
void qorv_ssytri(A&& a, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytri<float>(a, ipiv, uplo, info);
}
template <args::matrix A, detail::pivots P>
  requires detail::real_arrays_of<double, A> && args::writable<A>
void qorv_dsytri(A&& a, const P& ipiv, char uplo = 'u', int* info = nullptr) {
  detail::sytri<double>(a, ipiv, uplo, info);
}

}  // namespace quorvane_lapack
