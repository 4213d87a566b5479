// Format codes from file names, case folding, whole-line reading and array growth.
#include <gtest/gtest.h>

#include <sstream>

#include "structure_io/filetype.hpp"
#include "structure_io/resize.hpp"
#include "structure_io/utils.hpp"

using zavo_io_filetype::filetype;

// An extension that is known decides, whatever its case; otherwise the name before it must match
// as a whole, so "coord.bak" is a coord file but "my_poscar" is unknown. Both slashes separate
// directories, and a dot in a directory name is no extension: "job.d/notes" is unknown.
TEST(FileType, ExtensionDecidesElseTheBaseName) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"water.XYZ", filetype.xyz},    {"traj.log", filetype.xyz},       {"a.b.xyz", filetype.xyz},
      {".xyz", filetype.xyz},         {"coord", filetype.tmol},         {"run/coord", filetype.tmol},
      {"run\\coord", filetype.tmol},  {"coord.bak", filetype.tmol},     {"Coord.TMOL", filetype.tmol},
      {"job.d/coord", filetype.tmol}, {"POSCAR", filetype.vasp},        {"CONTCAR", filetype.vasp},
      {"POSCAR.orig", filetype.vasp}, {"cell.vasp", filetype.vasp},     {"my_poscar", filetype.unknown},
      {"input.ein", filetype.gaussian}, {"model.gen", filetype.gen},    {"out.txt", filetype.unknown},
      {"file.", filetype.unknown},    {"", filetype.unknown},           {"x.mol", filetype.molfile},
      {"x.sdf", filetype.sdf},        {"x.pdb", filetype.pdb},          {"job.d/notes", filetype.unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(zavo_io_filetype::get_filetype(c.name), c.code) << "'" << c.name << "'";
}

TEST(FileType, FoldingLeavesQuotedStretches) {
  EXPECT_EQ(zavo_io_filetype::to_lower("Ab 'CD' Ef"), "ab 'CD' ef");
  // A quote that is never closed protects the rest of the text.
  EXPECT_EQ(zavo_io_filetype::to_lower("X'YZ"), "x'YZ");
  // Inside double quotes an apostrophe is an ordinary character. If it opened a stretch of its
  // own, the final D would not be folded.
  EXPECT_EQ(zavo_io_filetype::to_lower("A\"B'C\"D"), "a\"B'C\"d");
}

TEST(LineReader, WholeLinesThenTheEnd) {
  const std::string long_line(1300, 'x');
  std::istringstream in(long_line + "\n\nwith blanks  \r\nlast");
  std::string line, msg;
  // Starts at a value other than 0, so the first check shows that the call sets it.
  int stat = 9;
  zavo_io_utils::getline(in, line, stat);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(line, long_line);
  zavo_io_utils::getline(in, line, stat);
  EXPECT_EQ(stat, 0);
  // An empty line is not the end: the status is still 0, and only -1 marks the end.
  EXPECT_EQ(line, "");
  zavo_io_utils::getline(in, line, stat);
  EXPECT_EQ(line, "with blanks  ");  // the carriage return goes, trailing blanks stay
  // A last line without terminator is a whole line; the end comes with the next call.
  zavo_io_utils::getline(in, line, stat, &msg);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(msg, "");
  zavo_io_utils::getline(in, line, stat, &msg);
  EXPECT_EQ(stat, -1);
  EXPECT_EQ(line, "");
  EXPECT_EQ(msg, "end of file");
}

TEST(ArrayGrowth, HalfAgainPlusOneKeepingTheHead) {
  vorn::farray<int, 1> a;
  // An unallocated array starts at 97. From then on n grows to n + n/2 + 1 in whole numbers: 97 +
  // 48 + 1 = 146.
  zavo_io_resize::resize_int(a);
  EXPECT_EQ(a.size(), 97);
  for (int i = 1; i <= 97; ++i) a(i) = i;
  zavo_io_resize::resize_int(a);
  ASSERT_EQ(a.size(), 146);
  EXPECT_EQ(a(97), 97);
  // A given size replaces the growth rule and may cut the array; a negative one counts as 0.
  zavo_io_resize::resize_int(a, 4);
  ASSERT_EQ(a.size(), 4);
  EXPECT_EQ(a(4), 4);
  zavo_io_resize::resize_int(a, -3);
  EXPECT_EQ(a.size(), 0);
  zavo_io_resize::resize_int(a);  // an existing empty array grows to 1
  EXPECT_EQ(a.size(), 1);

  vorn::farray<double, 1> r;
  zavo_io_resize::resize_real(r);
  EXPECT_EQ(r.size(), 97);

  vorn::farray<double, 2> xyz;
  // Without an earlier shape the first extent is 3, one column per atom position.
  zavo_io_resize::resize_real_2d(xyz);
  EXPECT_EQ(xyz.extent(1), 3);
  EXPECT_EQ(xyz.extent(2), 97);
  // Only the second extent grows, 5 + 2 + 1 = 8; the first stays 4. The marked elements in the
  // last row and last column would move if columns were not copied one by one.
  vorn::farray<double, 2> m(4, 5);
  m(4, 2) = 42.0;
  m(1, 5) = 5.0;
  zavo_io_resize::resize_real_2d(m);
  EXPECT_EQ(m.extent(1), 4);
  EXPECT_EQ(m.extent(2), 8);
  EXPECT_EQ(m(4, 2), 42.0);
  EXPECT_EQ(m(1, 5), 5.0);
  zavo_io_resize::resize_real_2d(m, 2);
  EXPECT_EQ(m.extent(2), 2);
  EXPECT_EQ(m(4, 2), 42.0);

  vorn::farray<std::string, 1> s(2);
  s(1) = "Fe  ";
  s(2) = "C   ";
  // 2 + 1 + 1 = 4 elements; the new ones are blanks as long as the existing strings.
  zavo_io_resize::resize_char(s);
  ASSERT_EQ(s.size(), 4);
  EXPECT_EQ(s(1), "Fe  ");
  EXPECT_EQ(s(4), "    ");  // the element length stays 4
}
