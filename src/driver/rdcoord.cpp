// Coordinate input: coord and xyz files (rd0 counts the atoms, rd reads them) and the packed
// distance table (calcrab).
#include "driver/rdcoord.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "common/fortran_format.hpp"
#include "common/fortran_input.hpp"
#include "common/stop.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "driver/input_bounds.hpp"
#include "driver/input_file.hpp"
#include "driver/packed.hpp"
#include "driver/readline.hpp"

namespace vorn {

namespace {

enum class coord_line { atom, skip, end, bad, not_finite, long_token };

// Whether a blank- or tab-separated item of the line is longer than the scanner keeps: its value
// would be read from the first characters alone.
bool has_long_token(std::string_view line) {
  std::size_t start = 0;
  while ((start = line.find_first_not_of(" \t", start)) != std::string_view::npos) {
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    if (end - start > token_length) return true;
    start = end;
  }
  return false;
}

// Classifies one line of a coord file's atom block (the rule in the header), read whole; for an
// atom line returns its three numbers and its element symbol.
coord_line classify(const std::string& line, double (&x)[3], std::string& symbol) {
  for (const char* key : {"$redu", "$user", "$end"})
    if (line.find(key) != std::string::npos) return coord_line::end;
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return coord_line::skip;
  if (line[first] == '$') return coord_line::end;
  if (line[first] == '#') return coord_line::skip;

  if (has_long_token(line)) return coord_line::long_token;
  farray<double, 1> numbers(10);
  farray<std::string, 1> words(word_slots);
  int nwords = 0, nnumbers = 0;
  readline(line, numbers, words, nwords, nnumbers);
  auto is_freeze = [](const std::string& w) { return w == "f" || w == "F"; };
  if (nnumbers != 3 || !(nwords == 1 || (nwords == 2 && is_freeze(words(2))))) return coord_line::bad;
  for (int k = 0; k < 3; ++k) x[k] = numbers(k + 1);
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(x[k])) return coord_line::not_finite;
  symbol = words(1);
  return coord_line::atom;
}

// The line without leading blanks and tabs starts with `key`.
bool starts_with_key(const std::string& line, std::string_view key) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string::npos && std::string_view(line).substr(first).starts_with(key);
}

// Unit of a coord file's atom lines, from its first line: Angstrom when it is "$coord" with " angs"
// (a blank first), else Bohr. Fractional coordinates ("$coord frac") belong to periodic systems,
// which the program does not treat: the run stops naming the file and the line.
bool angstrom_coord_header(const input_file& f, const std::string& first) {
  if (!starts_with_key(first, "$coord")) return false;
  if (first.find(" frac") != std::string::npos)
    f.fail("fractional coordinates (\"frac\"): periodic systems are not supported");
  return first.find(" angs") != std::string::npos;
}

// A "$periodic" group with a periodicity other than 0 stops the run: periodic systems are not
// treated ("$periodic 0", as structure writers put it into a molecule's file, is a molecule).
void refuse_periodic(const input_file& f, const std::string& line) {
  if (!starts_with_key(line, "$periodic")) return;
  const std::string rest = line.substr(line.find("$periodic") + 9);
  ff::list_reader r(rest);
  int p = -1;
  if (r.read_ints(std::span<int>(&p, 1)) && p == 0) return;
  f.fail("\"" + line.substr(line.find('$')) + "\": periodic systems are not supported");
}

// Coordinates in Bohr from an atom's values in the file's unit, which must lie within the bound.
void to_bohr(const input_file& f, double (&x)[3], bool angstrom) {
  for (double& v : x) {
    const double bohr = angstrom ? v / bohr_angstrom_single : v;
    if (!(std::abs(bohr) < max_coordinate))
      f.fail("a coordinate of " + value_text(v) + (angstrom ? " Angstrom" : " Bohr") + ", beyond the bound of " +
             value_text(max_coordinate) + " Bohr (" + ff::F(max_coordinate * bohr_angstrom_single, 0, 2) +
             " Angstrom) in magnitude");
    v = bohr;
  }
}

[[noreturn]] void bad_line(const input_file& f, coord_line kind) {
  if (kind == coord_line::not_finite) f.fail("a coordinate that is not a finite number");
  if (kind == coord_line::long_token)
    f.fail("an item longer than " + std::to_string(token_length) + " characters, which is not read whole");
  f.fail("neither an atom line (three coordinates and an element symbol) nor a blank or comment line");
}

[[noreturn]] void too_few_atoms(const input_file& f, int read, int n) {
  stop("coordinate file " + f.name() + " ends after " + std::to_string(read) + " of " + std::to_string(n) +
       " atoms");
}

int element_of(std::string_view symbol, int atom, const input_file& f) {
  int z = 0;
  elem(symbol, z);
  if (z < 1 || z > 103)
    stop("unknown element symbol '" + std::string(symbol) + "' of atom " + std::to_string(atom) + " in " + f.name());
  return z;
}

