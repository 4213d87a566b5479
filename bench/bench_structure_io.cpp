// Structure files of a 100000-atom xyz water box and a 99999-atom PDB water box (five serial
// columns, residue numbers cycling within 9999), read and written through the front ends, beside
// Open Babel converting the same file in a child process ("-ab": no bond perception, the same
// work). Prints the wall times and their ratio; the aim is to be no slower than Open Babel.
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "structure_io/read.hpp"
#include "structure_io/write.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Water molecules on a cubic grid 3.1 Angstrom apart, cut to n atoms.
struct water_box {
  std::vector<std::string> symbols;
  std::vector<std::array<double, 3>> xyz;
  explicit water_box(int n) {
    const int side = static_cast<int>(std::ceil(std::cbrt(n / 3.0)));
    for (int w = 0; static_cast<int>(xyz.size()) < n; ++w) {
      const double ox = 3.1 * (w % side), oy = 3.1 * ((w / side) % side), oz = 3.1 * (w / (side * side));
      const double site[3][3] = {{0.0, 0.0, 0.1173}, {0.0, 0.7572, -0.4692}, {0.0, -0.7572, -0.4692}};
      for (int k = 0; k < 3 && static_cast<int>(xyz.size()) < n; ++k) {
        symbols.push_back(k == 0 ? "O" : "H");
        xyz.push_back({ox + site[k][0], oy + site[k][1], oz + site[k][2]});
      }
    }
  }
};

void write_xyz_box(const fs::path& file, const water_box& box) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fprintf(f, "%zu\nwater box\n", box.xyz.size());
  for (std::size_t i = 0; i < box.xyz.size(); ++i)
    std::fprintf(f, "%-2s %12.5f %12.5f %12.5f\n", box.symbols[i].c_str(), box.xyz[i][0], box.xyz[i][1], box.xyz[i][2]);
  std::fclose(f);
}

void write_pdb_box(const fs::path& file, const water_box& box) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  const char* names[3] = {" O  ", " H1 ", " H2 "};
  for (std::size_t i = 0; i < box.xyz.size(); ++i) {
    const int residue = static_cast<int>(i / 3) % 9999 + 1;
    std::fprintf(f, "HETATM%5zu %4s HOH W%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s  \n", i + 1, names[i % 3],
                 residue, box.xyz[i][0], box.xyz[i][1], box.xyz[i][2], 1.0, 0.0, box.symbols[i].c_str());
  }
  std::fprintf(f, "END\n");
  std::fclose(f);
}

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Best of three: reading the file and writing it again through the front ends.
double library_round_trip(const fs::path& in, const fs::path& out) {
  double best = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = clock_type::now();
    zavo_io_structure::structure_type mol;
    zavo_io_support::error_slot error;
    zavo_io_read::read_structure_from_file(mol, in.string(), error);
    if (!error) zavo_io_write::write_structure_to_file(mol, out.string(), error);
    if (error) {
      std::printf("library failed on %s: %s\n", in.c_str(), error->message.c_str());
      return -1.0;
    }
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// Best of three: obabel converting the same file, without bond perception.
double obabel_round_trip(const fs::path& in, const fs::path& out) {
  double best = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    std::vector<std::string> args = {"obabel", in.string(), "-O", out.string(), "-ab"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = clock_type::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "obabel", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      std::printf("obabel could not be started\n");
      return -1.0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::printf("obabel failed on %s\n", in.c_str());
      return -1.0;
    }
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

void compare(const char* what, const fs::path& in, const fs::path& out_ours, const fs::path& out_ob) {
  const double ours = library_round_trip(in, out_ours);
  const double theirs = obabel_round_trip(in, out_ob);
  std::printf("%-28s library %8.3f s   obabel %8.3f s", what, ours, theirs);
  if (ours > 0.0 && theirs > 0.0) std::printf("   obabel/library %6.2f", theirs / ours);
  std::printf("\n");
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("vorn_bench_structure_io_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_xyz_box(dir / "box.xyz", water_box(100000));
  write_pdb_box(dir / "box.pdb", water_box(99999));
  std::printf("read + write, best of three runs (ratio above 1: the library is faster)\n");
  compare("xyz, 100000 atoms", dir / "box.xyz", dir / "ours.xyz", dir / "obabel.xyz");
  compare("pdb, 99999 atoms", dir / "box.pdb", dir / "ours.pdb", dir / "obabel.pdb");
  fs::remove_all(dir);
  return 0;
}
