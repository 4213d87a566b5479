// Line scanners: numbers anywhere in a line (readl) and tokens sorted into numbers and words
// (readline).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/readl.hpp"
#include "driver/readline.hpp"

using vorn::farray;

namespace {

// Checks two ways of reading numbers from text lines. readl and readaa pick numbers out of any
// text, even from inside a word, while readline splits a line into tokens that checktype classes
// as number or word. The helpers numbers_of and tokens_of turn the 1-based arrays and their counts
// into vectors for comparison. The arrays belong to the caller and may be enlarged by a scan;
// after a scan just the first count entries belong to that line.
std::vector<double> numbers_of(const std::string& text, std::size_t len = 80) {
  farray<double, 1> numbers(10);
  // The invalid start value shows that readl sets the count even for an empty line.
  int count = -1;
  vorn::readl(vorn::fixed_text(text, len), numbers, count);
  std::vector<double> v;
  for (int k = 1; k <= count; ++k) v.push_back(numbers(k));
  EXPECT_EQ(numbers(count + 1), 0.0) << "the slot after the last number is zeroed: " << text;
  return v;
}

}  // namespace

TEST(Readl, FindsEveryNumberWhereverItStands) {
  struct row {
    std::string line;
    std::vector<double> numbers;
  };
  // After a number the rest of its word is skipped up to the next blank: C2H6 gives 2 but not 6,
  // and 1.0,2.0 gives 1.0. A lone period counts as a number with value 0, as in a.u. here. Inside
  // an exponent a stray letter is passed over, so 2.0E1x2 reads as 2.0e12.
  const std::vector<row> rows = {
      {"  1 c   -0.51234  3.9 4.6 0.01", {1, -0.51234, 3.9, 4.6, 0.01}},
      {"h2o", {2}},
      {"C2H6 7", {2, 7}},
      {"x 0.5 y 1.5 z -0.25 a.u.", {0.5, 1.5, -0.25, 0}},
      {"1.0,2.0 3.0", {1.0, 3.0}},
      {"+5", {5}},
      {"-.5", {-0.5}},
      {"5-3", {5}},
      {"1.5D-03", {1.5e-3}},
      {"1.5E+2", {150}},
      {"1.5e-3", {1.5e-3}},
      {"2.5d2", {250}},
      {"2.0E1x2", {2.0e12}},
      {"12345678901.5", {12345678901.5}},
      {"0.12345678901", {0.12345678901}},
      {"no numbers here", {}},
      {"", {}},
  };
  for (const auto& r : rows) {
    const auto got = numbers_of(r.line);
    ASSERT_EQ(got.size(), r.numbers.size()) << r.line;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_DOUBLE_EQ(got[k], r.numbers[k]) << r.line << " #" << k + 1;
  }
}

// Numbers are read whole and correctly rounded, not digit by digit; beyond the range of a double
// they are infinite or zero, for the readers to reject or take.
TEST(Readl, ReadsEachNumberToFullPrecision) {
  EXPECT_EQ(numbers_of("0.1 3.141592653589793238 -76.4123456789"), (std::vector<double>{0.1, 3.141592653589793, -76.4123456789}));
  EXPECT_EQ(numbers_of("123456789012345678 1.0000000000000002"), (std::vector<double>{123456789012345678.0, 1.0000000000000002}));
  EXPECT_EQ(numbers_of("1e400 -1d999 1e-400"), (std::vector<double>{HUGE_VAL, -HUGE_VAL, 0.0}));
  // The exponent itself has too many digits for an integer type, yet the result must be infinity
  // and not a wrapped exponent.
  EXPECT_EQ(numbers_of("1e99999999999999999999"), (std::vector<double>{HUGE_VAL}));
}

TEST(Readl, NumberInTheLastPositionOfTheBufferIsNotFound) {
  EXPECT_EQ(numbers_of("ab 7", 4), std::vector<double>{});
  EXPECT_EQ(numbers_of("ab 7", 5), std::vector<double>{7});
  // What matters is where the number starts: 22 begins in column 3 of 4 and is found although it
  // ends in the last column.
  EXPECT_EQ(numbers_of("1 22", 4), (std::vector<double>{1, 22}));
}

