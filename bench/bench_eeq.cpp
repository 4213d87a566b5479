// EEQ-BC charges of water clusters of 100, 500 and 2000 atoms: the O(n^2) pair loops and the
// dense symmetric indefinite solve of order n + 1, which dominates for large n (O(n^3)).
#include <benchmark/benchmark.h>

#include <cmath>

#include "driver/bascom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/parcom.hpp"
#include "driver/refcom.hpp"
#include "hamiltonian/eeq.hpp"
#include "hamiltonian/eeqcom.hpp"
#include "hamiltonian/vdwrad.hpp"

namespace {

// Water molecules on a cubic grid 5.6 Bohr apart, cut to n atoms; one fragment.
void water_cluster(int n) {
  bascom::reset();
  refcom::reset();
  bascom::n = n;
  bascom::allocate(n);
  bascom::molvec.fill(1);
  bascom::nmol = 1;
  bascom::allocate_fragments(1);
  refcom::allocate(n, 1);
  const int side = static_cast<int>(std::ceil(std::cbrt(n / 3.0)));
  const double offset[3][3] = {{0, 0, 0.22}, {1.43, 0, -0.89}, {-1.43, 0, -0.89}};
  for (int i = 1; i <= n; ++i) {
    const int m = (i - 1) / 3, k = (i - 1) % 3;
    const int gx = m % side, gy = (m / side) % side, gz = m / (side * side);
    bascom::at(i) = k == 0 ? 8 : 1;
    bascom::xyz(1, i) = 5.6 * gx + offset[k][0];
    bascom::xyz(2, i) = 5.6 * gy + offset[k][1];
    bascom::xyz(3, i) = 5.6 * gz + offset[k][2];
  }
  vorn::calcrab(n, bascom::at, bascom::xyz, bascom::rab);
  bascom::chrg = n % 3 == 0 ? 0.0 : -1.0;
}

void parameters() {
  eeqcom::reset();
  data_vdwrad::set_aesr0ab(parcom::zr3_aesr0);
  // (xi, gam2, alp, cn1, rad, gamq, cn2, boca) of H and O, as in the unit tests.
  const double h[8] = {1.20, 0.45, 0.90, 0.010, 1.60, 0.10, 0.08, 2.0};
  const double o[8] = {1.90, 0.55, 1.00, 0.012, 2.50, 0.11, 0.07, 2.2};
  for (const auto& [z, p] : {std::pair{1, h}, std::pair{8, o}}) {
    eeqcom::eeq_xi(z) = p[0], eeqcom::eeq_gam2(z) = p[1], eeqcom::eeq_alp(z) = p[2], eeqcom::eeq_cn1(z) = p[3];
    eeqcom::eeq_rad(z) = p[4], eeqcom::eeq_gamq(z) = p[5], eeqcom::eeq_cn2(z) = p[6], eeqcom::eeq_boca(z) = p[7];
  }
}

void bm_eeq_bc(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  parameters();
  water_cluster(n);
  for (auto _ : state) {
    vorn::eeq_bc(false);
    benchmark::DoNotOptimize(bascom::q_eeq.data());
  }
  state.SetComplexityN(n);
  state.counters["atoms"] = n;
}

}  // namespace

// The complexity fit printed after the three sizes says how the time grows with n.
BENCHMARK(bm_eeq_bc)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
