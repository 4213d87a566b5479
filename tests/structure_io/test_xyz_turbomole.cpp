// XYZ and Turbomole coord files: what the readers refuse, what they keep, and what the writers make.
#include <gtest/gtest.h>

#include <cmath>

#include "structure_io/filetype.hpp"
#include "structure_io/read_turbomole.hpp"
#include "structure_io/write_xyz.hpp"
#include "structure_test_util.hpp"

using structure_test::line_of;
using structure_test::read_text;
using structure_test::write_text;
using zavo_io_filetype::filetype;

namespace {
// Bohr per Angstrom: 1.5 Angstrom becomes about 2.8346 Bohr. Some checks below compare for exact
// equality with products of this factor, so it has to match the readers' own factor to the last
// bit.
constexpr double aatoau = 1.8897257107723406;
}

// Each row is a complete input with the message its first fault must give, so the table also fixes
// which check comes first. "3" alone fails as an early end of file because the comment line is
// missing, while three announced atoms with two atom lines get past that point and fail on the
// count. A leading 0 is taken as an atomic number, and the message shows it as '--'.
TEST(XyzReader, RefusesBrokenFilesWithTheirMessages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Could not read number of atoms, check format!"},
      {"three\n\n", "Could not read number of atoms, check format!"},
      {"0\n\n", "Found no atoms, cannot work without atoms!"},
      {"3\n", "Unexpected end of file"},
      {"3\ncomment\nO 0 0 0\nH 0 0 1\n", "Atom number missmatch in xyz file"},
      {"1\n\nO 0 0\n", "Could not parse coordinates from xyz file"},
      {"1\n\n0 0 0 0\n", "Unknown element symbol: '--'"},
      {"1\n\nXx 0 0 0\n", "Unknown element symbol: 'Xx'"},
      // Elements end at 118.
      {"1\n\n119 0 0 0\n", "Unknown element symbol: '119'"},
      // An announced count far beyond the lines costs no memory: the lines are counted.
      {"2000000000\n\nH 0 0 0\n", "Atom number missmatch in xyz file"},
  };
  structure_test::expect_refusals(cases, filetype.xyz, true);
}

TEST(XyzReader, ElementItemsAndComment) {
  zavo_io_structure::structure_type mol;
  // One input covers what is tolerated: an empty line before the count, words after the count,
  // numbers separated by commas, a trailing item on an atom line, and a line after the fifth atom.
  // Elements may be given as symbols in either case or as atomic numbers.
  ASSERT_EQ(read_text(mol, "\n 5 atoms\n  a comment \n6 0 0 0\ncl 1 0 0\nCL 1.5,2,3 x\nCarbon 0 0 1\n118 0 0 0\nextra\n",
                      filetype.xyz),
            "");
  ASSERT_EQ(mol.atom_count, 5);
  // The comment is kept as it stands, with its leading and trailing blanks.
  EXPECT_EQ(*mol.comment, "  a comment ");
  // Symbols are cut or padded to four characters. A numeric label is turned into the element's
  // symbol (118 gives Og), while letters keep the case of the file. So "cl" and "CL" are two
  // species although both have atomic number 17.
  const char* symbols[] = {"C   ", "cl  ", "CL  ", "Carb", "Og  "};
  const int numbers[] = {6, 17, 17, 20, 118};  // four letters of Carbon name calcium
  for (int i = 1; i <= 5; ++i) {
    // Atoms and species are numbered from 1, the expected arrays from 0. An atom leads to its
    // symbol and number only through its species index.
    EXPECT_EQ(mol.species_symbol(mol.species_index(i)), symbols[i - 1]);
    EXPECT_EQ(mol.species_number(mol.species_index(i)), numbers[i - 1]);
  }
  // The first index is the component, the second the atom: this is x of the third atom, converted
  // to Bohr.
  EXPECT_DOUBLE_EQ(mol.xyz(1, 3), 1.5 * aatoau);
  EXPECT_DOUBLE_EQ(mol.xyz(3, 3), 3.0 * aatoau);

  // Reading into the same molecule again must replace the earlier comment. An empty comment line
  // leaves none, whereas a line of blanks counts as a comment.
  ASSERT_EQ(read_text(mol, "1\n\nH 0 0 0\n", filetype.xyz), "");
  EXPECT_FALSE(mol.comment);
  ASSERT_EQ(read_text(mol, "1\n   \nH 0 0 0\n", filetype.xyz), "");
  EXPECT_EQ(*mol.comment, "   ");
}

