// XYZ reader. The element item is a symbol or an atomic number; coordinates are Angstrom.
#include "structure_io/read_xyz.hpp"

#include "common/fortran_input.hpp"
#include "dispersion/symbols.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_xyz {

using zavo_io_support::error_slot;

void read_xyz(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);

  int n = 0;
  {
    vorn::ff::list_reader count(unit);
    if (!count.read_items(n)) {
      zavo_env_error::fatal_error(error, "Could not read number of atoms, check format!");
      return;
    }
  }
  if (n < 1) {
    zavo_env_error::fatal_error(error, "Found no atoms, cannot work without atoms!");
    return;
  }

  std::string comment, line;
  int stat = 0;
  zavo_io_utils::getline(unit, comment, stat);
  if (stat != 0) {
    zavo_env_error::fatal_error(error, "Unexpected end of file");
    return;
  }

  // The arrays grow as atom lines arrive, so an announced count the file does not hold costs no
  // memory; the count is checked against the lines at the end.
  vorn::farray<std::string, 1> sym(std::min(n, 1024));
  vorn::farray<double, 2> xyz(3, std::min(n, 1024));
  int iat = 0;
  while (iat < n) {
    zavo_io_utils::getline(unit, line, stat);
    if (stat == -1) break;
    if (stat != 0) {
      zavo_env_error::fatal_error(error, "Could not read geometry from xyz file");
      return;
    }
    std::string item;
    double x[3] = {0.0, 0.0, 0.0};
    vorn::ff::list_reader atom(line);
    if (!atom.read_items(item, x[0], x[1], x[2])) {
      zavo_env_error::fatal_error(error, "Could not parse coordinates from xyz file");
      return;
    }
    std::string chdum = zavo_io_support::fixed(item, 4);
    if (zavo_io_symbols::to_number(chdum) <= 0) {
      // An atomic number names the element. One of 0 or below is quoted as the symbol it gives
      // ("--"); elements end at 118, and a larger number is quoted as written.
      int z = 0;
      const bool number = vorn::ff::list_reader(chdum).read_items(z);
      if (number && z <= 0) chdum = zavo_io_support::fixed(zavo_io_symbols::to_symbol(z), 4);
      if (!number || z <= 0 || z > 118) {
        zavo_env_error::fatal_error(
            error, "Unknown element symbol: '" + std::string(zavo_io_support::trim_right(chdum)) + "'");
        return;
      }
      chdum = zavo_io_support::fixed(zavo_io_symbols::to_symbol(z), 4);
    }
    if (iat == sym.size()) {
      zavo_io_resize::resize_char(sym);
      zavo_io_resize::resize_real_2d(xyz);
    }
    ++iat;
    sym(iat) = zavo_io_support::fixed(zavo_io_support::trim_right(chdum), 4);
    for (int k = 1; k <= 3; ++k) xyz(k, iat) = x[k - 1] * zavo_io_support::aatoau;
  }
  if (iat < n) {
    zavo_env_error::fatal_error(error, "Atom number missmatch in xyz file");
    return;
  }
  zavo_io_resize::resize_char(sym, n);
  zavo_io_resize::resize_real_2d(xyz, n);

  zavo_io_structure::new_structure_sym(mol, sym, xyz);
  if (zavo_io_support::refuse_non_finite(mol, error)) return;
  if (!comment.empty()) mol.comment = comment;
}

}  // namespace zavo_io_read_xyz
