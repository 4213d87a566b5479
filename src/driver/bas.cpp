// The basis file reader (rdbas): blocks of element shells and their primitives into bascom.
#include "driver/bas.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/input_bounds.hpp"
#include "driver/input_file.hpp"
#include "driver/readl.hpp"

namespace vorn {

namespace {

bool has_star(const std::string& line) { return line.find('*') != std::string::npos; }

// Angular momentum named by the lower-case letters of a shell line: the later of s, p, d, f wins;
// -1 when none occurs.
int shell_letter(const std::string& line) {
  int l = -1;
  const char letters[] = {'s', 'p', 'd', 'f'};
  for (int k = 0; k < 4; ++k)
    if (line.find(letters[k]) != std::string::npos) l = k;
  return l;
}

}  // namespace

void rdbas(std::string_view fname) {
  bascom::bas_nsh.fill(0), bascom::bas_lsh.fill(0), bascom::bas_npr.fill(0);
  bascom::bas_ec.fill(0.0), bascom::bas_par.fill(0.0);

  const std::string name = std::string(fname.substr(0, fname.find_last_not_of(' ') + 1));
  if (!input_exists(name, "basis file")) {
    print("Error: Cannot find basis set file '", name, "'.");
    stop("Provide basis file or specify location with -b option. (basis file " + name + ")", 1);
  }
  input_file f(name, "basis file");
  std::string line;
  farray<double, 1> numbers(10);
  int count = 0;
  while (f.getline(line)) {
    // Text lines are taken as their first 80 characters: a "*" further right opens nothing.
    if (!has_star(fixed_text(line, 80))) continue;
    // Block header: Z and the three effective-charge coefficients; missing values read as 0.
    if (!f.getline(line)) break;
    numbers.fill(0.0);
    readl(fixed_text(line, 80), numbers, count);
    ensure_slots(numbers, 4);
    f.require_finite(std::span<const double>(&numbers(1), 4));
    if (!(numbers(1) >= 1.0 && numbers(1) < 104.0)) break;  // Z truncated to an integer must be 1..103
    const int z = static_cast<int>(numbers(1));
    // Coefficients left out would read as zeros: a basis that does not adapt to the charge.
    if (count < 4)
      f.fail("the block header of element " + std::to_string(z) +
             " holds " + std::to_string(count) + " of its four numbers (Z and the effective-charge coefficients b, a, c)");
    static const char* coefficient_name[] = {"b (sqrt(CN))", "a (q^2)", "c (q CN)"};
    for (int k = 1; k <= 3; ++k)
      if (std::abs(numbers(k + 1)) > max_charge_coefficient)
        f.fail("the effective-charge coefficient " + std::string(coefficient_name[k - 1]) + " of " +
               value_text(numbers(k + 1)) + " is beyond the bound of " + value_text(max_charge_coefficient) +
               " in magnitude");
    for (int k = 1; k <= 3; ++k) bascom::bas_par(k, z) = numbers(k + 1);

    bool closed = false;
    while (!closed && f.getline(line)) {
      const std::string text = fixed_text(line, 80);
      if (has_star(text)) {
        closed = true;
        continue;
      }
      readl(text, numbers, count);
      if (count != 1) continue;
      f.require_finite(std::span<const double>(&numbers(1), 1));
      // The count is the number truncated toward zero.
      if (numbers(1) >= 10.0) f.fail("contraction > 9 (recompile -> bascom)");
      // A shell without primitives has no function: its overlap and Hamiltonian would not be finite.
      if (numbers(1) < 1.0) f.fail("a shell of " + value_text(std::trunc(numbers(1))) + " primitives (at least 1)");
      const int nprim = static_cast<int>(numbers(1));
      const int l = shell_letter(text);
      if (l < 0) f.fail("shell line without an angular momentum (s, p, d or f)");
      if (bascom::bas_nsh(z) == 4) f.fail("a fifth shell for element " + std::to_string(z) + " (at most 4)");
      const int ish = ++bascom::bas_nsh(z);
      bascom::bas_lsh(ish, z) = l;
      bascom::bas_npr(ish, z) = nprim;
      for (int p = 1; p <= nprim; ++p) {
        double v[3] = {};
        if (!f.read_record(v)) f.fail("the file ends inside the primitives of a shell");
        if (!(v[0] > 0.0 && v[0] <= max_exponent))
          f.fail("a primitive exponent of " + value_text(v[0]) + " (it must be positive and at most " +
                 value_text(max_exponent) + ")");
        if (std::abs(v[1]) > max_contraction || std::abs(v[2]) > max_contraction)
          f.fail("a contraction coefficient beyond the bound of " + value_text(max_contraction) + " in magnitude");
        for (int k = 0; k < 3; ++k) bascom::bas_ec(k + 1, p, ish, z) = v[k];
        if (std::abs(bascom::bas_ec(3, p, ish, z)) < 1e-6) bascom::bas_ec(3, p, ish, z) = 0.0;
      }
    }
    if (!closed) break;
  }
}

}  // namespace vorn
