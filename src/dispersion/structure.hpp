// The molecular-structure record shared by the dispersion, charge-model and structure-file
// libraries: atoms grouped into species, Cartesian coordinates in Bohr, total charge and unpaired
// electrons, an optional lattice with periodicity flags, bonds, a title, format hints and the
// per-atom records of the file it was read from. Built only through the constructors below.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "common/farray.hpp"
#include "dispersion/structure_info.hpp"

namespace zavo_io_structure {

struct structure_type {
  int atom_count = 0;                               // nat
  int species_count = 0;                            // nid
  int bond_count = 0;                               // columns of bonds
  vorn::farray<int, 1> species_index;               // (nat) species of each atom, 1..nid
  vorn::farray<int, 1> species_number;              // (nid) atomic number of each species
  vorn::farray<std::string, 1> species_symbol;      // (nid) symbol, blank-padded to 4 characters
  vorn::farray<double, 2> xyz;                      // (3, nat) Bohr
  int unpaired_electrons = 0;
  double charge = 0.0;
  vorn::farray<double, 2> lattice;                  // column k is lattice vector k, Bohr; (0, 0) without
  vorn::farray<int, 1> periodic;                    // periodicity flags (logical, 0 or 1)
  vorn::farray<int, 2> bonds;                       // one column per bond, as the readers fill it
  std::optional<std::string> comment;               // title line, set by a reader
  zavo_io_structure_info::structure_info format_hints;
  vorn::farray<zavo_io_structure_info::sdf_data, 1> sdf_records;  // set by the molfile reader
  vorn::farray<zavo_io_structure_info::pdb_data, 1> pdb_records;  // set by the PDB reader
  vorn::farray<int, 2> selective_flags;  // (3, nat) POSCAR selective dynamics: 1 free (T), 0 fixed (F)
};

// Builds self from atomic numbers and symbols (only their first 4 characters count) and
// coordinates in Bohr; the atom count is the shortest of the three lists. Atoms are grouped into
// species by their 4-character symbols, compared exactly, in order of first appearance. Absent
// optional arguments: charge 0, no unpaired electrons, no lattice (shape (0, 0)) with the flags
// [false], or flags [true, true, true] for a lattice without flags; default format hints; no bonds.
void new_structure(structure_type& self, const vorn::farray<int, 1>& num, const vorn::farray<std::string, 1>& sym,
                   const vorn::farray<double, 2>& xyz, std::optional<double> charge = std::nullopt,
                   std::optional<int> uhf = std::nullopt, const vorn::farray<double, 2>* lattice = nullptr,
                   const vorn::farray<int, 1>* periodic = nullptr,
                   const zavo_io_structure_info::structure_info* info = nullptr,
                   const vorn::farray<int, 2>* bond = nullptr);

// As new_structure, the symbols taken from the numbers ("--" outside 1..118).
void new_structure_num(structure_type& self, const vorn::farray<int, 1>& num, const vorn::farray<double, 2>& xyz,
                       std::optional<double> charge = std::nullopt, std::optional<int> uhf = std::nullopt,
                       const vorn::farray<double, 2>* lattice = nullptr,
                       const vorn::farray<int, 1>* periodic = nullptr,
                       const zavo_io_structure_info::structure_info* info = nullptr,
                       const vorn::farray<int, 2>* bond = nullptr);

// As new_structure, the numbers read from the whole symbol texts (0 for an unknown symbol).
void new_structure_sym(structure_type& self, const vorn::farray<std::string, 1>& sym,
                       const vorn::farray<double, 2>& xyz, std::optional<double> charge = std::nullopt,
                       std::optional<int> uhf = std::nullopt, const vorn::farray<double, 2>* lattice = nullptr,
                       const vorn::farray<int, 1>* periodic = nullptr,
                       const zavo_io_structure_info::structure_info* info = nullptr,
                       const vorn::farray<int, 2>* bond = nullptr);

// Magnitude of coordinates and lattice elements, Bohr, below which the squared distances and cell
// volumes formed from them stay finite: what the dispersion and charge-model entry points accept.
inline constexpr double max_geometry_magnitude = 1e100;

// The first atom (1-based) with a coordinate that is not finite or not below `bound` Bohr in
// magnitude; 0 when every atom's coordinates are.
int first_atom_beyond(const structure_type& self, double bound = std::numeric_limits<double>::infinity());

// Whether every element of the lattice is finite and below `bound` Bohr in magnitude (a structure
// without a lattice has none to fail).
bool lattice_within(const structure_type& self, double bound = std::numeric_limits<double>::infinity());

}  // namespace zavo_io_structure
