// Turbomole coord reader. A "$" line opens a data group that runs to the next "$" line; a group
// reader that meets the next "$" line hands it back to the main loop through a one-line pushback
// buffer, so the input never needs to seek (it may be a pipe).
#include "structure_io/read_turbomole.hpp"

#include <cctype>
#include <cmath>
#include <string>

#include "common/fortran_input.hpp"
#include "dispersion/symbols.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_turbomole {

using zavo_io_support::error_slot;
using zavo_io_support::starts_with;

namespace {

constexpr double pi = 3.141592653589793;
constexpr double right_angle = 1.5707963267948966;

// Lines of the input with room to give one back.
class line_source {
 public:
  explicit line_source(std::istream& unit) : unit_(unit) {}
  void next(std::string& line, int& stat) {
    if (pending_) {
      pending_ = false;
      line = line_;
      stat = stat_;
      return;
    }
    zavo_io_utils::getline(unit_, line, stat);
  }
  void back(const std::string& line, int stat) {
    pending_ = true;
    line_ = line;
    stat_ = stat;
  }

 private:
  std::istream& unit_;
  bool pending_ = false;
  std::string line_;
  int stat_ = 0;
};

double deg_to_rad(double deg) { return deg * pi / 180.0; }

// The length unit of a "$lattice" or "$cell" line: the words after the group's keyword may name
// Bohr ("bohr") or Angstrom ("angs", "angstrom"), in either case. Returns the first word that names
// no unit, empty when every word does.
std::string lattice_unit(std::string_view line, bool& bohr) {
  constexpr std::string_view blanks = " \t";
  bohr = true;
  std::size_t p = line.find_first_of(blanks);
  while (p != std::string_view::npos) {
    const std::size_t b = line.find_first_not_of(blanks, p);
    if (b == std::string_view::npos) break;
    p = line.find_first_of(blanks, b);
    const std::string word(line.substr(b, p == std::string_view::npos ? std::string_view::npos : p - b));
    std::string folded = word;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded == "angs" || folded == "angstrom" || folded == "angstroms")
      bohr = false;
    else if (folded != "bohr")
      return word;
  }
  return {};
}

}  // namespace

void select_unit(std::string_view line, bool& bohr, bool* cartesian) {
  bohr = line.find(" angs") == std::string_view::npos;
  if (cartesian) *cartesian = line.find(" frac") == std::string_view::npos;
}

double cell_to_dvol(const std::array<double, 6>& cellpar) {
  const auto [a, b, c, alpha, beta, gamma] = cellpar;
  const double ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
  // V = a b c sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma)
  const double r = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  const double v = std::sqrt(std::abs(r)) * a * b * c;
  return r < 0.0 ? -v : v;
}

vorn::farray<double, 2> cell_to_dlat(const std::array<double, 6>& cellpar) {
  const auto [a, b, c, alpha, beta, gamma] = cellpar;
  const double ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma), sg = std::sin(gamma);
  const double v = cell_to_dvol(cellpar);
  vorn::farray<double, 2> lat(3, 3);
  lat(1, 1) = a;
  lat(1, 2) = b * cg;
  lat(2, 2) = b * sg;
  lat(1, 3) = c * cb;
  lat(2, 3) = c * (ca - cb * cg) / sg;
  lat(3, 3) = v / (a * b * sg);
  return lat;
}

