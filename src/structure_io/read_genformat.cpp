// Gen reader: header (atom count and variant), species line, atom lines (serial, species index,
// three coordinates) and, for S and F, an origin line and three lattice vectors in Angstrom.
#include "structure_io/read_genformat.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "dispersion/symbols.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_genformat {

using zavo_io_support::error_slot;

namespace {

// The next line that holds anything once comments (from "#" on) are cut, without leading and
// trailing blanks; tabs count as blanks. stat is nonzero at the end of the input.
void next_line(std::istream& unit, std::string& line, int& stat) {
  for (;;) {
    zavo_io_utils::getline(unit, line, stat);
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (!zavo_io_support::trim(line).empty() || stat != 0) break;
  }
  line = std::string(zavo_io_support::trim(line));
}

}  // namespace

void read_genformat(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);
  const auto fail = [&](const char* message) { zavo_env_error::fatal_error(error, message); };

  std::string line;
  int stat = 0;
  next_line(unit, line, stat);
  int n = 0;
  std::string variant;
  if (!vorn::ff::list_reader(line).read_items(n, variant) || variant.empty() || n < 1) {
    return fail("could not read number of atoms");
  }
  const char letter = static_cast<char>(variant[0] >= 'a' && variant[0] <= 'z' ? variant[0] - 'a' + 'A' : variant[0]);
  if (letter != 'C' && letter != 'S' && letter != 'F') return fail("invalid input version");
  const bool periodic = letter != 'C', cartesian = letter != 'F';

  // Every word of the species line is held, however many there are.
  next_line(unit, line, stat);
  std::vector<std::string> species;
  for (std::size_t p = 0; p < line.size();) {
    const std::size_t b = line.find_first_not_of(' ', p);
    if (b == std::string::npos) break;
    std::size_t e = line.find(' ', b);
    if (e == std::string::npos) e = line.size();
    species.push_back(zavo_io_support::fixed(std::string_view(line).substr(b, e - b), 4));
    p = e;
  }
  bool unknown = false;
  for (const auto& s : species) unknown = unknown || zavo_io_symbols::to_number(s) == 0;
  if (unknown) return fail("unknown atom type present");

  // The arrays grow as atom lines arrive, so the announced count costs memory only for lines the
  // file holds.
  vorn::farray<std::string, 1> sym(std::min(n, 1024));
  vorn::farray<double, 2> xyz(3, std::min(n, 1024));
  for (int iat = 1; iat <= n; ++iat) {
    next_line(unit, line, stat);
    int serial = 0, id = 0;
    double c[3] = {0.0, 0.0, 0.0};
    if (!vorn::ff::list_reader(line).read_items(serial, id, c[0], c[1], c[2]) || id < 1 ||
        id > static_cast<int>(species.size())) {
      return fail("could not read coordinates from file");
    }
    if (iat > sym.size()) {
      zavo_io_resize::resize_char(sym);
      zavo_io_resize::resize_real_2d(xyz);
    }
    sym(iat) = species[static_cast<std::size_t>(id - 1)];
    for (int k = 1; k <= 3; ++k) xyz(k, iat) = cartesian ? c[k - 1] * zavo_io_support::aatoau : c[k - 1];
  }
  zavo_io_resize::resize_char(sym, n);
  zavo_io_resize::resize_real_2d(xyz, n);

  if (!periodic) {
    zavo_io_structure::new_structure_sym(mol, sym, xyz);
    zavo_io_support::refuse_non_finite(mol, error);
    return;
  }
  next_line(unit, line, stat);  // the origin, which moves no atom
  if (stat != 0) return fail("missing lattice information");
  vorn::farray<double, 2> lattice(3, 3);
  for (int k = 1; k <= 3; ++k) {
    next_line(unit, line, stat);
    double v[3];
    if (!vorn::ff::list_reader(line).read(std::span(v))) return fail("could not read lattice from file");
    for (int r = 1; r <= 3; ++r) lattice(r, k) = v[r - 1] * zavo_io_support::aatoau;
  }
  if (!cartesian) {
    for (int iat = 1; iat <= n; ++iat) {
      const double f[3] = {xyz(1, iat), xyz(2, iat), xyz(3, iat)};
      for (int r = 1; r <= 3; ++r) xyz(r, iat) = lattice(r, 1) * f[0] + lattice(r, 2) * f[1] + lattice(r, 3) * f[2];
    }
  }
  zavo_io_structure_info::structure_info info;
  info.scale = 1.0;
  info.cartesian = cartesian;
  info.lattice_vectors = true;
  zavo_io_structure::new_structure_sym(mol, sym, xyz, std::nullopt, std::nullopt, &lattice, nullptr, &info);
  zavo_io_support::refuse_non_finite(mol, error);
}

}  // namespace zavo_io_read_genformat
