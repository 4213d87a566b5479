// Gaussian external, POSCAR and gen files: refusals, periodic cells, and the written layouts.
#include <gtest/gtest.h>

#include "structure_io/filetype.hpp"
#include "structure_io/read_vasp.hpp"
#include "structure_io/write_vasp.hpp"
#include "structure_test_util.hpp"

using structure_test::line_of;
using structure_test::read_text;
using structure_test::write_text;
using zavo_io_filetype::filetype;

namespace {
// Expected positions and lattices are the file's Angstrom values times this factor. Several of
// them are compared with EXPECT_EQ, so the digits must agree with the factor the readers apply,
// not just come close.
constexpr double aatoau = 1.8897257107723406;

// Each record has fields of fixed width: four of 10 columns in the header, then one of 10 and four
// of 20 for each atom. The last hydrogen is irregular on purpose, with a short number, one without
// a decimal point and one with a blank inside, yet every value still ends within its own 20
// columns. Shifting one character there changes what is read.
const std::string water_ein =
    "         3         1        -1         1\n"
    "         8      0.000000000000      0.000000000000      0.221664000000      0.000000000000\n"
    "         1      0.000000000000      1.430900000000     -0.886600000000      0.000000000000\n"
    "         1      0.0                 -1430900000000   -.88 66                             0\n";
}  // namespace

TEST(GaussianExternal, ReadsTheFixedColumnsAndWritesThemBack) {
  zavo_io_structure::structure_type mol;
  // The header announces three atoms, so the reader stops after the third atom line and the
  // fourth, which could not be parsed, does no harm.
  ASSERT_EQ(read_text(mol, water_ein + "         9 extra line never read\n", filetype.gaussian), "");
  ASSERT_EQ(mol.atom_count, 3);
  EXPECT_EQ(mol.charge, -1.0);
  EXPECT_EQ(mol.unpaired_electrons, 1);
  EXPECT_EQ(mol.species_number(1), 8);
  // No aatoau here: the coordinates of this format are stored as they stand, unlike those of the
  // POSCAR and gen tests below.
  EXPECT_EQ(mol.xyz(3, 1), 0.221664);
  // The field holds -1430900000000 without a point, so its last 12 digits are the decimals:
  // -1430900000000 / 10^12 = -1.4309.
  EXPECT_EQ(mol.xyz(2, 3), -1.4309);  // 12 implied decimals
  EXPECT_EQ(mol.xyz(3, 3), -0.8866);  // blanks inside the field ignored
  const std::string text = write_text(mol, filetype.gaussian);
  // The blank after "0.0" in the search text matches only the irregular third atom, since the
  // regular hydrogen goes on with more zeros. Everything before it must come back unchanged, while
  // the third line comes back in the regular layout.
  EXPECT_EQ(text, water_ein.substr(0, water_ein.rfind("         1      0.0 ")) +
                      "         1      0.000000000000     -1.430900000000     -0.886600000000      0.000000000000\n");
  // The file holds whole charges, and halves round away from zero: 0.5 gives 1 and -0.5 gives -1.
  // Rounding to even would write 0 for both.
  mol.charge = 0.5;
  EXPECT_EQ(line_of(write_text(mol, filetype.gaussian), 1), "         3         1         1         1");
  mol.charge = -0.5;
  EXPECT_EQ(line_of(write_text(mol, filetype.gaussian), 1), "         3         1        -1         1");
}

// The rows follow the order of reading: header, atom count, then each atom's number before its
// coordinates. A lone atomic number 0 is therefore refused as such, although its coordinates are
// absent too. The count of 2000000000 with a single atom line must end in the mismatch message,
// not in a failure to hold that many atoms.
TEST(GaussianExternal, RefusesBrokenFilesWithTheirMessages) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "Could not read number of atoms, check format!"},
      {"     three\n", "Could not read number of atoms, check format!"},
      {"         0         1         0         0\n", "Found no atoms, cannot work without atoms!"},
      {water_ein.substr(0, water_ein.rfind("         1      0.0 ")), "Atom number missmatch in Gaussian file"},
      {"         1         1         0         0\n         0\n", "Invalid atomic number"},
      {"         1         1         0         0\n         1                 x.0\n", "Could not read geometry from Gaussian file"},
      {"2000000000         1         0         0\n         1\n", "Atom number missmatch in Gaussian file"},
  };
  structure_test::expect_refusals(cases, filetype.gaussian);
}

