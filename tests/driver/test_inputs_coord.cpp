// Coordinate files, the distance table, fragments and orbital occupations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "driver/com.hpp"
#include "driver/mrec.hpp"
#include "driver/occ.hpp"
#include "driver/rdcoord.hpp"
#include "driver/bascom.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;
using vorn::farray;

using coords = scratch_dir;

// Atoms are numbered from 1: xyz(1..3, i) holds the position of atom i in Bohr and at(i) its
// element number.
struct molecule {
  int n = 0;
  farray<double, 2> xyz;
  farray<int, 1> at;
};

// Reads a file in the two passes the reader needs: rd0 counts the atoms, the arrays are sized from
// that count, and rd fills them. The first argument true makes rd print the line checked here.
// That check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
molecule read_molecule(const std::string& name) {
  molecule m;
  vorn::rd0(name, m.n);
  m.xyz.allocate(3, m.n), m.at.allocate(m.n);
  testing::internal::CaptureStdout();
  vorn::rd(true, name, m.n, m.xyz, m.at);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " reading ... " + name + "\n");
  return m;
}

// Four lines count as atoms: the symbol may stand before or after the numbers, and a further word
// such as the f after cl is ignored. The hydrogen line under the next $ heading must not be
// counted.
TEST_F(coords, coord_atom_lines_in_either_order_any_case_and_with_comments) {
  write("coord",
        "$coord\n  0.0 0.0 0.0 c\nc 1.0 0.0 0.0\n\n# a comment line\n  0.0 2.0 0.0 CL\n\t0 0 3.5\tcl f\n"
        "$user-defined bonds\n  9 9 9 h\n$end\n");
  const molecule m = read_molecule("coord");
  // Has to hold before the entries up to atom 4 are read, so a wrong count ends the test here.
  ASSERT_EQ(m.n, 4);
  EXPECT_EQ((std::vector{m.at(1), m.at(2), m.at(3), m.at(4)}), (std::vector{6, 6, 17, 17}));
  EXPECT_EQ(m.xyz(1, 2), 1.0);
  EXPECT_EQ(m.xyz(2, 3), 2.0);
  EXPECT_EQ(m.xyz(3, 4), 3.5);
  // The atom list may end at another $ heading or simply at the end of the file; both atoms must
  // be counted either way.
  for (const char* end : {"$redundant\n 1 1 1 h\n", "$end\n", "$periodic 0\n", ""}) {
    write("c2", std::string("$coord\n 0 0 0 h\n 0 0 1.4 h\n") + end);
    int n = 0;
    vorn::rd0("c2", n);
    EXPECT_EQ(n, 2) << end;
  }
}

TEST_F(coords, xyz_files_are_angstrom_and_only_names_with_dot_xyz_are_xyz) {
  write("water.xyz", "3 atoms\ncomment 1 2 3\nO 0.0 0.0 0.0\nH, 0.9572, 0.0, 0.0 extra text\nh 0.0\n 0.0 0.9572\n");
  const molecule m = read_molecule("water.xyz");
  ASSERT_EQ(m.n, 3);
  EXPECT_EQ((std::vector{m.at(1), m.at(2), m.at(3)}), (std::vector{8, 1, 1}));
  // The divisor is spelled out in full because the comparison is exact; a Bohr radius with other
  // digits would fail. The result is about 1.80885 Bohr.
  EXPECT_EQ(m.xyz(1, 2), 0.9572 / 0.5291772484779358);
  EXPECT_NEAR(m.xyz(1, 2), 1.80885, 5e-6);
  EXPECT_EQ(m.xyz(3, 3), m.xyz(1, 2)) << "a record continues on the next line";

  // Upper-case suffix and "xyz" without the point: coord format in both passes.
  write("MOL.XYZ", "$coord\n 0 0 0 o\n 0 0 1.8 h\n$end\n");
  // Both passes must agree on the format, since one that went by the upper-case suffix would
  // expect an atom count on the first line.
  EXPECT_EQ(read_molecule("MOL.XYZ").n, 2);
  write("coord_xyz", "$coord\n 0 0 0 o\n$end\n");
  const molecule c = read_molecule("coord_xyz");
  EXPECT_EQ(c.n, 1);
  EXPECT_EQ(c.at(1), 8);
}

