// What every reader refuses because it names no structure (atoms that do not exist, elements beyond
// the table, charges no molecule carries, units and cells that mean nothing), and what every reader
// reads as its format means it (a byte-order mark before the first line, a scale per axis).
#include <gtest/gtest.h>

#include <cmath>

#include "structure_io/filetype.hpp"
#include "structure_test_util.hpp"

using structure_test::read_text;
using zavo_io_filetype::filetype;

namespace {

constexpr double aatoau = 1.8897257107723406;

// A molfile of three atoms (water) with the given bond block.
std::string water_molfile(int nbonds, const std::string& bonds, const std::string& props = "") {
  char counts[64];
  std::snprintf(counts, sizeof counts, "  3%3d  0  0  0  0            999 V2000", nbonds);
  return std::string("water\n  vorn    01012600003D\n\n") + counts + "\n" +
         "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "    0.9600    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "   -0.2400    0.9300    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n" +
         bonds + props + "M  END\n";
}

// A PDB file of water whose oxygen carries the given charge columns 79-80.
std::string water_pdb(const std::string& charge) {
  const std::string atoms =
      "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O" + charge + "\n"
      "HETATM    2  H1  HOH A   1       0.960   0.000   0.000  1.00  0.00           H\n"
      "HETATM    3  H2  HOH A   1      -0.240   0.930   0.000  1.00  0.00           H\n";
  return atoms + "END\n";
}

// A Gaussian external file of water with the given counts line.
std::string water_gaussian(const std::string& counts, int oxygen = 8) {
  char line[128];
  std::snprintf(line, sizeof line, "%10d%20.12f%20.12f%20.12f%20.12f\n", oxygen, 0.0, 0.0, 0.0, 0.0);
  return counts + "\n" + line + "         1      1.800000000000      0.000000000000      0.000000000000      0.000000000000\n" +
         "         1     -0.450000000000      1.750000000000      0.000000000000      0.000000000000\n";
}

std::string counts(long long n, long long charge, long long unpaired) {
  char line[64];
  std::snprintf(line, sizeof line, "%10lld%10d%10lld%10lld", n, 1, charge, unpaired);
  return line;
}

const std::string cubic_cell = "$periodic 3\n$cell\n 10 10 10 90 90 90\n";

}  // namespace

