// Self-consistent D4 dispersion of water clusters of 100, 500 and 1000 atoms: the once-per-geometry
// container set-up (model, coordination numbers with derivatives, pair dispersion matrix, O(n^2 mref^2)
// time and memory) and one SCF iteration's work (pair weights and the energy and potential
// contractions, O(n^2 mref) and O(n^2 mref^2)). The counters report the bytes the cache holds.
#include <benchmark/benchmark.h>

#include <cmath>

#include "dispersion/disp_d4.hpp"

namespace {

struct cluster {
  vorn::farray<int, 1> num;
  vorn::farray<double, 2> xyz;
  vorn::farray<double, 1> q;
};

// Water molecules on a cubic grid 5.6 Bohr apart, cut to n atoms, with charges -0.6 / +0.3.
cluster water_cluster(int n) {
  cluster c{vorn::farray<int, 1>(n), vorn::farray<double, 2>(3, n), vorn::farray<double, 1>(n)};
  const int side = static_cast<int>(std::ceil(std::cbrt(n / 3.0)));
  const double offset[3][3] = {{0, 0, 0.22}, {1.43, 0, -0.89}, {-1.43, 0, -0.89}};
  for (int i = 1; i <= n; ++i) {
    const int m = (i - 1) / 3, k = (i - 1) % 3;
    const int g[3] = {m % side, (m / side) % side, m / (side * side)};
    c.num(i) = k == 0 ? 8 : 1;
    c.q(i) = k == 0 ? -0.6 : 0.3;
    for (int d = 0; d < 3; ++d) c.xyz(d + 1, i) = 5.6 * g[d] + offset[k][d];
  }
  return c;
}

lumeno_disp_d4::d4_dispersion container(const cluster& c) {
  lumeno_disp_d4::d4_dispersion d;
  lumeno_disp_d4::new_d4_dispersion(d, c.num, c.xyz, 0.0, 1.0, 2.4, 1.75, 0.52, 0.0, 0.0, 0.0, true, 3);
  return d;
}

double cache_bytes(const lumeno_disp_cache::dispersion_cache& cache) {
  const double n = static_cast<double>(cache.disp_matrix.size() + cache.pair_damping.size() + cache.pair_weights.size() +
                                       cache.pair_weights_dcn.size() + cache.pair_weights_dq.size() +
                                       cache.cn_dr.size() + cache.cn_dstrain.size() + cache.atom_cn.size());
  return 8.0 * n;
}

void BM_container_update(benchmark::State& state) {
  const auto c = water_cluster(static_cast<int>(state.range(0)));
  double bytes = 0;
  for (auto _ : state) {
    auto d = container(c);
    lumeno_disp_cache::dispersion_cache cache;
    d.update(cache);
    benchmark::DoNotOptimize(cache.disp_matrix.data());
    bytes = cache_bytes(cache);
  }
  state.counters["cache_MB"] = bytes / 1e6;
}

void BM_energy_and_potential(benchmark::State& state) {
  const auto c = water_cluster(static_cast<int>(state.range(0)));
  auto d = container(c);
  lumeno_disp_cache::dispersion_cache cache;
  d.update(cache);
  vorn::farray<double, 1> vat(c.num.extent(1));
  double e = 0;
  for (auto _ : state) {
    d.get_potential(cache, c.q, vat);
    d.get_energy(cache, c.q, e);
    benchmark::DoNotOptimize(e);
  }
  state.counters["cache_MB"] = cache_bytes(cache) / 1e6;
}

}  // namespace

BENCHMARK(BM_container_update)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_energy_and_potential)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
