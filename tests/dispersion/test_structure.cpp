// The molecular-structure record: atoms, species, lattice and periodicity, bonds, format hints.
#include <gtest/gtest.h>

#include "dispersion/structure.hpp"
#include "molecules.hpp"

using vorn::farray;

namespace {

// Builds structure records from atomic numbers or symbols plus coordinates and checks what the
// constructors derive: the atom count, the species grouping, and the defaults for whatever is not
// passed. Optional input such as lattice, flags, bonds and hints must arrive in the record
// unchanged, and a second build into the same record must not keep any of it. The last test covers
// the growth of the PDB record list on its own. Arrays count from 1, which is why this helper
// increments its index before storing.
farray<std::string, 1> texts(std::initializer_list<const char*> list) {
  farray<std::string, 1> t(static_cast<int>(list.size()));
  int i = 0;
  for (const char* s : list) t(++i) = s;
  return t;
}

}  // namespace

TEST(StructureRecord, SpeciesFollowFirstAppearanceAndSymbolsComeFromNumbers) {
  zavo_io_structure::structure_type mol;
  farray<int, 1> num(3);
  num(1) = 8, num(2) = 1, num(3) = 1;
  farray<double, 2> xyz(3, 3);
  xyz(2, 2) = 1.5, xyz(3, 3) = -2.0;
  zavo_io_structure::new_structure_num(mol, num, xyz, -1.0);
  EXPECT_EQ(mol.atom_count, 3);
  ASSERT_EQ(mol.species_count, 2);
  EXPECT_EQ(mol.species_number(1), 8);
  EXPECT_EQ(mol.species_number(2), 1);
  // Species symbols are padded with blanks to four characters, so comparisons need the blanks.
  EXPECT_EQ(mol.species_symbol(1), "O   ");
  EXPECT_EQ(mol.species_symbol(2), "H   ");
  // species_index leads from an atom to its species: atoms 1, 2, 3 map to 1, 2, 2.
  EXPECT_EQ(mol.species_index(1), 1);
  EXPECT_EQ(mol.species_index(2), 2);
  EXPECT_EQ(mol.species_index(3), 2);
  EXPECT_EQ(mol.xyz(2, 2), 1.5);
  EXPECT_EQ(mol.xyz(3, 3), -2.0);
  EXPECT_EQ(mol.charge, -1.0);
  EXPECT_EQ(mol.unpaired_electrons, 0);

  // A molecule: no lattice, the single flag false, no bonds, no title, no file records.
  EXPECT_TRUE(mol.lattice.allocated());
  EXPECT_EQ(mol.lattice.size(), 0);
  ASSERT_EQ(mol.periodic.size(), 1);
  EXPECT_EQ(mol.periodic(1), 0);
  EXPECT_EQ(mol.bond_count, 0);
  EXPECT_FALSE(mol.bonds.allocated());
  EXPECT_FALSE(mol.comment.has_value());
  EXPECT_FALSE(mol.sdf_records.allocated());
  EXPECT_FALSE(mol.pdb_records.allocated());
  const auto& h = mol.format_hints;
  EXPECT_EQ(h.scale, 1.0);
  EXPECT_FALSE(h.selective_dynamics || h.two_dimensional || h.hydrogen_counts || h.lattice_in_angstrom ||
               h.coordinates_in_angstrom);
  EXPECT_TRUE(h.cartesian && h.lattice_vectors);
}

TEST(StructureRecord, AtomCountIsTheShortestListAndUnknownElementsShareASpecies) {
  zavo_io_structure::structure_type mol;
  farray<int, 1> num(3);
  num(1) = 6, num(2) = 6, num(3) = 6;
  // Three numbers meet two coordinate columns, so the third atom is dropped.
  zavo_io_structure::new_structure_num(mol, num, farray<double, 2>(3, 2));
  EXPECT_EQ(mol.atom_count, 2);
  EXPECT_EQ(mol.xyz.extent(2), 2);

  num.allocate(2);
  // Both numbers lie outside the table and give the same "--" symbol, which puts them in one
  // species with number 0.
  num(1) = 0, num(2) = 200;
  zavo_io_structure::new_structure_num(mol, num, farray<double, 2>(3, 2));
  ASSERT_EQ(mol.species_count, 1);
  EXPECT_EQ(mol.species_symbol(1), "--  ");
  EXPECT_EQ(mol.species_number(1), 0);

  // No atoms is valid input and gives a record with zero counts.
  zavo_io_structure::new_structure_num(mol, farray<int, 1>(0), farray<double, 2>(3, 0));
  EXPECT_EQ(mol.atom_count, 0);
  EXPECT_EQ(mol.species_count, 0);
  EXPECT_EQ(mol.species_index.size(), 0);
}