TEST_F(coords, a_byte_order_mark_before_the_first_line_is_read_past_in_coord_and_xyz_files) {
  const std::string mark = "\xEF\xBB\xBF";
  write("angs", mark + "$coord angs\n 0 0 0 o\n 0 0 0.9572 h\n$end\n");
  const molecule m = read_molecule("angs");
  ASSERT_EQ(m.n, 2);
  // Were the mark taken as part of the first line, the word angs would go unseen and the distance
  // would stay 0.9572 instead of about 1.80885.
  EXPECT_EQ(m.xyz(3, 2), 0.9572 / 0.5291772484779358) << "Angstrom, as without the mark";
  write("w.xyz", mark + "2\n\nO 0 0 0\nH 0 0 0.9572\n");
  const molecule x = read_molecule("w.xyz");
  ASSERT_EQ(x.n, 2);
  EXPECT_EQ(x.xyz(3, 2), m.xyz(3, 2));
  write("frac", mark + "$coord frac\n 0 0 0 o\n$end\n");
  int n = 0;
  // Fractional coordinates are refused in the counting pass already, so this shows that the mark
  // does not hide the heading from rd0 either.
  EXPECT_NE(stop_message([&] { vorn::rd0("frac", n); }).find("frac, line 1: fractional coordinates"),
            std::string::npos);
}

TEST_F(coords, long_atom_lines_are_read_whole_and_an_item_too_long_to_read_stops) {
  // The z value of each line crosses column 128.
  const std::string pad(120, ' ');
  write("coord", "$coord\nh 0.0 0.0" + pad + "1.0843930419\n0.0" + pad + "0.0 -1.0843930419 h\n$end\n");
  const molecule m = read_molecule("coord");
  ASSERT_EQ(m.n, 2);
  EXPECT_EQ(m.xyz(3, 1), 1.0843930419);
  EXPECT_EQ(m.xyz(3, 2), -1.0843930419);
  // The number is 105 characters long and is worth about 100. Cut after 80 characters it would
  // lose its exponent and read as 1, which is why the reader stops.
  write("long", "$coord\n 0 0 1." + std::string(100, '0') + "1e2 h\n$end\n");
  int n = 0;
  EXPECT_NE(stop_message([&] { vorn::rd0("long", n); }).find("long, line 2: an item longer than 80 characters"),
            std::string::npos);
}

