// Reference occupations of the valence shells and the reference shell populations of a molecule.
#include "hamiltonian/shellocc_ref.hpp"

#include <array>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "data/shellocc_ref.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"

namespace vorn {

namespace {

static_assert(data::shellocc_ref_size == 3 * 88, "three shells per element H..Ra");

using four_shells = std::array<float, 4>;

// Four-shell sets at the ends of the lanthanides and the actinides, single precision.
constexpr four_shells lanthanide_ce = {0.7905625f, 0.12208431f, 1.4881898f, 1.5991633f};  // Ce (58)
constexpr four_shells lanthanide_lu = {0.89824915f, 0.28444746f, 1.165579f, 14.651725f};  // Lu (71)
constexpr four_shells actinide_ac = {0.5695949f, 0.17315832f, 1.8196621f, 0.43758467f};   // Ac (89)
constexpr four_shells actinide_lr = {1.1142588f, 0.62039894f, 1.486646f, 13.778696f};     // Lr (103)
constexpr double one_thirteenth = double(0.07692308f);  // single precision, as the interpolation uses
constexpr double one_fourteenth = double(0.071428575f);

bool fort99_started = false;  // the run has written to "fort.99"

void check_element(const char* who, int z) {
  if (z < 1 || z > 103) stop(std::string(who) + ": atomic number " + std::to_string(z) + " outside 1..103");
}

}  // namespace

std::array<double, 4> reference_occupations(int z) {
  check_element("shellocc_ref", z);
  std::array<double, 4> occ{};
  if (z >= 58 && z <= 71) {
    // Linear in z from Ce, then shell 4 is set to exactly z - 57 electrons and the difference d
    // is spread over shells 1-3, so the sum stays that of the interpolated set.
    const int t = z - 58;
    std::array<double, 4> v{};
    for (int k = 0; k < 4; ++k) {
      const double slope = (double(lanthanide_lu[k]) - double(lanthanide_ce[k])) * one_thirteenth;
      v[k] = double(lanthanide_ce[k]) + slope * t;
    }
    const double d = v[3] - (z - 57);
    for (int k = 0; k < 3; ++k) occ[k] = v[k] + d / 3.0;
    occ[3] = v[3] - d;
  } else if (z >= 89) {
    const int t = z - 89;
    for (int k = 0; k < 4; ++k) {
      const double a = double(actinide_ac[k]), b = double(actinide_lr[k]);
      occ[k] = a + (b - a) * one_fourteenth * t;
    }
  } else {
    for (int k = 0; k < 3; ++k) occ[k] = double(data::shellocc_ref[3 * (z - 1) + k]);
  }
  return occ;
}

void shellocc_ref(int /*iat*/, int z, farray<double, 1>& occ) {
  const std::array<double, 4> row = reference_occupations(z);
  const bool interpolated = (z >= 58 && z <= 71) || z >= 89;
  const int nsh = interpolated ? 4 : bascom::bas_nsh(z);
  for (int k = 1; k <= nsh; ++k) occ(k) = row[k - 1];
}

void shellocc_atom(int /*iat*/, int z, farray<double, 1>& occ) {
  check_element("shellocc_atom", z);
  // First elements of the runs of the p block and of the d block (groups 4 to 11).
  constexpr std::array<int, 5> p_first = {5, 13, 31, 49, 81};  // B, Al, Ga, In, Tl
  constexpr std::array<int, 3> d_first = {22, 40, 72};          // Ti, Zr, Hf
  std::array<int, 4> c = {0, 0, 0, 0};
  const auto in_run = [z](int first, int length) { return z >= first && z < first + length; };
  if (z >= 58 && z <= 71) {
    c = {2, 0, 1, z - 57};
  } else if (z >= 90) {
    c = {2, 0, 1, z - 89};
  } else if (z == 21 || z == 39 || z == 57 || z == 89) {
    c = {2, 0, 1, 0};
  } else {
    c = {1, 0, 0, 0};  // H and the alkali metals
    for (const int h : {2, 4, 12, 20, 30, 38, 48, 56, 80, 88}) {
      if (z == h) c = {2, 0, 0, 0};
    }
    for (const int first : p_first) {
      if (in_run(first, 6)) c = {2, z - first + 1, 0, 0};
    }
    for (const int first : d_first) {
      if (in_run(first, 8)) c = {2, 0, z - first + 2, 0};
    }
  }
  const int nsh = bascom::bas_nsh(z);
  for (int k = 1; k <= nsh; ++k) occ(k) = c[k - 1];
}

void set_ref_pop(farray<double, 1>& refpop) {
  for_each_reference_shell([&refpop](int, int z, int k, int j, double occ) { refpop(j) = occ - com::zeff_shell(z, k); });
}

void qshnorm(int z, double total, int nsh, const farray<double, 1>& psh) {
  double s = 0.0;
  for (int k = 1; k <= nsh; ++k) s += psh(k);
  std::string lines;
  for (int k = 1; k <= nsh; ++k) {
    const double p = s != 0.0 ? total * psh(k) / s : 0.0;
    lines += ff::I(z, 4) + ff::I(k, 4) + ff::F(p, 20, 14) + " ##\n";
  }
  write_whole_file("fort.99", lines, fort99_started ? output_file::mode::append : output_file::mode::replace);
  fort99_started = true;
}

void reset_qshnorm() { fort99_started = false; }

}  // namespace vorn
