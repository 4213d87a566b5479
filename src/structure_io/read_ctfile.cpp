// Molfile and SDF readers: header, counts line, atom block, bond block and the property block up
// to "M  END" (charges from "M  CHG" lines replace those of the atom lines).
#include "structure_io/read_ctfile.hpp"

#include <cctype>
#include <string>

#include "dispersion/symbols.hpp"
#include "structure_io/utils.hpp"

namespace zavo_io_read_ctfile {

using zavo_io_support::error_slot;
using zavo_io_support::int_field;
using zavo_io_support::starts_with;

namespace {

// One "M  CHG" line applied to the per-atom records: the entry count in columns 7-9, entry k as
// atom number and charge in columns 11-13 and 15-17 shifted by 8 (k - 1). False when the count or
// an entry is not a number or an entry names no atom of the table.
bool apply_charge_line(const std::string& line, vorn::farray<zavo_io_structure_info::sdf_data, 1>& rec) {
  int count = 0;
  if (!int_field(line, 7, 3, count)) return false;
  for (int k = 1; k <= count; ++k) {
    const std::size_t at = 10 + 8 * static_cast<std::size_t>(k - 1);
    int iat = 0, charge = 0;
    if (!int_field(line, at + 1, 3, iat) || !int_field(line, at + 5, 3, charge)) return false;
    if (iat < 1 || iat > rec.size()) return false;
    rec(iat).charge = charge;
  }
  return true;
}

}  // namespace

void read_molfile(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  zavo_io_support::start_reading(mol, unit, error);
  const auto fail = [&](const std::string& message) { zavo_env_error::fatal_error(error, message); };

  std::string name, line;
  int stat = 0;
  zavo_io_utils::getline(unit, name, stat);
  zavo_io_utils::getline(unit, line, stat);
  zavo_io_structure_info::structure_info info;
  const std::string dim = zavo_io_support::column(line, 21, 2);
  info.two_dimensional = dim == "2D" || dim == "2d";
  zavo_io_utils::getline(unit, line, stat);
  zavo_io_utils::getline(unit, line, stat);
  // Counts line: atoms, bonds, atom lists, (obsolete), chiral flag, text entries, ..., property
  // lines, version; only the atom and bond counts are used.
  int number_of_atoms = 0, number_of_bonds = 0, number_of_atom_lists = 0, chiral_flag = 0,
      number_of_stext_entries = 0, number_of_properties = 0;
  if (!int_field(line, 1, 3, number_of_atoms) || !int_field(line, 4, 3, number_of_bonds) ||
      !int_field(line, 7, 3, number_of_atom_lists) || !int_field(line, 13, 3, chiral_flag) ||
      !int_field(line, 16, 3, number_of_stext_entries) || !int_field(line, 31, 3, number_of_properties)) {
    return fail("Cannot read header of molfile");
  }
  // A V3000 connection table keeps its atoms and bonds in "M  V30" lines after a counts line of
  // zeros: read as V2000 it would be a molecule without atoms.
  std::string version(zavo_io_support::trim(zavo_io_support::column(line, 35, 5)));
  for (char& c : version) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (version == "V3000") return fail("V3000 connection tables are not supported");
  const int n = std::max(number_of_atoms, 0);

  vorn::farray<zavo_io_structure_info::sdf_data, 1> sdf(n);
  vorn::farray<double, 2> xyz(3, n);
  vorn::farray<std::string, 1> sym(n);
  for (int iat = 1; iat <= n; ++iat) {
    zavo_io_utils::getline(unit, line, stat);
    double x[3];
    // dd, then ccc sss hhh bbb vvv HHH rrr iii mmm nnn eee
    int dd = 0, v[11] = {};
    bool ok = zavo_io_support::real_field(line, 1, 10, 4, x[0]) && zavo_io_support::real_field(line, 11, 10, 4, x[1]) &&
              zavo_io_support::real_field(line, 21, 10, 4, x[2]) && int_field(line, 35, 2, dd);
    for (int k = 0; k < 11 && ok; ++k) ok = int_field(line, 37 + 3 * static_cast<std::size_t>(k), 3, v[k]);
    if (!ok) return fail("Cannot read coordinates from connection table");
    const std::string symbol(zavo_io_support::trim_right(zavo_io_support::column(line, 32, 3)));
    if (zavo_io_symbols::to_number(symbol) == 0) {
      return fail("Unknown atom type '" + symbol + "' in connection table");
    }
    const int ccc = v[0], hhh = v[2], vvv = v[4];
    for (int k = 1; k <= 3; ++k) xyz(k, iat) = x[k - 1] * zavo_io_support::aatoau;
    sym(iat) = zavo_io_support::fixed(symbol, 4);
    // A charge code outside the table carries no charge.
    sdf(iat).mass_difference = dd;
    sdf(iat).charge = ccc >= 0 && ccc <= 7 ? ccc_to_charge[static_cast<std::size_t>(ccc)] : 0;
    sdf(iat).hydrogen_count = hhh;
    sdf(iat).valence = vvv;
    if (hhh > 1) info.hydrogen_counts = true;
  }

  const int m = std::max(number_of_bonds, 0);
  vorn::farray<int, 2> bond(3, m);
  for (int ibd = 1; ibd <= m; ++ibd) {
    zavo_io_utils::getline(unit, line, stat);
    int b[7];
    bool ok = true;
    for (int k = 0; k < 7 && ok; ++k) ok = int_field(line, 1 + 3 * static_cast<std::size_t>(k), 3, b[k]);
    if (!ok) return fail("Cannot read topology from connection table");
    // A bond joins two different atoms of the atom block.
    for (const int a : {b[0], b[1]}) {
      if (a < 1 || a > n) {
        return fail("Bond " + std::to_string(ibd) + " refers to atom " + std::to_string(a) +
                    ", which is not in the connection table of " + std::to_string(n) + " atoms");
      }
    }
    if (b[0] == b[1]) return fail("Bond " + std::to_string(ibd) + " joins atom " + std::to_string(b[0]) + " to itself");
    bond(1, ibd) = b[0];
    bond(2, ibd) = b[1];
    bond(3, ibd) = b[2];
  }

  for (;;) {
    zavo_io_utils::getline(unit, line, stat);
    if (starts_with(line, "M  END")) {
      if (stat != 0) return fail("Cannot read connection table");
      break;
    }
    if (stat != 0) return fail("Cannot read connection table");
    if (starts_with(line, "M  CHG") && !apply_charge_line(line, sdf)) return fail("Cannot read connection table");
  }

  double charge = 0.0;
  for (const auto& r : sdf) charge += r.charge;
  zavo_io_structure::new_structure_sym(mol, sym, xyz, charge, std::nullopt, nullptr, nullptr, &info, &bond);
  if (zavo_io_support::refuse_non_finite(mol, error) || zavo_io_support::refuse_impossible_charge(mol, error)) return;
  mol.sdf_records = std::move(sdf);
  if (!name.empty()) mol.comment = name;
}

void read_sdf(zavo_io_structure::structure_type& mol, std::istream& unit, error_slot& error) {
  read_molfile(mol, unit, error);
  if (error) return;
  // The data items up to "$$$$" are passed over.
  std::string line;
  int stat = 0;
  for (;;) {
    zavo_io_utils::getline(unit, line, stat);
    if (stat != 0) {
      zavo_env_error::fatal_error(error, "Failed while reading SDF key-value pairs");
      return;
    }
    if (starts_with(line, "$$$$")) return;
  }
}

}  // namespace zavo_io_read_ctfile