TEST(ReaderInputChecks, RefuseWhatNamesNoStructure) {
  const struct {
    std::string text;
    int format;
    const char* message;
  } cases[] = {
      // Bonds join two different atoms of the atom block.
      {water_molfile(1, "  1  9  1  0  0  0  0\n"), filetype.molfile,
       "Bond 1 refers to atom 9, which is not in the connection table of 3 atoms"},
      {water_molfile(2, "  1  2  1  0  0  0  0\n  0  3  1  0  0  0  0\n"), filetype.molfile,
       "Bond 2 refers to atom 0, which is not in the connection table of 3 atoms"},
      {water_molfile(1, "  1 -1  1  0  0  0  0\n"), filetype.molfile,
       "Bond 1 refers to atom -1, which is not in the connection table of 3 atoms"},
      {water_molfile(1, "  2  2  1  0  0  0  0\n"), filetype.molfile, "Bond 1 joins atom 2 to itself"},
      {water_molfile(1, "  1  9  1  0  0  0  0\n") + "$$$$\n", filetype.sdf,
       "Bond 1 refers to atom 9, which is not in the connection table of 3 atoms"},
      // PDB charges are a digit followed by its sign, or two blanks.
      {water_pdb("9x"), filetype.pdb, "invalid charge field '9x' of atom 1"},
      {water_pdb(" 1"), filetype.pdb, "invalid charge field ' 1' of atom 1"},
      {water_pdb("+1"), filetype.pdb, "invalid charge field '+1' of atom 1"},
      // Elements end at 118.
      {"1\n\n119 0 0 0\n", filetype.xyz, "Unknown element symbol: '119'"},
      {water_gaussian(counts(3, 0, 0), 119), filetype.gaussian, "Invalid atomic number"},
      // Water holds 10 electrons: it can lose at most those, and bind at most as many again.
      {water_gaussian(counts(3, 2147483647, 0)), filetype.gaussian,
       "Total charge 2147483647 is outside -10 to 10, the range that a nuclear charge of 10 allows"},
      {water_gaussian(counts(3, -11, 0)), filetype.gaussian,
       "Total charge -11 is outside -10 to 10, the range that a nuclear charge of 10 allows"},
      {water_gaussian(counts(3, 0, 11)), filetype.gaussian,
       "Number of unpaired electrons 11 is outside 0 to 10, the electrons of the structure"},
      {water_gaussian(counts(3, 0, -1)), filetype.gaussian,
       "Number of unpaired electrons -1 is outside 0 to 10, the electrons of the structure"},
      {water_molfile(0, "", "M  CHG  1   1 999\n"), filetype.molfile,
       "Total charge 999 is outside -10 to 10, the range that a nuclear charge of 10 allows"},
      {"HETATM    1  H1  H2  A   1       0.000   0.000   0.000  1.00  0.00           H9+\n"
       "HETATM    2  H2  H2  A   1       0.740   0.000   0.000  1.00  0.00           H\nEND\n",
       filetype.pdb, "Total charge 9 is outside -2 to 2, the range that a nuclear charge of 2 allows"},
      // A unit a Turbomole group line does not name, cells that are none, a group given twice.
      {"$coord\n0 0 0 si\n$periodic 3\n$lattice nm\n 5 0 0\n 0 5 0\n 0 0 5\n$end\n", filetype.tmol,
       "unknown unit 'nm' in the $lattice line"},
      {"$coord\n0 0 0 si\n$periodic 3\n$cell ang\n 5 5 5 90 90 90\n$end\n", filetype.tmol,
       "unknown unit 'ang' in the $cell line"},
      {"$coord\n0 0 0 si\n$periodic 3\n$cell\n -5 5 5 90 90 90\n$end\n", filetype.tmol, "cell lengths must be positive"},
      {"$coord\n0 0 0 si\n$periodic 2\n$cell\n 5 -5 90\n$end\n", filetype.tmol, "cell lengths must be positive"},
      {"$coord\n0 0 0 si\n$periodic 1\n$cell\n 0\n$end\n", filetype.tmol, "cell lengths must be positive"},
      {"$coord\n0 0 0 si\n$periodic 2\n$cell\n 5 5 180\n$end\n", filetype.tmol, "cell angles do not form a cell"},
      {"$coord\n0 0 0 si\n$periodic 3\n$cell\n 5 5 5 150 150 150\n$end\n", filetype.tmol,
       "cell angles do not form a cell"},
      {"$coord\n0 0 0 si\n$periodic 3\n$cell\n 5 5 5 20 30 60\n$end\n", filetype.tmol, "cell angles do not form a cell"},
      {"$coord\n0 0 0 o\n$coord\n1.8 0 0 h\n$end\n", filetype.tmol, "the $coord group is given more than once"},
      {"$coord\n0 0 0 si\n" + cubic_cell + "$cell\n 5 5 5 90 90 90\n$end\n", filetype.tmol,
       "the $cell group is given more than once"},
      {"$coord\n0 0 0 si\n$periodic 3\n$periodic 1\n$cell\n 5 5 5 90 90 90\n$end\n", filetype.tmol,
       "the $periodic group is given more than once"},
      // A scale line holds one factor or three positive ones.
      {"t\n1.0 2.0\n5 0 0\n0 5 0\n0 0 5\nSi\n1\nc\n0 0 0\n", filetype.vasp, "Cannot read scaling factor from input"},
      {"t\n1.0 -2.0 1.0\n5 0 0\n0 5 0\n0 0 5\nSi\n1\nc\n0 0 0\n", filetype.vasp,
       "Scaling factors of the three axes must be positive"},
  };
  for (const auto& c : cases) {
    zavo_io_structure::structure_type mol;
    EXPECT_EQ(read_text(mol, c.text, c.format), c.message) << c.text;
  }
}

TEST(ReaderInputChecks, ChargesAndUnitsThatAreSound) {
  zavo_io_structure::structure_type mol;
  // The ends of the range are read: water with ten extra electrons, and with one electron left,
  // unpaired.
  ASSERT_EQ(read_text(mol, water_gaussian(counts(3, -10, 0)), filetype.gaussian), "");
  EXPECT_EQ(mol.charge, -10.0);
  ASSERT_EQ(read_text(mol, water_gaussian(counts(3, 9, 1)), filetype.gaussian), "");
  EXPECT_EQ(mol.unpaired_electrons, 1);
  for (const auto& [field, charge] : {std::pair{"  ", 0}, {"2+", 2}, {"1-", -1}, {"1 ", 1}}) {
    ASSERT_EQ(read_text(mol, water_pdb(field), filetype.pdb), "") << field;
    EXPECT_EQ(mol.pdb_records(1).charge, charge) << field;
  }
  // Unit words in either case.
  ASSERT_EQ(read_text(mol, "$coord\n0 0 0 si\n$periodic 3\n$lattice Angstrom\n 5 0 0\n 0 5 0\n 0 0 5\n$end\n",
                      filetype.tmol),
            "");
  EXPECT_EQ(mol.lattice(1, 1), 5.0 * aatoau);
  ASSERT_EQ(read_text(mol, "$coord\n0 0 0 si\n$periodic 3\n$cell  BOHR\n 5 5 5 90 90 90\n$end\n", filetype.tmol), "");
  EXPECT_EQ(mol.lattice(1, 1), 5.0);
}

