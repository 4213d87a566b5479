// A 1000 x 1000 matrix product through the BLAS wrappers and through the library directly, side by
// side: the wrappers only derive sizes from the arrays, so the times should agree.
#include <benchmark/benchmark.h>

#include <random>

#include "common/blas_lapack.hpp"
#include "common/farray.hpp"
#include "linalg/blas_level3.hpp"
#include "linalg/lumeno_blas_level3.hpp"

namespace {

constexpr int order = 1000;

struct operands {
  vorn::farray<double, 2> a{order, order}, b{order, order}, c{order, order};
  operands() {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto& v : a) v = u(gen);
    for (auto& v : b) v = u(gen);
  }
};

operands& shared() {
  static operands o;
  return o;
}

void report(benchmark::State& state) {
  // one product is 2 n^3 floating-point operations
  state.counters["GFLOP/s"] = benchmark::Counter(
      2.0 * order * order * order, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}

void dgemm_library(benchmark::State& state) {
  auto& o = shared();
  const char n = 'n';
  const int m = order;
  const double alpha = 1.0, beta = 0.0;
  for (auto _ : state) {
    dgemm_(&n, &n, &m, &m, &m, &alpha, o.a.data(), &m, o.b.data(), &m, &beta, o.c.data(), &m, 1, 1);
    benchmark::DoNotOptimize(o.c.data());
  }
  report(state);
}

void dgemm_la_gemm_rdp(benchmark::State& state) {
  auto& o = shared();
  for (auto _ : state) {
    vrn_la_level3::la_gemm_rdp(o.a, o.b, o.c);
    benchmark::DoNotOptimize(o.c.data());
  }
  report(state);
}

void dgemm_wrap_dgemm(benchmark::State& state) {
  auto& o = shared();
  for (auto _ : state) {
    lumeno_blas_level3::wrap_dgemm(o.a, o.b, o.c);
    benchmark::DoNotOptimize(o.c.data());
  }
  report(state);
}

}  // namespace

BENCHMARK(dgemm_library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dgemm_la_gemm_rdp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dgemm_wrap_dgemm)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
