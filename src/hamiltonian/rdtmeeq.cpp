// Reference atomic charges and dipole for the parametrisation of the charge model.
#include "hamiltonian/rdtmeeq.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/farray.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/readl.hpp"
#include "driver/refcom.hpp"

namespace fs = std::filesystem;

namespace vorn {

namespace {

constexpr const char* chg_file = "TZ/multiwfn.chg";
constexpr const char* pop_file = "SZ/pop.out";
constexpr const char* control_file = "TZ/control";
constexpr const char* pop_block = "atomic populations from total density:";

bool contains(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// Charges of the atoms in order, the last number of each line.
void read_multiwfn_charges(std::ifstream& in, double& qsum) {
  farray<double, 1> v(20);
  std::string raw;
  for (int i = 1; i <= bascom::n; ++i) {
    if (!std::getline(in, raw)) break;
    int count = 0;
    readl(fixed_text(raw, 128), v, count);
    if (count == 0) break;
    refcom::q_ref(i) = v(count);
    qsum += refcom::q_ref(i);
  }
}

// Every block of atomic populations, the second number of each atom line.
void read_population_blocks(std::ifstream& in, double& qsum) {
  farray<double, 1> v(20);
  std::string raw;
  long line_no = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    if (!contains(raw, pop_block)) continue;
    const long block_line = line_no;
    for (int skip = 0; skip < 2; ++skip) {
      if (!std::getline(in, raw))
        stop(std::string(pop_file) + ": the population block of line " + std::to_string(block_line) +
             " ends before its atom lines");
      ++line_no;
    }
    for (int i = 1; i <= bascom::n; ++i) {
      const std::string where = std::string(pop_file) + ", population block of line " + std::to_string(block_line) +
                                ", atom " + std::to_string(i);
      if (!std::getline(in, raw)) stop(where + ": the file ends before the atom's line");
      ++line_no;
      int count = 0;
      readl(raw, v, count);
      if (count < 2) stop(where + " (line " + std::to_string(line_no) + "): fewer than two numbers");
      refcom::q_ref(i) = v(2);
      qsum += refcom::q_ref(i);
    }
  }
}

// The line after "$dipole" in the control file: x, y, z when it holds three numbers.
void read_reference_dipole() {
  std::ifstream in(control_file);
  if (!in) return;
  std::string raw;
  while (std::getline(in, raw)) {
    if (!contains(raw, "$dipole")) continue;
    if (!std::getline(in, raw)) return;
    farray<double, 1> v(20);
    int count = 0;
    readl(raw, v, count);
    if (count >= 3)
      for (int c = 1; c <= 3; ++c) refcom::dip_ref(c) = v(c);
    return;
  }
}

}  // namespace

void rdtmeeq(bool source, double& qsum, bool& ok) {
  ok = true;
  qsum = 0.0;
  const char* name = source ? chg_file : pop_file;
  if (!fs::exists(name)) {
    ok = false;
    return;
  }
  {
    std::ifstream in(name);
    if (!in) stop(std::string("cannot open reference charge file ") + name);
    if (source) read_multiwfn_charges(in, qsum);
    else read_population_blocks(in, qsum);
  }
  read_reference_dipole();

  bool all_zero = true;
  for (int i = 1; i <= bascom::n; ++i) {
    if (std::abs(refcom::q_ref(i)) > 3.0) ok = false;
    if (!(std::abs(refcom::q_ref(i)) < 1e-6)) all_zero = false;
  }
  if (bascom::n > 2 && all_zero) {
    // Marker for the fitting work: reference charges that are all zero are suspicious.
    // Created if missing and stamped with the current time, as touch does.
    { std::ofstream marker(".PROBLEM", std::ios::app); }
    std::error_code ec;
    fs::last_write_time(".PROBLEM", fs::file_time_type::clock::now(), ec);
    if (ec) stop("cannot create the marker file .PROBLEM: " + ec.message());
    ok = false;
  }
}

void writedatazero1() {
  std::error_code ec;
  const fs::path dir = fs::current_path(ec);
  if (ec) stop("cannot determine the working directory: " + ec.message());
  std::ofstream out(".data", std::ios::trunc);
  out << ff::list(" 0.0 0.0 ", dir.string()) << '\n';
  out.flush();
  if (!out) stop("cannot write .data");
}

}  // namespace vorn
