// What the integral benchmarks share: linear alkanes as test molecules, and the table that sets the
// program's timings beside libint2's with their growth.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <libint2.hpp>
#include <map>
#include <utility>
#include <vector>

#include "basis_fixture.hpp"

namespace vorn_bench {

constexpr double bohr = 1.0 / 0.52917726;

// Zig-zag CnH(2n+2) in the xy plane, 3n + 2 atoms, Bohr.
inline std::vector<vorn_test::atom_def> alkane(int atoms) {
  const int nc = (atoms - 2) / 3;
  const double step = 1.2574 * bohr, rise = 0.8890 * bohr, ch = 1.09 * bohr;
  std::vector<vorn_test::atom_def> a;
  for (int k = 0; k < nc; ++k) {
    const double y = (k % 2) ? rise : 0.0, out = (k % 2) ? 1.0 : -1.0;
    a.push_back({6, {k * step, y, 0.0}});
    for (double z : {-1.0, 1.0}) a.push_back({1, {k * step, y + out * 0.577 * ch, z * 0.816 * ch}});
  }
  a.push_back({1, {-ch, -0.3 * ch, 0.0}});
  a.push_back({1, {(nc - 1) * step + ch, ((nc - 1) % 2 ? rise : 0.0) + 0.3 * ch, 0.0}});
  return a;
}

// The shells of a molecule as libint2 spherical shells, with each shell's atom and first AO (0-based).
struct libint_basis {
  std::vector<libint2::Shell> shells;
  std::vector<int> shell_atom, first;
  int ndim = 0;
};

inline libint_basis libint_shells(const std::vector<vorn_test::atom_def>& atoms, const vorn_test::element_basis& basis) {
  libint_basis b;
  for (std::size_t ia = 0; ia < atoms.size(); ++ia)
    for (const auto& sh : basis.at(atoms[ia].z)) {
      b.shells.emplace_back(libint2::svector<double>(sh.exps.begin(), sh.exps.end()),
                            libint2::svector<libint2::Shell::Contraction>{
                                {sh.l, true, libint2::svector<double>(sh.coefs.begin(), sh.coefs.end())}},
                            atoms[ia].r);
      b.shell_atom.push_back(static_cast<int>(ia));
      b.first.push_back(b.ndim);
      b.ndim += 2 * sh.l + 1;
    }
  return b;
}

// Seconds per run of code 0 (the program) and code 1 (libint2) by atom count.
inline std::map<std::pair<int, int>, double> seconds_per_run;

inline void record(benchmark::State& state, int code, double total) {
  seconds_per_run[{code, static_cast<int>(state.range(0))}] = total / static_cast<double>(state.iterations());
}

// One row per size: both timings, their ratio and the growth from the row before (a factor of 4 in
// atoms between the rows: linear growth is 4, quadratic 16).
inline void print_comparison(const char* ours, const std::vector<int>& sizes) {
  std::printf("\n%8s %14s %14s %12s %14s %14s\n", "atoms", ours, "libint2 ms", "ratio", "growth ours", "growth lib");
  double prev[2] = {0.0, 0.0};
  for (int n : sizes) {
    const auto a = seconds_per_run.find({0, n}), b = seconds_per_run.find({1, n});
    if (a == seconds_per_run.end() || b == seconds_per_run.end()) continue;
    std::printf("%8d %14.3f %14.3f %12.3f", n, 1e3 * a->second, 1e3 * b->second, a->second / b->second);
    if (prev[0] > 0.0) {
      std::printf(" %14.2f %14.2f\n", a->second / prev[0], b->second / prev[1]);
    } else {
      std::printf(" %14s %14s\n", "-", "-");
    }
    prev[0] = a->second, prev[1] = b->second;
  }
}

// main() of a comparison benchmark: runs the registered benchmarks, then prints the table.
inline int run_comparison(int argc, char** argv, const char* ours, const std::vector<int>& sizes) {
  libint2::initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_comparison(ours, sizes);
  return 0;
}

}  // namespace vorn_bench
