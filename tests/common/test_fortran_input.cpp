// List-directed records and Fw.d fields, read as the Fortran runtime reads them: each scenario is
// read by list_read_reference.f90 (built with the project's gfortran) and by the kit, and the
// values (bit for bit), the failures and the record positions must agree.
#include "common/fortran_input.hpp"

#include "common/reference_program.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ff = vorn::ff;

namespace {

struct scenario {
  const char* name;
  std::string data;
  std::vector<std::string> plan;  // "r n", "i n", "t", "s", "f w d", "n w"
};

// One fixed-column read (Fw.d or Iw) of the next whole line, padded with blanks to the field width
// as Fortran pads a short record: "ok ..." as `convert` puts it, "bad" or "eof".
template <class Convert>
std::string fixed_read(std::istream& raw, int width, Convert convert) {
  std::string field;
  if (!std::getline(raw, field)) return "eof";
  field.resize(static_cast<std::size_t>(width), ' ');
  try {
    return convert(field);
  } catch (const ff::read_error&) {
    return "bad";
  }
}

// The kit's account of the plan, in the reference program's words.
std::vector<std::string> kit_reads(const scenario& s) {
  std::istringstream in(s.data);
  ff::list_reader reader(in);
  // Fw.d and Iw reads take the next whole line.
  std::istringstream raw(s.data);
  std::vector<std::string> out;
  for (const std::string& step : s.plan) {
    std::istringstream p(step);
    char what = 0;
    int count = 0, d = 0;
    p >> what >> count >> d;
    std::string line;
    switch (what) {
      case 'r': {
        std::vector<double> x(static_cast<std::size_t>(count), -9.0);
        if (reader.read(x)) {
          line = "ok";
          for (double v : x) line += fmt::format(" {:016X}", std::bit_cast<std::uint64_t>(v));
        }
        break;
      }
      case 'i': {
        std::vector<int> n(static_cast<std::size_t>(count), -9);
        if (reader.read_ints(n)) line = fmt::format("ok {}", fmt::join(n, " "));
        break;
      }
      case 't': {
        std::string text = "?";
        double x[3] = {-9.0, -9.0, -9.0};
        if (reader.read_items(text, x[0], x[1], x[2])) {
          line = "ok [" + text + "]";
          for (double v : x) line += fmt::format(" {:016X}", std::bit_cast<std::uint64_t>(v));
        }
        break;
      }
      case 'f':
        line = fixed_read(raw, count, [d](const std::string& field) {
          return fmt::format("ok {:016X}", std::bit_cast<std::uint64_t>(ff::read_fixed(field, d)));
        });
        break;
      case 'n':
        line = fixed_read(raw, count, [](const std::string& field) { return fmt::format("ok {}", ff::read_fixed_int(field)); });
        break;
      default:
        if (reader.read(std::span<double>())) line = "ok";
    }
    if (line.empty()) line = reader.status() == ff::read_status::end_of_file ? "eof" : "bad";
    out.push_back(line);
    if (line == "eof") break;
  }
  return out;
}

std::vector<std::string> gfortran_reads(const scenario& s) {
  const auto dir = vorn::testing::reference_dir();
  const std::string tag = std::string("read_") + s.name;
  {
    std::ofstream f(dir / (tag + ".data"), std::ios::binary);
    f << s.data;
  }
  vorn::testing::write_lines(dir / (tag + ".plan"), s.plan);
  return vorn::testing::run_reference(VORN_LIST_READ_REFERENCE,
                                      {(dir / (tag + ".plan")).string(), (dir / (tag + ".data")).string()}, {},
                                      dir / (tag + ".out"));
}

std::vector<std::string> times(int n, const std::string& step) { return std::vector<std::string>(static_cast<std::size_t>(n), step); }

const std::vector<scenario> scenarios = {
    {"spanning_lines", "1 2\n3 4 5 6\n\n\n7\n 1 2 3\n", {"r 4", "r 1", "r 4"}},
    {"separators_and_nulls", "7,8,,9\n,5 6 7 8\n1 2,\n3 4\n1,2 ,3; 4\n1\t2\t3\t4\n1,,\n", times(6, "r 4")},
    {"exponents",
     "1.5d-3 2D2 3e1 4E-1\n1.5+3 .5 5. -.5e1\n+5 1.e5 1D+003 2.5d-310\n1d400 -1d400 1d-400 nan\n"
     "inf -Infinity 0.1 -0\n0.30000000000000004 123456789012345678901234567890 1e-5 2.2250738585072011e-308\n",
     times(6, "r 4")},
    {"slash_and_repeats", "1 2 / 5\n2*7 1.5\n3*\n1/\n1,/\n2*7\n4*0.5\n", {"r 4", "r 4", "r 2", "r 3", "r 3", "r 1", "r 3"}},
    {"integers", "1 2 3\n+3 -4 5\n2147483647 -2147483648 1\n2*5 1\n3.0 1 1\n99999999999 1 1\n1e2 1 1\n- 1 1\n2*\n",
     times(9, "i 3")},
    {"skipped_lines", "\n\n1 2\nskip me\n3\n", {"r 2", "s", "r 1", "r 1"}},
    {"atom_lines",
     "C 0.0 1.5d0 -2\nH1, 1 2 3\n'He 2' 1 2 3\n\"it''s\" 1 2 3\n'it''s' 1 2\n3\nNa/ 1\n,1 2 3\n"
     "'two\nlines' 1 2 3\n7 1 2 3\nO 1 2 x\n",
     times(11, "t")},
    {"crlf_lines", "1 2\r\n3 4\r\n", {"r 2", "r 2", "s"}},
    {"fixed_fields",
     "   12345\n  1.5\n 1 2 3\n\n  -\n 12345E2\n 1.5D-1\n 1.5d+1\n 123-2\n  1.5+3\n -.5\n 5.\nabc\n1.5E\n"
     " +12\n1e 2\nNaN\n-Inf\n1.2.3\n12 34\n1.5e2x\n  +\n1234567890123\n",
     times(23, "f 12 2")},
    {"integer_fields", "  12\n\n 1 2\n -7\n+3\n  -\n1.5\n 1e2\nab\n\t5\n9999999999\n-2147483648\n2147483648\n",
     times(13, "n 11")},
};

// Items that are not numbers. Each is read on its own: where the runtime goes on after such an
// error is left to the processor, and the kit always goes on with the next line.
const std::vector<std::string> bad_items = {"1 2 3 abc", "1 2 3 1.5x", "1.5e", "0x10", "0*5", "\"1\"", "+", ".", "e5", "1..5"};

}  // namespace

