// POSCAR reader: title, scaling factor, three lattice vectors (Angstrom), optional species line,
// counts, optional selective-dynamics line, coordinate mode and one line per atom.
#include "structure_io/read_vasp.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dispersion/io_math.hpp"
#include "dispersion/symbols.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_vasp {

using zavo_io_support::error_slot;

namespace {

// Words are separated by blanks and tabs alike.
constexpr std::string_view separators = " \t";

// The line with its leading blanks removed.
std::string_view left_adjusted(std::string_view s) {
  const auto first = s.find_first_not_of(separators);
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

// Three free-format reals from a line; false when it holds fewer.
bool read_three(const std::string& line, double (&v)[3]) { return vorn::ff::list_reader(line).read(std::span(v)); }

// The selective-dynamics flags after the three coordinates of an atom line, as Fortran reads
// logicals (T or F, in either case, after an optional point): 1 for free, 0 for fixed. False when
// the line holds no three such flags.
bool read_flags(const std::string& line, int (&flags)[3]) {
  double c[3];
  std::string word[3];
  if (!vorn::ff::list_reader(line).read_items(c[0], c[1], c[2], word[0], word[1], word[2])) return false;
  for (int k = 0; k < 3; ++k) {
    const std::string_view w = std::string_view(word[k]).substr(word[k].starts_with('.') ? 1 : 0);
    if (w.empty()) return false;
    if (w[0] == 'T' || w[0] == 't')
      flags[k] = 1;
    else if (w[0] == 'F' || w[0] == 'f')
      flags[k] = 0;
    else
      return false;
  }
  return true;
}

// The words at the start of a line that are numbers (separated by blanks, tabs or commas), up to
// three, in v; their count.
int leading_numbers(std::string_view line, double (&v)[3]) {
  constexpr std::string_view separators_or_comma = " \t,";
  int n = 0;
  std::size_t p = 0;
  while (n < 3) {
    const std::size_t b = line.find_first_not_of(separators_or_comma, p);
    if (b == std::string_view::npos) break;
    p = line.find_first_of(separators_or_comma, b);
    try {
      v[n] = vorn::ff::read_fixed(line.substr(b, p == std::string_view::npos ? p : p - b), 0);
    } catch (const vorn::ff::read_error&) {
      break;
    }
    ++n;
  }
  return n;
}

}  // namespace

void parse_line(std::string_view line, vorn::farray<std::string, 1>& args, int& nargs) {
  args.allocate(50);
  args.fill(std::string(8, ' '));
  nargs = 0;
  const std::string_view text = line;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t b = text.find_first_not_of(separators, p);
    if (b == std::string_view::npos) break;
    std::size_t e = text.find_first_of(separators, b);
    if (e == std::string_view::npos) e = text.size();
    if (nargs == args.size()) zavo_io_resize::resize_char(args);
    ++nargs;
    args(nargs) = zavo_io_support::fixed(text.substr(b, e - b), 8);
    p = e;
  }
}

