// Density-dependent Hamiltonian terms of one SCF iteration for chains of carbon atoms with s, p and
// d shells (9 AOs per atom): the exchange-type term (four dense products per spin channel, O(ndim^3)),
// the one-centre term (row updates of the packed Fock matrix), Wiberg bond orders (O(ndim^3)) and
// the anisotropic multipoles with their potentials and energy (O(ndim^2) and O(n^2)).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian/fock.hpp"
#include "hamiltonian/fock_indo.hpp"
#include "hamiltonian/wiberg.hpp"

using vorn::farray;

namespace {

// n carbon atoms 2.8 Bohr apart along a zigzag, shells s, p, d, with the AO maps filled; a random
// symmetric overlap-like matrix with unit diagonal, density and kernel.
struct chain {
  // s and s_full hold the same matrix, packed and square, because the Fock and bond-order routines
  // take the packed form and mmompop the square one.
  farray<double, 1> s, p1;
  farray<double, 2> s_full, w, p;
  vorn::packed_components d, q;
};

// Besides returning the matrices, this resets and refills the globals of bascom and parcom, so
// only the chain made last is described by them. Each benchmark calls it before its timing loop
// and reads bascom::ndim afterwards.
chain make_chain(int n, int nspin) {
  bascom::reset();
  parcom::reset();
  bascom::n = n;
  bascom::nspin = nspin;
  bascom::bas_nsh(6) = 3;
  // Angular momenta 0, 1 and 2 give 1 + 3 + 5 = 9 AOs, the factor used in ndim and in the AO maps
  // below.
  bascom::bas_lsh(1, 6) = 0, bascom::bas_lsh(2, 6) = 1, bascom::bas_lsh(3, 6) = 2;
  const int ndim = 9 * n;
  bascom::ndim = ndim;
  bascom::nsh = 3 * n;
  bascom::at.allocate(n), bascom::xyz.allocate(3, n), bascom::rab.allocate(vorn::packed_size(n));
  bascom::aostart.allocate(n), bascom::aoend.allocate(n), bascom::aoat.allocate(ndim), bascom::shell2ao.allocate(ndim);
  for (int a = 1; a <= n; ++a) {
    bascom::at(a) = 6;
    bascom::xyz(1, a) = 2.4 * a, bascom::xyz(2, a) = (a % 2) * 1.4;
    // Atom a owns a contiguous, inclusive block of AOs: atom 2 has 10 to 18.
    bascom::aostart(a) = 9 * (a - 1) + 1, bascom::aoend(a) = 9 * a;
    for (int k = 0; k < 9; ++k) {
      bascom::aoat(9 * (a - 1) + 1 + k) = a;
      // The shell number counts within the atom, not along the chain: k = 0 is shell 1, k = 1 to 3
      // shell 2 and k = 4 to 8 shell 3.
      bascom::shell2ao(9 * (a - 1) + 1 + k) = k == 0 ? 1 : k < 4 ? 2 : 3;
    }
  }
  // The diagonal holds 1e-12 instead of zero, which keeps a division by it finite.
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= a; ++b)
      bascom::rab(vorn::lin(a, b)) = a == b ? 1e-12 : std::hypot(bascom::xyz(1, a) - bascom::xyz(1, b),
                                                                  bascom::xyz(2, a) - bascom::xyz(2, b));
  parcom::zr3_glob(16) = 1.0, parcom::zr3_glob(17) = 1.0, parcom::zr3_glob(18) = 1.0;
  parcom::zr3_aesr0.fill(3.0);
  chain c;
  // The fixed seed repeats the same matrices from run to run. The draws share one sequence, so
  // adding or moving one in the loop below changes the values after it.
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-0.1, 0.1);
  const auto np = vorn::packed_size(ndim);
  c.s.allocate(np), c.p.allocate(np, nspin), c.w.allocate(ndim, ndim), c.s_full.allocate(ndim, ndim);
  c.d.allocate(3, ndim), c.q.allocate(6, ndim);
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j) {
      const double sv = i == j ? 1.0 : u(rng);
      c.s(vorn::lin(i, j)) = sv;
      c.s_full(i, j) = c.s_full(j, i) = sv;
      c.w(i, j) = c.w(j, i) = 0.5 + u(rng);
      for (int s = 1; s <= nspin; ++s) c.p(vorn::lin(i, j), s) = (i == j ? 0.5 : 0.0) + u(rng);
      for (int k = 1; k <= 3; ++k) c.d(k, i, j) = u(rng);
      for (int k = 1; k <= 6; ++k) c.q(k, i, j) = u(rng);
    }
  return c;
}

void exchange_and_one_centre(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), nspin = static_cast<int>(state.range(1));
  chain c = make_chain(n, nspin);
  const int ndim = bascom::ndim;
  farray<double, 3> x(ndim, ndim, nspin);
  farray<double, 2> fx(vorn::packed_size(ndim), nspin);
  double e = 0.0, e1 = 0.0;
  for (auto _ : state) {
    // x and fx tie the two calls together: nothing else here fills them, so setfock_mat has to run
    // before setfock_indo.
    vorn::setfock_mat(c.w, c.s, c.p, x, fx, e);
    vorn::setfock_indo(c.s, x, c.p, fx, e1);
    benchmark::DoNotOptimize(e + e1);
  }
  state.counters["ndim"] = ndim;
}
// These are 180 and 450 AOs, so a purely cubic cost would rise by 2.5^3, about 15.6, between the
// first two cases.
BENCHMARK(exchange_and_one_centre)->Args({20, 1})->Args({50, 1})->Args({50, 2})->Unit(benchmark::kMillisecond);

void wiberg_bond_orders(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  chain c = make_chain(n, 1);
  farray<double, 2> wbo(n, n);
  for (auto _ : state) {
    vorn::wiberg(c.p, c.s, wbo);
    benchmark::DoNotOptimize(wbo.data());
  }
  state.counters["ndim"] = bascom::ndim;
}
BENCHMARK(wiberg_bond_orders)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

void anisotropic_iteration(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  chain c = make_chain(n, 1);
  const int ndim = bascom::ndim;
  // Packed size over atom pairs, unlike the AO-pair size in make_chain.
  const auto np = vorn::packed_size(n);
  farray<double, 1> g3(np), g5(np), g7(np), g9(np);
  farray<double, 2> dipm(3, n), qp(6, n), vd(3, n), vq(6, n);
  farray<double, 1> q(n), vs(n);
  // The g arrays depend on the geometry, not the density, so they are computed once outside the
  // timed loop. Inside it, mmompop comes first because the potentials and the energy both take its
  // dipm and qp.
  jov_aespot::mmomgaberf(n, bascom::at, bascom::xyz, 0.45, 1.05, 0, g3, g5, g7, g9);
  double e = 0.0;
  for (auto _ : state) {
    jov_aespot::mmompop(n, ndim, 1, bascom::aoat, bascom::xyz, c.p, c.s_full, c.d, c.q, dipm, qp);
    jov_aespot::setvsdq(n, bascom::at, bascom::xyz, q, dipm, qp, g3, g5, vs, vd, vq);
    jov_aespot::aniso_electro(n, bascom::at, bascom::xyz, q, dipm, qp, g3, g5, g7, g9, e);
    benchmark::DoNotOptimize(e);
  }
  state.counters["ndim"] = ndim;
}
BENCHMARK(anisotropic_iteration)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