TEST_F(coords, broken_coordinate_files_stop_naming_the_file_line_or_atom) {
  // Starts at -1 so that the 0 below must have been written by rd0.
  int n = -1;
  vorn::rd0("missing", n);
  EXPECT_EQ(n, 0) << "a missing file counts no atoms";

  const struct {
    const char* what;
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"two words", "c", "$coord\n 0 0 0 c h\n$end\n", "c, line 2: neither an atom line"},
      {"four numbers", "c", "$coord\n 0 0 0 1 c\n$end\n", "c, line 2: neither"},
      {"empty", "c", "", "coordinate file c is empty"},
      {"empty xyz", "e.xyz", "", "coordinate file e.xyz is empty"},
      {"no count", "w.xyz", "water\n\nO 0 0 0\n", "w.xyz, line 1: the first line of an xyz file"},
      {"count after a blank line", "b.xyz", "\n3\n\nO 0 0 0\n", "b.xyz, line 1: the first line of an xyz file"},
      {"unknown symbol", "c", "$coord\n 0 0 0 h\n 0 0 1 xx\n$end\n", "unknown element symbol 'xx' of atom 2 in c"},
      {"dummy atom", "c", "$coord\n 0 0 0 d\n$end\n", "unknown element symbol 'd' of atom 1"},
      {"short xyz", "s.xyz", "3\n\nO 0 0 0\nH 1 0 0\n", "coordinate file s.xyz ends after 2 of 3 atoms"},
      {"count far beyond the atoms", "big.xyz", "2000000000\n\nO 0 0 0\n", "big.xyz ends after 1 of 2000000000 atoms"},
      {"coordinate beyond the double range", "c", "$coord\n 0 0 1e309 o\n$end\n", "c, line 2: a coordinate that is not a finite number"},
      {"xyz coordinate not a number", "n.xyz", "1\n\nO 0 nan 0\n", "n.xyz, line 3: a value that is not a finite number"},
      {"xyz coordinate infinite", "i.xyz", "1\n\nO 0 -Inf 0\n", "i.xyz, line 3: a value that is not a finite number"},
  };
  // Both passes run inside the function handed to stop_message, so a row does not depend on which
  // of them finds the fault in the file. If rd0 stops, rd is not reached.
  for (const auto& c : cases) {
    write(c.name, c.text);
    const std::string m = stop_message([&] {
      molecule mol;
      vorn::rd0(c.name, mol.n);
      // A count of 0 would give arrays without elements, so at least one atom's room is made.
      mol.xyz.allocate(3, std::max(mol.n, 1)), mol.at.allocate(std::max(mol.n, 1));
      testing::internal::CaptureStdout();
      // GoogleTest allows one capture of standard output at a time. It is ended before the
      // exception goes on to stop_message, or the next row could not start its own.
      try {
        vorn::rd(false, c.name, mol.n, mol.xyz, mol.at);
      } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
      }
      testing::internal::GetCapturedStdout();
    });
    EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
  }

  // A line without an end is not read whole, and a directory is named as one.
  write("long", "$coord\n" + std::string(std::size_t(3) << 20, '1') + "\n");
    // The digits run to 3 * 1048576 characters, three times the limit.
    vorn_test::expect_stop([&] { vorn::rd0("long", n); }, "long, line 2: line longer than 1048576 characters");
  fs::create_directory("dir.xyz");
  vorn_test::expect_stop([&] { vorn::rd0("dir.xyz", n); }, "coordinate file dir.xyz is a directory");
  const std::string too_long(5000, 'c');
  const std::string m = stop_message([&] { vorn::rd0(too_long, n); });
  // Searching backwards from position 0 tests whether the message begins with this text; whatever
  // follows the name is left open. A name of 5000 characters cannot be opened, and that stops the
  // run, while a file that is merely missing counts no atoms. A failure shows just the first 100
  // characters.
  EXPECT_EQ(m.rfind("cannot open coordinate file " + too_long, 0), 0u) << m.substr(0, 100);
}