namespace {
// Two atoms in a face-centred cell whose vectors are still to be multiplied by the scale 2.0. The
// writer test below reuses this text, so a change here moves its expected lines as well.
const std::string si_direct =
    "bulk silicon\n 2.0\n 0.0 2.7 2.7\n 2.7 0.0 2.7\n 2.7 2.7 0.0\n Si\n 2\nDirect\n 0 0 0\n 0.25 0.25 0.25\n";
}

TEST(PoscarReader, SpeciesScaleAndModes) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, si_direct, filetype.vasp), "");
  ASSERT_EQ(mol.atom_count, 2);
  EXPECT_EQ(*mol.comment, "bulk silicon");
  EXPECT_EQ(mol.format_hints.scale, 2.0);
  EXPECT_FALSE(mol.format_hints.cartesian);
  // The first index is the component and the second the lattice vector: y of the first vector is
  // 2.7 * 2.0 = 5.4 Angstrom, then converted.
  EXPECT_EQ(mol.lattice(2, 1), 2.7 * 2.0 * aatoau);
  // The x components of the three vectors are 0, 2.7 and 2.7, so the fraction 0.25 of each gives
  // 0.25 * 5.4 = 1.35, and the scale 2.0 makes it 2.7 Angstrom.
  EXPECT_NEAR(mol.xyz(1, 2), 0.25 * 2 * 2.7 * 2.0 * aatoau, 1e-12);
  for (const int p : mol.periodic) EXPECT_TRUE(p);

  // Written back: the scale and the lattice lines of the file, and the fractional coordinates.
  const std::string text = write_text(mol, filetype.vasp);
  EXPECT_EQ(line_of(text, 2), "    2.00000000000000");
  EXPECT_EQ(line_of(text, 3), "    0.00000000000000    2.70000000000000    2.70000000000000");
  // Each symbol is written as a blank followed by four columns padded with blanks, hence the two
  // blanks at the end.
  EXPECT_EQ(line_of(text, 6), " Si  ");
  EXPECT_EQ(line_of(text, 7), " 2");
  EXPECT_EQ(line_of(text, 8), "Direct");
  EXPECT_EQ(line_of(text, 10), "    0.25000000000000    0.25000000000000    0.25000000000000");

  // No species line: the title's words are the species, and the title is no comment.
  ASSERT_EQ(read_text(mol, "Si\n1.0\n5 0 0\n0 5 0\n0 0 5\n2\nSelective dynamics\nCartesian\n0 0 0 T T F\n1 1 1 F F F\n",
                      filetype.vasp),
            "");
  EXPECT_FALSE(mol.comment);
  EXPECT_TRUE(mol.format_hints.selective_dynamics);
  EXPECT_TRUE(mol.format_hints.cartesian);
  EXPECT_EQ(mol.xyz(3, 2), aatoau);
  // The flags of every atom are written back as they were read.
  const std::string selective = write_text(mol, filetype.vasp);
  EXPECT_NE(selective.find("\nSelective\nCartesian\n"), std::string::npos);
  EXPECT_EQ(line_of(selective, 10), "    0.00000000000000    0.00000000000000    0.00000000000000   T   T   F");
  EXPECT_EQ(line_of(selective, 11), "    1.00000000000000    1.00000000000000    1.00000000000000   F   F   F");
  // An atom line without its flags, or a structure whose atoms changed: no flags to write back, so
  // no "Selective" line rather than flags of our own.
  const std::string one_unflagged = "Si\n1.0\n5 0 0\n0 5 0\n0 0 5\n2\nSelective dynamics\nCartesian\n0 0 0 .true. T F\n1 1 1\n";
  ASSERT_EQ(read_text(mol, one_unflagged, filetype.vasp), "");
  // The hint only records that the file had the line; the writer needs complete flags as well,
  // which is why the next check finds no "Selective".
  EXPECT_TRUE(mol.format_hints.selective_dynamics);
  EXPECT_EQ(write_text(mol, filetype.vasp).find("Selective"), std::string::npos);
  // "Sel" and "Cart" are enough to name the two lines, and flags may be written as .true. or in
  // lower case.
  ASSERT_EQ(read_text(mol, "Si\n1.0\n5 0 0\n0 5 0\n0 0 5\n2\nSel\nCart\n0 0 0 .true. t f\n1 1 1 F F T\n", filetype.vasp), "");
  // Three coordinates of 20 columns each take up the first 60, so the flags start at offset 60,
  // normalised to T and F.
  EXPECT_EQ(line_of(write_text(mol, filetype.vasp), 10).substr(60), "   T   T   F");
  // The flags are held as three per atom. With room for one atom against two in the structure they
  // no longer fit, and the writer leaves them out.
  mol.selective_flags.allocate(3, 1);
  EXPECT_EQ(write_text(mol, filetype.vasp).find("Selective"), std::string::npos);

  // Species C H C: two species, three blocks written back; Fe_pv is iron with the symbol Fe_p;
  // an empty mode line gives fractional coordinates.
  ASSERT_EQ(read_text(mol, "x\n1\n4 0 0\n0 4 0\n0 0 4\nC H Fe_pv\n1 1 1\n\n0 0 0\n0.5 0 0\n0 0.5 0\n", filetype.vasp), "");
  // A symbol keeps four characters, so the fifth of "Fe_pv" is lost, while the element is still
  // recognised.
  EXPECT_EQ(mol.species_symbol(3), "Fe_p");
  EXPECT_EQ(mol.species_number(3), 26);
  // Half of the 4 Angstrom edge, which shows that the coordinates were taken as fractions.
  EXPECT_NEAR(mol.xyz(1, 2), 2.0 * aatoau, 1e-14);
  ASSERT_EQ(read_text(mol, "x\n1\n4 0 0\n0 4 0\n0 0 4\nC H C\n1 1 1\nc\n0 0 0\n1 0 0\n2 0 0\n", filetype.vasp), "");
  EXPECT_EQ(mol.species_count, 2);
  EXPECT_EQ(line_of(write_text(mol, filetype.vasp), 6), " C    H    C   ");

  // Tabs separate the words of the species and counts lines as blanks do.
  ASSERT_EQ(read_text(mol, "x\n1\n4 0 0\n0 4 0\n0 0 4\n\tSi\tO\t\n2\t1\nc\n0 0 0\n1 0 0\n2 0 0\n", filetype.vasp), "");
  ASSERT_EQ(mol.atom_count, 3);
  EXPECT_EQ(mol.species_symbol(1), "Si  ");
  // species_index leads from an atom to its species, and species_number from the species to its
  // element. With counts 2 and 1 the third atom is the oxygen.
  EXPECT_EQ(mol.species_number(mol.species_index(3)), 8);
}

