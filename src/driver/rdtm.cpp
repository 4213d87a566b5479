// Reference data of the directory "TZ" in Turbomole format (rdtm: read Turbomole): energy, dipole,
// polarizability, gradient, Hessian, their derivatives and the shell populations.
#include "driver/rdtm.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "data/core_electrons.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/input_file.hpp"
#include "driver/readl.hpp"
#include "driver/refcom.hpp"

namespace vorn {

namespace {

bool exists(const char* name) { return input_exists(name, "reference file"); }

// A reference file is opened as a regular file only.
struct reference_file : input_file {
  reference_file(std::string_view name, std::string_view what = "reference file")
      : input_file(name, what, file_kind::regular) {}
};

// Every number of a text line (readl); a value that is not finite, written as a number or as a
// word ("nan", "Inf", which readl would skip, taking the next number in its place), stops the run
// naming the file and line.
void read_numbers(const input_file& f, const std::string& line, farray<double, 1>& v, int& count) {
  if (const std::string w = non_finite_word(line); !w.empty())
    f.fail("a value that is not a finite number (\"" + w + "\")");
  readl(line, v, count);
  f.require_finite(std::span<const double>(&v(1), static_cast<std::size_t>(count)));
}

bool contains(const std::string& line, const char* key) { return line.find(key) != std::string::npos; }

// The next line as its first 255 characters; stops naming the file at its end.
std::string next_line(input_file& f, const char* where) {
  std::string line;
  if (!f.getline(line)) stop(f.name() + " ends " + where);
  return fixed_text(line, 255);
}

void read_control() {
  reference_file f("TZ/control");
  print("reading energy/gradient/dipole from ", "TZ/control");
  farray<double, 1> v(10);
  int count = 0;
  std::string raw;
  bool energy = false;
  while (f.getline(raw)) {
    std::string line = fixed_text(raw, 255);
    // A keyword that takes a value line leaves that line to the keywords below it.
    auto value_line = [&]() {
      if (!f.getline(raw)) return false;
      line = fixed_text(raw, 255);
      read_numbers(f, line, v, count);
      return true;
    };
    if (contains(line, "$atoms")) refcom::orca = false;
    if (contains(line, "subenergy")) {
      if (!value_line()) break;
      if (count >= 3) refcom::etot_ref = v(1), energy = true;
    }
    if (contains(line, "$dipole")) {
      if (!value_line()) break;
      if (count >= 3)
        for (int k = 1; k <= 3; ++k) refcom::dip_ref(k) = v(k);
    }
    if (contains(line, "$electronic polarizability")) {
      // Lower triangle row by row: xx; yx, yy; zx, zy, zz.
      double a[6] = {};
      for (auto [first, len] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{3, 3}})
        if (!f.read_record(std::span<double>(a + first, len))) f.fail("the file ends inside the polarizability");
      for (int k = 1; k <= 6; ++k) refcom::alp_ref(k) = a[k - 1];
      line = fixed_text(f.last_line(), 255);
    }
    if (contains(line, "$charge from")) {
      if (!value_line()) break;
      const double q = count >= 1 ? v(1) : 0.0;
      if (std::abs(q - bascom::chrg) > 0.1) stop("TZ charge inconsistency");
    }
  }
  // A reference set without its energy would enter the fit as an energy of 0.
  if (!energy) stop(f.name() + " holds no reference energy (a \"subenergy\" line followed by its values)");
}

void read_dipgrad(int m) {
  reference_file f("TZ/dipgrad");
  std::string line;
  f.getline(line);
  for (int k = 1; k <= m; ++k) {
    double d[3] = {};
    if (!f.read_record(d)) f.fail("the file ends before the derivatives of all " + std::to_string(m) + " displacements");
    for (int c = 1; c <= 3; ++c) refcom::dipd_ref(c, k) = d[c - 1];
  }
}

void read_polgrad(int m) {
  using refcom::alpd_ref;
  // Without a Hessian nothing has created the array yet.
  if (!alpd_ref.allocated() || alpd_ref.extent(2) != m) alpd_ref.allocate(6, m);
  reference_file f("TZ/polgrad");
  std::string line;
  next_line(f, "before its data"), next_line(f, "before its data");
  for (int c = 1; c <= 6; ++c) {
    next_line(f, "before all six components");
    for (int k = 1; k <= m; k += 3) {
      line = next_line(f, "inside a component");
      for (int j = 0; j < 3 && k + j <= m; ++j) {
        double v = 0.0;
        if (!read_fixed_field(std::string_view(line).substr(static_cast<std::size_t>(22 * j), 22), 0, v))
          f.fail("not a number in field " + std::to_string(j + 1));
        alpd_ref(c, k + j) = v;
      }
    }
  }
}

// Reads one block of per-atom shell populations after its header line into psh_ref(:, :, spin).
// Returns false when an atom line holds no number (the end of an unpaired-density block).
bool read_population_block(input_file& f, int spin, bool clamp_f, bool merge_hydrogen, bool stop_on_empty) {
  using refcom::psh_ref;
  farray<double, 1> v(10);
  int count = 0;
  next_line(f, "inside a population block"), next_line(f, "inside a population block");
  for (int i = 1; i <= bascom::n; ++i) {
    const std::string line = next_line(f, "inside a population block");
    read_numbers(f, line, v, count);
    if (count == 0 && stop_on_empty) return false;
    const int z = bascom::at(i);
    const int s = bascom::bas_nsh(z);
    // Index and charge come first; the slot after the last number reads as 0.
    if (count + 1 < s + 2) f.fail("too few shell populations for atom " + std::to_string(i));
    ensure_slots(v, s + 2);
    for (int k = 1; k <= s; ++k) psh_ref(k, i, spin) = v(k + 2);
    if (clamp_f) psh_ref(4, i, spin) = std::max(psh_ref(4, i, spin), 0.0);
    if (merge_hydrogen && z == 1) psh_ref(1, i, spin) += psh_ref(2, i, spin), psh_ref(2, i, spin) = 0.0;
  }
  return true;
}

// The population reader shared by rdpoptz and rdpop.
void read_populations(std::string_view fname, bool clamp_f, bool merge_hydrogen, bool orbital_energies) {
  reference_file f(fname, "population file");
  std::string raw;
  farray<double, 1> v(10);
  int count = 0;
  while (f.getline(raw)) {
    std::string line = fixed_text(raw, 255);
    if (orbital_energies && (contains(line, " HOMO         :") || contains(line, " LUMO         :"))) {
      read_numbers(f, line, v, count);
      refcom::eps_ref(contains(line, " HOMO         :") ? 1 : 2) = v(1);
    }
    if (contains(line, "atomic populations from total density:")) {
      read_population_block(f, 1, clamp_f, merge_hydrogen, false);
      line = fixed_text(f.last_line(), 255);
    }
    if (contains(line, "Unpaired electrons from D(alpha)-D(beta)"))
      if (!read_population_block(f, 2, clamp_f, merge_hydrogen, true)) return;
  }
}

}  // namespace

