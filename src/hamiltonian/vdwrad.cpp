// Element-pair radii: built-in packed table, expansion to the pair matrix, lookups.
#include "hamiltonian/vdwrad.hpp"

#include <string>

#include "common/stop.hpp"
#include "data/vdwrad.hpp"
#include "dispersion/symbols.hpp"
#include "driver/packed.hpp"

namespace data_vdwrad {

// Serves pair radii from one packed triangle, either expanded into a full matrix or looked up
// singly. Symbol lookups convert to atomic numbers and pass through the numeric ones, so they
// share the same range check.
static_assert(vorn::data::vdwrad_size == vdwrad_size, "the pair-radius table covers every pair of 1..103");

const vorn::farray_view<const double, 1> vdwrad(vorn::data::vdwrad, {vdwrad_size});

namespace {

// Hands z back unchanged when it is in 1..103; the lookups call it before forming a packed index.
int checked_element(int z) {
  if (z < 1 || z > 103) vorn::stop("van der Waals radius: no pair radius for atomic number " + std::to_string(z));
  return z;
}

}  // namespace

void set_aesr0ab(vorn::farray<double, 2>& r) {
  for (int i = 1; i <= 103; ++i) {
    // Entries stored before row i: for i = 3, k = 3, so pairs (3, 1) to (3, 3) sit at 4 to 6.
    const int k = i * (i - 1) / 2;
    for (int j = 1; j < i; ++j) {
      r(i, j) = vdwrad(k + j);
      r(j, i) = vdwrad(k + j);
    }
    r(i, i) = vdwrad(k + i);
  }
}

double get_vdw_rad_num(int z) {
  checked_element(z);
  return 0.5 * vdwrad(vorn::lin(z, z));
}

double get_vdw_rad_pair_num(int z1, int z2) {
  checked_element(z1);
  checked_element(z2);
  return vdwrad(vorn::lin(z1, z2));
}

double get_vdw_rad_sym(std::string_view sym) { return get_vdw_rad_num(zavo_io_symbols::to_number(sym)); }

double get_vdw_rad_pair_sym(std::string_view sym1, std::string_view sym2) {
  return get_vdw_rad_pair_num(zavo_io_symbols::to_number(sym1), zavo_io_symbols::to_number(sym2));
}

}  // namespace data_vdwrad