TEST(PoscarReader, ANegativeScaleIsTheCellVolume) {
  // -125 cubic Angstrom over unit vectors: a cube of edge 5 Angstrom, Cartesian atoms scaled alike.
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "t\n-125\n1 0 0\n0 1 0\n0 0 1\nNa\n1\nCartesian\n0.2 0.2 0.2\n", filetype.vasp), "");
  // The unit vectors span a volume of 1, so the factor is the cube root of 125 / 1 = 5.
  EXPECT_NEAR(mol.lattice(1, 1), 5.0 * aatoau, 1e-13);
  EXPECT_NEAR(mol.lattice(3, 3), 5.0 * aatoau, 1e-13);
  EXPECT_NEAR(mol.xyz(2, 1), 1.0 * aatoau, 1e-13);
  // The hint keeps the derived factor, not the -125 of the file, so a structure written back
  // carries a plain positive scale.
  EXPECT_NEAR(mol.format_hints.scale, 5.0, 1e-14);
  // Written with that factor, the lattice lines of the file come back.
  const std::string text = write_text(mol, filetype.vasp);
  EXPECT_EQ(line_of(text, 2), "    5.00000000000000");
  EXPECT_EQ(line_of(text, 3), "    1.00000000000000    0.00000000000000    0.00000000000000");
  // A skewed cell of volume 2 scaled to 16: the factor 2.
  ASSERT_EQ(read_text(mol, "t\n-16\n1 0 0\n1 2 0\n0 0 1\nNa\n1\nDirect\n0.5 0.5 0.5\n", filetype.vasp), "");
  // The volume is 1 * 2 * 1 = 2 and the factor the cube root of 16 / 2 = 8, which is 2. The x
  // component 1 of the second vector becomes 2 Angstrom.
  EXPECT_NEAR(mol.lattice(1, 2), 2.0 * aatoau, 1e-13);
  EXPECT_NEAR(mol.xyz(2, 1), 2.0 * aatoau, 1e-13);
  // The first two vectors are parallel, so the volume is 0 and no factor could reach 16.
  EXPECT_EQ(read_text(mol, "t\n-16\n1 0 0\n2 0 0\n0 0 1\nNa\n1\nDirect\n0.5 0.5 0.5\n", filetype.vasp),
            "Cannot scale a lattice without volume to the given volume");
}