// The first non-blank line after the counted atoms of an xyz file tells what the file is.
TEST_F(coords, what_follows_the_counted_atoms_of_an_xyz_file_is_named) {
  const std::string water = "O 0 0 0\nH 0 0.757 0.586\nH 0 -0.757 0.586\n";
  const struct {
    const char* what;
    std::string text;
    const char* printed;  // by the reading pass
    const char* stop;     // empty when the file is read
  } cases[] = {
      // The molecule of the file is not known: its first atoms are not the molecule.
      {"a count below the atom lines", "2\n\n" + water, "",
       "w.xyz, line 5: an atom line after the 2 atoms that the first line counts (the count is too small)"},
      {"a second structure", "3\nfirst\n" + water + "3\nsecond\n" + water,
       " w.xyz, line 6: only the first structure of a file with several is read\n", ""},
      {"a second structure after a blank line", "3\n\n" + water + "\n3 atoms\n\n" + water,
       " w.xyz, line 7: only the first structure of a file with several is read\n", ""},
      {"text after the atoms", "3\n\n" + water + "end of file\n",
       " w.xyz, line 6: the text after the 3 atoms of the file is not read\n", ""},
      {"blank lines after the atoms", "3\n\n" + water + "\n \t\n", "", ""},
  };
  for (const auto& c : cases) {
    write("w.xyz", c.text);
    molecule m;
    // Stands outside the try block: the counting pass has to accept all of these files, and what
    // follows the atoms is reported by rd.
    vorn::rd0("w.xyz", m.n);
    m.xyz.allocate(3, m.n), m.at.allocate(m.n);
    std::string stopped;
    testing::internal::CaptureStdout();
    try {
      // With false as the first argument the line naming the file is not printed, so the captured
      // text holds just the notes about what follows the atoms.
      vorn::rd(false, "w.xyz", m.n, m.xyz, m.at);
    } catch (const vorn::run_stop& s) {
      stopped = s.message();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_EQ(stopped, c.stop) << c.what;
    // The row that stops has a count of 2 and hence no third atom, so at(3) may be looked at for
    // the files that are read to the end.
    if (!*c.stop) {
      EXPECT_EQ(m.at(3), 1) << c.what;
    }
  }
}

// The caller passes the number of atoms, and no element comes back. The xyz file here has element
// numbers in place of symbols.
TEST_F(coords, coordinates_only_reader) {
  write("c", "$coord\n 1 2 3 h\n 4 5 6 o\n$end\n");
  farray<double, 2> xyz(3, 2);
  vorn::rdxyz("c", 2, xyz);
  EXPECT_EQ(xyz(3, 2), 6.0);
  write("m.xyz", "2\n\n 1 0 0 1.0\n 8 0 0 2.0\n");
  vorn::rdxyz("m.xyz", 2, xyz);
  EXPECT_EQ(xyz(3, 2), 2.0 / vorn::bohr_angstrom_single);
  // A reader that took the leading 8 as a coordinate would give x a value other than 0.
  EXPECT_EQ(xyz(1, 2), 0.0);
}

// Coordinates of the files as ASE and Open Babel read them, in each file's own unit: Angstrom for
// xyz files, Bohr for coord files (the tool's Angstrom divided by the tool's own Bohr radius, which
// for Open Babel is measured with a probe file). One line per tool and file: "tool file values...".
std::map<std::string, std::vector<double>> peer_coordinates(const std::vector<std::string>& files) {
  // The script prints each number with repr, which keeps all digits of a double. Its imports stand
  // at the top, so if either package is missing nothing is printed and the map comes back empty;
  // the caller turns a missing entry into a failure.
  std::ofstream("peer.py") << R"(import sys
from ase.io import read
from ase.units import Bohr
from openbabel import pybel

def babel(fmt, name):
    for m in pybel.readfile(fmt, name):
        return [v for a in m.atoms for v in a.coords]

open('probe.coord', 'w').write('$coord\n 1.0 0.0 0.0 h\n$end\n')
babel_bohr = babel('tmol', 'probe.coord')[0]
for name in sys.argv[1:]:
    coord = name.endswith('.coord')
    ase = read(name, format='turbomole' if coord else 'xyz').positions.flatten()
    print('ase', name, ' '.join(repr(float(v) / (Bohr if coord else 1.0)) for v in ase))
    ob = babel('tmol' if coord else 'xyz', name)
    print('openbabel', name, ' '.join(repr(v / (babel_bohr if coord else 1.0)) for v in ob))
)";
  std::string cmd = std::string(VORN_SYSTEM_PYTHON) + " peer.py";
  for (const auto& f : files) cmd += " " + f;
  // The tools' warnings go to the error stream and are dropped, so they do not mix with the test
  // output.
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  std::map<std::string, std::vector<double>> result;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string tool, file;
    in >> tool >> file;
    // The key joins tool and file with a blank, as in "ase water.xyz", and the caller builds it
    // the same way. The numbers are in the order x, y, z, atom by atom.
    auto& v = result[tool + " " + file];
    for (double x; in >> x;) v.push_back(x);
  }
  return result;
}

TEST_F(coords, files_written_by_ase_and_open_babel_read_as_the_tools_read_them) {
  // Compared in each file's own unit, so the different Bohr radii of the tools do not enter; the
  // tolerance of 1e-7 relative covers Open Babel's coord reader, which keeps about 4e-8.
  std::vector<std::string> files;
  for (const char* name : {"water.xyz", "water.coord", "methane.coord", "methane.xyz", "water_dimer.xyz", "hf.coord"})
    files.push_back((fixtures / "molecules" / name).string());
  const auto peers = peer_coordinates(files);
  for (const auto& file : files) {
    const molecule m = read_molecule(file);
    // The reader returns Bohr for both formats. Multiplying xyz results by the radius it divided
    // by brings them back to Angstrom; coord values are compared as they are.
    const double unit = vorn::is_xyz_name(file) ? vorn::bohr_angstrom_single : 1.0;
    for (const char* tool : {"ase", "openbabel"}) {
      const auto it = peers.find(std::string(tool) + " " + file);
      // Stops the test before an iterator without an entry is used, and names the tool and file
      // that gave nothing.
      ASSERT_NE(it, peers.end()) << tool << " " << file;
      const std::vector<double>& ref = it->second;
      ASSERT_EQ(ref.size(), static_cast<std::size_t>(3 * m.n)) << tool << " " << file;
      for (int i = 1; i <= m.n; ++i)
        for (int k = 1; k <= 3; ++k) {
          // The reference list counts from 0 and the arrays from 1: the z value of atom 2 (i = 2,
          // k = 3) is ref[3 * 1 + 2], the sixth number.
          const double ours = m.xyz(k, i) * unit, theirs = ref[3 * (i - 1) + k - 1];
          // A purely relative tolerance would be zero for a coordinate of 0. The floor of 1e-5
          // leaves 1e-12 there.
          EXPECT_NEAR(ours, theirs, 1e-7 * std::max(std::abs(theirs), 1e-5)) << tool << " " << file << " " << i;
        }
    }
  }
}

