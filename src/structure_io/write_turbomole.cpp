// Turbomole coord writer: Cartesian Bohr coordinates, the periodicity and the lattice vectors.
#include "structure_io/write_turbomole.hpp"

#include "common/fortran_format.hpp"
#include "structure_io/lattice.hpp"

namespace zavo_io_write_turbomole {

namespace ff = vorn::ff;

void write_coord(const zavo_io_structure::structure_type& mol, std::ostream& unit) {
  unit << "$coord\n";
  std::string line;
  for (int i = 1; i <= mol.atom_count; ++i) {
    line.clear();
    for (int k = 1; k <= 3; ++k) line += ff::ES(mol.xyz(k, i), 24, 14);
    line += "      ";
    line += zavo_io_support::trim_right(mol.species_symbol(mol.species_index(i)));
    unit << line << '\n';
  }
  const int periodic = zavo_io_lattice::periodic_count(mol);
  unit << "$periodic " << ff::I(periodic, 0) << '\n';
  // The lattice vectors of the periodic directions, one line each, with as many components as
  // there are such directions (the writing front end refuses a structure that does not have this
  // form).
  if (periodic > 0) {
    const auto lattice = zavo_io_lattice::lattice_3x3(mol);
    unit << "$lattice bohr\n";
    for (int j = 1; j <= periodic; ++j) {
      line.clear();
      for (int k = 1; k <= periodic; ++k) line += ff::F(lattice(k, j), 20, 14);
      unit << line << '\n';
    }
  }
  unit << "$end\n";
}

}  // namespace zavo_io_write_turbomole