// What follows the n atoms of an xyz file, judged by the first non-blank line after them: the
// count line of a further structure (a trajectory or a file of conformers) leaves the rest unread,
// with a line that says so; an atom line means the count is too small and stops the run, for the
// molecule of the file is then not known and a fragment of it would run as if it were; other text
// is named in a line and not read. Only a regular file is looked at beyond its atoms: a named pipe
// or standard input whose writer stays open would keep the run waiting for a line that never comes.
void check_xyz_tail(input_file& f, int n) {
  if (!not_regular_file(f.name()).empty()) return;
  std::string line;
  do {
    if (!f.getline(line)) return;
  } while (line.find_first_not_of(" \t") == std::string::npos);
  const std::string where = f.name() + ", line " + std::to_string(f.line_number()) + ": ";
  std::string symbol;
  double x = 0.0, y = 0.0, z = 0.0;
  if (ff::list_reader(line).read_items(symbol, x, y, z))
    f.fail("an atom line after the " + std::to_string(n) +
           " atoms that the first line counts (the count is too small)");
  int count = -1;
  if (ff::list_reader(line).read_ints(std::span<int>(&count, 1)) && count >= 0)
    print(where + "only the first structure of a file with several is read");
  else
    print(where + "the text after the " + std::to_string(n) + " atoms of the file is not read");
}

}  // namespace

bool is_xyz_name(std::string_view fname) { return fname.find(".xyz") != std::string_view::npos; }

bool in_bohr(const input_text& text) {
  if (is_xyz_name(text.name())) return false;
  input_file f(text);
  std::string first;
  return !f.getline(first) || !angstrom_coord_header(f, first);
}

void rd0(std::string_view fname, int& n) {
  n = 0;
  if (!input_exists(fname, "coordinate file")) return;
  rd0(input_text(fname, "coordinate file"), n);
}

void rd0(const input_text& text, int& n) {
  n = 0;
  input_file f(text);
  if (is_xyz_name(text.name())) {
    // The atom count is the first value of the first line, read in free format; text may follow
    // it ("3 atoms").
    std::string line;
    if (!f.getline(line)) stop("coordinate file " + f.name() + " is empty");
    ff::list_reader count(line);
    int nat = 0;
    if (!count.read_ints(std::span<int>(&nat, 1)) || nat < 0)
      f.fail("the first line of an xyz file must start with the atom count");
    // The count sizes the molecule's arrays, the distance table growing as its square: a file
    // that cannot hold that many atom records stops here, before anything is allocated. Each
    // record takes at least one non-blank line after the comment line.
    f.getline(line);
    int records = 0;
    while (records < nat && f.getline(line))
      if (line.find_first_not_of(" \t") != std::string::npos) ++records;
    if (records < nat) too_few_atoms(f, records, nat);
    n = nat;
    return;
  }
  std::string line;
  if (!f.getline(line)) stop("coordinate file " + f.name() + " is empty");
  const bool angstrom = angstrom_coord_header(f, line);
  refuse_periodic(f, line);
  double x[3] = {};
  std::string symbol;
  bool more = false;  // the atom block ended at a line of a data group, which is in `line`
  while (f.getline(line)) {
    const coord_line kind = classify(line, x, symbol);
    if (kind == coord_line::end) {
      more = true;
      break;
    }
    if (kind != coord_line::atom && kind != coord_line::skip) bad_line(f, kind);
    if (kind == coord_line::atom) {
      to_bohr(f, x, angstrom);
      ++n;
    }
  }
  // The data groups after the atoms, up to "$end": a periodic system stops here, before its atoms
  // are taken for a molecule.
  for (; more; more = f.getline(line)) {
    refuse_periodic(f, line);
    if (starts_with_key(line, "$end")) break;
  }
}

void rd(bool echo, std::string_view fname, int n, farray<double, 2>& xyz, farray<int, 1>& at) {
  if (echo) print("reading ... ", std::string(fname));
  rd(false, input_text(fname, "coordinate file"), n, xyz, at);
}

void rd(bool echo, const input_text& text, int n, farray<double, 2>& xyz, farray<int, 1>& at) {
  if (echo) print("reading ... ", text.name());
  input_file f(text);
  std::string line;
  if (is_xyz_name(text.name())) {
    f.getline(line), f.getline(line);
    for (int i = 1; i <= n; ++i) {
      std::string symbol;
      double v[3] = {};
      if (!f.read_record(symbol, v)) too_few_atoms(f, i - 1, n);
      to_bohr(f, v, true);
      for (int k = 0; k < 3; ++k) xyz(k + 1, i) = v[k];
      at(i) = element_of(symbol.substr(0, 3), i, f);
    }
    check_xyz_tail(f, n);
    return;
  }
  f.getline(line);
  const bool angstrom = angstrom_coord_header(f, line);
  int i = 0;
  double x[3] = {};
  std::string symbol;
  while (i < n) {
    if (!f.getline(line)) too_few_atoms(f, i, n);
    const coord_line kind = classify(line, x, symbol);
    if (kind == coord_line::end) too_few_atoms(f, i, n);
    if (kind != coord_line::atom && kind != coord_line::skip) bad_line(f, kind);
    if (kind == coord_line::skip) continue;
    ++i;
    to_bohr(f, x, angstrom);
    for (int k = 0; k < 3; ++k) xyz(k + 1, i) = x[k];
    at(i) = element_of(symbol, i, f);
  }
}

