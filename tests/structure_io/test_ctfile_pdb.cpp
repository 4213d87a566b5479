// Molfile, SDF and PDB files: refusals, per-atom records, charges, and the written layouts.
#include <gtest/gtest.h>

#include "structure_io/filetype.hpp"
#include "structure_io/write_ctfile.hpp"
#include "structure_io/write_pdb.hpp"
#include "structure_test_util.hpp"

using structure_test::line_of;
using structure_test::read_text;
using structure_test::write_text;
using zavo_io_filetype::filetype;

namespace {

// A molfile of the given atom and bond blocks and property lines (counts line made to match).
std::string molfile(const std::string& atoms, const std::string& bonds, const std::string& props, int na, int nb,
                    const std::string& program = "  vorn    01012600003D") {
  // Three-character fields: na = 3 and nb = 2 start the line with "  3  2". The numbers are not
  // counted from the blocks, so a caller must pass values that agree with its text, unless the
  // mismatch is what it tests.
  char counts[64];
  std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0            999 V2000", na, nb);
  return "title  \n" + program + "\n\n" + counts + "\n" + atoms + bonds + props;
}

// The columns after the symbol start with mass difference, charge code, stereo, hydrogen count,
// one more field and valence. Atom 2 has only the charge code 5; atom 3 has mass difference 2,
// hydrogen count 2 and valence 3, so a reader that is off by one field gives wrong values.
const std::string acetate_atoms =
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2000    0.0000    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.6000    1.0000    0.0000 O   2  0  0  2  0  3  0  0  0  0  0  0\n";
// Atom 1 is bonded to atom 2 with order 2 and to atom 3 with order 1.
const std::string acetate_bonds = "  1  2  2  0  0  0  0\n  1  3  1  0  0  0  0\n";

// The counts line says zero atoms and zero bonds, so a reader going by the counts alone would
// accept this as an empty molecule. The version tag at its end is what tells the two kinds of
// table apart.
const std::string v3000 =
    "water\n  vorn    01012600003D\n\n  0  0  0     0  0            999 V3000\n"
    "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 2 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 O 0 0 0 0\n"
    "M  V30 2 H 0.96 0 0 0\nM  V30 3 H -0.24 0.93 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
    "M  V30 1 1 1 2\nM  V30 2 1 1 3\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";

}  // namespace

TEST(MolfileReader, AtomsBondsAndChargeLines) {
  zavo_io_structure::structure_type mol;
  // The charge line announces two pairs of atom and charge: atom 3 gets -1 and atom 1 gets +1.
  ASSERT_EQ(read_text(mol, molfile(acetate_atoms, acetate_bonds, "M  CHG  2   3  -1   1   1\nM  END\n", 3, 2), filetype.molfile),
            "");
  ASSERT_EQ(mol.atom_count, 3);
  // The trailing blanks of the title belong to the comment and are not trimmed.
  EXPECT_EQ(*mol.comment, "title  ");
  EXPECT_EQ(mol.bond_count, 2);
  // Rows 1 and 2 of a bond column are its atoms and row 3 its order: the first bond is double, the
  // second ends at atom 3.
  EXPECT_EQ(mol.bonds(3, 1), 2);
  EXPECT_EQ(mol.bonds(2, 2), 3);
  ASSERT_TRUE(mol.sdf_records.allocated());
  // Atom 2 keeps its charge code -1 (ccc = 5); the charge line sets atoms 1 and 3.
  EXPECT_EQ(mol.sdf_records(1).charge, 1);
  EXPECT_EQ(mol.sdf_records(2).charge, -1);
  EXPECT_EQ(mol.sdf_records(3).charge, -1);
  // The total is the sum of the atom charges: 1 - 1 - 1 = -1.
  EXPECT_EQ(mol.charge, -1.0);
  EXPECT_EQ(mol.sdf_records(3).mass_difference, 2);
  EXPECT_EQ(mol.sdf_records(3).hydrogen_count, 2);
  EXPECT_EQ(mol.sdf_records(3).valence, 3);
  EXPECT_TRUE(mol.format_hints.hydrogen_counts);
  EXPECT_FALSE(mol.format_hints.two_dimensional);
  // 1.2 Angstrom is about 2.27 Bohr, where neighbouring doubles lie 4.4e-16 apart, so the
  // tolerance allows a difference of two steps at most.
  EXPECT_NEAR(mol.xyz(1, 2), 1.2 * 1.8897257107723406, 1e-15);

  // The same structure is read into again, so the hint has to change from its earlier value. The
  // ending "2d" counts in lower case too.
  ASSERT_EQ(read_text(mol, molfile(acetate_atoms, "", "M  END\n", 3, 0, "  vorn    01012600002d"), filetype.molfile), "");
  EXPECT_TRUE(mol.format_hints.two_dimensional);
}