TEST(PoscarReader, RefusesBrokenFilesWithTheirMessages) {
  // A sound scale and cell, so that the rows built on it fail only at what follows. In the row
  // titled "bulk silicon" the count stands where the species line would be, so the title's two
  // words are taken as species and clash with the single count.
  const std::string cell = "1.0\n5 0 0\n0 5 0\n0 0 5\n";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "Unexpected end of input encountered"},
      {"t\n", "Unexpected end of input encountered"},
      {"t\nx\n", "Cannot read scaling factor from input"},
      {"t\n0.0\n5 0 0\n0 5 0\n0 0 5\nSi\n1\nc\n0 0 0\n", "Cannot read scaling factor from input"},
      {"t\n1.0\n5 0 0\n", "Unexpected end of lattice vectors encountered"},
      {"t\n1.0\n5 0\n0 5 0\n0 0 5\n", "Cannot read lattice vectors from input"},
      {"t\n" + cell, "Unexpected end of input encountered"},
      {"t\n" + cell + "Si\n", "Unexpected end of input encountered"},
      {"bulk silicon\n" + cell + "2\nc\n0 0 0\n0 0 1\n", "Number of atom types mismatches the number of counts"},
      {"t\n" + cell + "O\n2 1\n", "Number of atom types mismatches the number of counts"},
      {"t\n" + cell + "Xx\n1\n", "Unknown element 'Xx' encountered"},
      {"t\n" + cell + "Si\n0\n", "Unknown element 'Si' encountered"},
      {"t\n" + cell + "Si\n1\n", "Could not read POSCAR"},
      {"t\n" + cell + "Si\n1\nSelective\n", "Unexpected end of input encountered"},
      {"t\n" + cell + "Si\n2\nc\n0 0 0\n", "Unexpected end of geometry encountered"},
      {"t\n" + cell + "Si\n1\nc\n0 0\n", "Cannot read geometry from input"},
      {"t\n" + cell + "Si\n2000000000\nc\n0 0 0\n", "Unexpected end of geometry encountered"},
  };
  structure_test::expect_refusals(cases, filetype.vasp, true);
}