void rdxyz(std::string_view fname, int n, farray<double, 2>& xyz) {
  input_file f(fname, "coordinate file");
  std::string line;
  const bool xyz_file = is_xyz_name(fname);
  f.getline(line);
  const bool angstrom = xyz_file || angstrom_coord_header(f, line);
  if (xyz_file) f.getline(line);
  for (int i = 1; i <= n; ++i) {
    double v[4] = {};
    const std::span<double> values = xyz_file ? std::span<double>(v, 4) : std::span<double>(v + 1, 3);
    if (!f.read_record(values)) too_few_atoms(f, i - 1, n);
    double x[3] = {v[1], v[2], v[3]};
    to_bohr(f, x, angstrom);
    for (int k = 1; k <= 3; ++k) xyz(k, i) = x[k - 1];
  }
}

void calcrab(int n, const farray<int, 1>& /*at*/, const farray<double, 2>& xyz, farray<double, 1>& rab) {
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      const double dx = xyz(1, i) - xyz(1, j), dy = xyz(2, i) - xyz(2, j), dz = xyz(3, i) - xyz(3, j);
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      rab(++k) = r;
      if (r < 1e-6) stop("cold fusion!");
    }
    rab(++k) = 1e-12;
  }
}

namespace {

std::string fixed_bohr(double v) {
  std::string s = ff::F(v, 16, 6);
  return s.substr(s.find_first_not_of(' '));
}

std::string atom_name(const farray<int, 1>& at, int i) {
  std::string s = asym(at(i));
  return std::to_string(i) + " " + s.substr(0, s.find_last_not_of(' ') + 1);
}

// Sum of the covalent radii of atoms i and j, Bohr.
double covalent_sum(const farray<int, 1>& at, int i, int j) { return com::rcov(at(i)) + com::rcov(at(j)); }

// Whether every atom's nearest neighbour sits at a bond length when the file's numbers are read as
// Angstrom: between 0.7 and 1.3 times the sum of the covalent radii in Angstrom (the bonds of
// molecules lie at 0.77 (N2) to about 1.0 (Br2, NaCl) times it). Read as Bohr, as the file says,
// the same numbers are 0.37 to 0.69 times the sum, where no molecule has its bonds.
bool distances_are_angstrom(int n, const farray<int, 1>& at, const farray<double, 1>& rab) {
  if (n < 2) return false;
  for (int i = 1; i <= n; ++i) {
    int nearest = 0;
    for (int j = 1; j <= n; ++j)
      if (j != i && (nearest == 0 || rab(lin(i, j)) < rab(lin(i, nearest)))) nearest = j;
    const double ratio = rab(lin(i, nearest)) / (covalent_sum(at, i, nearest) * bohr_angstrom_single);
    if (!(ratio >= 0.7 && ratio <= 1.3)) return false;
  }
  return true;
}

}  // namespace

void report_close_atoms(int n, const farray<int, 1>& at, const farray<double, 1>& rab, bool bohr_coord_file) {
  std::optional<bool> angstrom;  // worked out at the first close pair
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      const double r = rab(lin(i, j)), limit = 0.5 * covalent_sum(at, i, j);
      if (!(r < limit)) continue;
      if (!angstrom) angstrom = bohr_coord_file && distances_are_angstrom(n, at, rab);
      print("atoms " + atom_name(at, j) + " and " + atom_name(at, i) + " are too close: " + fixed_bohr(r) +
            " Bohr (" + fixed_bohr(r * bohr_angstrom_single) + " Angstrom), below half the sum of their covalent radii, " +
            fixed_bohr(limit) + " Bohr" +
            (*angstrom ? "; the file's nearest-neighbour distances are bond lengths in Angstrom, and Angstrom "
                         "coordinates need \"$coord angs\""
                       : ""));
    }
}

void refuse_fused_atoms(int n, const farray<int, 1>& at, const farray<double, 1>& rab) {
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      const double r = rab(lin(i, j)), limit = fused_pair_fraction * covalent_sum(at, i, j);
      if (!(r < limit)) continue;
      stop("atoms " + atom_name(at, j) + " and " + atom_name(at, i) + " are " + fixed_bohr(r) + " Bohr (" +
           fixed_bohr(r * bohr_angstrom_single) + " Angstrom) apart, closer than a quarter of the sum of their "
           "covalent radii (" + fixed_bohr(limit) + " Bohr): no molecule holds such a pair, and the calculation "
           "cannot describe it");
    }
}

}  // namespace vorn