TEST(XyzWriter, FixedUnlessACoordinateIsFarOut) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "2\nwater part\nO 0.0 0.0 0.1\nH 0.0 0.7 -0.5\n", filetype.xyz), "");
  const std::string text = write_text(mol, filetype.xyz);
  EXPECT_EQ(line_of(text, 1), "2");
  EXPECT_EQ(line_of(text, 2), "water part");
  // The symbol fills five columns and each coordinate 24, which is why the checks further down cut
  // out substr(5, 24).
  EXPECT_EQ(line_of(text, 3), "O            0.00000000000000        0.00000000000000        0.10000000000000");
  // Read back: the 14 written decimals of the Angstrom values.
  zavo_io_structure::structure_type back;
  ASSERT_EQ(read_text(back, text, filetype.xyz), "");
  // Rounding at the 14th decimal shifts a value by at most 5e-15 Angstrom, about 1e-14 Bohr, so
  // the tolerance leaves a factor of ten.
  EXPECT_NEAR(back.xyz(2, 2), mol.xyz(2, 2), 1e-13);

  // The molecule holds Bohr and the file Angstrom: 200000 / 1.88972... = 105835.465..., written as
  // 1.058...E+05.
  mol.xyz(1, 1) = 200000.0;
  const std::string far = write_text(mol, filetype.xyz);
  EXPECT_EQ(line_of(far, 4).substr(5, 24), "    0.00000000000000E+00");
  EXPECT_EQ(line_of(far, 3).substr(5, 24), "    1.05835465358758E+05");

  std::ostringstream out;
  // The molecule still carries "water part", so a comment passed to the writer takes precedence
  // over the stored one.
  zavo_io_write_xyz::write_xyz(mol, out, "given");
  EXPECT_EQ(line_of(out.str(), 2), "given");
}

TEST(CoordReader, MoleculeGroupsAndUnits) {
  zavo_io_structure::structure_type mol;
  // The $title and $user-defined groups are passed over, and so is the extra "f" after the
  // element.
  ASSERT_EQ(read_text(mol, "$title\nx\n$coord angs\n 0.0 0.0 0.0 c f\n 1.0 0 0 h\n$user-defined\n$end\n", filetype.tmol), "");
  ASSERT_EQ(mol.atom_count, 2);
  EXPECT_EQ(mol.species_symbol(1), "c   ");
  EXPECT_EQ(mol.species_number(1), 6);
  EXPECT_EQ(mol.xyz(1, 2), 1.0 * aatoau);
  // A molecule without a $periodic group still gets three flags, all false, and a zero lattice, so
  // callers can index them without asking first.
  ASSERT_EQ(mol.periodic.size(), 3);
  for (const int p : mol.periodic) EXPECT_FALSE(p);
  for (const double x : mol.lattice) EXPECT_EQ(x, 0.0);
  // The hints record how the file expressed its data. The coordinates themselves are already in
  // Bohr, even with the Angstrom hint set.
  EXPECT_TRUE(mol.format_hints.cartesian);
  EXPECT_FALSE(mol.format_hints.lattice_vectors);
  EXPECT_TRUE(mol.format_hints.coordinates_in_angstrom);
}