TEST(MolfileReader, ChargeCodesAndRefusals) {
  // Nitrogen: every charge of the code table (+3 .. -3) is one its atom can carry.
  const auto one_atom = [](const std::string& ccc) {
    // ccc must be exactly three characters wide, or the fields after it move out of their columns.
    return "    0.0000    0.0000    0.0000 N   0" + ccc + "  0  0  0  0  0  0  0  0  0  0\n";
  };
  // Codes 1 to 7 stand for the charge 4 - code: 3 gives 1, 5 gives -1 and 7 gives -3. Code 4 gives
  // 0, and so do the values outside the range, 9 and -1.
  const struct {
    const char* ccc;
    int charge;
  } codes[] = {{"  3", 1}, {"  5", -1}, {"  4", 0}, {"  1", 3}, {"  7", -3}, {"  9", 0}, {" -1", 0}};
  for (const auto& c : codes) {
    zavo_io_structure::structure_type mol;
    ASSERT_EQ(read_text(mol, molfile(one_atom(c.ccc), "", "M  END\n", 1, 0), filetype.molfile), "");
    EXPECT_EQ(mol.sdf_records(1).charge, c.charge) << c.ccc;
  }

  // The message names the stage that failed. "Cannot read connection table" covers three cases
  // here: no "M  END", a charge for atom 2 in a table of one atom, and a charge that is not a
  // number. The SDF case has a complete table but no closing "$$$$".
  const struct {
    std::string text;
    int format;
    const char* message;
  } cases[] = {
      {"t\n\n\n  x  0  0\n", filetype.molfile, "Cannot read header of molfile"},
      {molfile("    0.0000    x.0000    0.0000 H   0  0\n", "", "M  END\n", 1, 0), filetype.molfile,
       "Cannot read coordinates from connection table"},
      {molfile("    0.0000    0.0000    0.0000 Xx  0  0\n", "", "M  END\n", 1, 0), filetype.molfile,
       "Unknown atom type 'Xx' in connection table"},
      {molfile(one_atom("  0"), "  1  a  1\n", "M  END\n", 1, 1), filetype.molfile, "Cannot read topology from connection table"},
      {molfile(one_atom("  0"), "", "", 1, 0), filetype.molfile, "Cannot read connection table"},
      {molfile(one_atom("  0"), "", "M  CHG  1   2   1\nM  END\n", 1, 0), filetype.molfile, "Cannot read connection table"},
      {molfile(one_atom("  0"), "", "M  CHG  1   1  +x\nM  END\n", 1, 0), filetype.molfile, "Cannot read connection table"},
      {molfile(one_atom("  0"), "", "M  END\n> <a>\n1\n", 1, 0), filetype.sdf, "Failed while reading SDF key-value pairs"},
      // A V3000 table: a counts line of zeros, the atoms in "M  V30" lines.
      {v3000, filetype.molfile, "V3000 connection tables are not supported"},
      {v3000 + "$$$$\n", filetype.sdf, "V3000 connection tables are not supported"},
  };
  for (const auto& c : cases) {
    zavo_io_structure::structure_type mol;
    EXPECT_EQ(read_text(mol, c.text, c.format), c.message) << c.text;
  }

  // Data items before "$$$$" leave no trace; a D is hydrogen.
  zavo_io_structure::structure_type mol;
  const std::string text = molfile("    0.0000    0.0000    0.0000 D   0  0\n", "", "M  END\n> <E>\n-1.0\n\n$$$$\n", 1, 0);
  ASSERT_EQ(read_text(mol, text, filetype.sdf), "");
  EXPECT_EQ(mol.species_number(1), 1);
}

