// Gen writer: C for a molecule, S (Cartesian Angstrom) or F (fractional) for a periodic structure.
#include "structure_io/write_genformat.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "structure_io/lattice.hpp"

namespace zavo_io_write_genformat {

namespace ff = vorn::ff;

void write_genformat(const zavo_io_structure::structure_type& mol, std::ostream& unit) {
  const bool periodic = zavo_io_lattice::periodic_count(mol) > 0;
  // A singular lattice has no fractional coordinates: such a structure is written as S.
  const auto inv = periodic && !mol.format_hints.cartesian ? zavo_io_lattice::inverse_lattice(mol) : std::nullopt;
  const char variant = !periodic ? 'C' : (inv ? 'F' : 'S');

  unit << ff::I(mol.atom_count, 0) << ' ' << variant << '\n';
  std::string line;
  for (int k = 1; k <= mol.species_count; ++k) line += " " + zavo_io_support::element_case(zavo_io_support::trim_right(mol.species_symbol(k)));
  unit << line << '\n';
  for (int iat = 1; iat <= mol.atom_count; ++iat) {
    line = ff::I(iat, 5) + ff::I(mol.species_index(iat), 5);
    if (inv) {
      double c[3];
      zavo_io_lattice::fractional(*inv, mol, iat, c);
      for (const double x : c) line += ff::ES(x, 24, 15);
    } else {
      for (int k = 1; k <= 3; ++k) line += ff::ES(mol.xyz(k, iat) * zavo_io_support::autoaa, 24, 14);
    }
    unit << line << '\n';
  }
  if (periodic) {
    const auto lattice = zavo_io_lattice::lattice_3x3(mol);
    unit << ff::F(0.0, 20, 14) << ff::F(0.0, 20, 14) << ff::F(0.0, 20, 14) << '\n';
    for (int k = 1; k <= 3; ++k) {
      const double f = zavo_io_support::autoaa;
      unit << ff::F(lattice(1, k) * f, 20, 14) << ff::F(lattice(2, k) * f, 20, 14) << ff::F(lattice(3, k) * f, 20, 14)
           << '\n';
    }
  }
}

}  // namespace zavo_io_write_genformat