TEST(distances, packed_distances_and_cold_fusion) {
  farray<double, 2> xyz(3, 3);
  farray<int, 1> at(3);
  // Six places hold the lower triangle with its diagonal for three atoms, n * (n + 1) / 2. The
  // pair i >= j sits at i * (i - 1) / 2 + j, so atoms 3 and 1 are at 4 and atoms 3 and 2 at 5.
  farray<double, 1> rab(6);
  xyz(1, 2) = 1.0;
  xyz(2, 3) = 3.0, xyz(1, 3) = 4.0;
  vorn::calcrab(3, at, xyz, rab);
  // The diagonal holds 1e-12 instead of 0. Atom 3 at (4, 3, 0) is 5 from the origin and sqrt(9 +
  // 9) from atom 2 at (1, 0, 0).
  const std::vector<double> expected = {1e-12, 1.0, 1e-12, 5.0, std::sqrt(9.0 + 9.0), 1e-12};
  for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(rab(k), expected[k - 1]) << k;

  xyz(1, 3) = 1.0, xyz(2, 3) = 5e-7;  // atom 3 within 1e-6 Bohr of atom 2
  EXPECT_EQ(stop_message([&] { vorn::calcrab(3, at, xyz, rab); }), "cold fusion!");
  xyz(1, 3) = std::nan("");
  // Comparisons with NaN are false, so the distance is not below the bound and is stored as it is.
  vorn::calcrab(3, at, xyz, rab);  // a NaN distance does not stop
  EXPECT_TRUE(std::isnan(rab(4)));
}

TEST(distances, atoms_closer_than_half_their_covalent_radii_are_reported_and_the_run_goes_on) {
  farray<double, 2> xyz(3, 3);
  farray<int, 1> at(3);
  farray<double, 1> rab(6);
  at(1) = 8, at(2) = 1, at(3) = 1;
  xyz(3, 2) = 1.8;   // O-H bond: not reported
  // Lies above the 1e-6 Bohr at which calcrab itself stops, so the table is built and the pair
  // reaches the report. The two hydrogens are about 1.8 Bohr apart, well above half their radii.
  xyz(3, 3) = 1e-4;  // H on top of O
  vorn::calcrab(3, at, xyz, rab);
  testing::internal::CaptureStdout();
  vorn::report_close_atoms(3, at, rab);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            " atoms 1 O and 3 H are too close: 0.000100 Bohr (0.000053 Angstrom), below half the sum of their covalent "
            "radii, 0.990216 Bohr\n");
}

// A molecule of atoms at (symbol, x, y, z) Bohr with its distance table.
struct geometry {
  int n;
  farray<int, 1> at;
  farray<double, 1> rab;
};
// Builds the distance table from atoms written inline and keeps just the elements and distances;
// the coordinates are gone on return. As calcrab does the work, atoms within 1e-6 Bohr of each
// other would stop here already and not in the routine under test.
geometry distances(std::initializer_list<std::tuple<int, double, double, double>> atoms) {
  geometry g{static_cast<int>(atoms.size()), farray<int, 1>(static_cast<int>(atoms.size())), {}};
  farray<double, 2> xyz(3, g.n);
  int i = 0;
  for (auto [z, x, y, w] : atoms) ++i, g.at(i) = z, xyz(1, i) = x, xyz(2, i) = y, xyz(3, i) = w;
  g.rab.allocate(g.n * (g.n + 1) / 2);
  vorn::calcrab(g.n, g.at, xyz, g.rab);
  return g;
}