TEST(StructureRecord, SymbolsGiveSpeciesByTextAndNumbersByElement) {
  zavo_io_structure::structure_type mol;
  // The species follow the text, so H and D stay apart although both are element 1.
  zavo_io_structure::new_structure_sym(mol, texts({"H", "D"}), farray<double, 2>(3, 2));
  ASSERT_EQ(mol.species_count, 2);
  EXPECT_EQ(mol.species_number(1), 1);
  EXPECT_EQ(mol.species_number(2), 1);
  // "C" and "c" differ as text and form two species of element 6. The unknown "Xx" keeps its own
  // species with number 0.
  zavo_io_structure::new_structure_sym(mol, texts({"C", "c", "Xx", "Fe_pv1"}), farray<double, 2>(3, 4));
  ASSERT_EQ(mol.species_count, 4);
  EXPECT_EQ(mol.species_number(1), 6);
  EXPECT_EQ(mol.species_number(2), 6);
  EXPECT_EQ(mol.species_number(3), 0);
  EXPECT_EQ(mol.species_number(4), 26);
  EXPECT_EQ(mol.species_symbol(4), "Fe_p");  // the first four characters name the species
}

TEST(StructureRecord, LatticeFlagsBondsAndHintsAreCopied) {
  zavo_io_structure::structure_type mol;
  farray<double, 2> lat(3, 3);
  lat(1, 1) = lat(2, 2) = lat(3, 3) = 10.0;
  farray<int, 1> num(1);
  num(1) = 14;
  // With a lattice but no flags, all three directions become periodic.
  zavo_io_structure::new_structure_num(mol, num, farray<double, 2>(3, 1), std::nullopt, 2, &lat);
  EXPECT_EQ(mol.unpaired_electrons, 2);
  ASSERT_EQ(mol.lattice.extent(2), 3);
  EXPECT_EQ(mol.lattice(3, 3), 10.0);
  ASSERT_EQ(mol.periodic.size(), 3);
  EXPECT_TRUE(mol.periodic(1) && mol.periodic(2) && mol.periodic(3));

  farray<int, 1> flags(2);
  // The second flag is not set and stays at zero, the value a new farray starts with.
  flags(1) = 1;
  // Each column is one bond, so the bond count of 5 comes from the second extent.
  farray<int, 2> bond(3, 5);
  bond(1, 5) = 7;
  zavo_io_structure_info::structure_info info;
  info.scale = 2.5;
  info.cartesian = false;
  zavo_io_structure::new_structure_num(mol, num, farray<double, 2>(3, 1), 0.0, std::nullopt, &lat, &flags, &info,
                                       &bond);
  ASSERT_EQ(mol.periodic.size(), 2);  // flags as given, whatever their number
  EXPECT_EQ(mol.periodic(1), 1);
  EXPECT_EQ(mol.periodic(2), 0);
  EXPECT_EQ(mol.bond_count, 5);
  EXPECT_EQ(mol.bonds(1, 5), 7);
  EXPECT_EQ(mol.format_hints.scale, 2.5);
  EXPECT_FALSE(mol.format_hints.cartesian);

  // A rebuilt record starts from nothing.
  zavo_io_structure::new_structure_num(mol, num, farray<double, 2>(3, 1));
  EXPECT_EQ(mol.bond_count, 0);
  EXPECT_FALSE(mol.bonds.allocated());
  // The lattice of the previous build is gone too, so the record is back to the single flag of a
  // molecule.
  EXPECT_EQ(mol.periodic.size(), 1);
  EXPECT_EQ(mol.format_hints.scale, 1.0);
}

TEST(StructureRecord, PdbRecordListsGrowAndKeepTheirRecords) {
  farray<zavo_io_structure_info::pdb_data, 1> list;
  // A list that was never allocated starts with 64 records.
  zavo_io_structure_info::resize_pdb_data(list);
  ASSERT_EQ(list.size(), 64);
  EXPECT_EQ(list(64).atom_name, "    ");
  EXPECT_EQ(list(64).residue_name, "   ");
  EXPECT_FALSE(list(1).hetero_atom);

  // This replaces the 64 records, giving a small list whose growth is easy to follow.
  list.allocate(10);
  list(10).residue_number = 42;
  // A requested size below the current one does not shrink the list.
  zavo_io_structure_info::resize_pdb_data(list, 5);
  EXPECT_EQ(list.size(), 10);
  // Without a size the list grows by half plus one: 10 + 5 + 1 = 16.
  zavo_io_structure_info::resize_pdb_data(list);
  ASSERT_EQ(list.size(), 16);
  EXPECT_EQ(list(10).residue_number, 42);
  EXPECT_EQ(list(16).residue_number, 0);
  // A larger requested size is taken exactly, without the extra growth.
  zavo_io_structure_info::resize_pdb_data(list, 20);
  EXPECT_EQ(list.size(), 20);
  EXPECT_EQ(list(10).residue_number, 42);
}
