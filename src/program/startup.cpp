// Start-up of a run: floating-point mode, clocks, defaults, the parameter directory, the options,
// the one-line control files and the banner.
#ifndef VORN_INSTALLED_PARAMETERS
#define VORN_INSTALLED_PARAMETERS "../share/vorn"
#endif
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/blas_threads.hpp"
#include "common/farray.hpp"
#include "common/fortran_format.hpp"
#include "common/kept_state.hpp"
#include "common/stop.hpp"
#include "common/worker_pool.hpp"
#include "derivatives/molsym.hpp"
#include "driver/bascom.hpp"
#include "driver/input_bounds.hpp"
#include "driver/input_file.hpp"
#include "program/program.hpp"
#include "driver/parcom.hpp"
#include "driver/readl.hpp"
#include "driver/readline.hpp"
#include "driver/refcom.hpp"
#include "driver/timing.hpp"

namespace vorn {

namespace {

// Longest value of the directory variable that is used; a longer one falls back to HOME.
constexpr std::size_t basepath_length = 4096;

// Control-file lines are read with their first 80 characters.
constexpr std::size_t control_line_length = 80;

// The main program's scanner lists. The number list is not cleared between scans: a scan that
// finds fewer numbers leaves the later slots as an earlier scan set them.
farray<double, 1> floats(10);
farray<std::string, 1> str(10);

// Kept across scans within one run; the tests' reset of every record returns the lists to their
// process-start state (common/kept_state.hpp).
[[maybe_unused]] const bool scanner_registered = register_kept_state("main program scanner", [] {
  floats = farray<double, 1>(10);
  str = farray<std::string, 1>(10);
});

struct scan_result {
  int nwords = 0;
  int nnumbers = 0;
};

scan_result scan(std::string_view line) {
  scan_result r;
  readline(line, floats, str, r.nwords, r.nnumbers);
  return r;
}

// The first number of an option's value word; an input error names the option when there is none
// or when it is not finite.
double option_number(std::string_view option, std::string_view value) {
  if (scan(value).nnumbers < 1 || !std::isfinite(floats(1))) {
    input_error(std::string("option ") + std::string(option) + " needs a finite number, got \"" +
                std::string(value.substr(0, control_line_length)) + "\"");
  }
  return floats(1);
}

// Integer part of max(v, 0) for a count option (`what` counts it); a count beyond `bound` is an
// input error, refused before it is made an integer.
int count_option(std::string_view option, double v, int bound, std::string_view what) {
  if (v >= bound + 1.0)
    input_error("option " + std::string(option) + ": " + value_text(v) + " " + std::string(what) +
                " are beyond the bound of " + std::to_string(bound));
  return v > 0.0 ? static_cast<int>(v) : 0;
}

// The first number of a control-file line, checked to lie in the integer range so that its
// integer part (the charge printed and counted, the number of unpaired electrons) is defined.
double control_number(const char* file, const scan_result& r) {
  if (r.nnumbers < 1) input_error(std::string("control file ") + file + " holds no number in its first line");
  if (!(std::abs(floats(1)) < 2147483648.0))
    input_error(std::string("control file ") + file + " holds a number out of range in its first line");
  return floats(1);
}

// Value of an environment variable when it is set, non-empty and fits the directory buffer.
bool usable_env(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  std::string s(v);
  if (s.empty() || s.size() > basepath_length) return false;
  value = s;
  return true;
}

// The first line of a control file (first 80 characters); an input error when it has none.
std::string control_first_line(const std::string& file) {
  input_file in(file, "control file", file_kind::regular);
  std::string line;
  if (!in.getline(line)) input_error("control file " + file + " has no first line");
  if (line.size() > control_line_length) line.resize(control_line_length);
  return line;
}

// The first line of a control file split by the scanner. A value on it that is not finite, and a
// word before its first number ("junk 1", which the scanner would read as 1), are input errors;
// words after the numbers are a comment.
scan_result scan_control_line(const char* file, const char* count) {
  const std::string line = control_first_line(file);
  if (const std::string w = non_finite_word(line); !w.empty())
    input_error(std::string("control file ") + file + " holds a value that is not finite (\"" + w + "\")");
  const scan_result r = scan(line);
  if (r.nnumbers >= 1 && r.nwords >= 1) {
    // The first token, classified as the scanner classifies it.
    const auto b = line.find_first_not_of(" \t");
    const std::string first = line.substr(b, line.find_first_of(" \t", b) - b);
    double value = 0.0;
    std::string word;
    int kind = 0;
    checktype(first.substr(0, token_length), value, word, kind);
    if (kind == 1)
      input_error(std::string("control file ") + file + ": \"" + first +
                  "\" stands before the number; the first line must start with " + count);
  }
  return r;
}

// The first number of a control file's first line as a whole number (a count or a charge, whose
// integer part the run would take).
double whole_number(const char* file, const char* what, const scan_result& r) {
  const double v = control_number(file, r);
  if (v != std::trunc(v))
    input_error(std::string("control file ") + file + ": " + what + " " + value_text(v) + " is not a whole number");
  return v;
}

// How many of the three parameter files the directory of prefix (ending in "/") holds.
int parameter_files_in(const std::string& prefix) {
  int count = 0;
  for (const char* name : {".vorn", ".basisq", ".eeq"}) {
    std::error_code ec;
    count += std::filesystem::exists(prefix + name, ec) ? 1 : 0;
  }
  return count;
}

}  // namespace

std::string installed_parameter_prefix() {
  std::error_code ec;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || binary.empty()) return {};
  return (binary.parent_path() / VORN_INSTALLED_PARAMETERS).lexically_normal().string() + "/";
}