void read_coord(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);

  vorn::farray<std::string, 1> sym(100);
  sym.fill(std::string(4, ' '));
  vorn::farray<double, 2> xyz(3, 100);
  int natoms = 0, periodic = 0;
  bool has_coord = false, has_periodic = false, has_lattice = false, has_cell = false;
  bool coord_in_bohr = true, cartesian = true, lattice_in_bohr = true;
  std::string lattice_text, cell_text, line;
  int lattice_lines = 0, stat = 0;
  line_source src(unit);
  // The first group that appears a second time, and the first word of a "$lattice" or "$cell" line
  // that names no unit, with its group.
  std::string repeated, unknown_unit, unit_group;
  const auto seen_before = [&](bool seen, std::string_view group) {
    if (seen && repeated.empty()) repeated = group;
    return seen;
  };
  const auto take_lattice_unit = [&](std::string_view group) {
    const std::string word = lattice_unit(line, lattice_in_bohr);
    if (!word.empty() && unknown_unit.empty()) unknown_unit = word, unit_group = group;
  };

  for (;;) {
    src.next(line, stat);
    if (starts_with(line, "$")) {
      if (starts_with(line, "$end")) break;
      if (starts_with(line, "$coord") && !seen_before(has_coord, "$coord")) {
        select_unit(line, coord_in_bohr, &cartesian);
        has_coord = true;
        if (stat != 0) break;
        bool unreadable = false;
        for (;;) {
          src.next(line, stat);
          if (starts_with(line, "$")) {
            src.back(line, stat);
            break;
          }
          if (natoms == sym.size()) {
            zavo_io_resize::resize_char(sym);
            zavo_io_resize::resize_real_2d(xyz);
          }
          ++natoms;
          // An atom line: x, y, z, then the element symbol; the rest of the line is ignored.
          double x[3] = {0.0, 0.0, 0.0};
          std::string item;
          const bool ok = vorn::ff::list_reader(line).read_items(x[0], x[1], x[2], item);
          for (int k = 1; k <= 3; ++k) xyz(k, natoms) = x[k - 1];
          sym(natoms) = zavo_io_support::fixed(item, 4);
          if (!ok) {
            unreadable = true;
            break;
          }
        }
        if (unreadable) break;
      } else if (starts_with(line, "$periodic") && !seen_before(has_periodic, "$periodic")) {
        has_periodic = true;
        const std::string_view rest = line.size() > 9 ? std::string_view(line).substr(9) : std::string_view{};
        stat = vorn::ff::list_reader(rest).read_items(periodic) ? 0 : 1;
      } else if (starts_with(line, "$lattice") && !seen_before(has_lattice, "$lattice")) {
        has_lattice = true;
        take_lattice_unit("$lattice");
        lattice_text.clear();
        lattice_lines = 0;
        if (stat != 0) break;
        bool ended = false;
        for (;;) {
          src.next(line, stat);
          if (starts_with(line, "$")) {
            src.back(line, stat);
            break;
          }
          lattice_text += ' ';
          lattice_text += line;
          ++lattice_lines;
          if (stat != 0) {
            ended = true;
            break;
          }
        }
        if (ended) break;
      } else if (starts_with(line, "$cell") && !seen_before(has_cell, "$cell")) {
        has_cell = true;
        take_lattice_unit("$cell");
        src.next(cell_text, stat);
      }
    }
    if (stat != 0) break;
  }

  const auto fail = [&](const std::string& message) { zavo_env_error::fatal_error(error, message); };
  if (!has_coord || natoms == 0) return fail("coordinates not present, cannot work without coordinates");
  // A second group of a kind would be dropped unread, and a unit this reader does not know would be
  // taken for Bohr.
  if (!repeated.empty()) return fail("the " + repeated + " group is given more than once");
  if (!unknown_unit.empty())
    return fail("unknown unit '" + unknown_unit + "' in the " + unit_group + " line");
  if (has_cell && has_lattice) return fail("both lattice and cell group are present");
  if (!has_periodic && (has_cell || has_lattice))
    return fail("cell and lattice definition is present, but periodicity is not given");
  // The value tables and the periodic flags have three entries.
  if (periodic < 0 || periodic > 3 || (periodic == 0 && (has_cell || has_lattice)))
    return fail("invalid periodicity");
  if (periodic > 0 && !(has_cell || has_lattice))
    return fail("system is periodic but definition of lattice/cell is missing");
  if (periodic == 0 && !cartesian) return fail("fractional coordinates do not work for molecular systems");
  // Along the directions that are not periodic a fractional coordinate has no lattice vector to
  // scale (a zero vector of a "$lattice" group, a filled-in one of a "$cell" line).
  if (periodic < 3 && !cartesian)
    return fail("fractional coordinates need a system periodic in all three directions");
  bool unknown = false;
  for (int i = 1; i <= natoms; ++i) unknown = unknown || zavo_io_symbols::to_number(sym(i)) == 0;
  if (unknown) return fail("unknown element present");

  vorn::farray<int, 1> pbc(3);
  for (int k = 1; k <= periodic; ++k) pbc(k) = 1;
  vorn::farray<double, 2> lattice(3, 3);
  const double f = lattice_in_bohr ? 1.0 : zavo_io_support::aatoau;
  if (has_cell) {
    double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (!vorn::ff::list_reader(cell_text).read(std::span(v, static_cast<std::size_t>(p_ncp[periodic - 1]))))
      return fail("cannot read cell or lattice parameters");
    std::array<double, 6> cellpar{};
    switch (periodic) {
      case 1: cellpar = {v[0] * f, 1.0, 1.0, right_angle, right_angle, right_angle}; break;
      case 2: cellpar = {v[0] * f, v[1] * f, 1.0, right_angle, right_angle, deg_to_rad(v[2])}; break;
      default: cellpar = {v[0] * f, v[1] * f, v[2] * f, deg_to_rad(v[3]), deg_to_rad(v[4]), deg_to_rad(v[5])};
    }
    // Edges are lengths, and the angles must close a cell: each between 0 and 180 degrees, and
    // together of positive volume (an angle that is the sum of the other two flattens the cell).
    const int lengths = periodic == 2 ? 2 : periodic;
    for (int k = 0; k < lengths; ++k)
      if (!(v[k] > 0.0)) return fail("cell lengths must be positive");
    for (int k = lengths; k < p_ncp[periodic - 1]; ++k)
      if (!(v[k] > 0.0 && v[k] < 180.0)) return fail("cell angles do not form a cell");
    if (!(cell_to_dvol(cellpar) > 0.0)) return fail("cell angles do not form a cell");
    lattice = cell_to_dlat(cellpar);
  }
  if (has_lattice) {
    if (lattice_lines != periodic) return fail("number of cell vectors does not match periodicity");
    double v[9] = {};
    if (!vorn::ff::list_reader(lattice_text).read(std::span(v, static_cast<std::size_t>(p_nlv[periodic - 1]))))
      return fail("cannot read cell or lattice parameters");
    for (int j = 1; j <= periodic; ++j) {
      for (int k = 1; k <= periodic; ++k) lattice(k, j) = v[(j - 1) * periodic + k - 1] * f;
    }
  }

  vorn::farray<double, 2> pos(3, natoms);
  vorn::farray<std::string, 1> atom_sym(natoms);
  const double cf = coord_in_bohr ? 1.0 : zavo_io_support::aatoau;
  for (int i = 1; i <= natoms; ++i) {
    atom_sym(i) = sym(i);
    for (int r = 1; r <= 3; ++r) {
      pos(r, i) = cartesian ? xyz(r, i) * cf
                            : lattice(r, 1) * xyz(1, i) + lattice(r, 2) * xyz(2, i) + lattice(r, 3) * xyz(3, i);
    }
  }
  zavo_io_structure_info::structure_info info;
  info.scale = 1.0;
  info.cartesian = cartesian;
  info.lattice_vectors = has_lattice;
  info.lattice_in_angstrom = !lattice_in_bohr;
  info.coordinates_in_angstrom = !coord_in_bohr;
  zavo_io_structure::new_structure_sym(mol, atom_sym, pos, std::nullopt, std::nullopt, &lattice, &pbc, &info);
  zavo_io_support::refuse_non_finite(mol, error);
}

}  // namespace zavo_io_read_turbomole