void rdtmgrad() {
  const int n = bascom::n;
  refcom::grad_ref.allocate(3, n);
  print("reading reference (TM) grad ...");
  reference_file f("TZ/gradient");
  std::string line;
  if (!f.getline(line)) return;
  refcom::gref = true;
  farray<double, 2> xyz(3, n);
  int cycles = 0;
  while (f.getline(line) && !contains(line, "$end")) {
    for (int i = 1; i <= n; ++i) {
      double x[3] = {};
      if (!f.read_record(x)) f.fail("the file ends inside a gradient cycle");
      for (int k = 1; k <= 3; ++k) xyz(k, i) = x[k - 1];
    }
    for (int i = 1; i <= n; ++i) {
      double g[3] = {};
      if (!f.read_record(g)) f.fail("the file ends inside a gradient cycle");
      for (int k = 1; k <= 3; ++k) refcom::grad_ref(k, i) = g[k - 1];
    }
    ++cycles;
  }
  if (cycles == 0) stop("TZ/gradient holds no gradient cycle");
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k)
      if (std::abs(xyz(k, i) - bascom::xyz(k, i)) > 1e-8) stop("inconsistent coordinates in gradient and coord");
}

namespace {

// Whether the five-column label of a "$hessian" line names row `row` and line `line` of that row:
// the row in two columns (modulo 100, as Turbomole writes it) and the line in three (" 1  1",
// " 0  2" for row 100), or both run together where the line number fills its field. A blank label
// names nothing and passes.
bool hessian_label_fits(std::string_view label, int row, int line) {
  std::vector<std::string_view> items;
  for (std::size_t b = 0; (b = label.find_first_not_of(' ', b)) != std::string_view::npos;) {
    const std::size_t e = std::min(label.find(' ', b), label.size());
    items.push_back(label.substr(b, e - b));
    b = e;
  }
  if (items.empty()) return true;
  const std::string l = std::to_string(line);
  for (const int r : {row, row % 100}) {
    const std::string rs = std::to_string(r);
    if (items.size() == 1 ? items[0] == rs + l : items.size() == 2 && items[0] == rs && items[1] == l) return true;
  }
  return false;
}

}  // namespace