TEST(MolfileWriter, ChargeLinesFollowTheRecordsOrTheTotal) {
  zavo_io_structure::structure_type mol;
  // No charge line here, so the only charge comes from the code 5 of atom 2 and the total is -1.
  ASSERT_EQ(read_text(mol, molfile(acetate_atoms, acetate_bonds, "M  END\n", 3, 2), filetype.molfile), "");
  std::string text = write_text(mol, filetype.molfile);
  EXPECT_EQ(line_of(text, 1), "title  ");
  // Only the length and the dimension code in columns 21 and 22 are fixed here; the rest of the
  // line is left open.
  EXPECT_EQ(line_of(text, 2).size(), 22u);
  EXPECT_EQ(line_of(text, 2).substr(20), "3D");
  EXPECT_EQ(line_of(text, 4), "  3  2  0     0  0            999 V2000");
  // The charge and hydrogen columns are written as 0; mass difference and valence are kept.
  EXPECT_EQ(line_of(text, 7), "   -0.6000    1.0000    0.0000 O   2  0  0  0  0  3  0  0  0  0  0  0");
  EXPECT_EQ(line_of(text, 8), "  1  2  2  0  0  0  0");
  EXPECT_EQ(line_of(text, 10), "M  CHG  1   2  -1");
  EXPECT_EQ(line_of(text, 11), "M  END");

  // A total that no longer equals the record sum is written on atom 1, rounded half away from 0.
  mol.charge = -1.5;
  text = write_text(mol, filetype.molfile);
  // The records still sum to -1, so the total of -1.5 wins: atom 1 gets -2 and the charge of atom
  // 2 is no longer listed.
  EXPECT_EQ(line_of(text, 10), "M  CHG  1   1  -2");

  // Read back: symbols, coordinates to the 4 written decimals, bonds and charges.
  zavo_io_structure::structure_type back;
  // The total equals the record sum again, so the charges are written from the records and survive
  // the round trip.
  mol.charge = -1.0;
  ASSERT_EQ(read_text(back, write_text(mol, filetype.molfile), filetype.molfile), "");
  EXPECT_EQ(back.charge, -1.0);
  EXPECT_EQ(back.bonds(3, 1), 2);
  EXPECT_EQ(back.sdf_records(3).valence, 3);
  // The count of 2 read at the start was written as 0, so it does not come back.
  EXPECT_EQ(back.sdf_records(3).hydrogen_count, 0);

  std::ostringstream out;
  // Called directly because the front end helper takes no energy. The energy becomes a data item
  // with 12 decimals, closed by a blank line before "$$$$".
  zavo_io_write_ctfile::write_sdf(mol, out, -1.25);
  EXPECT_NE(out.str().find("M  END\n> <total energy / Eh>\n     -1.250000000000\n\n$$$$\n"), std::string::npos);
}

TEST(MolfileWriter, StructureWithoutRecords) {
  zavo_io_structure::structure_type mol;
  // An xyz file brings no per-atom charges, so the writer has only the total to go by. It is
  // rounded first: 0.4 becomes 0 and gives no charge line, -1.5 becomes -2 on atom 1.
  ASSERT_EQ(read_text(mol, "2\n\nC 0 0 0\nO 0 0 1.2\n", filetype.xyz), "");
  mol.charge = 0.4;
  EXPECT_EQ(write_text(mol, filetype.molfile).find("M  CHG"), std::string::npos);
  mol.charge = -1.5;
  EXPECT_NE(write_text(mol, filetype.molfile).find("M  CHG  1   1  -2\n"), std::string::npos);
  const std::string sdf = write_text(mol, filetype.sdf);
  // The 12 characters are 7 for "M  END" and 5 for "$$$$", each with its line end: without an
  // energy no data item stands between them.
  EXPECT_EQ(sdf.substr(sdf.size() - 12), "M  END\n$$$$\n");
}

namespace {

// Builds one 80-column PDB line with y and z at 0. The name is padded on the right only, so a
// leading blank counts: " N" becomes " N  ". Coordinates start at column 31, the element fills
// columns 77 and 78 and the charge 79 and 80. An argument wider than its field would shift all
// columns after it.
std::string atom(const char* rec, int serial, const char* name, const char* res, char chain, int resnum, double x,
                 const char* element, const char* charge = "  ") {
  char line[96];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s%2s", rec, serial,
                name, res, chain, resnum, x, 0.0, 0.0, 1.0, 0.0, element, charge);
  return std::string(line) + "\n";
}

}  // namespace