namespace {

void set_parameter_paths(run_settings& rs, const std::string& installed_prefix) {
  std::string prefix;
  if (usable_env("VORNHOME", rs.basepath) || usable_env("HOME", rs.basepath)) {
    auto first = rs.basepath.find_first_not_of(' ');
    prefix = first == std::string::npos ? std::string() : rs.basepath.substr(first);
  } else {
    rs.basepath.clear();
    prefix = ".";
  }
  auto last = prefix.find_last_not_of(' ');
  if (last == std::string::npos) {
    prefix = "./";
  } else {
    prefix.resize(last + 1);
    if (prefix.back() != '/') prefix += '/';
  }
  // A directory that holds none of the three files gives way to the installed copy of the
  // bundled set (share/vorn beside the bin directory of an installed binary, make install).
  if (!installed_prefix.empty() && parameter_files_in(prefix) == 0 && parameter_files_in(installed_prefix) == 3)
    prefix = installed_prefix;
  rs.prefix = prefix;
  rs.bname = prefix + ".basisq";
  rs.hname = prefix + ".eeq";
  rs.pname = prefix + ".vorn";
}

// A word that is not an option is skipped, with a line that says so; a word that names a file is
// most likely a coordinate file given without -c.
void skipped_word(std::string_view word) {
  std::error_code ec;
  const std::filesystem::path path{std::string(word)};
  const bool names_file = std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
  print("\"" + std::string(word) + "\" is not an option and was skipped" +
        (names_file ? "; coordinate files are given with -c" : ""));
}

void parse_options(int argc, char** argv, run_settings& rs) {
  auto value_of = [&](int& i) -> std::string {
    // The word after the option is its value; a missing one reads as blank.
    ++i;
    return i < argc ? std::string(argv[i]) : std::string();
  };
  // A file option without a name would otherwise stop later on a file of blank name.
  auto file_of = [&](int& i, std::string_view option) {
    std::string name = value_of(i);
    if (name.find_first_not_of(' ') == std::string::npos)
      input_error("option " + std::string(option) + " needs a file name");
    return name;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view w(argv[i]);
    if (w == "-p") {
      rs.pname = file_of(i, w);
      print("parameter file:", rs.pname);
    } else if (w == "-c") {
      rs.cname = file_of(i, w);
      print("coord file:", rs.cname);
    } else if (w == "-b") {
      rs.bname = file_of(i, w);
      print("basis file:", rs.bname);
    } else if (w == "-e") {
      rs.hname = file_of(i, w);
      print("eeq file:", rs.hname);
    } else if (w == "-eeq") {
      rs.eeq_only = true;
      print("charge-only mode");
    } else if (w == "-tel") {
      const double t = option_number(w, value_of(i));
      if (t > max_electronic_temperature)
        input_error("option -tel: an electronic temperature of " + value_text(t) + " K is beyond the bound of " +
                    value_text(max_electronic_temperature) + " K");
      bascom::scf_tel = t > 0.0 ? t : 0.0;
      print("electronic temperature (K) set to ", bascom::scf_tel);
    } else if (w == "-diisgen") {
      // A history longer than the most iterations a run may take never fills.
      rs.diisgen = count_option(w, option_number(w, value_of(i)), max_scf_iterations, "generations");
      print("Max diis generations set to ", rs.diisgen);
    } else if (w == "-symthr") {
      const double v = option_number(w, value_of(i));
      rs.symthr = v > 0.0 ? v : 0.0;
      print("numgrad symmetry threshold set to ", rs.symthr);
    } else if (w == "-maxiter") {
      rs.maxiter = count_option(w, option_number(w, value_of(i)), max_scf_iterations, "iterations");
      print("maximum iterations set to ", rs.maxiter);
    } else if (w == "-grad") {
      rs.grad = true;
    } else if (w == "-tmocc") {
      rs.tmocc = true;
    } else if (w == "-fit") {
      rs.fit = true;
    } else if (w == "-hess") {
      rs.hess = true;
    } else if (w == "-raman") {
      refcom::raman = true;
    } else if (w == "-molden") {
      rs.molden = true;
    } else if (w == "-desy") {
      rs.desy = true;
    } else if (w != "-wrwbo") {  // -wrwbo is accepted and changes nothing
      skipped_word(w);
    }
  }
}

void read_control_files(run_settings& rs) {
  // The electron count takes the integer parts of the charge and of the unpaired electrons: a
  // fraction would be dropped.
  if (input_exists(".CHRG", "control file"))
    bascom::chrg = whole_number(".CHRG", "the charge", scan_control_line(".CHRG", "the charge"));
  if (input_exists(".UHF", "control file")) {
    const auto r = scan_control_line(".UHF", "the number of unpaired electrons");
    bascom::nopen = static_cast<int>(whole_number(".UHF", "the number of unpaired electrons", r));
    if (bascom::nopen < 0) input_error("control file .UHF: the number of unpaired electrons is negative");
    if (r.nnumbers >= 2) {
      if (!std::isfinite(floats(2))) input_error("control file .UHF holds a level shift that is not finite");
      if (r.nnumbers == 2) {
        if (std::abs(floats(2)) > max_level_shift)
          input_error("control file .UHF, line 1: a level shift of " + value_text(floats(2)) +
                      " Hartree is beyond the bound of " + value_text(max_level_shift) + " Hartree in magnitude");
        bascom::lshift = floats(2);
      }
    }
    bascom::nspin = 2;
  }
  if (input_exists(".GRAD", "control file")) rs.grad = true;
}

void print_banner() {
  const std::string rule(64, '=');
  print(rule);
  print("preliminary Vorn(EEQ BC) version: Tue Aug 12 10:30:12 CEST 2025");
  print("reference: range-separated hybrid density functional, augmented triple-zeta basis");
  print(rule);
}

}  // namespace