TEST(Readl, ListGrowsForLongLinesAndKeepsTheTrailingZero) {
  farray<double, 1> numbers(3);
  int count = 0;
  vorn::readl(vorn::fixed_text("1 2 3 4 5 6 7 8 9 10 11 12", 80), numbers, count);
  ASSERT_EQ(count, 12);
  // The array came in with 3 elements. Twelve numbers and the closing zero need 13, so its extent
  // must be read again after the call.
  ASSERT_GE(numbers.extent(1), 13);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(numbers(k), k);
  EXPECT_EQ(numbers(13), 0.0);
}

TEST(Readaa, ReportsWhereTheNumberStartsAndWhereTheNextSearchBegins) {
  const std::string line = vorn::fixed_text("ab -1.5x 2", 12);
  int start = 0, stop = 0;
  EXPECT_DOUBLE_EQ(vorn::readaa(line, 1, start, stop), -1.5);
  EXPECT_EQ(start, 4);
  // Columns count from 1. The number occupies 4 to 7 and the attached x is skipped, so the next
  // search begins at the blank in column 9.
  EXPECT_EQ(stop, 9);
  EXPECT_DOUBLE_EQ(vorn::readaa(line, stop, start, stop), 2.0);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(vorn::readaa(line, stop, start, stop), 0.0);
  // The returned 0.0 could also be a real number. A start of 0 is what tells that nothing was
  // found.
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 0);
}

namespace {

struct scan {
  std::vector<double> numbers;
  std::vector<std::string> words;
};

// The arrays are passed by reference so that a test can scan several lines into them and see what
// an earlier line left behind.
scan tokens_of(const std::string& line, farray<double, 1>& numbers, farray<std::string, 1>& words) {
  int nwords = -1, nnumbers = -1;
  vorn::readline(line, numbers, words, nwords, nnumbers);
  scan s;
  for (int k = 1; k <= nnumbers; ++k) s.numbers.push_back(numbers(k));
  for (int k = 1; k <= nwords; ++k) s.words.push_back(words(k));
  return s;
}

}  // namespace

TEST(Readline, SortsTokensIntoNumbersAndWords) {
  struct row {
    std::string line;
    std::vector<double> numbers;
    std::vector<std::string> words;
  };
  // A tab separates tokens as a blank does. A leading sign or a period inside does not make a
  // number: -grad and x.par stay words.
  const std::vector<row> rows = {
      {"  0.0  1.5 -2.25  c", {0.0, 1.5, -2.25}, {"c"}},
      {"1.0\t2.0", {1.0, 2.0}, {}},
      {"1.0 2.0\t", {1.0, 2.0}, {}},
      {"  -grad  x.par  3", {3}, {"-grad", "x.par"}},
      {"2 0.5", {2, 0.5}, {}},
      {"$coord", {}, {"$coord"}},
  };
  for (const auto& r : rows) {
    farray<double, 1> numbers(10);
    farray<std::string, 1> words(10);
    const auto s = tokens_of(vorn::fixed_text(r.line, 80), numbers, words);
    ASSERT_EQ(s.numbers.size(), r.numbers.size()) << r.line;
    for (std::size_t k = 0; k < s.numbers.size(); ++k) EXPECT_DOUBLE_EQ(s.numbers[k], r.numbers[k]) << r.line;
    EXPECT_EQ(s.words, r.words) << r.line;
  }
}

TEST(Readline, BlankLineBlanksWordsButKeepsOldNumbers) {
  farray<double, 1> numbers(10);
  farray<std::string, 1> words(10);
  tokens_of("3.5 7 x y", numbers, words);
  int nwords = -1, nnumbers = -1;
  vorn::readline(std::string(80, ' '), numbers, words, nwords, nnumbers);
  EXPECT_EQ(nwords, 0);
  EXPECT_EQ(nnumbers, 0);
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(words(k).empty()) << k;
  // The old values remain readable after a count of 0, so callers must go by the count and not by
  // the contents.
  EXPECT_EQ(numbers(1), 3.5);
  EXPECT_EQ(numbers(2), 7.0);
  // A later line with one number overwrites only the first slot.
  tokens_of("9", numbers, words);
  EXPECT_EQ(numbers(1), 9.0);
  EXPECT_EQ(numbers(2), 7.0);
}

