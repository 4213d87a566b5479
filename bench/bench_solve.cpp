// One diagonalisation step of the SCF (`solve`: expansion of the packed matrices, the lowest
// ihomo + 10 eigenpairs, aufbau occupations and the density) side by side with one plain LAPACK
// divide-and-conquer call (DSYGVD, all eigenpairs) on the same Fock and overlap matrices, for
// 500, 1000 and 2000 basis functions, with one BLAS thread and with all cores. A closed shell with
// ihomo = ndim / 2, the occupied fraction of a minimal valence basis of an organic molecule.
// The two alternate call by call; prints the fastest time of each and their ratio solve / DSYGVD for each
// size and thread count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "common/blas_lapack.hpp"
#include "common/farray.hpp"
#include "driver/packed.hpp"
#include "scf/solve.hpp"

extern "C" {
// OpenBLAS's run-time thread control (the project binds OpenBLAS only).
void openblas_set_num_threads(int num_threads);
int openblas_get_num_procs(void);
}

namespace {

using vorn::farray;

// A random symmetric Fock matrix and a well-conditioned overlap matrix S = M M^T / n + 0.1, full.
struct problem {
  int ndim;
  farray<double, 2> f, s;
  explicit problem(int n) : ndim(n), f(n, n), s(n, n) {
    std::mt19937 gen(n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    farray<double, 2> m(n, n);
    for (auto& v : m) v = u(gen);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) f(i, j) = f(j, i) = u(gen);
    const char ta = 'N', tb = 'T';
    const double scale = 1.0 / n, zero = 0.0;
    dgemm_(&ta, &tb, &n, &n, &n, &scale, m.data(), &n, m.data(), &n, &zero, s.data(), &n, 1, 1);
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i < j; ++i) s(j, i) = s(i, j);
      s(j, j) += 0.1;
    }
  }
};

const problem& shared(int n) {
  static std::map<int, problem> problems;
  auto it = problems.find(n);
  if (it == problems.end()) it = problems.emplace(n, problem(n)).first;
  return it->second;
}

// Fastest time of each code per (ndim, threads): on a shared machine the minimum over repeated
// calls is the figure least disturbed by other work, and the two codes alternate call by call.
std::map<std::pair<int, int>, double> seconds[2];  // [solve, dsygvd]

int all_cores() { return openblas_get_num_procs(); }

void BM_solve_vs_dsygvd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), threads = state.range(1) ? all_cores() : 1;
  openblas_set_num_threads(threads);
  const auto& p = shared(n);

  // solve on the packed matrices
  const auto npack = vorn::packed_size(n);
  farray<double, 2> fpk(npack, 1), ppk(npack, 1), focc(n, 2), eig(n, 1), occ_ref(n, 2);
  farray<double, 1> spk(npack);
  farray<double, 3> cmo(n, n, 1), cmo_ref;
  vorn::packsym(n, p.f, vorn::column(fpk, 1));
  vorn::packsym(n, p.s, spk);
  double ets = 0.0;
  bool allroots = false, fail = false;

  // DSYGVD with its optimal workspace, on fresh copies
  farray<double, 2> a(n, n), b(n, n);
  farray<double, 1> w(n);
  const int itype = 1;
  int info = 0, lwork = -1, liwork = -1, iopt = 0;
  double opt = 0.0;
  dsygvd_(&itype, "V", "U", &n, a.data(), &n, b.data(), &n, w.data(), &opt, &lwork, &iopt, &liwork, &info, 1, 1);
  lwork = static_cast<int>(opt), liwork = iopt;
  farray<double, 1> work(lwork);
  farray<int, 1> iwork(liwork);

  double best[2] = {1e30, 1e30};
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    vorn::solve(3, n, n, 0, 1, n / 2, 0.0, focc, fpk, spk, ppk, cmo, eig, ets, allroots, false, 0.0, -1, occ_ref,
                cmo_ref, false, fail);
    const double t_solve = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(ppk.data());

    a = p.f, b = p.s;
    t0 = std::chrono::steady_clock::now();
    dsygvd_(&itype, "V", "U", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
            &info, 1, 1);
    const double t_dsygvd = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(a.data());

    state.SetIterationTime(t_solve);
    best[0] = std::min(best[0], t_solve), best[1] = std::min(best[1], t_dsygvd);
  }
  seconds[0][{n, threads}] = best[0], seconds[1][{n, threads}] = best[1];
  state.counters["threads"] = threads;
  state.counters["dsygvd_ms"] = 1e3 * best[1];
  state.counters["ratio"] = best[0] / best[1];
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int all : {0, 1})
    for (int n : {500, 1000, 2000}) b->Args({n, all});
  b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_solve_vs_dsygvd)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nfastest call of each (ms)\n%8s %8s %12s %12s %8s\n", "ndim", "threads", "solve", "dsygvd", "ratio");
  for (const auto& [key, t] : seconds[0]) {
    const auto d = seconds[1].find(key);
    if (d == seconds[1].end()) continue;
    std::printf("%8d %8d %12.1f %12.1f %8.3f\n", key.first, key.second, 1e3 * t, 1e3 * d->second, t / d->second);
  }
  return 0;
}
