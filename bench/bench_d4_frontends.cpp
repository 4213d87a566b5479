// D4 dispersion energy, gradient and virial of water clusters of about 100, 1000 and 5000 atoms
// through the stand-alone driver (coordination numbers, EEQ charges with their derivatives, two-
// and three-body terms and the chain-rule contractions). Each size runs in a process of its own, so
// its peak resident memory (getrusage) is its own; the parent prints time, memory and their growth
// exponents between sizes (time ~ n^p).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dispersion/model.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/disp.hpp"

// The program has two roles, chosen by its arguments. Without any, main starts argv[0] again for
// each size with --molecules and a count; with that flag it calls run_one and exits. The child's
// one printed line is all that passes between them: it goes through a pipe on the child's standard
// output and is parsed with sscanf, so the formats in run_one and main must change together.
// environ hands the parent's environment on to the child.
extern char** environ;

namespace {

// Water molecules on a cubic grid 5.6 Bohr apart, cut to whole molecules.
zavo_io_structure::structure_type water_cluster(int molecules) {
  const int n = 3 * molecules;
  // Smallest cube edge with room for all molecules: 33 gives ceil(3.21) = 4, so the first 33 of 64
  // sites are filled.
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(molecules))));
  const double offset[3][3] = {{0, 0, 0.22}, {1.43, 0, -0.89}, {-1.43, 0, -0.89}};
  vorn::farray<int, 1> num(n);
  vorn::farray<double, 2> xyz(3, n);
  for (int i = 1; i <= n; ++i) {
    const int m = (i - 1) / 3, k = (i - 1) % 3;
    const int g[3] = {m % side, (m / side) % side, m / (side * side)};
    num(i) = k == 0 ? 8 : 1;
    for (int c = 1; c <= 3; ++c) xyz(c, i) = 5.6 * g[c - 1] + offset[k][c - 1];
  }
  zavo_io_structure::structure_type mol;
  zavo_io_structure::new_structure_num(mol, num, xyz);
  return mol;
}

int run_one(int molecules) {
  const auto mol = water_cluster(molecules);
  ondal_model::d4_model disp;
  ondal_model::new_d4_model(disp, mol);
  const ondal_damping_rational::rational_damping_param b3lyp(1.0, 2.02929367, 1.0, 0.40868035, 4.53807137, 16.0);
  const ondal_disp::distance_cutoffs cutoff{30.0, 60.0, 20.0};
  double energy = 0.0;
  vorn::farray<double, 2> gradient(3, mol.atom_count), sigma(3, 3);
  // The clock starts after the model is built, so the time covers get_dispersion alone, while the
  // peak memory is that of the whole process.
  const auto start = std::chrono::steady_clock::now();
  ondal_disp::get_dispersion(mol, disp, b3lyp, cutoff, energy, &gradient, &sigma);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes, hence the division by 1024.
  std::printf("%d %.6f %.3f %.12e\n", mol.atom_count, seconds, usage.ru_maxrss / 1024.0, energy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--molecules") == 0) return run_one(std::atoi(argv[2]));

  struct figure {
    int atoms = 0;
    double seconds = 0, megabytes = 0;
  };
  std::vector<figure> figures;
  std::printf("%8s %12s %14s %10s %10s\n", "atoms", "time / s", "peak RSS / MB", "time ~n^p", "memory ~n^p");
  for (int molecules : {33, 333, 1667}) {
    std::string count = std::to_string(molecules);
    char flag[] = "--molecules";
    char* args[] = {argv[0], flag, count.data(), nullptr};
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end: read reports the end of the data only when no
    // write end is open, and the loop below would otherwise wait forever.
    close(pipe_fd[1]);
    if (rc != 0) return 1;
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_fd[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    figure f;
    double energy = 0;
    // A size counts as done only if all four fields parse. A failed one is not stored, so the next
    // size is compared with the last that succeeded.
    if (std::sscanf(out.c_str(), "%d %lf %lf %lf", &f.atoms, &f.seconds, &f.megabytes, &energy) != 4) {
      std::printf("%8d failed\n", 3 * molecules);
      continue;
    }
    if (figures.empty()) {
      std::printf("%8d %12.4f %14.1f %10s %10s\n", f.atoms, f.seconds, f.megabytes, "-", "-");
    } else {
      const figure& p = figures.back();
      // Slope between two points on a log-log scale: from 99 to 999 atoms, a time 100 times longer
      // gives 4.61 / 2.31 = 1.99.
      const double ln = std::log(static_cast<double>(f.atoms) / p.atoms);
      std::printf("%8d %12.4f %14.1f %10.2f %10.2f\n", f.atoms, f.seconds, f.megabytes,
                  std::log(f.seconds / p.seconds) / ln, std::log(f.megabytes / p.megabytes) / ln);
    }
    figures.push_back(f);
  }
  return 0;
}