// Each axis's factor multiplies the x, y or z components of the lattice vectors and of Cartesian
// positions; fractional positions follow the scaled lattice. Written back, the file holds the
// scaled lattice with the scale 1.
TEST(ReaderInputChecks, PoscarScalePerAxis) {
  const std::string head = "scaled\n 1.0 2.0 3.0\n 1.0 0.5 0.0\n 0.0 1.0 0.0\n 0.0 0.0 1.0\nSi\n2\n";
  const double lattice[3][3] = {{1.0, 1.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 3.0}};  // vectors, Angstrom
  const struct {
    const char* mode;
    double second[3];  // position of the second atom, Angstrom
  } cases[] = {{"Cartesian", {0.5, 1.0, 1.5}}, {"Direct", {0.5, 1.5, 1.5}}};
  for (const auto& c : cases) {
    zavo_io_structure::structure_type mol;
    ASSERT_EQ(read_text(mol, head + c.mode + "\n0 0 0\n0.5 0.5 0.5\n", filetype.vasp), "") << c.mode;
    for (int k = 1; k <= 3; ++k)
      for (int r = 1; r <= 3; ++r) EXPECT_NEAR(mol.lattice(r, k), lattice[k - 1][r - 1] * aatoau, 1e-14) << c.mode;
    for (int r = 1; r <= 3; ++r) EXPECT_NEAR(mol.xyz(r, 2), c.second[r - 1] * aatoau, 1e-14) << c.mode;
    EXPECT_EQ(mol.format_hints.scale, 1.0);
    const std::string written = structure_test::write_text(mol, filetype.vasp);
    EXPECT_EQ(structure_test::line_of(written, 2), "    1.00000000000000");
    EXPECT_EQ(structure_test::line_of(written, 3), "    1.00000000000000    1.00000000000000    0.00000000000000");
    EXPECT_EQ(structure_test::line_of(written, 4), "    0.00000000000000    2.00000000000000    0.00000000000000");
  }
  // One factor with words after it is the one factor.
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "t\n2.0 lattice constant\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nc\n0 0 0\n", filetype.vasp), "");
  EXPECT_NEAR(mol.lattice(1, 1), 2.0 * aatoau, 1e-14);
}

// A UTF-8 byte-order mark before the first line is passed over by every reader; a file that begins
// with another character of the same lead byte keeps it.
TEST(ReaderInputChecks, ByteOrderMarkBeforeTheFirstLine) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    int format;
    std::string text;
  } files[] = {
      {filetype.xyz, "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n"},
      {filetype.tmol, "$coord\n0 0 0 o\n1.8 0 0 h\n-0.45 1.75 0 h\n$end\n"},
      {filetype.molfile, water_molfile(0, "")},
      {filetype.sdf, water_molfile(0, "") + "$$$$\n"},
      {filetype.pdb, water_pdb("  ")},
      {filetype.gaussian, water_gaussian(counts(3, 0, 0))},
      {filetype.vasp, "Si\n5.43\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n2\nDirect\n0 0 0\n0.25 0.25 0.25\n"},
      {filetype.gen, "3 C\nO H\n1 1 0 0 0\n2 2 0.96 0 0\n3 2 -0.24 0.93 0\n"},
  };
  for (const auto& f : files) {
    zavo_io_structure::structure_type plain, marked;
    ASSERT_EQ(read_text(plain, f.text, f.format), "") << f.text;
    ASSERT_EQ(read_text(marked, bom + f.text, f.format), "") << f.text;
    ASSERT_EQ(marked.atom_count, plain.atom_count) << f.text;
    for (int i = 1; i <= plain.atom_count; ++i) {
      EXPECT_EQ(marked.species_number(marked.species_index(i)), plain.species_number(plain.species_index(i))) << f.text;
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(marked.xyz(r, i), plain.xyz(r, i)) << f.text;
    }
    EXPECT_EQ(marked.comment, plain.comment) << f.text;
  }
  // The first bytes of another character stay in the title.
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "\xEF\xBB" "A\n" "1.0\n1 0 0\n0 1 0\n0 0 1\nH\n1\nc\n0 0 0\n", filetype.vasp), "");
  EXPECT_EQ(*mol.comment, "\xEF\xBB" "A");
}
