// PDB reader: ATOM and HETATM records by their fixed columns; residue, chain and segment data are
// kept per atom so that the structure is written back with them.
#include "structure_io/read_pdb.hpp"

#include <string>

#include "dispersion/symbols.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_pdb {

using zavo_io_support::column;
using zavo_io_support::error_slot;
using zavo_io_support::starts_with;

namespace {

// One ATOM/HETATM record: the per-atom data, the element field followed by two blanks, the two
// charge characters and the Bohr coordinates. False when a numeric column holds no number.
bool convert_atom(const std::string& line, zavo_io_structure_info::pdb_data& rec, std::string& sym,
                  std::string& charge, double (&x)[3]) {
  int serial = 0;
  double occupancy = 0.0, temperature = 0.0;
  bool ok = zavo_io_support::int_field(line, 7, 5, serial) && zavo_io_support::int_field(line, 23, 4, rec.residue_number);
  for (int k = 0; k < 3 && ok; ++k) ok = zavo_io_support::real_field(line, 31 + 8 * static_cast<std::size_t>(k), 8, 3, x[k]);
  ok = ok && zavo_io_support::real_field(line, 55, 6, 2, occupancy) &&
       zavo_io_support::real_field(line, 61, 6, 2, temperature);
  rec.atom_name = column(line, 13, 4);
  rec.alt_location = column(line, 17, 1);
  rec.residue_name = column(line, 18, 3);
  rec.chain_id = column(line, 22, 1);
  rec.insertion_code = column(line, 27, 1);
  rec.segment_id = column(line, 73, 4);
  sym = column(line, 77, 2) + "  ";
  charge = column(line, 79, 2);
  for (double& v : x) v *= zavo_io_support::aatoau;
  return ok;
}

// The charge columns 79-80: a digit followed by its sign ("2+", "1-"; a blank sign is +), or two
// blanks for none. False for anything else ("9x", " 1", "+1"), which names no charge.
bool charge_field(const std::string& field, int& q) {
  const char digit = field[0], sign = field[1];
  if (digit == ' ' && sign == ' ') {
    q = 0;
    return true;
  }
  if (digit < '0' || digit > '9' || (sign != '+' && sign != '-' && sign != ' ')) return false;
  q = sign == '-' ? -(digit - '0') : digit - '0';
  return true;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The element that an atom name (columns 13-16) gives by the PDB convention, or nothing: columns
// 13-14 hold the element symbol right-justified, so " CA " is carbon and "CA  " calcium; a blank or
// a digit in column 13 leaves the one-letter element of column 14 (" N1 ", "1HB "). Four-character
// names start in column 13 without being two-letter elements, and those of hydrogen atoms are the
// common ones ("HG21", "HE22"): a four-character name that begins with H is hydrogen.
std::string element_from_name(const std::string& name) {
  const char c1 = name[0], c2 = name[1];
  std::string symbol;
  if (is_letter(c1) && is_letter(c2)) {
    symbol = (c1 == 'H' || c1 == 'h') && name[3] != ' ' ? std::string(1, c1) : std::string{c1, c2};
  } else if ((c1 == ' ' || (c1 >= '0' && c1 <= '9')) && is_letter(c2)) {
    symbol = std::string(1, c2);
  } else if (is_letter(c1)) {
    symbol = std::string(1, c1);
  }
  if (symbol.empty() || zavo_io_symbols::to_number(symbol) == 0) return {};
  return zavo_io_support::element_case(symbol);
}

}  // namespace

void read_pdb(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);

  vorn::farray<std::string, 1> sym(1000);
  sym.fill(std::string(4, ' '));
  vorn::farray<double, 2> xyz(3, 1000);
  vorn::farray<zavo_io_structure_info::pdb_data, 1> pdb(1000);
  int n = 0, stat = 0;
  std::string line;
  const auto fail = [&] {
    zavo_env_error::fatal_error(error, "could not read in coordinates, last line was: '" + line + "'");
  };

  for (;;) {
    zavo_io_utils::getline(unit, line, stat);
    if (starts_with(line, "END")) {
      if (stat == 0) break;
      return fail();
    }
    if (!(starts_with(line, "ATOM") || starts_with(line, "HETATM"))) {
      if (stat != 0) return fail();
      continue;
    }
    if (n >= xyz.extent(2)) {
      zavo_io_resize::resize_real_2d(xyz);
      zavo_io_resize::resize_char(sym);
    }
    if (n >= pdb.size()) zavo_io_structure_info::resize_pdb_data(pdb);
    ++n;
    auto& rec = pdb(n);
    rec.hetero_atom = starts_with(line, "HETATM");
    std::string charge;
    double x[3];
    if (!convert_atom(line, rec, sym(n), charge, x)) return fail();
    for (int k = 1; k <= 3; ++k) xyz(k, n) = x[k - 1];
    if (zavo_io_symbols::to_number(sym(n)) > 0) {
      int q = 0;
      if (!charge_field(charge, q)) {
        zavo_env_error::fatal_error(error, "invalid charge field '" + charge + "' of atom " + std::to_string(n));
        return;
      }
      rec.charge = q;
    } else {
      // No element in the element columns: the element the atom name gives, else the first of
      // H, C, N, O, S, P, F in the name.
      const std::string element = element_from_name(rec.atom_name);
      const std::size_t pos = rec.atom_name.find_first_of("HCNOSPF");
      if (!element.empty())
        sym(n) = zavo_io_support::fixed(element, 4);
      else if (pos != std::string::npos)
        sym(n) = zavo_io_support::fixed(rec.atom_name.substr(pos, 1), 4);
      rec.charge = 0;
      if (stat != 0) return fail();
    }
  }

  zavo_io_resize::resize_char(sym, n);
  zavo_io_resize::resize_real_2d(xyz, n);
  vorn::farray<zavo_io_structure_info::pdb_data, 1> records(n);
  for (int i = 1; i <= n; ++i) records(i) = std::move(pdb(i));
  zavo_io_structure::new_structure_sym(mol, sym, xyz);
  if (zavo_io_support::refuse_non_finite(mol, error)) return;
  double charge = 0.0;
  for (const auto& r : records) charge += r.charge;
  mol.pdb_records = std::move(records);
  mol.charge = charge;

  for (int k = 1; k <= mol.species_count; ++k) {
    if (mol.species_number(k) == 0) {
      zavo_env_error::fatal_error(error, "invalid atom type found");
      return;
    }
  }
  bool hydrogen = false;
  for (int k = 1; k <= mol.species_count; ++k) hydrogen = hydrogen || mol.species_number(k) == 1;
  if (!hydrogen) {
    zavo_env_error::fatal_error(error, "You get no calculation today, please add hydrogen atoms first");
    return;
  }
  zavo_io_support::refuse_impossible_charge(mol, error);
}

}  // namespace zavo_io_read_pdb
