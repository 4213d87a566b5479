// Overlap and dipole matrices of linear alkanes of 50, 200 and 800 atoms (H an s shell, C s, p and a
// d shell): the legacy drivers vorn::intpack::stint and dipint side by side with libint2 computing
// the same overlap and dipole matrices (emultipole1, about the origin) over the same shells in one
// run, atom pairs up to 40 Bohr. Prints the time ratio and how each grows with size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <libint2.hpp>
#include <vector>

#include "basis_fixture.hpp"
#include "bench_support.hpp"
#include "driver/packed.hpp"
#include "integrals/intcom.hpp"
#include "legacy_integrals/ints.hpp"

namespace {

using vorn_bench::alkane;
using vorn_bench::record;

// Valence basis with polarisation: H one s shell, C s and p shells of three primitives and a d shell
// of two.
vorn_test::element_basis spd_basis() {
  return {{1, {{0, {3.42525091, 0.62391373, 0.16885540}, {0.15432897, 0.53532814, 0.44463454}}}},
          {6,
           {{0, {2.9412494, 0.6834831, 0.2222899}, {-0.09996723, 0.39951283, 0.70011547}},
            {1, {2.9412494, 0.6834831, 0.2222899}, {0.15591627, 0.60768372, 0.39195739}},
            {2, {0.8, 0.25}, {0.6, 0.5}}}}};
}

void BM_stint_dipint(benchmark::State& state) {
  vorn_test::build_molecule(alkane(static_cast<int>(state.range(0))), spd_basis());
  // The full matrices of the other integral driver are not used here; the packed ones exist before
  // the drivers run, as the main program's set-up allocates them.
  intcom::s_at.deallocate(), intcom::d_at.deallocate(), intcom::qint_at.deallocate();
  const auto np = vorn::packed_size(bascom::nsao);
  intcom::s.allocate(np), intcom::d.allocate(np, 3);
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    vorn::intpack::stint();
    vorn::intpack::dipint();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(intcom::d.data());
  }
  record(state, 0, total);
  state.counters["ndim"] = bascom::ndim;
}

void BM_libint2(benchmark::State& state) {
  const auto atoms = alkane(static_cast<int>(state.range(0)));
  const auto basis = spd_basis();
  const auto lib = vorn_bench::libint_shells(atoms, basis);
  const auto& shells = lib.shells;
  const auto& shell_atom = lib.shell_atom;
  const auto& first = lib.first;
  const int ndim = lib.ndim;
  // The same packed lower triangles: overlap, then the dipole components one after the other.
  const std::size_t np = static_cast<std::size_t>(ndim) * (ndim + 1) / 2;
  std::vector<double> s(np), d(3 * np);
  libint2::Engine engine(libint2::Operator::emultipole1, 3, 2);
  engine.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  const auto& res = engine.results();
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::fill(s.begin(), s.end(), 0.0), std::fill(d.begin(), d.end(), 0.0);
    for (std::size_t a = 0; a < shells.size(); ++a)
      for (std::size_t b = 0; b <= a; ++b) {
        const auto& ra = atoms[shell_atom[a]].r;
        const auto& rb = atoms[shell_atom[b]].r;
        const double r2 = (ra[0] - rb[0]) * (ra[0] - rb[0]) + (ra[1] - rb[1]) * (ra[1] - rb[1]) + (ra[2] - rb[2]) * (ra[2] - rb[2]);
        if (r2 > 1600.0) continue;
        engine.compute(shells[a], shells[b]);
        const int na = static_cast<int>(shells[a].size()), nb = static_cast<int>(shells[b].size());
        for (int i = 0; i < na; ++i)
          for (int j = 0; j < nb; ++j) {
            const std::size_t p = first[a] + i, q = first[b] + j, o = i * nb + j;
            if (q > p) continue;
            const std::size_t k = p * (p + 1) / 2 + q;
            s[k] = res[0][o];
            for (int c = 0; c < 3; ++c) d[c * np + k] = -res[1 + c][o];
          }
      }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(s.data());
  }
  record(state, 1, total);
  state.counters["ndim"] = ndim;
}

BENCHMARK(BM_stint_dipint)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libint2)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorn_bench::run_comparison(argc, argv, "stint+dipint ms", {50, 200, 800}); }
