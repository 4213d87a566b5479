// One printing single-point SCF (set-up of the core Hamiltonian and kernels, iterations, printout,
// files) on linear alkanes of 20, 101 and 299 atoms with the bundled demonstration parameters, and
// in the same run one LAPACK divide-and-conquer call (DSYGVD, all eigenpairs) of the same dimension
// on the molecule's overlap. Prints per size the SCF time, its iteration count, the DSYGVD time and
// the ratios SCF / DSYGVD and SCF per iteration / DSYGVD.
// With VORN_BENCH_GEOMETRIES set to a directory, the geometries are also written there as xyz files
// (alkane_<atoms>.xyz, Angstrom) for a side-by-side run of another program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/blas_lapack.hpp"
#include "common/kept_state.hpp"
#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"
#include "program/program.hpp"
#include "scf/scf.hpp"

namespace {

namespace fs = std::filesystem;

struct atom_xyz {
  const char* symbol;
  double x, y, z;  // Angstrom
};

// Zigzag all-trans CnH(2n+2): C-C 1.54, C-H 1.09 Angstrom, tetrahedral angles; the chain in the
// xy plane along x, two hydrogens of each carbon above and below it, one more at each end.
std::vector<atom_xyz> alkane(int nc) {
  const double half = std::acos(-1.0 / 3.0) / 2.0;  // half the tetrahedral angle
  const double a = 1.54 * std::sin(half), b = 1.54 * std::cos(half), ch = 1.09;
  auto carbon = [&](int i) { return std::array<double, 3>{i * a, (i % 2 != 0 ? b : 0.0), 0.0}; };
  std::vector<atom_xyz> atoms;
  for (int i = 0; i < nc; ++i) atoms.push_back({"C", carbon(i)[0], carbon(i)[1], 0.0});
  for (int i = 0; i < nc; ++i) {
    const auto c = carbon(i);
    const double d = i % 2 != 0 ? 1.0 : -1.0;  // away from both neighbours, in the plane
    for (double s : {1.0, -1.0})
      atoms.push_back({"H", c[0], c[1] + d * ch * std::cos(half), s * ch * std::sin(half)});
    for (int end : {-1, nc}) {
      if ((end == -1 && i != 0) || (end == nc && i != nc - 1)) continue;
      const auto e = carbon(end < 0 ? 1 : nc - 2);  // mirror of the inner neighbour through the bisector
      const auto ghost = std::array<double, 3>{2 * c[0] - e[0], e[1], 0.0};
      const double l = std::hypot(ghost[0] - c[0], ghost[1] - c[1]);
      atoms.push_back({"H", c[0] + ch * (ghost[0] - c[0]) / l, c[1] + ch * (ghost[1] - c[1]) / l, 0.0});
    }
  }
  return atoms;
}

// A scratch directory with the bundled parameters and the alkane as coord (Bohr).
fs::path prepare(int nc) {
  const fs::path dir = fs::temp_directory_path() / ("vorn-bench-scf-" + std::to_string(nc));
  fs::create_directories(dir);
  const fs::path examples = fs::path(VORN_SOURCE_DIR) / "examples";
  for (const char* name : {".vorn", ".basisq", ".eeq"})
    fs::copy_file(examples / name, dir / name, fs::copy_options::overwrite_existing);
  const auto atoms = alkane(nc);
  std::ofstream coord(dir / "coord");
  coord << "$coord\n";
  char line[128];
  for (const auto& at : atoms) {
    std::snprintf(line, sizeof line, "%20.14f %20.14f %20.14f %s\n", at.x / 0.52917726, at.y / 0.52917726,
                  at.z / 0.52917726, at.symbol);
    coord << line;
  }
  coord << "$end\n";
  if (const char* g = std::getenv("VORN_BENCH_GEOMETRIES")) {
    std::ofstream xyz(fs::path(g) / ("alkane_" + std::to_string(atoms.size()) + ".xyz"));
    xyz << atoms.size() << "\nC" << nc << "H" << 2 * nc + 2 << "\n";
    for (const auto& at : atoms) {
      std::snprintf(line, sizeof line, "%s %16.10f %16.10f %16.10f\n", at.symbol, at.x, at.y, at.z);
      xyz << line;
    }
  }
  return dir;
}

struct figures {
  int natoms = 0, ndim = 0, iterations = 0;
  double scf = 0.0, dsygvd = 0.0;
};
std::map<int, figures> results;

// Set-up of the main program for the molecule in the current directory, output discarded.
void set_up(vorn::run_settings& rs) {
  vorn::reset_kept_state();
  rs = vorn::run_settings{};
  std::vector<std::string> words{"vorn", "-p", ".vorn", "-b", ".basisq", "-e", ".eeq"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  vorn::startup(static_cast<int>(argv.size()), argv.data(), rs);
  vorn::read_and_set_up(rs);
  vorn::charges_and_basis(rs);
  vorn::projector_basis_and_integrals(rs);
}

void BM_scf_alkane(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const fs::path old = fs::current_path();
  fs::current_path(prepare(nc));
  std::ostringstream sink;
  auto* saved = std::cout.rdbuf(sink.rdbuf());
  vorn::run_settings rs;
  set_up(rs);
  figures& f = results[nc];
  f.natoms = bascom::n, f.ndim = bascom::ndim;
  for (auto _ : state) {
    // Every SCF starts from the guess, not from the restart file of the previous one.
    fs::remove("vornrestart");
    sink.str("");
    const auto t0 = std::chrono::steady_clock::now();
    vorn::scf(true, 0, rs.p, rs.etot, rs.dip, false, false, 0, 0);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.scf = f.scf == 0.0 ? t : std::min(f.scf, t);
    const std::string text = sink.str();
    const auto pos = text.find(" scf iterations");
    f.iterations = pos == std::string::npos ? -1 : std::stoi(text.substr(text.rfind('\n', pos) + 1));
  }
  // One DSYGVD of the same dimension: a random symmetric matrix in the metric of the overlap.
  const int n = bascom::ndim;
  std::mt19937 gen(n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int rep = 0; rep < 3; ++rep) {
    vorn::farray<double, 2> a(n, n), b = intcom::s_at;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) a(i, j) = a(j, i) = u(gen);
    vorn::farray<double, 1> w(n);
    int itype = 1, lwork = -1, liwork = -1, info = 0, iwq = 0;
    double wq = 0.0;
    dsygvd_(&itype, "V", "L", &n, a.data(), &n, b.data(), &n, w.data(), &wq, &lwork, &iwq, &liwork, &info, 1, 1);
    lwork = static_cast<int>(wq), liwork = iwq;
    std::vector<double> work(static_cast<std::size_t>(lwork));
    std::vector<int> iwork(static_cast<std::size_t>(liwork));
    const auto t0 = std::chrono::steady_clock::now();
    dsygvd_(&itype, "V", "L", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
            &info, 1, 1);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.dsygvd = f.dsygvd == 0.0 ? t : std::min(f.dsygvd, t);
  }
  std::cout.rdbuf(saved);
  fs::current_path(old);
  state.counters["atoms"] = f.natoms;
  state.counters["ndim"] = f.ndim;
  state.counters["scf_iterations"] = f.iterations;
  state.counters["dsygvd_s"] = f.dsygvd;
}

BENCHMARK(BM_scf_alkane)->Arg(6)->Arg(33)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%8s %6s %6s %12s %12s %12s %14s\n", "atoms", "ndim", "iter", "SCF (s)", "DSYGVD (s)", "SCF/DSYGVD",
              "per iter/DSYGVD");
  for (const auto& [nc, f] : results)
    std::printf("%8d %6d %6d %12.4f %12.6f %12.1f %14.1f\n", f.natoms, f.ndim, f.iterations, f.scf, f.dsygvd,
                f.scf / f.dsygvd, f.scf / f.iterations / f.dsygvd);
  benchmark::Shutdown();
  return 0;
}
