// Reading and writing front ends: files by name, format codes, content choice and refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "structure_io/filetype.hpp"
#include "support/scratch_dir.hpp"
#include "structure_test_util.hpp"

using structure_test::read_text;
using zavo_io_filetype::filetype;
namespace fs = std::filesystem;

namespace {

// Each test in an empty working directory of its own; names are relative to it.
class FrontEnds : public vorn_test::scratch_dir {
 protected:
  static std::string path(const std::string& name) { return name; }
  static void put(const std::string& name, const std::string& text) { write(name, text); }
  static std::string get(const std::string& name) { return read(name); }
};

const char* water = "3\nwater\nO 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n";

// The structure made periodic along its first two directions, in a square cell of 10 Bohr.
void slab(zavo_io_structure::structure_type& m) {
  m.periodic.allocate(3);
  m.periodic(1) = m.periodic(2) = 1;
  m.lattice.allocate(3, 3);
  for (int k = 1; k <= 3; ++k) m.lattice(k, k) = 10.0;
}

}  // namespace

TEST_F(FrontEnds, ReadingByNameAndCode) {
  zavo_io_structure::structure_type mol;
  zavo_io_support::error_slot error;
  zavo_io_read::read_structure_from_file(mol, path("missing.xyz"), error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "File '" + path("missing.xyz") + "' cannot be found");

  fs::create_directories(path("dir.xyz"));
  zavo_io_read::read_structure_from_file(mol, path("dir.xyz"), error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot open '" + path("dir.xyz") + "'");

  put("notes.txt", water);
  zavo_io_read::read_structure_from_file(mol, path("notes.txt"), error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot read structure from unknown file format");
  zavo_io_read::read_structure_from_file(mol, path("notes.txt"), error, filetype.xyz);
  ASSERT_FALSE(error);
  EXPECT_EQ(mol.atom_count, 3);

  // The code overrides the name: mol.xyz read as a coord file.
  put("mol.xyz", "$coord\n0 0 0 he\n$end\n");
  zavo_io_read::read_structure_from_file(mol, path("mol.xyz"), error, filetype.tmol);
  ASSERT_FALSE(error);
  EXPECT_EQ(mol.species_number(1), 2);
  zavo_io_read::read_structure_from_file(mol, path("mol.xyz"), error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Could not read number of atoms, check format!");
  EXPECT_EQ(error->status, 1);

  // An unknown code reads nothing: the input stays where it stood.
  for (const int code : {0, 9}) {
    std::istringstream in("line one\n");
    zavo_io_read::read_structure_from_unit(mol, in, code, error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Cannot read structure from unknown file format");
    EXPECT_EQ(in.tellg(), 0);
  }
}

TEST_F(FrontEnds, WritingChoosesTheFormat) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, water, filetype.xyz), "");
  zavo_io_support::error_slot error;
  const struct {
    const char* name;
    int code;
  } names[] = {{"out.xyz", filetype.xyz}, {"out.coord", filetype.tmol}, {"out.mol", filetype.molfile},
               {"out.sdf", filetype.sdf}, {"POSCAR", filetype.vasp},     {"out.pdb", filetype.pdb},
               {"out.gen", filetype.gen}, {"out.ein", filetype.gaussian}};
  for (const auto& n : names) {
    zavo_io_write::write_structure_to_file(mol, path(n.name), error);
    ASSERT_FALSE(error) << n.name;
    zavo_io_structure::structure_type back;
    zavo_io_read::read_structure_from_file(back, path(n.name), error);
    ASSERT_FALSE(error) << n.name << ": " << error->message;
    EXPECT_EQ(back.atom_count, 3) << n.name;
    EXPECT_NEAR(back.xyz(2, 2), mol.xyz(2, 2), 1e-3) << n.name;  // PDB keeps 3 decimals of Angstrom
  }
  // The code overrides the name.
  zavo_io_write::write_structure_to_file(mol, path("out.xyz"), error, filetype.tmol);
  EXPECT_EQ(get("out.xyz").substr(0, 7), "$coord\n");

  // Without a code from the name the content decides: xyz, PDB records, SDF records, periodic.
  zavo_io_write::write_structure_to_file(mol, path("plain.txt"), error);
  EXPECT_EQ(get("plain.txt").substr(0, 8), "3\nwater\n");
  zavo_io_structure::structure_type pdb;
  zavo_io_read::read_structure_from_file(pdb, path("out.pdb"), error);
  zavo_io_write::write_structure_to_file(pdb, path("pdb.txt"), error, 0);
  EXPECT_EQ(get("pdb.txt").substr(0, 6), "HETATM");
  zavo_io_structure::structure_type sdf;
  zavo_io_read::read_structure_from_file(sdf, path("out.sdf"), error);
  zavo_io_write::write_structure_to_file(sdf, path("sdf.txt"), error);
  EXPECT_NE(get("sdf.txt").find("$$$$"), std::string::npos);
  zavo_io_structure::structure_type cell;
  zavo_io_read::read_structure_from_file(cell, path("POSCAR"), error);
  zavo_io_write::write_structure_to_file(cell, path("cell.txt"), error);
  EXPECT_NE(get("cell.txt").find("\nCartesian\n"), std::string::npos);
}

TEST_F(FrontEnds, WritingRefusalsLeaveFilesAsTheyWere) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, water, filetype.xyz), "");
  zavo_io_support::error_slot error;

  zavo_io_write::write_structure_to_file(mol, path("new.xyz"), error, 9);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot write unknown file format");
  EXPECT_TRUE(fs::exists(path("new.xyz")));
  EXPECT_EQ(fs::file_size(path("new.xyz")), 0u);
  put("old.xyz", "kept");
  zavo_io_write::write_structure_to_file(mol, path("old.xyz"), error, 9);
  EXPECT_EQ(get("old.xyz"), "kept");

  zavo_io_write::write_structure_to_file(mol, path("no/such/dir/out.xyz"), error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot open '" + path("no/such/dir/out.xyz") + "'");

  std::ostringstream out;
  zavo_io_write::write_structure_to_unit(mol, out, 0, error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot write unknown file format");
  EXPECT_EQ(out.str(), "");

  // Values that would become asterisks make no file that reads back as something else.
  const struct {
    const char* file;
    const char* layout;
    std::function<void(zavo_io_structure::structure_type&)> change;
  } misfits[] = {
      {"far.pdb", "PDB", [](auto& m) { m.xyz(1, 1) = 20000.0; }},
      {"far.mol", "molfile", [](auto& m) { m.xyz(2, 2) = -1e6; }},
      {"far.sdf", "SDF", [](auto& m) { m.charge = 1000.0; }},
      // A bond to an atom the table does not hold.
      {"bond.mol", "molfile", [](auto& m) { m.bonds.allocate(3, 1), m.bonds(1, 1) = 1, m.bonds(2, 1) = 9, m.bond_count = 1; }},
      {"far.ein", "Gaussian external", [](auto& m) { m.charge = std::nan(""); }},
      {"far.vasp", "POSCAR", [](auto& m) { m.xyz(3, 3) = -1e5; }},
      // 20 characters fill the field: the number would run into the one before it.
      {"full.vasp", "POSCAR", [](auto& m) { m.xyz(2, 1) = 10000.0 / 0.5291773267937889; }},
      {"split.xyz", "xyz", [](auto& m) { m.species_symbol(1) = "0 C "; }},
      {"split.gen", "gen", [](auto& m) { m.species_symbol(2) = "    "; }},
      // Periodic in two directions: POSCAR and gen would make it periodic in three; a coord file
      // holds the vectors of the periodic directions only within those directions.
      {"slab.vasp", "POSCAR", [](auto& m) { slab(m); }},
      {"slab.gen", "gen", [](auto& m) { slab(m); }},
      {"tilted.coord", "Turbomole coord", [](auto& m) { slab(m), m.lattice(3, 1) = 1.0; }},
      {"stacked.coord", "Turbomole coord", [](auto& m) { slab(m), m.periodic(1) = 0, m.periodic(3) = 1; }},
  };
  for (const auto& m : misfits) {
    auto changed = mol;
    m.change(changed);
    put(m.file, "kept");
    zavo_io_write::write_structure_to_file(changed, path(m.file), error);
    ASSERT_TRUE(error) << m.file;
    EXPECT_EQ(error->message, std::string("Cannot write structure: value does not fit the ") + m.layout + " layout");
    EXPECT_EQ(get(m.file), "kept");
  }
}

// A file that cannot be written whole (here: beyond a file-size limit, in a child process that
// ignores SIGXFSZ as the program does) keeps its earlier content, and no temporary is left beside
// it; a named pipe is written through, not replaced by a file.
TEST_F(FrontEnds, WritingAFileWholeOrNotAtAll) {
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, water, filetype.xyz), "");
  put("old.xyz", "kept");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    zavo_io_support::error_slot error;
    zavo_io_write::write_structure_to_file(mol, path("old.xyz"), error);
    ::_exit(error && error->message == "Cannot write '" + path("old.xyz") + "'" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no \"Cannot write\" error";
  EXPECT_EQ(get("old.xyz"), "kept");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"old.xyz"});

  ASSERT_EQ(::mkfifo("pipe.xyz", 0600), 0);
  std::string received;
  std::thread reader([&] { received = get("pipe.xyz"); });
  zavo_io_support::error_slot error;
  zavo_io_write::write_structure_to_file(mol, path("pipe.xyz"), error);
  reader.join();
  EXPECT_FALSE(error);
  EXPECT_EQ(received.substr(0, 8), "3\nwater\n");
  EXPECT_TRUE(fs::is_fifo("pipe.xyz"));
}

