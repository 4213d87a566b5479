// Start shell populations and start density of the SCF from the reference shell occupations.
#include "hamiltonian/guess.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/fortran_input.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/elem.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/shellocc_ref.hpp"

namespace vorn {

namespace {

constexpr const char* occupation_file = ".zr3_shell_occ";

double spin_factor() { return bascom::nspin == 2 ? 0.5 : 1.0; }

// Scaled reference population u_Ak = (z_A - fac q_A) occ_k / z_A.
double scaled_population(int a, double fac, const farray<double, 1>& q, double occ) {
  const double za = bascom::z(a);
  return (za - fac * q(a)) * occ / za;
}

std::string trimmed_symbol(int z) {
  std::string s = asym(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void guess_psh(double fac, const farray<double, 1>& q, farray<double, 2>& psh) {
  const double f = spin_factor();
  for_each_reference_shell([&](int a, int, int, int j, double occ) {
    const double u = scaled_population(a, fac, q, occ);
    for (int s = 1; s <= bascom::nspin; ++s) psh(j, s) = u * f;
  });
}

void guess_p(double fac, const farray<double, 1>& q, farray<double, 2>& P) {
  P.fill(0.0);
  std::ifstream file;
  std::optional<ff::list_reader> reader;
  if (std::filesystem::exists(occupation_file)) {
    file.open(occupation_file);
    if (!file) stop(std::string("cannot open the occupation file ") + occupation_file);
    reader.emplace(file);
  }
  const double f = spin_factor();
  int ao = 0;  // AOs of the shells before
  for_each_reference_shell([&](int a, int z, int k, int j, double occ) {
    const int m = 2 * bascom::bas_lsh(k, z) + 1;
    if (!reader) {
      // The shell's population spread evenly over its functions.
      const double d = scaled_population(a, fac, q, occ) / m * f;
      for (int mu = ao + 1; mu <= ao + m; ++mu)
        for (int s = 1; s <= bascom::nspin; ++s) P(lin(mu, mu), s) = d;
    } else {
      double p[2] = {0.0, 0.0};
      if (!reader->read(p)) {
        const std::string where = std::string("occupation file ") + occupation_file + ", record " + std::to_string(j) +
                                  " (atom " + std::to_string(a) + " " + trimmed_symbol(z) + ", shell " +
                                  std::to_string(k) + ")";
        if (reader->status() == ff::read_status::bad_item)
          stop(where + ", line " + std::to_string(reader->line()) + ": '" + reader->item() + "' is not a number");
        stop(where + ": the file ends before the record holds two numbers");
      }
      // One electron on each of the first ceiling(p_s) functions of the shell.
      for (int mu = ao + 1; mu <= ao + m; ++mu) {
        for (int s = 1; s <= bascom::nspin; ++s) {
          if (p[s - 1] > 0.0) P(lin(mu, mu), s) = 1.0;
          p[s - 1] -= 1.0;
        }
      }
    }
    ao += m;
  });
}

}  // namespace vorn
