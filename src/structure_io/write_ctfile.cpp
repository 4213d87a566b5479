// Molfile and SDF writers: Angstrom coordinates with 4 decimals, bonds, charges as "M  CHG" lines.
#include "structure_io/write_ctfile.hpp"

#include <cmath>
#include <ctime>
#include <string>

#include "common/fortran_format.hpp"

namespace zavo_io_write_ctfile {

namespace ff = vorn::ff;

// Halves round away from zero: 0.5 gives 1 and -0.5 gives -1. The result is meaningful for finite
// values in the range of long long.
long long rounded_charge(double charge) { return std::llround(charge); }

namespace {

// One atom per line, hence the fixed count of 1. Atom 5 with charge -1 gives "M  CHG  1   5  -1".
std::string charge_line(long long atom, long long charge) {
  return "M  CHG" + ff::I(1, 3) + " " + ff::I(atom, 3) + " " + ff::I(charge, 3);
}

}  // namespace

// Nothing here reports a value too wide for its column; the writing front end checks the fit
// beforehand, and a direct caller has to do the same.
void write_molfile(const zavo_io_structure::structure_type& mol, std::ostream& unit,
                   std::optional<std::string_view> name) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);

  // A given name outranks the structure's comment. With neither, the blank line is still needed,
  // because readers find the counts line by its position.
  if (name) unit << *name << '\n';
  else if (mol.comment) unit << *mol.comment << '\n';
  else unit << '\n';
  // tm_mon starts at 0 and tm_year at 1900, so March 2024 is written as 03 and 24. The line
  // changes with the clock, so two outputs of one structure can differ here.
  unit << "          " << ff::I(t.tm_mon + 1, 2, 2) << ff::I(t.tm_mday, 2, 2) << ff::I(t.tm_year % 100, 2, 2)
       << ff::I(t.tm_hour, 2, 2) << ff::I(t.tm_min, 2, 2) << "3D\n";
  unit << '\n';
  unit << ff::I(mol.atom_count, 3) << ff::I(mol.bond_count, 3) << "  0" << "   " << "  0" << "  0"
       << "            " << "999 V2000\n";

  const bool has_records = mol.sdf_records.allocated();
  std::string line;
  for (int iat = 1; iat <= mol.atom_count; ++iat) {
    line.clear();
    for (int k = 1; k <= 3; ++k) line += ff::F(mol.xyz(k, iat) * zavo_io_support::autoaa, 10, 4);
    line += ' ';
    line += zavo_io_support::fixed(zavo_io_support::element_case(mol.species_symbol(mol.species_index(iat))), 3);
    // dd, then ccc sss hhh bbb vvv HHH rrr iii mmm nnn eee: only the mass difference and the
    // valence are carried over.
    const int dd = has_records ? mol.sdf_records(iat).mass_difference : 0;
    const int vvv = has_records ? mol.sdf_records(iat).valence : 0;
    line += ff::I(dd, 2);
    const int v[11] = {0, 0, 0, 0, vvv, 0, 0, 0, 0, 0, 0};
    for (const int x : v) line += ff::I(x, 3);
    unit << line << '\n';
  }

  // A bond array with two rows holds no bond type; each bond is then written as type 1.
  const bool typed = mol.bonds.allocated() && mol.bonds.extent(1) >= 3;
  for (int ibd = 1; ibd <= mol.bond_count; ++ibd) {
    const int b[7] = {mol.bonds(1, ibd), mol.bonds(2, ibd), typed ? mol.bonds(3, ibd) : 1, 0, 0, 0, 0};
    line.clear();
    for (const int x : b) line += ff::I(x, 3);
    unit << line << '\n';
  }

  const long long charge = rounded_charge(mol.charge);
  if (has_records) {
    long long sum = 0;
    for (const auto& r : mol.sdf_records) sum += r.charge;
    // Atom charges are kept when they add up to the total. Records of +1 and -1 with total 0 give
    // two lines; with total 1 they are dropped and atom 1 carries the whole charge.
    if (sum == charge) {
      for (int iat = 1; iat <= mol.atom_count; ++iat) {
        if (mol.sdf_records(iat).charge != 0) unit << charge_line(iat, mol.sdf_records(iat).charge) << '\n';
      }
    } else {
      // Written even for a total of zero, when the atom charges add up to something else.
      unit << charge_line(1, charge) << '\n';
    }
  } else if (charge != 0) {
    unit << charge_line(1, charge) << '\n';
  }
  unit << "M  END\n";
}

void write_sdf(const zavo_io_structure::structure_type& mol, std::ostream& unit, std::optional<double> energy,
               std::optional<double> gnorm) {
  // The data items must follow the molfile's end line. The blank line after each value closes its
  // item, and "$$$$" closes the record.
  write_molfile(mol, unit);
  if (energy) unit << "> <total energy / Eh>\n" << ff::F(*energy, 20, 12) << "\n\n";
  if (gnorm) unit << "> <gradient norm / Eh/a0>\n" << ff::F(*gnorm, 20, 12) << "\n\n";
  unit << "$$$$\n";
}

}  // namespace zavo_io_write_ctfile