// The quarter of the sum of covalent radii (O-H 0.495108 Bohr, H-H 0.394953 Bohr) is the bound:
// no molecule holds a pair that close, and the calculation gives absurd energies well inside it.
TEST(distances, a_pair_closer_than_a_quarter_of_its_covalent_radii_stops_the_run_naming_it) {
  // Taken from the radius table, so the two O-H rows stay on their sides of the bound: 0.999 *
  // 0.495108 = 0.494613 Bohr is the distance in the message, and 1.001 times the bound passes.
  const double oh = 0.25 * (com::rcov(8) + com::rcov(1));
  const struct {
    const char* what;
    geometry g;
    const char* stop;  // empty when the run goes on
  } cases[] = {
      {"O-H just outside the bound", distances({{8, 0, 0, 0}, {1, 0, 0, 1.001 * oh}}), ""},
      {"H-H at 0.4 Bohr", distances({{1, 0, 0, 0}, {1, 0, 0, 0.4}}), ""},
      {"O-H just inside the bound", distances({{8, 0, 0, 0}, {1, 0, 0, 0.999 * oh}}),
       "atoms 1 O and 2 H are 0.494613 Bohr (0.261738 Angstrom) apart, closer than a quarter of the sum of their "
       "covalent radii (0.495108 Bohr): no molecule holds such a pair, and the calculation cannot describe it"},
      {"a hydrogen 0.003 Bohr from another in water",
       distances({{8, 0, 0, 0}, {1, 0, 1.43, 1.11}, {1, 0, -1.43, 1.11}, {1, 0, -1.43, 1.113}}),
       "atoms 3 H and 4 H are 0.003000 Bohr (0.001588 Angstrom) apart, closer than a quarter of the sum of their "
       "covalent radii (0.394953 Bohr): no molecule holds such a pair, and the calculation cannot describe it"},
  };
  // An empty string is expected when nothing is thrown, so one comparison covers both the rows
  // that stop and those that go on.
  for (const auto& c : cases) {
    std::string stopped;
    try {
      vorn::refuse_fused_atoms(c.g.n, c.g.at, c.g.rab);
    } catch (const vorn::run_stop& s) {
      stopped = s.message();
    }
    EXPECT_EQ(stopped, c.stop) << c.what;
  }
}

