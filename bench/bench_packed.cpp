// Packing and unpacking of symmetric matrices of SCF size (run inside every SCF iteration).
#include <benchmark/benchmark.h>

#include "common/farray.hpp"
#include "driver/packed.hpp"

namespace {

void bm_packsym(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vorn::farray<double, 2> a(n, n);
  // 1/(i+j) is unchanged when i and j swap, so the matrix is truly symmetric, as keeping one
  // triangle requires: a(1,3) = a(3,1) = 0.25.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = 1.0 / (i + j);
  vorn::farray<double, 1> p(vorn::packed_size(n));
  for (auto _ : state) {
    vorn::packsym(n, a, p);
    benchmark::DoNotOptimize(p.data());
  }
  // Counts one read and one write per packed element; the half of the full matrix that packing
  // leaves out is not counted.
  state.SetBytesProcessed(state.iterations() * vorn::packed_size(n) * 2 * sizeof(double));
}

void bm_blowsym(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vorn::farray<double, 1> p(vorn::packed_size(n));
  for (vorn::index_t k = 1; k <= p.extent(1); ++k) p(k) = 1.0 / k;
  vorn::farray<double, 2> a(n, n);
  for (auto _ : state) {
    vorn::blowsym(n, p, a);
    benchmark::DoNotOptimize(a.data());
  }
  // Reads of the packed triangle plus writes of the full square. Widening n to 64 bits first keeps
  // n * n from overflowing int at larger orders.
  state.SetBytesProcessed(state.iterations() * (vorn::packed_size(n) + std::int64_t{n} * n) * sizeof(double));
}

}  // namespace

BENCHMARK(bm_packsym)->Arg(100)->Arg(500)->Arg(2000);
BENCHMARK(bm_blowsym)->Arg(100)->Arg(500)->Arg(2000);
BENCHMARK_MAIN();