// Words come back padded or cut to eight characters, and n says how many there are. The same array
// serves all the calls, so entries beyond n mean nothing.
TEST(PoscarReader, WordSplitting) {
  vorn::farray<std::string, 1> words;
  int n = -1;
  zavo_io_read_vasp::parse_line("  C  H ", words, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(words(1), "C       ");
  EXPECT_EQ(words(2), "H       ");
  zavo_io_read_vasp::parse_line("C", words, n);
  EXPECT_EQ(n, 1);
  zavo_io_read_vasp::parse_line("   ", words, n);
  EXPECT_EQ(n, 0);
  // A blank line finds no word but still leaves 50 slots, so the size of the array is no word
  // count.
  EXPECT_EQ(words.size(), 50);
  zavo_io_read_vasp::parse_line("abcdefghij", words, n);
  EXPECT_EQ(words(1), "abcdefgh");
  std::string many;
  for (int i = 0; i < 60; ++i) many += " w" + std::to_string(i);
  zavo_io_read_vasp::parse_line(many, words, n);
  EXPECT_EQ(n, 60);
  // Sixty words do not fit in 50 slots, so the array grows while the words already found must
  // survive. It ends up larger than needed; the last word is at n = 60, not at the end.
  EXPECT_EQ(words.size(), 76);
  EXPECT_EQ(words(60), "w59     ");
}

TEST(PoscarWriter, MoleculesZeroScaleAndSingularLattices) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "2\nCO\nC 0 0 0\nO 0 0 1.128\n", filetype.xyz), "");
  // A molecule has no cell, yet the layout demands three vectors: they are written as zeros, and
  // the atoms in Cartesian form.
  const std::string text = write_text(mol, filetype.vasp);
  EXPECT_EQ(line_of(text, 1), "CO");
  EXPECT_EQ(line_of(text, 3), "    0.00000000000000    0.00000000000000    0.00000000000000");
  EXPECT_EQ(line_of(text, 8), "Cartesian");
  EXPECT_EQ(line_of(text, 10), "    0.00000000000000    0.00000000000000    1.12800000000000");

  // A scale of 0 is written as 1; a singular lattice has no fractional coordinates.
  ASSERT_EQ(read_text(mol, si_direct, filetype.vasp), "");
  // The writer divides by the scale, so 0 cannot be used as it stands. Zeroing the third vector
  // then takes the volume away, and the fractional form that the hints ask for gives way to
  // Cartesian.
  mol.format_hints.scale = 0.0;
  mol.lattice(1, 3) = 0.0;
  mol.lattice(2, 3) = 0.0;
  mol.lattice(3, 3) = 0.0;
  const std::string odd = write_text(mol, filetype.vasp);
  EXPECT_EQ(line_of(odd, 2), "    1.00000000000000");
  EXPECT_EQ(line_of(odd, 8), "Cartesian");
  // Fortran-style fixed-width fields turn into asterisks when a number does not fit; none may
  // appear here.
  EXPECT_EQ(line_of(odd, 10).find('*'), std::string::npos);
  std::ostringstream titled;
  // A title passed in takes the place of the structure's own comment, "bulk silicon".
  zavo_io_write_vasp::write_vasp(mol, titled, "title");
  EXPECT_EQ(line_of(titled.str(), 1), "title");
}