TEST(ListReader, ReadsAsGfortranDoes) {
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(gfortran_reads(s), kit_reads(s));
  }
  for (std::size_t k = 0; k < bad_items.size(); ++k) {
    const scenario s{"bad", bad_items[k] + "\n", {"r 4"}};
    SCOPED_TRACE(bad_items[k]);
    EXPECT_EQ(gfortran_reads(s), std::vector<std::string>{"bad"});
    EXPECT_EQ(kit_reads(s), std::vector<std::string>{"bad"});
  }
}

TEST(ListReader, NamesTheLineAndTheBadItem) {
  ff::list_reader r("1 2\n\n3 x4 5\n5\n");
  double x[4];
  EXPECT_FALSE(r.read(x));
  EXPECT_EQ(r.status(), ff::read_status::bad_item);
  EXPECT_EQ(r.line(), 3);
  EXPECT_EQ(r.item(), "x4");
  // The next read starts on the next line.
  ASSERT_TRUE(r.read(std::span(x, 1)));
  EXPECT_EQ(r.status(), ff::read_status::ok);
  EXPECT_EQ(x[0], 5.0);

  ff::list_reader e("1\n2\n");
  EXPECT_FALSE(e.read(x));
  EXPECT_EQ(e.status(), ff::read_status::end_of_file);
  EXPECT_EQ(e.line(), 2);
}

TEST(ListReader, ReadsMixedScalarsInOrder) {
  ff::list_reader r("3, 1.5d0\n 7 /\n2.5 4 1\n");
  int n = 0, m = -1;
  double x = 0.0;
  ASSERT_TRUE(r.read_items(n, x, m));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(m, 7);
  // A real where an integer stands is a bad item.
  EXPECT_FALSE(r.read_items(n, x));
  EXPECT_EQ(r.status(), ff::read_status::bad_item);
  EXPECT_EQ(r.item(), "2.5");
}

TEST(FixedFields, BadFieldIsReportedWithItsText) {
  try {
    ff::read_fixed(" 1.2.3 ", 2);
    FAIL() << "no error";
  } catch (const ff::read_error& e) {
    EXPECT_NE(std::string(e.what()).find("\" 1.2.3 \""), std::string::npos);
  }
}
