// Gaussian external-interface writer: 4I10 counts line, then I10 and 4F20.12 per atom (Bohr).
#include "structure_io/write_gaussian.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"

namespace zavo_io_write_gaussian {

namespace ff = vorn::ff;

void write_gaussian_external(const zavo_io_structure::structure_type& mol, std::ostream& unit) {
  // The derivative request 1 asks the calling program for energy and gradient.
  unit << ff::I(mol.atom_count, 10) << ff::I(1, 10) << ff::I(std::llround(mol.charge), 10)
       << ff::I(mol.unpaired_electrons, 10) << '\n';
  std::string line;
  for (int iat = 1; iat <= mol.atom_count; ++iat) {
    line = ff::I(mol.species_number(mol.species_index(iat)), 10);
    for (int k = 1; k <= 3; ++k) line += ff::F(mol.xyz(k, iat), 20, 12);
    line += ff::F(0.0, 20, 12);
    unit << line << '\n';
  }
}

}  // namespace zavo_io_write_gaussian
