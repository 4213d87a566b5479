// Edit descriptors and list-directed lines, compared byte for byte with what the Fortran runtime
// itself writes (format_reference.f90, built with the project's gfortran) for a table of values.
#include "common/fortran_format.hpp"

#include "common/reference_program.hpp"
#include "common/stop.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string>
#include <vector>

namespace ff = vorn::ff;

namespace {

// Runs the reference program with one request per line on its standard input and returns the
// lines it writes.
std::vector<std::string> run_reference(const std::vector<std::string>& requests, const std::string& tag) {
  // The tag names the request and output files in the shared scratch directory. Each test passes
  // its own, so a run doesn't overwrite the files of another. The requests have to be on disk
  // before the program starts, because it reads them as its standard input.
  const auto dir = vorn::testing::reference_dir();
  vorn::testing::write_lines(dir / (tag + ".in"), requests);
  return vorn::testing::run_reference(VORN_FORMAT_REFERENCE, {}, dir / (tag + ".in"), dir / (tag + ".out"));
}

std::string hex(double x) { return fmt::format("{:016X}", std::bit_cast<std::uint64_t>(x)); }
std::string hex(float x) { return fmt::format("{:08X}", std::bit_cast<std::uint32_t>(x)); }

// Lines are matched by position, so the three vectors must be filled in step. The size check ends
// this helper before the loop can index past a short reference; a differing line is reported with
// its label and the loop goes on.
void expect_lines(const std::vector<std::string>& reference, const std::vector<std::string>& kit,
                  const std::vector<std::string>& what) {
  ASSERT_EQ(reference.size(), kit.size());
  for (std::size_t k = 0; k < kit.size(); ++k) {
    EXPECT_EQ(reference[k], kit[k]) << what[k];
  }
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dmax = std::numeric_limits<double>::max();
constexpr double dmin = std::numeric_limits<double>::min();
// The smallest subnormal, about 5e-324, whereas dmin is the smallest normal number, about
// 2.2e-308.
constexpr double denorm = std::numeric_limits<double>::denorm_min();

// Values chosen for the layout questions they raise: zeros of both signs, halves (ties on the
// exact binary value), values that round up across a power of ten, tiny, huge, non-finite.
const std::vector<double> values = {
    0.0,     -0.0,       0.5,        -0.5,      0.05,     1.0,       -1.0,       0.125,
    0.375,   2.5,        1234.5,     9.9995,    9.9996,   99.95,     999.5,      0.099999,
    0.0999999999, 0.1,   0.0005,     0.000499,  -0.0004,  M_PI,      -M_PI * 1e5, 123456.789,
    1e-5,    1e10,       1e15,       1e16,      1e17,     1e-99,     1e-100,     1.234e-101,
    9.9999e99, 1e100,    -1e300,     dmax,      dmin,     denorm,    inf,        -inf,
    nan,     -nan,       999.96,     0.00099996, -999.996, 0.09995,   9.995,      9.994999999};

// One edit descriptor with width w, decimals d and exponent width e. The F and D calls take no
// exponent width, so e stays 0 in their rows.
struct field {
  const char* desc;
  int w, d, e;
};

// Many widths are deliberately too small for some of the values, since Fortran then fills the
// field with asterisks. Width 0 with F asks for the narrowest field that holds the number.
const std::vector<field> fields = {
    {"F", 1, 0, 0},   {"F", 2, 0, 0},   {"F", 3, 0, 0},   {"F", 5, 0, 0},   {"F", 3, 1, 0},
    {"F", 4, 2, 0},   {"F", 4, 3, 0},   {"F", 5, 3, 0},   {"F", 6, 3, 0},   {"F", 8, 3, 0},
    {"F", 9, 1, 0},   {"F", 10, 4, 0},  {"F", 12, 6, 0},  {"F", 15, 8, 0},  {"F", 20, 10, 0},
    {"F", 25, 16, 0}, {"F", 30, 20, 0}, {"F", 0, 3, 0},   {"F", 0, 0, 0},   {"E", 6, 1, 0},
    {"E", 7, 3, 0},   {"E", 8, 2, 0},   {"E", 9, 3, 0},   {"E", 10, 3, 0},  {"E", 11, 4, 0},
    {"E", 12, 5, 0},  {"E", 14, 6, 0},  {"E", 16, 8, 0},  {"E", 24, 16, 0}, {"E", 12, 4, 3},
    {"E", 10, 3, 1},  {"E", 12, 3, 4},  {"D", 8, 2, 0},   {"D", 10, 3, 0},  {"D", 24, 16, 0},
    {"ES", 6, 1, 0},  {"ES", 9, 2, 0},  {"ES", 10, 3, 0}, {"ES", 12, 5, 0}, {"ES", 24, 16, 0},
    {"ES", 12, 4, 3}, {"EN", 9, 1, 0},  {"EN", 10, 2, 0}, {"EN", 12, 3, 0}, {"EN", 14, 5, 0},
    {"EN", 14, 3, 3}, {"G", 8, 2, 0},   {"G", 10, 3, 0},  {"G", 12, 5, 0},  {"G", 14, 6, 0},
    {"G", 25, 17, 0}, {"G", 12, 4, 3},  {"G", 3, 3, 0},   {"G", 5, 1, 0},   {"1PE", 10, 3, 0},
    {"1PE", 12, 5, 0}, {"1PE", 24, 16, 0}, {"1PE", 8, 0, 0}, {"ES", 8, 0, 0}, {"EN", 8, 0, 0},
    // Extreme widths, precisions and exponent widths.
    {"F", 60, 50, 0}, {"F", 400, 30, 0}, {"E", 60, 45, 0}, {"ES", 40, 3, 20}, {"G", 1, 3, 10},
    {"G", 60, 40, 0},
};

// Any descriptor not named in a branch falls through to the 1PE form. A new kind of row in the
// table therefore needs its own branch here, or it would be formatted as 1PE.
std::string kit(const field& f, double x) {
  const std::string d = f.desc;
  if (d == "F") return ff::F(x, f.w, f.d);
  if (d == "E") return ff::E(x, f.w, f.d, f.e);
  if (d == "D") return ff::D(x, f.w, f.d);
  if (d == "ES") return ff::ES(x, f.w, f.d, f.e);
  if (d == "EN") return ff::EN(x, f.w, f.d, f.e);
  if (d == "G") return ff::G(x, f.w, f.d, f.e);
  return ff::P1E(x, f.w, f.d, f.e);
}

}  // namespace

TEST(EditDescriptors, RealsMatchGfortranForEveryValueAndField) {
  std::vector<std::string> requests, kit_lines, what;
  for (const field& f : fields) {
    for (double x : values) {
      requests.push_back(fmt::format("R {} {} {} {} {}", f.desc, f.w, f.d, f.e, hex(x)));
      kit_lines.push_back(kit(f, x));
      // Seventeen significant digits identify a double uniquely, so a failure label tells apart
      // neighbours that look alike in a short field.
      what.push_back(fmt::format("{}{}.{}E{} of {:.17g}", f.desc, f.w, f.d, f.e, x));
    }
  }
  expect_lines(run_reference(requests, "reals"), kit_lines, what);
}

TEST(EditDescriptors, IntegersAndLogicalsMatchGfortran) {
  const std::vector<long long> ints = {0, 1, -1, 42, -42, 12345, -12345, 2147483647, -2147483648LL,
                                       std::numeric_limits<long long>::max(),
                                       std::numeric_limits<long long>::min()};
  // Pairs of width and minimum digit count, where -1 means that no minimum is given. The smallest
  // 64-bit integer takes 20 characters with its sign, so it just fills I20 and leaves one blank in
  // I21. With a minimum of 0, Fortran writes the value zero as blanks only.
  const std::vector<std::pair<int, int>> wm = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {5, -1}, {12, -1},
                                               {20, -1}, {21, -1}, {5, 0}, {5, 1}, {5, 3}, {8, 6},
                                               {0, 3}, {3, 3}, {0, 0}};
  std::vector<std::string> requests, kit_lines, what;
  for (auto [w, m] : wm) {
    for (long long v : ints) {
      requests.push_back(fmt::format("I {} {} {}", w, m, v));
      kit_lines.push_back(m < 0 ? ff::I(v, w) : ff::I(v, w, m));
      what.push_back(fmt::format("I{}.{} of {}", w, m, v));
    }
  }
  for (int w : {1, 2, 5}) {
    for (bool b : {true, false}) {
      requests.push_back(fmt::format("L {} {}", w, b ? 'T' : 'F'));
      kit_lines.push_back(ff::L(b, w));
      what.push_back(fmt::format("L{} of {}", w, b));
    }
  }
  expect_lines(run_reference(requests, "integers"), kit_lines, what);
}

