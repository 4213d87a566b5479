// Gaussian external-interface reader: line 1 is 4I10 (atoms, derivative request, charge, unpaired
// electrons), each atom line I10 and 4F20.12 (atomic number, x, y, z in Bohr, a dropped value).
#include "structure_io/read_gaussian.hpp"

#include <string>

#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_gaussian {

using zavo_io_support::error_slot;
using zavo_io_support::int_field;
using zavo_io_support::real_field;

void read_gaussian_external(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);
  const auto fail = [&](const char* message) { zavo_env_error::fatal_error(error, message); };

  std::string line;
  int stat = 0;
  zavo_io_utils::getline(unit, line, stat);
  int n = 0, mode = 0, chrg = 0, spin = 0;
  if (stat != 0 || !int_field(line, 1, 10, n) || !int_field(line, 11, 10, mode) || !int_field(line, 21, 10, chrg) ||
      !int_field(line, 31, 10, spin)) {
    return fail("Could not read number of atoms, check format!");
  }
  if (n < 1) return fail("Found no atoms, cannot work without atoms!");

  // The arrays grow as atom lines arrive; the announced count is checked at the end.
  vorn::farray<int, 1> at(std::min(n, 1024));
  vorn::farray<double, 2> xyz(3, std::min(n, 1024));
  int k = 0;
  while (k < n) {
    zavo_io_utils::getline(unit, line, stat);
    if (stat == -1) break;
    int iat = 0;
    double x[4];
    bool ok = stat == 0 && int_field(line, 1, 10, iat);
    for (int j = 0; j < 4 && ok; ++j) ok = real_field(line, 11 + 20 * static_cast<std::size_t>(j), 20, 12, x[j]);
    if (!ok) return fail("Could not read geometry from Gaussian file");
    // Elements run from 1 to 118.
    if (iat < 1 || iat > 118) return fail("Invalid atomic number");
    if (k == at.size()) {
      zavo_io_resize::resize_int(at);
      zavo_io_resize::resize_real_2d(xyz);
    }
    ++k;
    at(k) = iat;
    for (int j = 1; j <= 3; ++j) xyz(j, k) = x[j - 1];
  }
  if (k < n) return fail("Atom number missmatch in Gaussian file");
  zavo_io_resize::resize_int(at, n);
  zavo_io_resize::resize_real_2d(xyz, n);
  zavo_io_structure::new_structure_num(mol, at, xyz, static_cast<double>(chrg), spin);
  if (zavo_io_support::refuse_non_finite(mol, error)) return;
  zavo_io_support::refuse_impossible_charge(mol, error);
}

}  // namespace zavo_io_read_gaussian