void startup(int argc, char** argv, run_settings& rs, std::string_view fit_dir,
             const std::string& installed_prefix) {
  // Denormal results flush to zero and denormal operands read as zero, for the whole run.
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);

  timing(rs.cpu0, rs.wall0);
  // The linear algebra's work buffer is mapped before the run's arrays take the address space.
  claim_blas_buffer();

  refcom::polgrad = false;
  refcom::raman = false;
  bascom::scf_tel = 0.0;
  bascom::lshift = 0.0;
  bascom::nspin = 1;
  molsym::ntrans = 1;
  parcom::omega_fx = 0.0;

  set_parameter_paths(rs, installed_prefix);
  parse_options(argc, argv, rs);
  worker_count();  // a VORN_WORKERS that is not a number of processes stops the run before it starts

  if (rs.fit) {
    const std::string dir(fit_dir);
    rs.bname = dir + ".basisq";
    rs.hname = dir + ".eeq";
    rs.pname = dir + ".vorn";
    print("!!! FIT MODE !!!");
  }

  read_control_files(rs);
  print_banner();
}

void fit_mode_early_end(const run_settings& rs) {
  if (!rs.fit || !input_exists("energy", "energy file")) return;
  input_file in("energy", "energy file", file_kind::regular);
  std::string first, second;
  if (!in.getline(first) || !in.getline(second)) return;
  if (second.size() > control_line_length) second.resize(control_line_length);
  // The checksum is the third number of the second line; a line with fewer would leave a number
  // of an earlier scan in its slot.
  if (scan(second).nnumbers < 3 || !std::isfinite(floats(3)))
    in.fail("holds no parameter checksum (the third number of the line)");
  const double stored = floats(3);
  print(" found energy file. checksum:", stored, refcom::checksum);
  if (std::abs(stored - refcom::checksum) < 1e-10) {
    print("no parameter change => exit");
    print("remove energy to avoid this");
    normal_end(rs);
  }
}

}  // namespace vorn