void read_vasp(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);
  const auto fail = [&](const std::string& message) { zavo_env_error::fatal_error(error, message); };

  std::string line, title;
  int stat = 0;
  vorn::farray<std::string, 1> species;
  int nspecies = 0;

  zavo_io_utils::getline(unit, title, stat);
  if (stat != 0) return fail("Unexpected end of input encountered");
  parse_line(title, species, nspecies);
  bool keep_title = true;

  zavo_io_utils::getline(unit, line, stat);
  if (stat != 0) return fail("Unexpected end of input encountered");
  // One scaling factor of every length, or three, one per Cartesian axis (x, y, z components of the
  // lattice vectors and of Cartesian positions). A scale of 0 would collapse the cell, and a line
  // of two numbers is neither form.
  double scale = 0.0, factor[3] = {0.0, 0.0, 0.0};
  const int nfactors = leading_numbers(line, factor);
  if (!vorn::ff::list_reader(line).read_items(scale) || scale == 0.0 || nfactors == 2)
    return fail("Cannot read scaling factor from input");
  const bool per_axis = nfactors == 3;
  if (per_axis && !(factor[0] > 0.0 && factor[1] > 0.0 && factor[2] > 0.0))
    return fail("Scaling factors of the three axes must be positive");
  if (per_axis) scale = 1.0;

  vorn::farray<double, 2> lattice(3, 3);
  for (int k = 1; k <= 3; ++k) {
    zavo_io_utils::getline(unit, line, stat);
    if (stat != 0) return fail("Unexpected end of lattice vectors encountered");
    double v[3];
    if (!read_three(line, v)) return fail("Cannot read lattice vectors from input");
    for (int r = 1; r <= 3; ++r) lattice(r, k) = per_axis ? v[r - 1] * factor[r - 1] : v[r - 1];
  }
  // A negative scaling factor is the cell volume in cubic Angstrom, with its sign flipped: the
  // lattice is scaled by the factor that gives it that volume.
  if (scale < 0.0) {
    const double volume = std::abs(zavo_io_math::matdet_3x3(lattice));
    scale = std::cbrt(-scale / volume);
    if (!(volume > 0.0) || !std::isfinite(scale)) return fail("Cannot scale a lattice without volume to the given volume");
  }
  const double s = scale * zavo_io_support::aatoau;
  for (double& x : lattice) x *= s;
  // What a Cartesian position's components are multiplied by to give Bohr.
  const double axis_scale[3] = {per_axis ? factor[0] * s : s, per_axis ? factor[1] * s : s,
                                per_axis ? factor[2] * s : s};

  zavo_io_utils::getline(unit, line, stat);
  if (stat != 0) return fail("Unexpected end of input encountered");
  {
    const std::string_view first = left_adjusted(line);
    const std::string_view word = first.substr(0, first.find_first_of(separators));
    if (word.find_first_not_of("1234567890") == std::string_view::npos) {
      keep_title = false;  // no species line: the title's words name the species
    } else {
      parse_line(line, species, nspecies);
      zavo_io_utils::getline(unit, line, stat);
      if (stat != 0) return fail("Unexpected end of input encountered");
    }
  }
  vorn::farray<std::string, 1> counts;
  int ncounts = 0;
  parse_line(line, counts, ncounts);
  if (ncounts != nspecies) return fail("Number of atom types mismatches the number of counts");

  vorn::farray<int, 1> count(nspecies);
  std::int64_t natoms = 0;
  for (int i = 1; i <= nspecies; ++i) {
    int c = 0;
    if (!vorn::ff::list_reader(counts(i)).read_items(c)) c = 0;
    if (zavo_io_symbols::to_number(species(i)) < 1 || c < 1) {
      return fail("Unknown element '" + std::string(zavo_io_support::trim_right(species(i))) + "' encountered");
    }
    count(i) = c;
    natoms += c;
  }

  zavo_io_utils::getline(unit, line, stat);
  if (stat != 0) return fail("Could not read POSCAR");
  bool selective = false;
  if (!left_adjusted(line).empty() && (left_adjusted(line)[0] == 's' || left_adjusted(line)[0] == 'S')) {
    selective = true;
    zavo_io_utils::getline(unit, line, stat);
    if (stat != 0) return fail("Unexpected end of input encountered");
  }
  // An empty mode line gives fractional coordinates, as any mode other than Cartesian does.
  const std::string_view mode = left_adjusted(line);
  const bool cartesian = !mode.empty() && (mode[0] == 'c' || mode[0] == 'C' || mode[0] == 'k' || mode[0] == 'K');

  // Symbols and positions grow as atom lines arrive, so the counts cost memory only for lines the
  // file holds.
  const int initial = static_cast<int>(std::min<std::int64_t>(natoms, 1024));
  vorn::farray<std::string, 1> sym(initial);
  vorn::farray<double, 2> xyz(3, initial);
  // The flags of the atom lines, kept while every atom line has them.
  std::vector<std::array<int, 3>> flags;
  bool all_flags = selective;
  int block = 1, in_block = 0, iat = 0;
  for (std::int64_t j = 1; j <= natoms; ++j) {
    zavo_io_utils::getline(unit, line, stat);
    if (stat != 0) return fail("Unexpected end of geometry encountered");
    double c[3];
    if (!read_three(line, c)) return fail("Cannot read geometry from input");
    if (iat == sym.size()) {
      zavo_io_resize::resize_char(sym);
      zavo_io_resize::resize_real_2d(xyz);
    }
    ++iat;
    if (all_flags) {
      int f[3] = {0, 0, 0};
      all_flags = read_flags(line, f);
      flags.push_back({f[0], f[1], f[2]});
    }
    if (in_block == count(block)) {
      ++block;
      in_block = 0;
    }
    ++in_block;
    sym(iat) = zavo_io_support::fixed(zavo_io_support::trim_right(species(block)), 4);
    for (int r = 1; r <= 3; ++r) {
      xyz(r, iat) = cartesian ? c[r - 1] * axis_scale[r - 1]
                              : lattice(r, 1) * c[0] + lattice(r, 2) * c[1] + lattice(r, 3) * c[2];
    }
  }
  zavo_io_resize::resize_char(sym, iat);
  zavo_io_resize::resize_real_2d(xyz, iat);

  zavo_io_structure_info::structure_info info;
  info.scale = scale;
  info.selective_dynamics = selective;
  info.two_dimensional = false;
  info.hydrogen_counts = false;
  info.cartesian = cartesian;
  info.lattice_vectors = true;
  info.lattice_in_angstrom = false;
  info.coordinates_in_angstrom = false;
  zavo_io_structure::new_structure_sym(mol, sym, xyz, std::nullopt, std::nullopt, &lattice, nullptr, &info);
  if (zavo_io_support::refuse_non_finite(mol, error)) return;
  if (all_flags) {
    mol.selective_flags.allocate(3, iat);
    for (int i = 1; i <= iat; ++i)
      for (int k = 1; k <= 3; ++k) mol.selective_flags(k, i) = flags[static_cast<std::size_t>(i - 1)][k - 1];
  }
  if (keep_title) mol.comment = title;
}

}  // namespace zavo_io_read_vasp
