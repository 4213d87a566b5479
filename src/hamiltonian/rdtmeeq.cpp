// Reference atomic charges and dipole for the parametrisation of the charge model.
#include "hamiltonian/rdtmeeq.hpp"

#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "common/farray.hpp"
#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/input_file.hpp"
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

// Stops the run naming the file and line when the value taken from it is not finite.
void require_finite(const input_file& in, const double& value) { in.require_finite(std::span<const double>(&value, 1)); }

// Charges of the atoms in order, the last number of each line.
void read_multiwfn_charges(input_file& in, double& qsum) {
  farray<double, 1> v(20);
  std::string raw;
  for (int i = 1; i <= bascom::n; ++i) {
    if (!in.getline(raw)) break;
    int count = 0;
    readl(fixed_text(raw, 128), v, count);
    if (count == 0) break;
    require_finite(in, v(count));
    refcom::q_ref(i) = v(count);
    qsum += refcom::q_ref(i);
  }
}

// Every block of atomic populations, the second number of each atom line.
void read_population_blocks(input_file& in, double& qsum) {
  farray<double, 1> v(20);
  std::string raw;
  while (in.getline(raw)) {
    if (!contains(raw, pop_block)) continue;
    const int block_line = in.line_number();
    for (int skip = 0; skip < 2; ++skip)
      if (!in.getline(raw))
        stop(std::string(pop_file) + ": the population block of line " + std::to_string(block_line) +
             " ends before its atom lines");
    for (int i = 1; i <= bascom::n; ++i) {
      const std::string where = std::string(pop_file) + ", population block of line " + std::to_string(block_line) +
                                ", atom " + std::to_string(i);
      if (!in.getline(raw)) stop(where + ": the file ends before the atom's line");
      int count = 0;
      readl(raw, v, count);
      if (count < 2) stop(where + " (line " + std::to_string(in.line_number()) + "): fewer than two numbers");
      require_finite(in, v(2));
      refcom::q_ref(i) = v(2);
      qsum += refcom::q_ref(i);
    }
  }
}

// The line after "$dipole" in the control file: x, y, z when it holds three numbers.
void read_reference_dipole() {
  if (!input_exists(control_file, "reference file")) return;
  input_file in(control_file, "reference file", file_kind::regular);
  std::string raw;
  while (in.getline(raw)) {
    if (!contains(raw, "$dipole")) continue;
    if (!in.getline(raw)) return;
    farray<double, 1> v(20);
    int count = 0;
    readl(raw, v, count);
    if (count >= 3) {
      in.require_finite(std::span<const double>(&v(1), 3));
      for (int c = 1; c <= 3; ++c) refcom::dip_ref(c) = v(c);
    }
    return;
  }
}

}  // namespace

void rdtmeeq(bool source, double& qsum, bool& ok) {
  ok = true;
  qsum = 0.0;
  const char* name = source ? chg_file : pop_file;
  if (!input_exists(name, "reference charge file")) {
    ok = false;
    return;
  }
  {
    input_file in(name, "reference charge file", file_kind::regular);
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
    // Marker for the fitting work: reference charges that are all zero are suspicious. Created
    // if missing, as touch does: an existing marker keeps its content and gets the current time.
    write_whole_file(".PROBLEM", "", output_file::mode::append);
    ok = false;
  }
}

void writedatazero1() {
  std::error_code ec;
  const fs::path dir = fs::current_path(ec);
  if (ec) stop("cannot determine the working directory: " + ec.message());
  write_whole_file(".data", ff::list(" 0.0 0.0 ", dir.string()) + "\n");
}

}  // namespace vorn
