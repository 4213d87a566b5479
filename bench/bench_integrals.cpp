// Overlap, dipole and second-moment matrices of linear alkanes of 50, 200 and 800 atoms:
// jov_intgrad::sdqint3 side by side with libint2 computing the same matrices (emultipole2, all
// ten components, about the origin) over the same shells, with the same 2000 Bohr^2 atom-pair cut.
// Prints the time ratio and how each grows with size (a factor of 4 in atoms between the rows;
// linear growth is 4, quadratic 16).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <libint2.hpp>
#include <vector>

#include "basis_fixture.hpp"
#include "bench_support.hpp"
#include "integrals/intgrad.hpp"

namespace {

using vorn_test::atom_def;

using vorn_bench::alkane;
using vorn_bench::record;

// Minimal valence basis: H one s shell, C s and p shells, three primitives each.
vorn_test::element_basis minimal_basis() {
  return {{1, {{0, {3.42525091, 0.62391373, 0.16885540}, {0.15432897, 0.53532814, 0.44463454}}}},
          {6,
           {{0, {2.9412494, 0.6834831, 0.2222899}, {-0.09996723, 0.39951283, 0.70011547}},
            {1, {2.9412494, 0.6834831, 0.2222899}, {0.15591627, 0.60768372, 0.39195739}}}}};
}

void BM_sdqint3(benchmark::State& state) {
  vorn_test::build_molecule(alkane(static_cast<int>(state.range(0))), minimal_basis());
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    vorn_test::compute_integrals(25.0);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(intcom::s_at.data());
  }
  record(state, 0, total);
  state.counters["ndim"] = bascom::ndim;
}

void BM_libint2(benchmark::State& state) {
  const auto atoms = alkane(static_cast<int>(state.range(0)));
  const auto basis = minimal_basis();
  const auto lib = vorn_bench::libint_shells(atoms, basis);
  const auto& shells = lib.shells;
  const auto& shell_atom = lib.shell_atom;
  const auto& first = lib.first;
  const int ndim = lib.ndim;
  // The same full matrices: overlap (ndim, ndim), dipole and second moments component first.
  std::vector<double> s(static_cast<std::size_t>(ndim) * ndim), d(3 * s.size()), q(6 * s.size());
  libint2::Engine engine(libint2::Operator::emultipole2, 3, 1);
  engine.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  const auto& res = engine.results();
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::fill(s.begin(), s.end(), 0.0), std::fill(d.begin(), d.end(), 0.0), std::fill(q.begin(), q.end(), 0.0);
    for (std::size_t a = 0; a < shells.size(); ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        const auto& ra = atoms[shell_atom[a]].r;
        const auto& rb = atoms[shell_atom[b]].r;
        const double r2 = (ra[0] - rb[0]) * (ra[0] - rb[0]) + (ra[1] - rb[1]) * (ra[1] - rb[1]) + (ra[2] - rb[2]) * (ra[2] - rb[2]);
        if (r2 > 2000.0) continue;
        engine.compute(shells[a], shells[b]);
        const int na = static_cast<int>(shells[a].size()), nb = static_cast<int>(shells[b].size());
        for (int i = 0; i < na; ++i)
          for (int j = 0; j < nb; ++j) {
            const std::size_t p = first[a] + i, r = first[b] + j, o = i * nb + j;
            s[p + ndim * r] = s[r + ndim * p] = res[0][o];
            for (int k = 0; k < 3; ++k) d[k + 3 * (p + ndim * r)] = d[k + 3 * (r + ndim * p)] = res[1 + k][o];
            for (int k = 0; k < 6; ++k) q[k + 6 * (p + ndim * r)] = q[k + 6 * (r + ndim * p)] = res[4 + k][o];
          }
      }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(s.data());
  }
  record(state, 1, total);
  state.counters["ndim"] = ndim;
}

BENCHMARK(BM_sdqint3)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libint2)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorn_bench::run_comparison(argc, argv, "sdqint3 ms", {50, 200, 800}); }
