// Per-iteration electrostatics work of the SCF on water clusters of 150, 600 and 1500 atoms (O with
// s and p shells, H with s): the Mulliken shell populations from the packed density (O(ndim^2),
// one pass), the shell potentials and energies (O(nsh^2)), and the once-per-geometry kernels
// with the AO-pair range-separated matrix (O(nsh^2) pair terms plus O(ndim^2) stores).
#include <benchmark/benchmark.h>

#include <cmath>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "hamiltonian/electro.hpp"
#include "hamiltonian/es.hpp"
#include "hamiltonian/pop.hpp"
#include "hamiltonian/shellocc_ref.hpp"

namespace {

using vorn::farray;

// Water molecules on a cubic grid 5.6 Bohr apart, cut to n atoms, with the AO maps of the basis.
void water_cluster(int n) {
  // The benchmarks of one run share these globals, so each size starts from a reset; whatever
  // reads nsh, ndim or the maps must come after this function.
  bascom::reset();
  parcom::reset();
  // Indexed by shell, then atomic number. Oxygen gets l = 0 and 1, hence 1 + 3 = 4 AOs; hydrogen
  // gets one s shell, 1 AO.
  bascom::bas_nsh(8) = 2, bascom::bas_lsh(1, 8) = 0, bascom::bas_lsh(2, 8) = 1;
  bascom::bas_nsh(1) = 1, bascom::bas_lsh(1, 1) = 0;
  bascom::n = n;
  bascom::at.allocate(n);
  bascom::xyz.allocate(3, n);
  bascom::rab.allocate(n * (n + 1) / 2);
  // Smallest cube that holds all molecules: 150 atoms are 50 waters, the cube root 3.68 rounds up
  // to 4, giving 64 sites.
  const int side = static_cast<int>(std::ceil(std::cbrt(n / 3.0)));
  const double offset[3][3] = {{0, 0, 0.22}, {1.43, 0, -0.89}, {-1.43, 0, -0.89}};
  int nsh = 0, ndim = 0;
  for (int i = 1; i <= n; ++i) {
    // Atoms run O, H, H within molecule m, so i = 5 gives m = 1, k = 1, the first hydrogen of the
    // second water.
    const int m = (i - 1) / 3, k = (i - 1) % 3;
    bascom::at(i) = k == 0 ? 8 : 1;
    // m is split into grid digits in base side, x fastest: with side = 4, m = 17 lands at (1, 0,
    // 1).
    bascom::xyz(1, i) = 5.6 * (m % side) + offset[k][0];
    bascom::xyz(2, i) = 5.6 * ((m / side) % side) + offset[k][1];
    bascom::xyz(3, i) = 5.6 * (m / (side * side)) + offset[k][2];
    // These counts must agree with the shell tables above, because ndim sizes the maps that the
    // loop below fills. One water adds 4 shells and 6 AOs, so 150 atoms give 200 and 300.
    nsh += k == 0 ? 2 : 1;
    ndim += k == 0 ? 4 : 1;
  }
  vorn::calcrab(n, bascom::at, bascom::xyz, bascom::rab);
  bascom::nsh = nsh, bascom::ndim = ndim;
  bascom::aoat.allocate(ndim), bascom::shell2ao.allocate(ndim);
  // shell2ao holds the shell's number within its atom, not a running number over the molecule. The
  // first water gives aoat 1 1 1 1 2 3 and shell2ao 1 2 2 2 1 1. mu is raised before each store,
  // which keeps the maps 1-based.
  int mu = 0;
  for (int i = 1; i <= n; ++i) {
    const int z = bascom::at(i);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k)
      for (int f = 0; f < 2 * bascom::bas_lsh(k, z) + 1; ++f) ++mu, bascom::aoat(mu) = i, bascom::shell2ao(mu) = k;
  }
  for (const int z : {1, 8}) {
    for (int k = 1; k <= 2; ++k) parcom::zr3_gam2(k, z) = 1.1, parcom::zr3_fam(k, z) = 0.9, parcom::zr3_gam1(k, z) = 0.1;
    parcom::zr3_g2cn(z) = 0.04, parcom::zr3_e1cn(z) = 0.02;
    // Sets both (1, 8) and (8, 1), so a lookup may take the pair in either order.
    for (const int z2 : {1, 8}) parcom::zr3_aesr0(z, z2) = 2.5;
  }
  parcom::zr3_glob(5) = 0.6, parcom::zr3_glob(6) = 0.9, parcom::zr3_glob(7) = 1.2, parcom::zr3_glob(8) = 0.15;
  parcom::zr3_glob(12) = 0.4, parcom::zr3_glob(19) = 0.35;
}

