// XYZ writer: 14 decimals of Angstrom, fixed notation unless a coordinate lies beyond 1e5 Bohr.
#include "structure_io/write_xyz.hpp"

#include "common/fortran_format.hpp"

namespace zavo_io_write_xyz {

namespace ff = vorn::ff;

void write_xyz(const zavo_io_structure::structure_type& mol, std::ostream& unit,
               std::optional<std::string_view> comment) {
  unit << ff::I(mol.atom_count, 0) << '\n';
  if (comment) unit << *comment << '\n';
  else if (mol.comment) unit << *mol.comment << '\n';
  else unit << '\n';

  // One layout for the whole file, chosen from all coordinates in Bohr.
  bool fixed = true;
  for (int i = 1; i <= mol.atom_count; ++i) {
    for (int k = 1; k <= 3; ++k) {
      if (mol.xyz(k, i) > 100000.0 || mol.xyz(k, i) < -100000.0) fixed = false;
    }
  }
  std::string line;
  for (int i = 1; i <= mol.atom_count; ++i) {
    line = zavo_io_support::fixed(mol.species_symbol(mol.species_index(i)), 4);
    line += ' ';
    for (int k = 1; k <= 3; ++k) {
      const double x = mol.xyz(k, i) * zavo_io_support::autoaa;
      line += fixed ? ff::F(x, 24, 14) : ff::ES(x, 24, 14);
    }
    unit << line << '\n';
  }
}

}  // namespace zavo_io_write_xyz
