// Eigenvalue and matrix printers: line layouts, blocks and the packed triangle.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/prmat.hpp"

namespace {

// Compares the text of the eigenvalue and matrix printers with literal lines, so every blank and
// column width counts. Each test prints into a string stream, usually from ramp values that reveal
// which element landed where, and either compares the whole text or splits it with lines_of and
// picks lines by index. Splitting drops the newlines, and a final newline adds no extra entry. A
// line holding one blank stays distinct from an empty one, which the matrix tests rely on.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The k-th value, counted from 1, is k * step. With the default step a printed number is therefore
// its own position in the input.
std::vector<double> ramp(int n, double step = 1.0) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = (k + 1) * step;
  return v;
}

}  // namespace

TEST(Preig, ColumnsOfElevenCharactersStandUnderEachOther) {
  std::vector<double> occ = {2.0, 2.0, 0.5};
  std::vector<double> eps = {-0.5, -0.25, 0.125};
  std::ostringstream os;
  // The factor multiplies the eigenvalues but not the occupations: -0.5 * 27.212 = -13.606.
  vorn::preig(os, occ, 27.212, eps, 1, 3, "eigenvalues");
  EXPECT_EQ(os.str(),
            "\n"
            "          eigenvalues\n"
            " #    :           1          2          3\n"
            " occ. :        2.000      2.000      0.500\n"
            " eps  :      -13.6060    -6.8030     3.4015\n");
}

TEST(Preig, BlocksOfEight) {
  const auto occ = ramp(10, 0.1), eps = ramp(10, -0.01);
  std::ostringstream os;
  vorn::preig(os, occ, 1.0, eps, 1, 10, "alpha eigenvalues");
  const auto l = lines_of(os.str());
  // An empty line and the title come first, then three lines for each block: 2 + 2 * 3 = 8 for ten
  // values in blocks of eight.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[2], " #    :           1          2          3          4          5          6          7          8");
  EXPECT_EQ(l[5], " #    :           9         10");
  EXPECT_EQ(l[7], " eps  :       -0.0900    -0.1000");

  std::ostringstream three;
  // The limits are 1-based and inclusive, and the headings keep the original numbers: 5 to 7
  // prints three columns, starting with occupation 5 * 0.1 = 0.5.
  vorn::preig(three, occ, 1.0, eps, 5, 7, "beta eigenvalues");
  const auto t = lines_of(three.str());
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[2], " #    :           5          6          7");
  EXPECT_EQ(t[3], " occ. :        0.500      0.600      0.700");
}

TEST(ValueLists, RowsOfSixAndTen) {
  std::ostringstream os;
  vorn::preigf(os, ramp(8, 100.5), 8);
  EXPECT_EQ(os.str(),
            "eigval :      100.50   201.00   301.50   402.00   502.50   603.00\n"
            "eigval :      703.50   804.00\n");
  std::ostringstream six;
  vorn::preigf0(six, ramp(6), 6);
  EXPECT_EQ(six.str(), "eig.   :        1.00     2.00     3.00     4.00     5.00     6.00\n");
  std::ostringstream ten;
  // The row label gives the first and last position in the row, and the last one is cut to the
  // count: 11 to 12, not 11 to 20.
  vorn::preig3(ten, ramp(12, 0.5), 12);
  EXPECT_EQ(ten.str(),
            " value    1-   10:    0.50  1.00  1.50  2.00  2.50  3.00  3.50  4.00  4.50  5.00\n"
            " value   11-   12:    5.50  6.00\n");
}

TEST(ValueLists, TwoListsInBlocksOfSix) {
  std::ostringstream os;
  vorn::preig2(os, ramp(7, 0.5), ramp(7, -0.125), 7);
  const auto l = lines_of(os.str());
  // Seven values need a block of six and a block of one, each with a heading and two value lines.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "#       :         1         2         3         4         5         6");
  EXPECT_EQ(l[1], "# atoms :      0.500     1.000     1.500     2.000     2.500     3.000");
  EXPECT_EQ(l[2], "shift ev:    -0.12500  -0.25000  -0.37500  -0.50000  -0.62500  -0.75000");
  EXPECT_EQ(l[3], "#       :         7");
}

TEST(Prmat, PackedThreeByThreeUnderItsTitle) {
  std::ostringstream os;
  // A column count of 0 selects the packed triangle of order 3. Row i starts after i(i-1)/2
  // values, so row 3 begins with the fourth value, 2.0.
  vorn::prmat(os, ramp(6, 0.5), 3, 0, "alpha");
  EXPECT_EQ(os.str(),
            "\n"
            " MATRIX PRINTED:  alpha\n"
            "\n"
            "           1         2         3\n"
            " \n"
            "    1  0.500000\n"
            "    2  1.000000  1.500000\n"
            "    3  2.000000  2.500000  3.000000\n");
}

