// The time of one LAPACK divide-and-conquer solve of a generalized symmetric-definite eigenproblem
// (DSYGVD, all eigenpairs) of a given order, the yardstick of the SCF benchmark: a random symmetric
// matrix in the metric of a random positive definite one, the best of three runs.
//
//   dsygvd_time 602      prints the seconds of one solve of order 602
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/blas_lapack.hpp"

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 0;
  if (n < 1) {
    std::fprintf(stderr, "usage: dsygvd_time ORDER\n");
    return 2;
  }
  std::mt19937 gen(n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  std::vector<double> a0(nn), b0(nn, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) a0[i + j * std::size_t(n)] = a0[j + i * std::size_t(n)] = u(gen);
  // B = I + 0.1 R R^T / n: positive definite, an overlap-like metric
  std::vector<double> r(nn);
  for (auto& v : r) v = u(gen);
  const double alpha = 0.1 / n, beta = 0.0;
  dgemm_("N", "T", &n, &n, &n, &alpha, r.data(), &n, r.data(), &n, &beta, b0.data(), &n, 1, 1);
  for (int i = 0; i < n; ++i) b0[i + i * std::size_t(n)] += 1.0;
  int itype = 1, lwork = -1, liwork = -1, info = 0, iwq = 0;
  double wq = 0.0;
  std::vector<double> a = a0, b = b0, w(n);
  dsygvd_(&itype, "V", "L", &n, a.data(), &n, b.data(), &n, w.data(), &wq, &lwork, &iwq, &liwork, &info, 1, 1);
  lwork = static_cast<int>(wq), liwork = iwq;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(liwork));
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) {
    a = a0, b = b0;
    const auto t0 = std::chrono::steady_clock::now();
    dsygvd_(&itype, "V", "L", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
            &info, 1, 1);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (info != 0) {
      std::fprintf(stderr, "dsygvd failed: info %d\n", info);
      return 1;
    }
  }
  std::printf("%.4f\n", best);
  return 0;
}