TEST(PdbReader, RecordsElementsAndCharges) {
  // Two chains with both record kinds, then a second model after ENDMDL. Some element columns are
  // blank, and the charges come in the forms "1-", "2+", "1 " and " 1".
  const std::string text = "HEADER    test\n" + atom("ATOM", 1, " N", "GLY", 'A', 1, 1.0, " N", "1-") +
                           atom("ATOM", 2, " CA", "GLY", 'A', 1, 2.0, "  ") + atom("ATOM", 3, " C", "GLY", 'A', 1, 3.0, " C", "2+") +
                           "TER\n" + atom("HETATM", 5, " O", "HOH", 'B', 2, 4.0, " O", "1 ") +
                           atom("HETATM", 6, " H1", "HOH", 'B', 2, 5.0, "  ", " 1") + atom("HETATM", 7, "ZN", "HOH", 'B', 2, 6.0, "  ") +
                           "ENDMDL\n" + atom("ATOM", 8, " H", "GLY", 'A', 1, 1.0, " H") + "END\n";
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, text, filetype.pdb), "");
  ASSERT_EQ(mol.atom_count, 6);  // the second model is never read
  const auto& rec = mol.pdb_records;
  EXPECT_FALSE(rec(1).hetero_atom);
  EXPECT_TRUE(rec(4).hetero_atom);
  EXPECT_EQ(rec(2).atom_name, " CA ");
  EXPECT_EQ(rec(4).residue_name, "HOH");
  EXPECT_EQ(rec(4).chain_id, "B");
  EXPECT_EQ(rec(4).residue_number, 2);
  // The digit has to come first: "1 " without a sign reads as +1, while " 1" gives 0.
  const int charges[] = {-1, 0, 2, 1, 0, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(rec(i).charge, charges[i - 1]) << i;
  // -1 + 2 + 1 = 2, the sum over the atoms.
  EXPECT_EQ(mol.charge, 2.0);
  // Elements from the element columns keep their leading blank; blank columns take the element
  // of the atom name: " CA " is carbon, "ZN  " zinc. " C" and "C" are two species.
  const char* symbols[] = {" N  ", "C   ", " C  ", " O  ", "H   ", "Zn  "};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(mol.species_symbol(mol.species_index(i)), symbols[i - 1]) << i;
  EXPECT_EQ(mol.species_number(mol.species_index(2)), 6);
  EXPECT_NE(mol.species_index(2), mol.species_index(3));
  EXPECT_NEAR(mol.xyz(1, 6), 6.0 * 1.8897257107723406, 1e-12);
}

TEST(PdbReader, BlankElementColumnsTakeTheElementOfTheAtomName) {
  // Columns 13-14 of the name hold the element right-justified; four-character names beginning
  // with H are hydrogens; a name that gives no element falls back to the first of H, C, N, O, S,
  // P, F in it.
  const struct {
    // Position alone separates " CA " (carbon, 6) from "CA  " (calcium, 20), and length separates
    // "HG21" (hydrogen) from "HG  " (mercury, 80). "QO  " names no element, so the O in it
    // decides.
    const char* name;
    int z;
  } names[] = {{" CA ", 6},  {"CA  ", 20}, {"FE  ", 26}, {"NA  ", 11}, {"CL  ", 17}, {"ZN  ", 30},
               {" OXT", 8},  {"HG21", 1},  {"HG  ", 80}, {"1HB ", 1},  {"C1  ", 6},  {"QO  ", 8}};
  for (const auto& c : names) {
    // The second atom is there because the reader refuses a structure without hydrogen.
    const std::string text = atom("HETATM", 1, c.name, "UNK", 'A', 1, 0.0, "  ") +
                             atom("HETATM", 2, " H", "UNK", 'A', 1, 1.0, " H") + "END\n";
    zavo_io_structure::structure_type mol;
    ASSERT_EQ(read_text(mol, text, filetype.pdb), "") << c.name;
    EXPECT_EQ(mol.species_number(mol.species_index(1)), c.z) << c.name;
  }
}

TEST(PdbReader, RefusalsAndGrowth) {
  // A file without atoms gets the same message as one without hydrogen. The "Xx" case includes a
  // hydrogen, so that the element is the only thing wrong with it. Without END the input runs out
  // and the last line reported is empty; an unreadable number reports its own line.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"END\n", "You get no calculation today, please add hydrogen atoms first"},
      {atom("ATOM", 1, " CA", "GLY", 'A', 1, 1.0, " C") + "END\n",
       "You get no calculation today, please add hydrogen atoms first"},
      {atom("ATOM", 1, " XY", "UNK", 'A', 1, 1.0, "Xx") + atom("ATOM", 2, " H", "UNK", 'A', 1, 1.0, " H") + "END\n",
       "invalid atom type found"},
      {atom("ATOM", 1, " H", "GLY", 'A', 1, 1.0, " H"),
       "could not read in coordinates, last line was: ''"},
      {"ATOM      1  H   GLY A   1       1.0x0   0.000   0.000  1.00  0.00           H\nEND\n",
       "could not read in coordinates, last line was: 'ATOM      1  H   GLY A   1       1.0x0   0.000   0.000  1.00  0.00           H'"},
  };
  structure_test::expect_refusals(cases, filetype.pdb);

  std::string many;
  // Steps of 0.001 fit the three decimals of the field exactly, so each atom has its own x and the
  // last one, 2300, must come back at 2.3 Angstrom.
  for (int i = 1; i <= 2300; ++i) many += atom("HETATM", i % 100000, " H", "UNK", 'A', 1, 0.001 * i, " H");
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, many + "END\n", filetype.pdb), "");
  ASSERT_EQ(mol.atom_count, 2300);
  EXPECT_NEAR(mol.xyz(1, 2300), 2.3 * 1.8897257107723406, 1e-12);
}