TEST(CoordReader, RefusesBrokenFilesWithTheirMessages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"$end\n", "coordinates not present, cannot work without coordinates"},
      {"$coord\n$end\n", "coordinates not present, cannot work without coordinates"},
      {"$coord\n0 0 0 h\n$periodic 1\n$cell\n5\n$lattice\n5\n$end\n", "both lattice and cell group are present"},
      {"$coord\n0 0 0 h\n$cell\n5\n$end\n", "cell and lattice definition is present, but periodicity is not given"},
      {"$coord\n0 0 0 h\n$periodic 2\n$end\n", "system is periodic but definition of lattice/cell is missing"},
      {"$coord frac\n0 0 0 h\n$end\n", "fractional coordinates do not work for molecular systems"},
      // Along a direction that is not periodic there is no lattice vector to scale by.
      {"$coord frac\n0.5 0.5 1.2 h\n$periodic 2\n$lattice\n3 0\n0 4\n$end\n",
       "fractional coordinates need a system periodic in all three directions"},
      {"$coord frac\n0.5 1.2 1.2 h\n$periodic 1\n$cell\n5.0\n$end\n",
       "fractional coordinates need a system periodic in all three directions"},
      {"$coord\n0 0 0 xx\n$end\n", "unknown element present"},
      {"$coord\n0 0 h\n$end\n", "unknown element present"},
      {"$coord\n0 0 0 h\n", "unknown element present"},  // the end of input counts as an atom line
      {"$coord\n0 0 0 h\n$periodic 2\n$lattice\n1 0\n0 1\n0 0\n$end\n", "number of cell vectors does not match periodicity"},
      {"$coord\n0 0 0 h\n$periodic 4\n$cell\n1 1 1 90 90 90\n$end\n", "invalid periodicity"},
      {"$coord\n0 0 0 h\n$periodic 0\n$cell\n1 1 1 90 90 90\n$end\n", "invalid periodicity"},
      {"$coord\n0 0 0 h\n$periodic 3\n$cell\n1 1 1 90\n$end\n", "cannot read cell or lattice parameters"},
      {"$coord\n0 0 0 h\n$periodic 2\n$lattice\n1 0\n0 x\n$end\n", "cannot read cell or lattice parameters"},
      // A $periodic line without a number ends the reading: the atoms after it are never seen.
      {"$periodic\n$coord\n0 0 0 h\n$end\n", "coordinates not present, cannot work without coordinates"},
  };
  // A missing $periodic and an explicit "$periodic 0" are told apart: with a $cell group, the
  // first is reported as periodicity not given, the second as invalid periodicity.
  structure_test::expect_refusals(cases, filetype.tmol, true);
}

