// Whether displaced geometries keep a set of symmetry operations: the check of one geometry and the
// count of displacement modes that keep the operations read from the file "trans".
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/symmetry_driver.hpp"
#include "derivatives/symtrans.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

using vorn::farray;

namespace {

// Water entered H, O, H in the standard orientation: plane xz, two-fold axis z (Bohr).
farray<double, 2> water_xyz() {
  farray<double, 2> xyz(3, 3);
  const double r[3][3] = {{1.43, 0.0, -0.89}, {0.0, 0.0, 0.22}, {-1.43, 0.0, -0.89}};
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 3; ++c) xyz(c, i) = r[i - 1][c - 1];
  return xyz;
}

farray<int, 1> water_at() {
  farray<int, 1> at(3);
  at(1) = 1, at(2) = 8, at(3) = 1;
  return at;
}

// The four operations of C2v in the standard orientation.
farray<double, 3> c2v_operations(int& ntrans) {
  farray<int, 2> ict(3, 120);
  farray<double, 3> trans(3, 3, 120);
  vorn::symtrans("c2v ", 0.01, water_xyz(), 3, ntrans, ict, trans, water_at());
  return trans;
}

// One record of a sequential unformatted file: its byte count before and after the data (the
// counts given apart from the data's length to write damaged records).
void put_record(std::ofstream& f, const void* data, std::int32_t bytes, std::int32_t head, std::int32_t tail) {
  f.write(reinterpret_cast<const char*>(&head), 4);
  f.write(static_cast<const char*>(data), bytes);
  f.write(reinterpret_cast<const char*>(&tail), 4);
}

void put_record(std::ofstream& f, const void* data, std::int32_t bytes) { put_record(f, data, bytes, bytes, bytes); }

// The file "trans": the operation count, then each operation column by column.
void write_trans(const farray<double, 3>& trans, std::int32_t nt) {
  std::ofstream f("trans", std::ios::binary | std::ios::trunc);
  put_record(f, &nt, 4);
  for (int k = 1; k <= nt; ++k) put_record(f, &trans(1, 1, k), 9 * sizeof(double));
}

// Sends the report stream into `sink` for the guard's lifetime, also when the code under test stops.
class captured_report {
 public:
  explicit captured_report(std::ostream& sink) : old_(vorn::out().rdbuf(sink.rdbuf())) {}
  ~captured_report() { vorn::out().rdbuf(old_); }
  captured_report(const captured_report&) = delete;
  captured_report& operator=(const captured_report&) = delete;

 private:
  std::streambuf* old_;
};

class displaced_symmetry : public vorn_test::scratch_dir {};

}  // namespace

TEST(SymmetryCheck, ImagesMustLieWithinTheThreshold) {
  int nt = 0;
  const auto trans = c2v_operations(nt);
  ASSERT_EQ(nt, 4);
  // Hydrogen 1 moved 0.004 Bohr out of the plane: its mirror image lies 0.008 Bohr from it.
  farray<double, 2> moved = water_xyz();
  moved(2, 1) = 0.004;
  struct row {
    const char* label;
    int ntrans;
    farray<double, 2> xyz;
    double thr;
    bool keeps;
  } rows[] = {
      {"the geometry that gave the operations", 4, water_xyz(), 1e-9, true},
      {"image 0.008 away, threshold 0.01", 4, moved, 0.01, true},
      {"image 0.008 away, threshold 0.005", 4, moved, 0.005, false},
      {"only the identity", 1, moved, 0.0, true},
  };
  for (auto& r : rows) {
    bool keeps = !r.keeps;
    vorn::checksym(r.thr, 3, r.ntrans, trans, r.xyz, keeps);
    EXPECT_EQ(keeps, r.keeps) << r.label;
  }
}