// A coord file in Bohr whose every nearest neighbour sits at a bond length in Angstrom is most
// likely Angstrom: the "too close" lines say how such a file is given.
TEST(distances, too_close_lines_of_angstrom_numbers_in_a_bohr_file_say_how_angstrom_is_given) {
  const std::string hint =
      "; the file's nearest-neighbour distances are bond lengths in Angstrom, and Angstrom coordinates need "
      "\"$coord angs\"";
  const std::string oh = " atoms 1 O and 2 H are too close: 0.957311 Bohr (0.506587 Angstrom), below half the sum of "
                         "their covalent radii, 0.990216 Bohr";
  const std::string oh3 = " atoms 1 O and 3 H are too close: 0.957311 Bohr (0.506587 Angstrom), below half the sum "
                          "of their covalent radii, 0.990216 Bohr";
  // Both O-H distances are sqrt(0.757^2 + 0.586^2) = 0.957311, just below the limit of 0.990216
  // Bohr. The hydrogens are 1.514 apart and are not reported, hence two lines and not three.
  const geometry water = distances({{8, 0, 0, 0}, {1, 0, 0.757, 0.586}, {1, 0, -0.757, 0.586}});
  // A neon atom 3 Angstrom away has no neighbour at a bond length.
  const geometry with_neon = distances({{8, 0, 0, 0}, {1, 0, 0.757, 0.586}, {1, 0, -0.757, 0.586}, {10, 3, 0, 0}});
  const struct {
    const char* what;
    // Refers to the geometries above instead of copying them; they outlive the table.
    const geometry& g;
    bool bohr_file;
    std::string printed;
  } cases[] = {
      {"water in Angstrom read as Bohr", water, true, oh + hint + "\n" + oh3 + hint + "\n"},
      {"the same numbers from a file in Angstrom", water, false, oh + "\n" + oh3 + "\n"},
      {"an atom without a bonded neighbour", with_neon, true, oh + "\n" + oh3 + "\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    // The flag says whether the file was read as Bohr. The hint needs that as well as a neighbour
    // at a bond length for every atom, so the same distances print without it in the second and
    // third rows.
    vorn::report_close_atoms(c.g.n, c.g.at, c.g.rab, c.bohr_file);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
  }
}

// Fragments of the molecule in a file.
std::vector<int> fragments(const std::string& file, int& nmol) {
  int n = 0;
  vorn::rd0(file, n);
  farray<double, 2> xyz(3, n);
  farray<int, 1> at(n), molvec(n);
  vorn::rd(false, file, n, xyz, at);
  vorn::mrec(nmol, xyz, n, at, molvec);
  return std::vector<int>(molvec.begin(), molvec.end());
}

TEST_F(coords, fragments_follow_the_covalent_bonds) {
  int nmol = 0;
  EXPECT_EQ(fragments((fixtures / "molecules" / "water_dimer.xyz").string(), nmol), (std::vector{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(nmol, 2);
  EXPECT_EQ(fragments((fixtures / "molecules" / "methane.coord").string(), nmol), (std::vector{1, 1, 1, 1, 1}));
  EXPECT_EQ(nmol, 1);

  // H2 at 1.4 Bohr: bond 1 / (1 + exp(-16 (1.612566 / 1.4 - 1))), about 0.92, so one picked bond.
  write("c", "$coord\n 0 0 0 h\n 0 0 1.4 h\n 0 0 30 he\n 25 0 0 h\n$end\n");
  // Fragments are numbered in the order of their first atom: the pair is 1, helium 2 and the
  // distant hydrogen 3.
  EXPECT_EQ(fragments("c", nmol), (std::vector{1, 1, 2, 3}));
  EXPECT_EQ(nmol, 3);
  EXPECT_NEAR(2 * vorn::mrec_radius(1), 1.612566, 1e-6);
  EXPECT_NEAR(vorn::mrec_radius(6), 1.889726, 1e-6);
  // The radius is stored in single precision, and 3.9f widened to double is not the double 3.9, so
  // the expected value is converted the same way.
  EXPECT_EQ(vorn::mrec_radius(100), double(3.9f));

  farray<double, 2> xyz(3, 1);
  farray<int, 1> at(1), molvec(1);
  at(1) = 8;
  vorn::mrec(nmol, xyz, 1, at, molvec);
  EXPECT_EQ(nmol, 1);
  EXPECT_EQ(molvec(1), 1);
  // With no atoms the number of fragments is set to 0, replacing the 1 of the call before.
  vorn::mrec(nmol, xyz, 0, at, molvec);
  EXPECT_EQ(nmol, 0);
}

TEST(fragments_walk, a_weakly_bound_atom_joins_a_fragment_only_when_picked) {
  // Carbon with three hydrogens on the axes at 2.766 Bohr: each bond about 0.4, so every hydrogen
  // has cn below 0.5 (no picks of its own) and carbon's cn of 1.2 gives one pick, which goes to the
  // lowest-numbered of the equal bonds.
  farray<double, 2> xyz(3, 4);
  farray<int, 1> at(4), molvec(4);
  farray<double, 1> cn(4);
  farray<double, 2> bond(4, 4);
  at(1) = 6, at(2) = at(3) = at(4) = 1;
  xyz(1, 2) = xyz(2, 3) = xyz(3, 4) = 2.766;
  vorn::xcoord(4, at, xyz, cn, bond);
  // These three checks secure the setting the walk relies on: 3 * 0.4 gives carbon 1.2, which
  // rounds to one pick, and a hydrogen's 0.4 rounds to none. If the radii changed, a failure here
  // would tell that apart from a fault in the walk.
  ASSERT_NEAR(bond(2, 1), 0.4, 0.01);
  ASSERT_LT(cn(2), 0.5);
  ASSERT_NEAR(cn(1), 1.2, 0.03);
  int nmol = 0;
  vorn::mrec(nmol, xyz, 4, at, molvec);
  // Carbon's one pick joins atom 2, while atoms 3 and 4, just as strongly bound, stay on their
  // own.
  EXPECT_EQ(nmol, 3);
  EXPECT_EQ(std::vector<int>(molvec.begin(), molvec.end()), (std::vector{1, 1, 2, 3}));
}

// The number of unpaired electrons must be even or odd like the electron count, so one that does
// not fit is lowered by one: 10 with 3 is treated as 10 with 2. An odd count with 0 gets one
// unpaired electron. Then nela is half of electrons plus unpaired, so 9 with 3 gives 6 and 3:
// three orbitals filled twice and three once.
TEST(occupations, electrons_fill_from_the_bottom_with_the_unpaired_ones_on_top) {
  const struct {
    int nel, nopen;
    std::vector<double> focc;
    int nela, nelb, ihomo;
  } cases[] = {
      {10, 0, {2, 2, 2, 2, 2, 0, 0}, 5, 5, 5},  {10, 2, {2, 2, 2, 2, 1, 1, 0}, 6, 4, 6},
      {10, 1, {2, 2, 2, 2, 2, 0, 0}, 5, 5, 5},  {10, 3, {2, 2, 2, 2, 1, 1, 0}, 6, 4, 6},
      {9, 0, {2, 2, 2, 2, 1, 0, 0}, 5, 4, 5},   {9, 1, {2, 2, 2, 2, 1, 0, 0}, 5, 4, 5},
      {9, 2, {2, 2, 2, 2, 1, 0, 0}, 5, 4, 5},   {9, 3, {2, 2, 2, 1, 1, 1, 0}, 6, 3, 6},
      {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, 0, 0},   {1, 2, {1, 0, 0, 0, 0, 0, 0}, 1, 0, 1},
      {14, 0, {2, 2, 2, 2, 2, 2, 2}, 7, 7, 7},
  };
  for (const auto& c : cases) {
    farray<double, 1> focc(7);
    // Prefilled with 5 so that an orbital occ failed to write, including the empty ones at the
    // top, would show.
    focc.fill(5.0);
    int ihomo = -1, nela = -1, nelb = -1;
    vorn::occ(7, c.nel, c.nopen, ihomo, nela, nelb, focc.view());
    EXPECT_EQ(std::vector<double>(focc.begin(), focc.end()), c.focc) << c.nel << " " << c.nopen;
    EXPECT_EQ(nela, c.nela);
    EXPECT_EQ(nelb, c.nelb);
    // Names the highest orbital that holds an electron, counted from 1, and is 0 when there are no
    // electrons.
    EXPECT_EQ(ihomo, c.ihomo);
  }
  // He with one s shell; H atom with two unpaired electrons requested.
  farray<double, 1> one(1);
  int ihomo = 0, nela = 0, nelb = 0;
  vorn::occ(1, 2, 0, ihomo, nela, nelb, one.view());
  EXPECT_EQ(one(1), 2.0);
}

// The limit applies to one spin: 13 electrons would fit into 7 orbitals, but with 3 unpaired the
// larger spin has (13 + 3) / 2 = 8. Asking for more unpaired electrons than there are stops too,
// while 1 electron with 2 unpaired passes in the test above, since 2 is lowered to 1 first.
TEST(occupations, electrons_that_cannot_be_placed_stop_the_run) {
  const struct {
    int ndim, nel, nopen;
    const char* message;
  } cases[] = {
      {7, 16, 0, "cannot place 8 electrons of one spin in 7 orbitals"},
      {7, 13, 3, "cannot place 8 electrons of one spin in 7 orbitals"},
      {7, 2, 4, "cannot place 4 unpaired electrons among 2 electrons"},
      {7, 3, 5, "cannot place 5 unpaired electrons among 3 electrons"},
      {7, -1, 0, "negative number of electrons (-1)"},
  };
  for (const auto& c : cases) {
    farray<double, 1> focc(c.ndim);
    int ihomo = 0, nela = 0, nelb = 0;
    const std::string m = stop_message([&] { vorn::occ(c.ndim, c.nel, c.nopen, ihomo, nela, nelb, focc.view()); });
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
  }
}

}  // namespace