// These expectations are written out by hand. A wider field pads on the left, a narrower one keeps
// the leading characters, width 0 gives nothing, and a negative blank count adds nothing.
TEST(EditDescriptors, TextFieldsCutOrRightAlign) {
  EXPECT_EQ(ff::A("abc"), "abc");
  EXPECT_EQ(ff::A("abc", 5), "  abc");
  EXPECT_EQ(ff::A("abcdef", 3), "abc");
  EXPECT_EQ(ff::A("abc", 0), "");
  EXPECT_EQ(ff::X(3) + ff::X(-1), "   ");
}

TEST(ListDirected, SingleItemsMatchGfortran) {
  std::vector<std::string> requests, kit_lines, what;
  std::vector<double> reals = values;
  // The switch points between fixed and exponent form.
  for (double x : {0.1, 1e17, 1e16, 1e-2}) {
    // One representable step to either side shows a threshold that is off by a single bit. The
    // neighbour below 1e17, for instance, is 99999999999999984.
    reals.push_back(std::nextafter(x, 0.0));
    reals.push_back(std::nextafter(x, inf));
  }
  for (double x : {99999999999999984.0, 12345678901234567.0, 1.0 / 3.0, -2.0 / 3.0, 1e-300, 5e-324}) reals.push_back(x);
  for (double x : reals) {
    requests.push_back("d " + hex(x));
    kit_lines.push_back(ff::list(x));
    what.push_back(fmt::format("real(8) {:.17g}", x));
  }
  // Single precision has its own switch points and digit count, so it gets its own values: the
  // step below 1e9f is 999999936, and 1e-45f and 1e-40f are subnormal.
  std::vector<float> singles = {0.0f, -0.0f, 1.5f, 0.1f, std::nextafter(0.1f, 0.0f), 1e9f,
                                std::nextafter(1e9f, 0.0f), 999999936.0f, -3.4028235e38f, 1e-45f,
                                1e-40f, 1.17549435e-38f, 1e-10f, 65504.0f, 0.3333333f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
  for (float x : singles) {
    requests.push_back("s " + hex(x));
    kit_lines.push_back(ff::list(ff::single{x}));
    what.push_back(fmt::format("real(4) {:.9g}", x));
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit an int; the plain
  // literal would have a wider type and could be listed as another integer kind.
  for (int v : {0, 7, -7, 2147483647, -2147483647 - 1}) {
    requests.push_back(fmt::format("i {}", v));
    kit_lines.push_back(ff::list(v));
    what.push_back(fmt::format("integer {}", v));
  }
  for (long long v : {0LL, -1LL, 123456789012LL, std::numeric_limits<long long>::min()}) {
    requests.push_back(fmt::format("k {}", v));
    // The second argument is the integer kind, given explicitly here so that even -1 is laid out
    // as integer(8) and not as a default integer.
    kit_lines.push_back(ff::list_line().integer(v, 8).str());
    what.push_back(fmt::format("integer(8) {}", v));
  }
  expect_lines(run_reference(requests, "list_items"), kit_lines, what);
}

namespace {

// Keep in step with mixed_lines in format_reference.f90.
std::vector<std::string> mixed_lines() {
  std::vector<std::string> l;
  l.push_back(ff::list("nel    ", 8));
  l.push_back(ff::list("UKS ?  ", false));
  l.push_back(ff::list("x", 1.5, -0.00123));
  // Neighbouring strings are the point here: list-directed output puts no separator between two
  // character items, but does around numbers.
  l.push_back(ff::list("a", "b", 3, "c", "d"));
  l.push_back(ff::list(1, 2.5, true, "end"));
  {
    ff::list_line m;
    m << ff::single{1.5f} << "q";
    m.integer(7, 8);
    l.push_back(m.str());
  }
  l.push_back(ff::list(true, false, -4));
  l.push_back(ff::list('e', -1e300, 1e-300, "f"));
  l.push_back(ff::list("text", " with blanks ", 1, ' ', 2));
  l.push_back(ff::list(""));
  l.push_back(ff::list(3.0, ff::single{4.0f}, 5, ff::single{0.1f}));
  l.push_back(ff::list("inf", -inf, "nan", nan));
  {
    ff::list_line m;
    // A long record. Each entry stands for exactly one line of the reference, so a break inside
    // this one would upset the line count.
    for (int i = 1; i <= 30; ++i) m << i / 7.0;
    l.push_back(m.str());
  }
  {
    ff::list_line m;
    m << "k=";
    m.integer(123456789012LL, 8);
    // Subtraction binds tighter than <<, so the smallest int is passed as one item.
    m << "n=" << -2147483647 - 1;
    l.push_back(m.str());
  }
  {
    ff::list_line m;
    m.integer(5, 1).integer(-127, 1) << "a";
    m.integer(5, 2).integer(5, 16);
    l.push_back(m.str());
  }
  return l;
}

}  // namespace

// The single request makes the program write all its mixed lines, which are paired with the local
// ones by order alone. An added line must take the same place on both sides.
TEST(ListDirected, MixedLinesMatchGfortran) {
  const std::vector<std::string> kit_lines = mixed_lines();
  std::vector<std::string> what;
  for (std::size_t k = 1; k <= kit_lines.size(); ++k) what.push_back(fmt::format("mixed line {}", k));
  expect_lines(run_reference({"mixed"}, "mixed"), kit_lines, what);
}

TEST(ListDirected, PrintWritesOneLineToTheReportStream) {
  testing::internal::CaptureStdout();
  vorn::print("nel    ", 8);
  vorn::put_line(ff::F(0.5, 6, 3) + ff::I(3, 3));
  vorn::print("nat", std::size_t{3});  // a count from a container prints as a default integer
  // Buffered text has to reach the captured output before it is read back.
  vorn::out().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " nel               8\n 0.500  3\n nat           3\n");
}

// A report stream whose writes fail as on a full disk.
class full_disk : public std::streambuf {
 protected:
  // The buffer has no storage, so single characters arrive here and longer runs in xsputn. Both
  // refuse the data and set errno, from which the reason in the error line can be taken.
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

TEST(ListDirected, AReportThatCannotBeWrittenStopsTheRunAndSaysWhy) {
  full_disk disk;
  std::streambuf* const old = std::cout.rdbuf(&disk);
  try {
    vorn::print("nel    ", 8);
    // Not FAIL, which would return at once and leave std::cout pointing at the local buffer after
    // its destruction.
    ADD_FAILURE() << "the line was taken as written";
  } catch (const vorn::run_stop& s) {
    // No message of its own: the end of the run reports the failed stream, once.
    EXPECT_EQ(s.status(), 1);
    EXPECT_EQ(s.stream(), vorn::stop_stream::err);
    EXPECT_EQ(s.message(), "");
  }
  // The stream is still in its failed state, so flushing reports failure too, and the reason for
  // the first failed write is still available for the error line.
  EXPECT_FALSE(vorn::flush_report());
  EXPECT_EQ(vorn::report_error_line(), "vorn: cannot write the standard output: No space left on device");
  std::cout.rdbuf(old);  // clears the stream's state
  // With the old buffer back, flushing succeeds again: the earlier failure does not stick.
  EXPECT_TRUE(vorn::flush_report());
}