TEST_F(FrontEnds, LayoutLimitsOfCountsSerialsAndCharges) {
  // 1000 atoms do not fit the molfile counts; 100000 PDB serials do not fit five columns.
  std::string text = "1000\n\n";
  for (int i = 0; i < 1000; ++i) text += "H 0 0 " + std::to_string(0.01 * i) + "\n";
  zavo_io_structure::structure_type mol;
  ASSERT_EQ(read_text(mol, text, filetype.xyz), "");
  std::ostringstream out;
  zavo_io_support::error_slot error;
  zavo_io_write::write_structure_to_unit(mol, out, filetype.molfile, error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot write structure: value does not fit the molfile layout");
  EXPECT_EQ(out.str(), "");
  zavo_io_write::write_structure_to_unit(mol, out, filetype.pdb, error);
  EXPECT_FALSE(error);

  // A PDB charge of two digits has no column.
  zavo_io_structure::structure_type pdb;
  ASSERT_EQ(read_text(pdb,
                      "HETATM    1  H   UNK A   1       0.000   0.000   0.000  1.00  0.00           H  \nEND\n",
                      filetype.pdb),
            "");
  pdb.pdb_records(1).charge = -10;
  zavo_io_write::write_structure_to_unit(pdb, out, filetype.pdb, error);
  ASSERT_TRUE(error);
  pdb.pdb_records(1).residue_number = 10000;
  pdb.pdb_records(1).charge = 0;
  zavo_io_write::write_structure_to_unit(pdb, out, filetype.pdb, error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Cannot write structure: value does not fit the PDB layout");
}

TEST(Readers, EveryReaderRefusesCoordinatesAndLatticeVectorsThatAreNotFinite) {
  const std::string atom_error = "Coordinates of atom 1 are not finite numbers";
  const std::string lattice_error = "Lattice vectors are not finite numbers";
  const std::string pdb_line = "ATOM      1  H   HOH A   1    " + std::string("     inf") + "   0.000   0.000  1.00  0.00" +
                               std::string(10, ' ') + " H  \nEND\n";
  const struct {
    int format;
    std::string text;
    const std::string& message;
  } cases[] = {
      {filetype.xyz, "1\n\nH 0 0 inf\n", atom_error},
      {filetype.xyz, "1\n\nH 0 0 1e308\n", atom_error},  // beyond the double range in Bohr
      {filetype.tmol, "$coord\n 0 0 inf h\n$end\n", atom_error},
      {filetype.tmol, "$coord\n 0 0 0 h\n$periodic 3\n$lattice bohr\n nan 0 0\n 0 10 0\n 0 0 10\n$end\n", lattice_error},
      {filetype.molfile,
       "t\n  vorn    01012600003D\n\n  1  0  0  0  0  0            999 V2000\n"
       "       inf    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n",
       atom_error},
      {filetype.pdb, pdb_line, atom_error},
      {filetype.gaussian,
       "         1         1         0         0\n         1                 inf      0.000000000000"
       "      0.000000000000      0.000000000000\n",
       atom_error},
      {filetype.vasp, "H\n1.0\n5 0 0\n0 5 0\n0 0 5\n1\nCartesian\n0 0 inf\n", atom_error},
      {filetype.vasp, "H\n1.0\ninf 0 0\n0 5 0\n0 0 5\n1\nCartesian\n0 0 0\n", lattice_error},
      {filetype.gen, "1 C\nH\n1 1 0 0 inf\n", atom_error},
      {filetype.gen, "1 S\nH\n1 1 0 0 0\n0 0 0\ninf 0 0\n0 4 0\n0 0 4\n", lattice_error},
  };
  for (const auto& c : cases) {
    zavo_io_structure::structure_type mol;
    EXPECT_EQ(read_text(mol, c.text, c.format), c.message) << c.text;
    EXPECT_EQ(mol.atom_count, 0) << c.text;
  }
}