TEST(GenFormat, ClustersAndPeriodicCells) {
  zavo_io_structure::structure_type mol;
  // Text after # and blank lines are skipped, the type letter may be lower case, and further words
  // on the first line are ignored.
  ASSERT_EQ(read_text(mol, "# a comment\n 2  c  extra\n C # remark\n\n 1 1 0 0 0\n 2 1 1.2 0 0 # text\n", filetype.gen), "");
  ASSERT_EQ(mol.atom_count, 2);
  // A cluster carries one periodic flag, set to false, instead of one per axis.
  EXPECT_EQ(mol.periodic.size(), 1);
  EXPECT_FALSE(mol.periodic(1));
  EXPECT_EQ(mol.xyz(1, 2), 1.2 * aatoau);
  EXPECT_EQ(write_text(mol, filetype.gen),
            "2 C\n C\n"
            "    1    1    0.00000000000000E+00    0.00000000000000E+00    0.00000000000000E+00\n"
            "    2    1    1.20000000000000E+00    0.00000000000000E+00    0.00000000000000E+00\n");

  // After the atoms come the origin and then the three vectors. F marks the positions as fractions
  // of the cell.
  const std::string nacl = "2 F\nNa Cl\n1 1 0 0 0\n2 2 0.5 0.5 0.5\n1 1 1\n4 0 0\n0 4 0\n0 0 4\n";
  ASSERT_EQ(read_text(mol, nacl, filetype.gen), "");
  EXPECT_EQ(mol.xyz(2, 2), 4.0 * aatoau * 0.5);  // the origin moves no atom
  EXPECT_FALSE(mol.format_hints.cartesian);
  const std::string text = write_text(mol, filetype.gen);
  EXPECT_EQ(line_of(text, 1), "2 F");
  EXPECT_EQ(line_of(text, 2), " Na Cl");
  EXPECT_EQ(line_of(text, 4), "    2    2   5.000000000000000E-01   5.000000000000000E-01   5.000000000000000E-01");
  // The origin 1 1 1 of the input is not kept; zeros are written in its place.
  EXPECT_EQ(line_of(text, 5), "    0.00000000000000    0.00000000000000    0.00000000000000");
  EXPECT_EQ(line_of(text, 6), "    4.00000000000000    0.00000000000000    0.00000000000000");

  ASSERT_EQ(read_text(mol, "2 s\nNa Cl\n1 1 0 0 0\n2 2 2 2 2\n0 0 0\n4 0 0\n0 4 0\n0 0 4\n", filetype.gen), "");
  EXPECT_TRUE(mol.format_hints.cartesian);
  // The positions are divided by the conversion factor on writing and multiplied by it on reading,
  // so the round trip is compared within a tolerance.
  zavo_io_structure::structure_type back;
  ASSERT_EQ(read_text(back, write_text(mol, filetype.gen), filetype.gen), "");
  EXPECT_NEAR(back.xyz(3, 2), mol.xyz(3, 2), 1e-13);
  EXPECT_NEAR(back.lattice(3, 3), mol.lattice(3, 3), 1e-13);

  // A singular lattice is written Cartesian (S).
  ASSERT_EQ(read_text(mol, nacl, filetype.gen), "");
  mol.lattice(3, 3) = 0.0;
  EXPECT_EQ(line_of(write_text(mol, filetype.gen), 1), "2 S");

  // Tabs separate words as blanks do.
  ASSERT_EQ(read_text(mol, "2\tC\nSi\tO\n1\t1\t0 0 0\n2\t2\t1.6\t0\t0\n", filetype.gen), "");
  ASSERT_EQ(mol.species_count, 2);
  EXPECT_EQ(mol.species_symbol(1), "Si  ");
  EXPECT_EQ(mol.species_number(mol.species_index(2)), 8);
  EXPECT_EQ(mol.xyz(1, 2), 1.6 * aatoau);
}

// A species index must lie within the species line, so with one species both 2 and 0 are refused.
// A periodic file that ends after its atoms lacks the lattice, while one that breaks off after the
// first vector has a lattice that cannot be read.
TEST(GenFormat, RefusesBrokenFilesWithTheirMessages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "could not read number of atoms"},
      {"3\nC\n", "could not read number of atoms"},
      {"0 C\nC\n", "could not read number of atoms"},
      {"1 H\nC\n", "invalid input version"},
      {"1 C\nC Xx\n", "unknown atom type present"},
      {"2 C\nC\n1 1 0 0 0\n", "could not read coordinates from file"},
      {"1 C\nC\n1 2 0 0 0\n", "could not read coordinates from file"},
      {"1 C\nC\n1 0 0 0 0\n", "could not read coordinates from file"},
      {"1 S\nC\n1 1 0 0 0\n", "missing lattice information"},
      {"1 F\nC\n1 1 0 0 0\n0 0 0\n1 0 0\n", "could not read lattice from file"},
      {"2000000000 C\nC\n1 1 0 0 0\n", "could not read coordinates from file"},
  };
  structure_test::expect_refusals(cases, filetype.gen, true);
  // Every species of the line is held, also more than there are atoms.
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "1 C\nH C N O\n1 4 0 0 0\n", filetype.gen), "");
  // The only atom names the fourth species, oxygen, which becomes species 1 of the structure
  // because no atom uses the three before it.
  EXPECT_EQ(mol.species_number(1), 8);
}