TEST(CoordReader, PeriodicCellsAndLattices) {
  zavo_io_structure::structure_type mol;
  // $periodic and $cell stand before $coord here, so the groups need not follow a fixed order. The
  // unit on $cell applies to the three lengths; the angles are in degrees.
  ASSERT_EQ(read_text(mol, "$periodic 3\n$cell angs\n 10.0 10.0 10.0 90.0 90.0 90.0\n$coord frac\n 0.5 0.5 0.5 si\n$end\n",
                      filetype.tmol),
            "");
  const double edge = 10.0 * aatoau;
  // The first vector lies along x and is the edge itself, so it compares exactly. The others go
  // through sines and cosines and need a tolerance.
  EXPECT_EQ(mol.lattice(1, 1), edge);
  EXPECT_NEAR(mol.lattice(2, 2), edge, 1e-12);
  EXPECT_NE(mol.lattice(1, 2), 0.0);  // edge * cos 90 degrees, not an exact zero
  // Fractional input is stored as Cartesian: half of the 18.897 Bohr edge is about 9.449 Bohr.
  EXPECT_NEAR(mol.xyz(3, 1), 0.5 * edge, 1e-12);
  EXPECT_FALSE(mol.format_hints.lattice_vectors);
  EXPECT_TRUE(mol.format_hints.lattice_in_angstrom);
  EXPECT_FALSE(mol.format_hints.cartesian);

  // p = 1 from $cell: the missing edges are 1 Bohr whatever the unit.
  ASSERT_EQ(read_text(mol, "$coord\n0 0 0 h\n$periodic 1\n$cell\n5.0\n$end\n", filetype.tmol), "");
  EXPECT_EQ(mol.lattice(1, 1), 5.0);
  EXPECT_NEAR(mol.lattice(2, 2), 1.0, 1e-15);
  EXPECT_NEAR(mol.lattice(3, 3), 1.0, 1e-15);
  EXPECT_TRUE(mol.periodic(1));
  EXPECT_FALSE(mol.periodic(2));

  // p = 2 from $lattice: the upper-left block; the $lattice group ending the file counts the empty
  // end-of-input line as one more vector.
  ASSERT_EQ(read_text(mol, "$coord\n0 0 0 h\n$periodic 2\n$lattice\n 3 1\n 0 4\n$end\n", filetype.tmol), "");
  // Each line of $lattice is one vector and becomes a column: "3 1" gives lattice(1, 1) = 3 and
  // lattice(2, 1) = 1.
  EXPECT_EQ(mol.lattice(1, 1), 3.0);
  EXPECT_EQ(mol.lattice(2, 1), 1.0);
  EXPECT_EQ(mol.lattice(2, 2), 4.0);
  // Unlike $cell, which fills missing edges with 1 Bohr, $lattice leaves the remaining direction
  // at zero.
  EXPECT_EQ(mol.lattice(3, 3), 0.0);
  EXPECT_TRUE(mol.format_hints.lattice_vectors);
  // The same input without $end: the empty line at the end of input becomes a third vector where
  // two are expected.
  EXPECT_EQ(read_text(mol, "$coord\n0 0 0 h\n$periodic 2\n$lattice\n 3 1\n 0 4\n", filetype.tmol),
            "number of cell vectors does not match periodicity");
}

TEST(CoordReader, ReadsFromAPipeLikeStream) {
  // A stream that cannot seek: the group reader hands the next "$" line back without seeking.
  struct no_seek : std::stringbuf {
    using std::stringbuf::stringbuf;
    // Returning -1 is how a stream buffer reports a failed seek, so a reader that tried to step
    // back would not get its line again.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }
  } buf("$coord\n0 0 0 o\n0 0 1.8 h\n$periodic 0\n$end\n");
  std::istream in(&buf);
  zavo_io_structure::structure_type mol;
  zavo_io_support::error_slot error;
  zavo_io_read_turbomole::read_coord(mol, in, error);
  ASSERT_FALSE(error) << error->message;
  EXPECT_EQ(mol.atom_count, 2);
}

TEST(CellParameters, TriclinicLattice) {
  // a along x, b in the xy plane; the volume is that of the three vectors.
  const std::array<double, 6> cell = {4.0, 5.0, 6.0, 1.2, 1.4, 1.1};
  // Lengths come first, then the angles in radians: between b and c, a and c, a and b. The columns
  // of the result are a, b and c.
  const auto lat = zavo_io_read_turbomole::cell_to_dlat(cell);
  const double len_b = std::hypot(lat(1, 2), lat(2, 2));
  const double len_c = std::sqrt(lat(1, 3) * lat(1, 3) + lat(2, 3) * lat(2, 3) + lat(3, 3) * lat(3, 3));
  EXPECT_NEAR(len_b, 5.0, 1e-14);
  EXPECT_NEAR(len_c, 6.0, 1e-14);
  // b has no z component, so two products make up the whole dot product of b and c.
  EXPECT_NEAR((lat(1, 2) * lat(1, 3) + lat(2, 2) * lat(2, 3)) / (len_b * len_c), std::cos(1.2), 1e-14);
  EXPECT_NEAR(lat(1, 3) / len_c, std::cos(1.4), 1e-14);
  // The matrix is upper triangular, so its determinant, the volume, is the product of the
  // diagonal.
  EXPECT_NEAR(zavo_io_read_turbomole::cell_to_dvol(cell), lat(1, 1) * lat(2, 2) * lat(3, 3), 1e-12);
  // Angles that no cell has give a negative volume.
  EXPECT_LT(zavo_io_read_turbomole::cell_to_dvol({1.0, 1.0, 1.0, 0.1, 0.1, 3.0}), 0.0);
}

