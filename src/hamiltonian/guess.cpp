// Start shell populations and start density of the SCF from the reference shell occupations.
#include "hamiltonian/guess.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/elem.hpp"
#include "driver/input_file.hpp"
#include "driver/input_bounds.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/shellocc_ref.hpp"

namespace vorn {

namespace {

constexpr const char* occupation_file = ".zr3_shell_occ";

// The populations of the file must give the electron count to this (whole electrons written with
// a few decimals per shell).
constexpr double electron_count_tolerance = 1e-4;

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
  // Read as a regular file only, with lines of bounded length (input_file).
  std::optional<input_file> reader;
  if (input_exists(occupation_file, "occupation file")) reader.emplace(occupation_file, "occupation file", file_kind::regular);
  const double f = spin_factor();
  const int nspin = bascom::nspin;
  int ao = 0;              // AOs of the shells before
  double electrons = 0.0;  // sum of the file's populations
  for_each_reference_shell([&](int a, int z, int k, int j, double occ) {
    const int m = 2 * bascom::bas_lsh(k, z) + 1;
    if (!reader) {
      // The shell's population spread evenly over its functions.
      const double d = scaled_population(a, fac, q, occ) / m * f;
      for (int mu = ao + 1; mu <= ao + m; ++mu)
        for (int s = 1; s <= nspin; ++s) P(lin(mu, mu), s) = d;
      ao += m;
      return;
    }
    double p[2] = {0.0, 0.0};
    const std::string where = std::string("occupation file ") + occupation_file + ", record " + std::to_string(j) +
                              " (atom " + std::to_string(a) + " " + trimmed_symbol(z) + ", shell " +
                              std::to_string(k) + ")";
    // A value that is not a number is refused with the populations below.
    const auto status = reader->try_read_record(p);
    if (status == input_file::record_status::bad_item)
      stop(where + ", line " + std::to_string(reader->line_number()) + ": '" + reader->bad_item() + "' is not a number");
    if (status == input_file::record_status::end_of_file || status == input_file::record_status::ends_inside)
      stop(where + ": the file ends before the record holds two numbers");
    // A shell of m functions holds 2m electrons with one channel, m in each of two; populations
    // beyond that would be dropped from the start density.
    const double held = nspin == 2 ? std::max(p[0], p[1]) : p[0] + p[1];
    const double room = nspin == 2 ? m : 2.0 * m;
    // Written as negations so that a population that is not a number fails them as well.
    if (!(p[0] >= 0.0) || !(p[1] >= 0.0) || !(held <= room))
      stop(where + ", line " + std::to_string(reader->line_number()) + ": populations " + value_text(p[0]) + " and " +
           value_text(p[1]) + " do not fit a shell of " + std::to_string(m) + " functions (0 to " +
           value_text(room) + (nspin == 2 ? " in each spin channel)" : " electrons in all)"));
    electrons += p[0] + p[1];
    if (nspin == 2) {
      // The populations of the two spin channels: one electron on each of the first ceiling(p_s)
      // functions of the shell.
      for (int mu = ao + 1; mu <= ao + m; ++mu)
        for (int s = 1; s <= 2; ++s) {
          if (p[s - 1] > 0.0) P(lin(mu, mu), s) = 1.0;
          p[s - 1] -= 1.0;
        }
    } else {
      // One channel holds the total density: the shell's population p_1 + p_2 fills its functions
      // in order with up to two electrons each.
      double left = p[0] + p[1];
      for (int mu = ao + 1; mu <= ao + m && left > 0.0; ++mu) {
        P(lin(mu, mu), 1) = std::min(left, 2.0);
        left -= 2.0;
      }
    }
    ao += m;
  });
  if (reader && !(std::abs(electrons - bascom::nel) <= electron_count_tolerance))
    stop(std::string("occupation file ") + occupation_file + ": its populations add up to " + value_text(electrons) +
         " electrons, but the molecule has " + std::to_string(bascom::nel));
}

}  // namespace vorn
