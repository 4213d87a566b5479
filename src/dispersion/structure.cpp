// Constructors of the molecular-structure record.
#include "dispersion/structure.hpp"

#include <algorithm>
#include <cmath>

#include "dispersion/symbols.hpp"

namespace zavo_io_structure {

namespace {

// The first four characters of a symbol text, blank-padded.
std::string four_characters(const std::string& s) {
  // Cuts first and then pads, so "C" becomes "C" and three blanks, and longer labels differing
  // only after the fourth character become equal.
  std::string t = s.substr(0, std::min<std::size_t>(s.size(), 4));
  t.resize(4, ' ');
  return t;
}

// An unallocated coordinate array counts as zero atoms.
int columns(const vorn::farray<double, 2>& xyz) { return static_cast<int>(xyz.allocated() ? xyz.extent(2) : 0); }

}  // namespace

void new_structure(structure_type& self, const vorn::farray<int, 1>& num, const vorn::farray<std::string, 1>& sym,
                   const vorn::farray<double, 2>& xyz, std::optional<double> charge, std::optional<int> uhf,
                   const vorn::farray<double, 2>* lattice, const vorn::farray<int, 1>* periodic,
                   const zavo_io_structure_info::structure_info* info, const vorn::farray<int, 2>* bond) {
  // Drops everything from an earlier use, including title and file records. The array arguments
  // must not be members of self, since they would be emptied here before being read.
  self = structure_type{};
  const int nat = static_cast<int>(std::min({num.size(), sym.size(), static_cast<vorn::index_t>(columns(xyz))}));
  self.atom_count = nat;
  // Must be sized before the species are numbered, because get_identity_symbol takes the number of
  // atoms from this array.
  self.species_index.allocate(nat);
  self.xyz.allocate(3, nat);

  if (lattice) {
    self.lattice = *lattice;
  } else {
    // Leaves an allocated but empty array, over which lattice_within has nothing to check.
    self.lattice.allocate(0, 0);
  }
  if (periodic) {
    // Given flags are taken as they are, even without a lattice.
    self.periodic = *periodic;
  } else if (lattice) {
    self.periodic.allocate(3);
    self.periodic.fill(1);
  } else {
    // A molecule has a single flag, not three, so code reading the flags must go by the array's
    // size.
    self.periodic.allocate(1);
    self.periodic(1) = 0;
  }

  vorn::farray<std::string, 1> symbols(nat);
  for (int i = 1; i <= nat; ++i) symbols(i) = four_characters(sym(i));
  // Symbols decide the grouping, not atomic numbers: C, H, H, O gives indices 1, 2, 2, 3 and three
  // species.
  zavo_io_symbols::get_identity_symbol(self.species_count, self.species_index, symbols);
  const int nid = self.species_count;
  self.species_number.allocate(nid);
  self.species_symbol.allocate(nid);
  for (int k = 1; k <= nid; ++k) {
    // The search always ends, because each index up to nid was given to some atom. The species
    // takes its number from that first atom; differing numbers on later atoms with the same symbol
    // are ignored.
    int first = 1;
    while (self.species_index(first) != k) ++first;
    self.species_number(k) = num(first);
    self.species_symbol(k) = symbols(first);
  }

  // Copies only the first nat columns, as xyz may hold more than the shortest list allows.
  for (int i = 1; i <= nat; ++i)
    for (int c = 1; c <= 3; ++c) self.xyz(c, i) = xyz(c, i);

  self.charge = charge.value_or(0.0);
  self.unpaired_electrons = uhf.value_or(0);
  self.format_hints = info ? *info : zavo_io_structure_info::structure_info{};
  if (bond) {
    self.bond_count = static_cast<int>(bond->extent(2));
    self.bonds = *bond;
  }
}

void new_structure_num(structure_type& self, const vorn::farray<int, 1>& num, const vorn::farray<double, 2>& xyz,
                       std::optional<double> charge, std::optional<int> uhf, const vorn::farray<double, 2>* lattice,
                       const vorn::farray<int, 1>* periodic, const zavo_io_structure_info::structure_info* info,
                       const vorn::farray<int, 2>* bond) {
  const int n = static_cast<int>(std::min(num.size(), static_cast<vorn::index_t>(columns(xyz))));
  vorn::farray<std::string, 1> sym(n);
  // Numbers outside 1 to 118 all become "--" and so form one species, which keeps the number of
  // its first atom.
  for (int i = 1; i <= n; ++i) sym(i) = zavo_io_symbols::to_symbol(num(i)) + "  ";
  new_structure(self, num, sym, xyz, charge, uhf, lattice, periodic, info, bond);
}

void new_structure_sym(structure_type& self, const vorn::farray<std::string, 1>& sym,
                       const vorn::farray<double, 2>& xyz, std::optional<double> charge, std::optional<int> uhf,
                       const vorn::farray<double, 2>* lattice, const vorn::farray<int, 1>* periodic,
                       const zavo_io_structure_info::structure_info* info, const vorn::farray<int, 2>* bond) {
  const int n = static_cast<int>(std::min(sym.size(), static_cast<vorn::index_t>(columns(xyz))));
  vorn::farray<int, 1> num(n);
  // Labels such as "C1" and "C2" both give 6, yet remain two species because their four-character
  // texts differ.
  for (int i = 1; i <= n; ++i) num(i) = zavo_io_symbols::to_number(sym(i));
  new_structure(self, num, sym, xyz, charge, uhf, lattice, periodic, info, bond);
}

// The negated comparison also catches NaN, which compares false with everything; under the default
// bound, infinity fails too as it is not below itself.
int first_atom_beyond(const structure_type& self, double bound) {
  for (int i = 1; i <= self.atom_count && i <= self.xyz.extent(2); ++i)
    for (int k = 1; k <= 3; ++k)
      if (!(std::abs(self.xyz(k, i)) < bound)) return i;
  return 0;
}

// Uses the same negated test, so NaN and infinite elements are refused.
bool lattice_within(const structure_type& self, double bound) {
  for (const double x : self.lattice)
    if (!(std::abs(x) < bound)) return false;
  return true;
}

}  // namespace zavo_io_structure