TEST(CoordWriter, MoleculeAndPeriodicRoundTrip) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, "$coord\n 0.0 0.0 -0.5 o\n 1.25 0 0 h\n$end\n", filetype.tmol), "");
  const std::string text = write_text(mol, filetype.tmol);
  // The whole text is compared, so the column widths, the lower-case symbols and the "$periodic 0"
  // line of a molecule are all fixed here.
  EXPECT_EQ(text,
            "$coord\n"
            "    0.00000000000000E+00    0.00000000000000E+00   -5.00000000000000E-01      o\n"
            "    1.25000000000000E+00    0.00000000000000E+00    0.00000000000000E+00      h\n"
            "$periodic 0\n$end\n");

  ASSERT_EQ(read_text(mol, "$coord\n1 2 3 na\n$periodic 3\n$lattice\n 10 0 0\n 1 9 0\n 0 2 8\n$end\n", filetype.tmol), "");
  const std::string periodic = write_text(mol, filetype.tmol);
  EXPECT_EQ(line_of(periodic, 4), "$lattice bohr");
  EXPECT_EQ(line_of(periodic, 6), "    1.00000000000000    9.00000000000000    0.00000000000000");
  zavo_io_structure::structure_type back;
  ASSERT_EQ(read_text(back, periodic, filetype.tmol), "");
  // The entries are whole numbers, which 14 decimals hold exactly, so the round trip may be
  // compared without a tolerance.
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(back.lattice.data()[k - 1], mol.lattice.data()[k - 1]);
  EXPECT_EQ(back.xyz(3, 1), 3.0);

  // One or two periodic directions: the lattice group holds their vectors only, in as many
  // components, and reads back; vectors along the other directions are not kept.
  ASSERT_EQ(read_text(mol, "$coord\n0 0 0 h\n$periodic 1\n$cell\n5.0\n$end\n", filetype.tmol), "");
  const std::string chain = write_text(mol, filetype.tmol);
  EXPECT_NE(chain.find("$periodic 1\n$lattice bohr\n    5.00000000000000\n$end\n"), std::string::npos);
  ASSERT_EQ(read_text(back, chain, filetype.tmol), "");
  EXPECT_EQ(back.lattice(1, 1), 5.0);
  // The first reading from $cell had 1 Bohr here. The written $lattice group holds only the
  // periodic vector, so that filler is lost on the way back.
  EXPECT_EQ(back.lattice(2, 2), 0.0);
  EXPECT_TRUE(back.periodic(1));
  EXPECT_FALSE(back.periodic(2));
  ASSERT_EQ(read_text(mol, "$coord\n1 2 3 h\n$periodic 2\n$lattice\n 3 1\n 0 4\n$end\n", filetype.tmol), "");
  const std::string slab = write_text(mol, filetype.tmol);
  EXPECT_NE(slab.find("$lattice bohr\n    3.00000000000000    1.00000000000000\n"
                      "    0.00000000000000    4.00000000000000\n$end\n"),
            std::string::npos);
  ASSERT_EQ(read_text(back, slab, filetype.tmol), "");
  // All nine entries survive this time, because a lattice read from a two-vector $lattice group is
  // already zero outside the upper-left block.
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(back.lattice.data()[k - 1], mol.lattice.data()[k - 1]);
  EXPECT_TRUE(back.periodic(2));
  EXPECT_FALSE(back.periodic(3));
  EXPECT_EQ(back.xyz(3, 1), 3.0);
}
