// EEQ-2019 charges of water clusters of 100, 500 and 2000 atoms, with and without the charge
// derivatives, each beside one plain dsysv of the same order (the bordered system alone), and the
// Ewald-summed periodic matrix of rocksalt supercells of 8, 64 and 216 atoms. The counter
// "x_dsysv" is the solve's time over that of the plain dsysv; the complexity fits after each
// series say how the time grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "charge_model/cutoff.hpp"
#include "charge_model/data_covrad.hpp"
#include "charge_model/ewald.hpp"
#include "charge_model/model.hpp"
#include "charge_model/ncoord.hpp"
#include "charge_model/param.hpp"
#include "charge_model/wignerseitz.hpp"
#include "common/blas_lapack.hpp"
#include "dispersion/structure.hpp"

namespace {

using vorn::farray;
using zavo_io_structure::structure_type;

// Water molecules on a cubic grid 5.6 Bohr apart, cut to n atoms.
structure_type water_cluster(int n) {
  farray<int, 1> num(n);
  farray<double, 2> xyz(3, n);
  const int side = static_cast<int>(std::ceil(std::cbrt(n / 3.0)));
  const double offset[3][3] = {{0, 0, 0.22}, {1.43, 0, -0.89}, {-1.43, 0, -0.89}};
  for (int i = 1; i <= n; ++i) {
    const int m = (i - 1) / 3, k = (i - 1) % 3;
    const int g[3] = {m % side, (m / side) % side, m / (side * side)};
    num(i) = k == 0 ? 8 : 1;
    for (int c = 1; c <= 3; ++c) xyz(c, i) = 5.6 * g[c - 1] + offset[k][c - 1];
  }
  structure_type mol;
  zavo_io_structure::new_structure_num(mol, num, xyz, n % 3 == 0 ? 0.0 : -1.0);
  return mol;
}

// Rocksalt supercell of m x m x m cubic cells of edge 10.6 Bohr (8 m^3 atoms).
structure_type rocksalt(int m) {
  const int n = 8 * m * m * m;
  farray<int, 1> num(n);
  farray<double, 2> xyz(3, n), lat(3, 3);
  const double a = 10.6;
  int i = 0;
  for (int cx = 0; cx < m; ++cx)
    for (int cy = 0; cy < m; ++cy)
      for (int cz = 0; cz < m; ++cz)
        for (int s = 0; s < 8; ++s) {
          const int b[3] = {s & 1, (s >> 1) & 1, (s >> 2) & 1};
          ++i;
          num(i) = (b[0] + b[1] + b[2]) % 2 ? 17 : 11;
          xyz(1, i) = a * (cx + 0.5 * b[0]), xyz(2, i) = a * (cy + 0.5 * b[1]), xyz(3, i) = a * (cz + 0.5 * b[2]);
        }
  for (int k = 1; k <= 3; ++k) lat(k, k) = a * m;
  structure_type mol;
  zavo_io_structure::new_structure_num(mol, num, xyz, 0.0, std::nullopt, &lat);
  return mol;
}

struct prepared {
  structure_type mol;
  quorvane_model::qorv_model_type model;
  farray<double, 1> cn;
  farray<double, 3> dcndr, dcndL;
};

prepared prepare(int n) {
  prepared p{water_cluster(n), {}, farray<double, 1>(n), farray<double, 3>(3, n, n), farray<double, 3>(3, 3, n)};
  quorvane_param::new_eeq2019_model(p.mol, p.model);
  farray<double, 2> trans;
  quorvane_cutoff::get_lattice_points_cutoff(p.mol.periodic, p.mol.lattice, 25.0, trans);
  farray<double, 1> rcov(p.mol.species_count);
  for (int s = 1; s <= p.mol.species_count; ++s)
    rcov(s) = quorvane_data_covrad::get_covalent_rad_num(p.mol.species_number(s));
  const double cap = 8.0;
  quorvane_ncoord::get_coordination_number(p.mol, trans, 25.0, rcov, p.cn, &p.dcndr, &p.dcndL, &cap);
  return p;
}

// Seconds of one dsysv of the bordered matrix of order n + 1 (the best of three).
double dsysv_seconds(const prepared& p) {
  const int n = p.mol.atom_count, ndim = n + 1, one = 1;
  farray<double, 2> amat;
  quorvane_model::get_amat_0d(p.model, p.mol, amat);
  farray<double, 1> x;
  quorvane_model::get_vrhs(p.model, p.mol, p.cn, x);
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) {
    auto a = amat;
    auto b = x;
    std::vector<int> ipiv(static_cast<std::size_t>(ndim));
    int info = 0, lwork = -1;
    double query = 0;
    dsysv_("l", &ndim, &one, a.data(), &ndim, ipiv.data(), b.data(), &ndim, &query, &lwork, &info, 1);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(std::max(1, lwork)));
    const auto t0 = std::chrono::steady_clock::now();
    dsysv_("l", &ndim, &one, a.data(), &ndim, ipiv.data(), b.data(), &ndim, work.data(), &lwork, &info, 1);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void bm_solve(benchmark::State& state, bool response) {
  const int n = static_cast<int>(state.range(0));
  auto p = prepare(n);
  farray<double, 1> q(n);
  farray<double, 3> dqdr, dqdL;
  if (response) dqdr.allocate(3, n, n), dqdL.allocate(3, 3, n);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (response)
      p.model.solve(p.mol, p.cn, &p.dcndr, &p.dcndL, nullptr, nullptr, nullptr, &q, &dqdr, &dqdL);
    else
      p.model.solve(p.mol, p.cn, nullptr, nullptr, nullptr, nullptr, nullptr, &q);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(q.data());
  }
  state.SetComplexityN(n);
  state.counters["atoms"] = n;
  state.counters["x_dsysv"] = seconds / static_cast<double>(state.iterations()) / dsysv_seconds(p);
}

void bm_charges(benchmark::State& state) { bm_solve(state, false); }
void bm_charges_and_derivatives(benchmark::State& state) { bm_solve(state, true); }

void bm_plain_dsysv(benchmark::State& state) {
  const auto p = prepare(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dsysv_seconds(p));
  state.SetComplexityN(state.range(0));
}

void bm_periodic_matrix(benchmark::State& state) {
  const auto mol = rocksalt(static_cast<int>(state.range(0)));
  quorvane_model::qorv_model_type model;
  quorvane_param::new_eeq2019_model(mol, model);
  quorvane_wignerseitz::wignerseitz_cell_type cell;
  quorvane_wignerseitz::new_wignerseitz_cell(cell, mol);
  double alpha = 0;
  quorvane_ewald::get_alpha(mol.lattice, alpha);
  farray<double, 2> amat;
  for (auto _ : state) {
    quorvane_model::get_amat_3d(model, mol, cell, alpha, amat);
    benchmark::DoNotOptimize(amat.data());
  }
  state.SetComplexityN(mol.atom_count);
  state.counters["atoms"] = mol.atom_count;
}

}  // namespace

BENCHMARK(bm_charges)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(bm_charges_and_derivatives)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
// Three dsysv calls per iteration (the best one is what the ratios divide by).
BENCHMARK(bm_plain_dsysv)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
// m = 1, 2, 3: 8, 64 and 216 atoms.
BENCHMARK(bm_periodic_matrix)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