TEST_F(displaced_symmetry, CountsTheModesThatKeepTheOperationsOfTheFile) {
  int nt = 0;
  const auto trans = c2v_operations(nt);
  write_trans(trans, nt);
  // Displacement columns over the nine coordinates (atom-major).
  farray<double, 2> modes(9, 5);
  modes(6, 1) = 1.0;                     // oxygen along the axis: keeps
  modes(1, 2) = 1.0, modes(7, 2) = -1.0;  // symmetric stretch: keeps
  modes(3, 3) = 1.0, modes(9, 3) = -1.0;  // the hydrogens oppositely along the axis: breaks
  modes(4, 4) = 1.0;                     // oxygen off the axis: breaks
  modes(6, 5) = 1.0;                     // keeps, but its value is zero
  farray<double, 1> values(5);
  for (int k = 1; k <= 4; ++k) values(k) = 0.3;
  values(5) = 1e-9;
  farray<int, 1> mask(5);
  for (int k = 1; k <= 5; ++k) mask(k) = 7;
  int count = -1;
  std::ostringstream captured;
  {
    const captured_report report(captured);
    vorn::symmetry(3, 5, water_xyz(), modes, values, mask, count);
  }
  EXPECT_EQ(count, 2);
  const int expect[5] = {1, 1, 0, 0, 0};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(mask(k), expect[k - 1]) << "mode " << k;
  std::istringstream lines(captured.str());
  std::string first, second;
  std::getline(lines, first), std::getline(lines, second);
  EXPECT_EQ(first.substr(0, 31), " Number of symmetry operations ");
  EXPECT_EQ(std::stoi(first.substr(31)), 4);
  EXPECT_EQ(second.substr(0, 31), " Nvar, symmetry restricted     ");
  EXPECT_EQ(std::stoi(second.substr(31)), 2);
}

TEST_F(displaced_symmetry, DamagedFilesStopWithAMessage) {
  farray<double, 2> modes(9, 1);
  farray<double, 1> values(1);
  farray<int, 1> mask(1);
  int count = 0;
  std::ostringstream sink;
  const captured_report report(sink);  // a stop leaves the report stream captured until the end
  const auto call = [&] { vorn::symmetry(3, 1, water_xyz(), modes, values, mask, count); };
  EXPECT_NE(vorn_test::stop_message(call).find("cannot open the symmetry-operation file trans"), std::string::npos);
  int nt = 0;
  const auto trans = c2v_operations(nt);
  const std::int32_t count_record[2] = {4, 0};  // an 8-byte count record: its first 4 bytes are read
  struct row {
    const char* label;
    std::function<void(std::ofstream&)> body;
    const char* message;  // empty: the file is read
  } rows[] = {
      {"four operations announced, two stored", [&](std::ofstream& f) {
         put_record(f, &nt, 4);
         for (int k = 1; k <= 2; ++k) put_record(f, &trans(1, 1, k), 72);
       }, "short or damaged in record 4"},
      {"no operation, not even the identity", [&](std::ofstream& f) {
         const std::int32_t zero = 0;
         put_record(f, &zero, 4);
       }, "holds 0 operations"},
      {"more operations than the largest group", [&](std::ofstream& f) {
         const std::int32_t many = 2000000000;
         put_record(f, &many, 4);
       }, "holds 2000000000 operations"},
      {"byte counts that disagree", [&](std::ofstream& f) {
         put_record(f, &nt, 4);
         for (int k = 1; k <= nt; ++k) put_record(f, &trans(1, 1, k), 72, 72, k == 3 ? 64 : 72);
       }, "short or damaged in record 4"},
      {"a record shorter than its operation", [&](std::ofstream& f) {
         put_record(f, &nt, 4);
         for (int k = 1; k <= nt; ++k) put_record(f, &trans(1, 1, k), k == 2 ? 64 : 72);
       }, "short or damaged in record 3"},
      {"a longer count record", [&](std::ofstream& f) {
         put_record(f, count_record, 8);
         for (int k = 1; k <= nt; ++k) put_record(f, &trans(1, 1, k), 72);
       }, ""},
  };
  for (const auto& r : rows) {
    {
      std::ofstream f("trans", std::ios::binary | std::ios::trunc);
      r.body(f);
    }
    if (*r.message == '\0') {
      call();
      EXPECT_EQ(count, 0) << r.label;  // the one mode has value 0
      continue;
    }
    const std::string m = vorn_test::stop_message(call);
    EXPECT_NE(m.find(r.message), std::string::npos) << r.label << ": " << m;
  }
}