// The polarizability of a larger molecule: values that would fill their field keep a blank before
// them, with as many decimals as the field then holds; smaller values keep six.
TEST(Prmat, LargeValuesStayApartFromTheRowNumberAndEachOther) {
  std::ostringstream os;
  // Each field is ten characters wide. 489.113307 would fill it with six decimals, so it gets
  // five; 1489.113307 gets four. 99.999999 takes nine characters and keeps all six. 123456789.0
  // needs eleven even with one decimal.
  const std::vector<double> alpha = {489.113307, -12.5, 1489.113307, -100.25, 99.999999, 123456789.0};
  vorn::prmat(os, alpha, 3, 0, "alpha");
  const auto l = lines_of(os.str());
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[5], "    1 489.11331");
  EXPECT_EQ(l[6], "    2 -12.50000 1489.1133");
  // A value that does not fit with one decimal fills its field with asterisks.
  EXPECT_EQ(l[7], "    3 -100.2500 99.999999**********");
}

TEST(Prmat, PackedTriangleContinuesInASecondBlock) {
  std::ostringstream os;
  vorn::prmat(os, ramp(36), 8, 0, "p");
  const auto l = lines_of(os.str());
  // Five heading lines and rows 1 to 8 make 13. The second block adds an empty line, a heading, a
  // blank line and two rows, because rows 1 to 6 have nothing in columns 7 and 8.
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[3], "           1         2         3         4         5         6");
  EXPECT_EQ(l[4], "");  // after a full block an empty line
  EXPECT_EQ(l[5], "    1  1.000000");
  EXPECT_EQ(l[10], "    6 16.000000 17.000000 18.000000 19.000000 20.000000 21.000000");
  EXPECT_EQ(l[12], "    8 29.000000 30.000000 31.000000 32.000000 33.000000 34.000000");
  EXPECT_EQ(l[13], "");
  EXPECT_EQ(l[14], "           7         8");
  EXPECT_EQ(l[15], " ");  // after the shorter last block a blank line
  EXPECT_EQ(l[16], "    7 28.000000");
  EXPECT_EQ(l[17], "    8 35.000000 36.000000");

  std::ostringstream six;
  vorn::prmat(six, ramp(21), 6, 0, "p");
  const auto s = lines_of(six.str());
  // Exactly six columns fill one block: five heading lines plus six rows, with no empty second
  // block behind them.
  ASSERT_EQ(s.size(), 11u);
  EXPECT_EQ(s.back(), "    6 16.000000 17.000000 18.000000 19.000000 20.000000 21.000000");
}

TEST(Prmat, FullMatrixColumnByColumnWithAClosingBlankLine) {
  std::ostringstream os;
  // With a nonzero column count the values are taken as a full 2 by 7 matrix stored by columns.
  // Element (i, j) is value 2(j-1) + i, so row 1 of column 7 shows 13.
  vorn::prmat(os, ramp(14), 2, 7, "s");
  const auto l = lines_of(os.str());
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[5], "    1  1.000000  3.000000  5.000000  7.000000  9.000000 11.000000");
  EXPECT_EQ(l[6], "    2  2.000000  4.000000  6.000000  8.000000 10.000000 12.000000");
  EXPECT_EQ(l[8], "           7");
  EXPECT_EQ(l[9], " ");
  EXPECT_EQ(l[10], "    1 13.000000");
  EXPECT_EQ(l[11], "    2 14.000000");
  EXPECT_EQ(l[12], " ");
}

TEST(Prmat, VariantsOfPrecisionAndWidth) {
  std::ostringstream ints;
  const std::vector<int> three = {3, -12345};
  vorn::prmati(ints, three, 1, 2, "i");
  // Integers get five fixed decimals in ten characters. -12345.00000 would need twelve, and the
  // decimals are not reduced here as prmat does.
  EXPECT_EQ(lines_of(ints.str())[5], "    1   3.00000**********");

  std::ostringstream floats;
  const std::vector<float> f = {0.1f};
  vorn::prmat4(floats, f, 1, 1, "f");
  EXPECT_EQ(lines_of(floats.str())[5], "    1   0.10000");

  std::ostringstream wide;
  vorn::prmats(wide, ramp(13, 0.25), 1, 13, "w");
  const auto w = lines_of(wide.str());
  // Twelve headings stand eight characters apart while each value takes fifteen, so the headings
  // do not line up with the values in this variant.
  EXPECT_EQ(w[3], "        1       2       3       4       5       6       7       8       9      10      11      12");
  EXPECT_EQ(w[4], "");
  EXPECT_EQ(w[5].substr(0, 35), "    1 0.250000000000 0.500000000000");
  EXPECT_EQ(w[7], "       13");
}

TEST(Prmat, TooFewValuesIsAnError) {
  std::ostringstream os;
  // A packed matrix of order 3 needs six values. The printer has to throw instead of reading past
  // the five it is given.
  EXPECT_THROW(vorn::prmat(os, ramp(5), 3, 0, "short"), std::out_of_range);
}