void rdhess(int m, farray<double, 2>& h, std::string_view fname) {
  reference_file f(fname, "Hessian file");
  std::string line;
  do {
    if (!f.getline(line)) f.fail("no $hessian block");
  } while (!contains(fixed_text(line, 80), "$hessian"));
  // Rows are read by position, so each line's label is compared with the row and line it must be:
  // a line missing or out of place would shift every later value.
  for (int i = 1; i <= m; ++i) {
    for (int j0 = 1, k = 1; j0 <= m; j0 += 5, ++k) {
      if (!f.getline(line)) f.fail("the file ends inside the Hessian");
      const std::string text = fixed_text(line, 80);
      if (!hessian_label_fits(std::string_view(text).substr(0, 5), i, k))
        f.fail("the label '" + text.substr(0, 5) + "' is not that of row " + std::to_string(i) + ", line " +
               std::to_string(k) + " of the Hessian (a line is missing or out of place)");
      for (int j = j0; j < j0 + 5 && j <= m; ++j) {
        const auto field = std::string_view(text).substr(static_cast<std::size_t>(5 + 15 * (j - j0)), 15);
        if (field.find_first_not_of(' ') == std::string_view::npos)
          f.fail("no value in column " + std::to_string(j) + " of row " + std::to_string(i));
        if (!read_fixed_field(field, 10, h(i, j))) f.fail("not a number in column " + std::to_string(j));
      }
    }
  }
}

void rdpoptz(std::string_view fname) { read_populations(fname, true, false, false); }

int core_electrons(int z, int l, bool f_in_core) {
  // Electrons of each angular momentum in the noble-gas cores He, Ne, Ar, Kr, Xe, Rn.
  static constexpr int gas_z[] = {2, 10, 18, 36, 54, 86};
  // data/core_electrons.dat: one row of s, p, d, f counts per core.
  static_assert(vorn::data::core_electrons_size == 6 * 4);
  auto gas_count = [](int g, int shell_l) { return vorn::data::core_electrons[4 * g + shell_l]; };
  if (l < 0 || l > 3) return 0;
  int core = 0;
  for (int g = 5; g >= 0; --g)
    if (z > gas_z[g]) {
      core = gas_count(g, l);
      break;
    }
  // Filled inner shells below the valence shell: 3d of Ga-Kr, 4d of In-Xe, 4f of Hf-Rn, 5d of Tl-Rn.
  if (l == 2 && ((z >= 31 && z <= 36) || (z >= 49 && z <= 54) || (z >= 81 && z <= 86))) core += 10;
  if (l == 3 && z >= 72 && z <= 86) core += 14;
  if (l == 3 && f_in_core && z >= 58 && z <= 71) core += z - 57;
  return core;
}

void rdpop(std::string_view fname, bool f_in_core, double& valence_excess) {
  using refcom::psh_ref;
  read_populations(fname, false, true, true);
  valence_excess = 0.0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) psh_ref(k, i, 1) -= core_electrons(z, bascom::bas_lsh(k, z), f_in_core);
    valence_excess += com::valel(z) - (psh_ref(1, i, 1) + psh_ref(2, i, 1) + psh_ref(3, i, 1) + psh_ref(4, i, 1));
  }
}

void rdtm() {
  refcom::rdref = refcom::gref = refcom::href = refcom::tmpop = false;
  refcom::orca = true;
  refcom::etot_ref = 0.0;
  refcom::dip_ref.fill(0.0), refcom::alp_ref.fill(0.0), refcom::eps_ref.fill(0.0), refcom::psh_ref.fill(0.0);
  if (!exists("TZ/control")) return;
  refcom::rdref = true;
  read_control();

  const int m = 3 * bascom::n;
  if (exists("TZ/gradient")) rdtmgrad();
  if (exists("TZ/hessian")) {
    refcom::href = true;
    refcom::hess_ref.allocate(m, m), refcom::dipd_ref.allocate(3, m), refcom::alpd_ref.allocate(6, m);
    rdhess(m, refcom::hess_ref, "TZ/hessian");
    if (exists("TZ/dipgrad")) read_dipgrad(m);
  }
  if (exists("TZ/polgrad")) {
    refcom::raman = true;
    read_polgrad(m);
  }
  if (exists("TZ/scf.out")) rdpoptz("TZ/scf.out");
}

}  // namespace vorn