// A packed density with a smooth off-diagonal part and an overlap with a unit diagonal.
void density(farray<double, 2>& p, farray<double, 1>& s) {
  const int nd = bascom::ndim;
  p.allocate(nd * (nd + 1) / 2, 1);
  s.allocate(nd * (nd + 1) / 2);
  for (int i = 1; i <= nd; ++i)
    for (int j = 1; j <= i; ++j) {
      // Both arrays use the same packed index, so element k of the density and of the overlap
      // belong to the same AO pair. Neighbouring AOs (i - j = 1) get 0.15 in s and 0.025 in p.
      const int k = vorn::lin(i, j);
      s(k) = i == j ? 1.0 : 0.3 / (1 + i - j);
      p(k, 1) = i == j ? 0.8 : 0.05 / (1 + i - j);
    }
}

void bm_mulliken_populations(benchmark::State& state) {
  // Has to precede the array declarations, which take their sizes from the globals it sets.
  water_cluster(static_cast<int>(state.range(0)));
  farray<double, 2> p, psh(bascom::nsh, 1);
  farray<double, 1> s, qsh(bascom::nsh), qat(bascom::n);
  density(p, s);
  for (auto _ : state) {
    vorn::mpop2(p, s, psh);
    // Works on the shell populations that mpop2 has just written, so the two calls cannot be
    // swapped.
    vorn::mcharge(psh, qsh, qat);
    benchmark::DoNotOptimize(qat.data());
  }
  state.counters["AOs"] = bascom::ndim;
}

void bm_shell_kernels(benchmark::State& state) {
  water_cluster(static_cast<int>(state.range(0)));
  const int np = bascom::nsh * (bascom::nsh + 1) / 2;
  farray<double, 1> cn(bascom::n), gab(np), gab3(np);
  farray<double, 2> lrao(bascom::ndim, bascom::ndim);
  cn.fill(1.4);
  for (auto _ : state) {
    vorn::setgab_lrao(cn, gab, gab3, lrao);
    benchmark::DoNotOptimize(lrao.data());
  }
  state.counters["shells"] = bascom::nsh;
}

void bm_shell_potentials_and_energies(benchmark::State& state) {
  water_cluster(static_cast<int>(state.range(0)));
  const int nsh = bascom::nsh, np = nsh * (nsh + 1) / 2;
  farray<double, 1> cn(bascom::n), gab(np), gab3(np), refpop(nsh), q(nsh), x(nsh), c4(nsh), qat(bascom::n);
  farray<double, 1> pot1(nsh), pot2(nsh), pot3(nsh), w(bascom::n), s;
  farray<double, 2> lrao(bascom::ndim, bascom::ndim), p;
  cn.fill(1.4);
  // Done once outside the timed loop: the kernels stay fixed while the geometry does, and the loop
  // only reuses them.
  vorn::setgab_lrao(cn, gab, gab3, lrao);
  vorn::set_ref_pop(refpop);
  density(p, s);
  // Charges cycle through -0.03 to 0.03 and cancel over every seven shells, so the total stays
  // near zero: 200 shells sum to -0.02.
  for (int j = 1; j <= nsh; ++j) q(j) = 0.01 * ((j % 7) - 3), x(j) = 0.1, c4(j) = 0.021;
  double es23 = 0.0, es1 = 0.0, eel = 0.0;
  for (auto _ : state) {
    vorn::set1espot(gab, refpop, q, qat, cn, pot1, w);
    vorn::setespot(gab, q, pot2);
    vorn::set3espot(gab3, x, q, pot3);
    vorn::electro(s, p, q, qat, refpop, cn, x, c4, gab, gab3, es23, es1, eel);
    benchmark::DoNotOptimize(eel);
  }
  state.counters["shells"] = nsh;
}

}  // namespace

// All sizes are multiples of 3, so no water is cut: 50, 200 and 500 molecules.
BENCHMARK(bm_mulliken_populations)->Arg(150)->Arg(600)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shell_kernels)->Arg(150)->Arg(600)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shell_potentials_and_energies)->Arg(150)->Arg(600)->Arg(1500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