TEST(PdbWriter, TerRecordsBetweenChainsAndRecordKinds) {
  // Chain A ends at residue 3. Chain B goes from ATOM to HETATM records at residue 8, so a TER is
  // due at the chain change and another before the water.
  const std::string text = atom("ATOM", 1, " N", "GLY", 'A', 1, 1.0, " N") + atom("ATOM", 2, " CA", "GLY", 'A', 1, 2.0, " C") +
                           atom("ATOM", 3, " H", "GLY", 'A', 3, 3.0, " H") + atom("ATOM", 4, " N", "ALA", 'B', 7, 4.0, " N", "1+") +
                           atom("ATOM", 5, " H", "ALA", 'B', 7, 5.0, " H") + atom("HETATM", 6, " O", "HOH", 'B', 8, 6.0, " O", "2-") +
                           "END\n";
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, text, filetype.pdb), "");
  const std::string out = write_text(mol, filetype.pdb);
  EXPECT_EQ(line_of(out, 1), "ATOM      1  N   GLY A   1       1.000   0.000   0.000  1.00  0.00           N  ");
  // TER takes a serial number of its own and names the last residue before it. The fourth atom is
  // therefore written with serial 5, and the HETATM after the second TER with 8.
  EXPECT_EQ(line_of(out, 4), "TER       4      GLY A   3");
  EXPECT_EQ(line_of(out, 5), "ATOM      5  N   ALA B   7       4.000   0.000   0.000  1.00  0.00           N1+");
  EXPECT_EQ(line_of(out, 7), "TER       7      ALA B   7");
  EXPECT_EQ(line_of(out, 8), "HETATM    8  O   HOH B   8       6.000   0.000   0.000  1.00  0.00           O2-");
  EXPECT_EQ(line_of(out, 9), "END");
  EXPECT_EQ(line_of(out, 10), "");
  EXPECT_EQ(zavo_io_write_pdb::ter_count(mol), 2);

  zavo_io_structure::structure_type back;
  ASSERT_EQ(read_text(back, out, filetype.pdb), "");
  // The two TER lines take serials but add no atoms when read back.
  ASSERT_EQ(back.atom_count, 6);
  EXPECT_EQ(back.pdb_records(4).charge, 1);
  EXPECT_EQ(back.pdb_records(6).charge, -2);
  EXPECT_EQ(back.pdb_records(6).residue_number, 8);
  // Three decimals round by at most 0.0005 Angstrom, here converted to Bohr.
  EXPECT_NEAR(back.xyz(1, 5), mol.xyz(1, 5), 5e-4 * 1.8897257107723406);

  std::ostringstream model;
  // With a model number the output is framed by MODEL and ENDMDL, and ends with ENDMDL rather than
  // END.
  zavo_io_write_pdb::write_pdb(mol, model, 3);
  EXPECT_EQ(line_of(model.str(), 1), "MODEL        3");
  EXPECT_EQ(model.str().substr(model.str().size() - 7), "ENDMDL\n");
}

TEST(PdbWriter, StructureWithoutRecords) {
  zavo_io_structure::structure_type mol;
  // No PDB records come from xyz, so the writer fills in HETATM, residue UNK, chain A and number
  // 1. The element is right-justified in the first two name columns: "Ca" fills both, "H" gets a
  // leading blank.
  ASSERT_EQ(read_text(mol, "2\n\nCa 0 0 0\nH 0 0 1.5\n", filetype.xyz), "");
  const std::string out = write_text(mol, filetype.pdb);
  EXPECT_EQ(line_of(out, 1), "HETATM    1 Ca   UNK A   1       0.000   0.000   0.000  1.00  0.00          Ca  ");
  EXPECT_EQ(line_of(out, 2), "HETATM    2  H   UNK A   1       0.000   0.000   1.500  1.00  0.00           H  ");
  EXPECT_EQ(line_of(out, 3), "END");
  // The frame is written even when there are no atoms.
  zavo_io_structure::structure_type empty;
  std::ostringstream model;
  zavo_io_write_pdb::write_pdb(empty, model, 1);
  EXPECT_EQ(model.str(), "MODEL        1\nENDMDL\n");
}