TEST(Readline, ListsGrowBeyondTenTokens) {
  farray<double, 1> numbers(10);
  farray<std::string, 1> words(10);
  std::string line;
  // This gives twelve numbers and twelve words in turn, so each list has to grow past its ten
  // slots on its own.
  for (int k = 1; k <= 12; ++k) line += std::to_string(k) + " w" + std::to_string(k) + " ";
  const auto s = tokens_of(line, numbers, words);
  ASSERT_EQ(s.numbers.size(), 12u);
  ASSERT_EQ(s.words.size(), 12u);
  EXPECT_EQ(s.numbers[11], 12.0);
  EXPECT_EQ(s.words[11], "w12");
}

TEST(Readline, LongTokenKeepsEightyCharacters) {
  farray<double, 1> numbers(10);
  farray<std::string, 1> words(10);
  const auto s = tokens_of(std::string(100, 'a') + " b", numbers, words);
  // The twenty characters beyond the limit are dropped; they do not come back as a token of their
  // own.
  ASSERT_EQ(s.words.size(), 2u);
  EXPECT_EQ(s.words[0], std::string(80, 'a'));
  EXPECT_EQ(s.words[1], "b");
}

TEST(Checktype, NumbersAndWords) {
  struct row {
    std::string token;
    int kind;
    double value;
  };
  // The whole token has to form one number. 1.2.3 and 1234567890abc are words, and so is a lone
  // period, which readl would take as 0.
  const std::vector<row> rows = {
      {"7", 0, 7.0},
      {"-3.5", 0, -3.5},
      {"+2.", 0, 2.0},
      {".25", 0, 0.25},
      {"1.5d-3", 0, 1.5e-3},
      {"2.0E+02", 0, 200.0},
      {"1E5", 0, 1e5},
      {"1234567890123.5", 0, 1234567890123.5},
      {"12345678901234567890", 0, 12345678901234567890.0},
      {"0.000000000000000000000000000012345", 0, 1.2345e-29},
      {"1.000000000000000000000000000000000001e2", 0, 100.0},
      {"c1", 1, 0},
      {"Cl", 1, 0},
      {"$end", 1, 0},
      {"1.2.3", 1, 0},
      {"-grad", 1, 0},
      {"-", 1, 0},
      {".", 1, 0},
      {"1234567890abc", 1, 0},
  };
  for (const auto& r : rows) {
    // Recognisable start values show which outputs are written: a number clears the word, and a
    // word leaves the value alone.
    double value = -99.0;
    std::string word = "old";
    int kind = -1;
    vorn::checktype(r.token, value, word, kind);
    EXPECT_EQ(kind, r.kind) << r.token;
    if (r.kind == 0) {
      EXPECT_DOUBLE_EQ(value, r.value) << r.token;
      EXPECT_TRUE(word.empty()) << r.token;
    } else {
      EXPECT_EQ(value, -99.0) << "a word leaves the value untouched: " << r.token;
      EXPECT_EQ(word, r.token);
    }
  }
}

TEST(Cutline, BlanksOnlyThreeWordSlots) {
  farray<double, 1> numbers(10);
  farray<std::string, 1> words(10);
  // The filler marks each slot the call does not touch. Slots 1 to 3 are blanked before c goes
  // into the first, and slot 4 keeps its old text.
  for (int k = 1; k <= 10; ++k) words(k) = "old";
  vorn::cutline("1.0 2.0 3.0 c", numbers, words);
  EXPECT_EQ(numbers(3), 3.0);
  EXPECT_EQ(words(1), "c");
  EXPECT_TRUE(words(2).empty());
  EXPECT_TRUE(words(3).empty());
  EXPECT_EQ(words(4), "old");
}

TEST(Upper, SubtractsThirtyTwoFromEveryNonBlank) {
  std::string two = "c";
  vorn::upper(two);
  // The result is also padded with blanks to a fixed length, two here and ten for upper10.
  EXPECT_EQ(two, "C ");
  std::string ten = "ab1 z";
  vorn::upper10(ten);
  // The digit is shifted like a letter: its code 49 becomes 17, which is hexadecimal 11. The blank
  // stays as it is.
  EXPECT_EQ(ten, std::string("AB\x11 Z     "));
}
