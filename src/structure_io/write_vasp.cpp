// POSCAR writer: atoms in blocks of consecutive atoms of one species, lengths in Angstrom divided
// by the scaling factor, coordinates Cartesian or fractional ("Direct").
#include "structure_io/write_vasp.hpp"

#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "structure_io/lattice.hpp"

namespace zavo_io_write_vasp {

namespace ff = vorn::ff;

double written_scale(const zavo_io_structure::structure_type& mol) {
  return mol.format_hints.scale == 0.0 ? 1.0 : mol.format_hints.scale;
}

void write_vasp(const zavo_io_structure::structure_type& mol, std::ostream& unit,
                std::optional<std::string_view> comment) {
  // Blocks: runs of consecutive atoms of one species; atoms are never reordered.
  std::vector<std::pair<int, int>> blocks;  // species index, atom count
  for (int iat = 1; iat <= mol.atom_count; ++iat) {
    const int id = mol.species_index(iat);
    if (blocks.empty() || blocks.back().first != id) blocks.emplace_back(id, 0);
    ++blocks.back().second;
  }
  const double scale = written_scale(mol);
  const double f = zavo_io_support::autoaa / scale;
  const bool has_lattice = mol.lattice.allocated() && mol.lattice.extent(1) == 3 && mol.lattice.extent(2) == 3;
  const auto lattice = zavo_io_lattice::lattice_3x3(mol);

  if (comment) unit << *comment << '\n';
  else if (mol.comment) unit << *mol.comment << '\n';
  else unit << '\n';
  unit << ff::F(scale, 20, 14) << '\n';
  for (int k = 1; k <= 3; ++k) {
    unit << ff::F(lattice(1, k) * f, 20, 14) << ff::F(lattice(2, k) * f, 20, 14) << ff::F(lattice(3, k) * f, 20, 14)
         << '\n';
  }
  std::string line;
  for (const auto& [id, n] : blocks) line += " " + zavo_io_support::fixed(zavo_io_support::element_case(mol.species_symbol(id)), 4);
  unit << line << '\n';
  line.clear();
  for (const auto& [id, n] : blocks) line += " " + ff::I(n, 0);
  unit << line << '\n';
  // The selective-dynamics flags are written back as they were read, one set per atom; a structure
  // without them (built elsewhere, or its atoms changed since) gets no "Selective" line, since
  // flags of our own would constrain atoms that the file did not.
  const bool selective = mol.format_hints.selective_dynamics && mol.selective_flags.allocated() &&
                         mol.selective_flags.extent(1) == 3 && mol.selective_flags.extent(2) == mol.atom_count;
  if (selective) unit << "Selective\n";
  const auto flags = [&](int iat) {
    std::string text;
    if (selective)
      for (int k = 1; k <= 3; ++k) text += mol.selective_flags(k, iat) ? "   T" : "   F";
    return text;
  };

  // A singular lattice has no fractional coordinates: such a structure is written Cartesian.
  const auto inv = has_lattice && !mol.format_hints.cartesian ? zavo_io_lattice::inverse_lattice(mol) : std::nullopt;
  if (!inv) {
    unit << "Cartesian\n";
    for (int iat = 1; iat <= mol.atom_count; ++iat) {
      unit << ff::F(mol.xyz(1, iat) * f, 20, 14) << ff::F(mol.xyz(2, iat) * f, 20, 14)
           << ff::F(mol.xyz(3, iat) * f, 20, 14) << flags(iat) << '\n';
    }
  } else {
    unit << "Direct\n";
    double c[3];
    for (int iat = 1; iat <= mol.atom_count; ++iat) {
      zavo_io_lattice::fractional(*inv, mol, iat, c);
      unit << ff::F(c[0], 20, 14) << ff::F(c[1], 20, 14) << ff::F(c[2], 20, 14) << flags(iat) << '\n';
    }
  }
}

}  // namespace zavo_io_write_vasp
