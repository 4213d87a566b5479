// Text reports, Turbomole gradient files, JSON and tagged records of the D4 front ends.
#include "dispersion_frontends/output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "dispersion/io_math.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/structure_checks.hpp"

namespace ondal_output {

namespace ff = vorn::ff;
using vorn::farray;
using zavo_io_structure::structure_type;

namespace {

constexpr double bohr_angstrom = 0.5291773267937889;      // Angstrom per Bohr
constexpr double hartree_kcal = 627.5094646596983;        // kcal/mol per Hartree
constexpr double pair_threshold = 2.220446049250313e-16;  // 2^-52
constexpr const char* version_string = "3.2.0";

std::string dashes(int n) { return std::string(n, '-'); }

// Species symbol as stored, 4 characters.
std::string symbol4(const structure_type& mol, int species) {
  std::string s = mol.species_symbol(species);
  s.resize(4, ' ');
  return s;
}

// I(6) atom, 1 blank, I(4) atomic number, 1 blank, the 4-character symbol.
std::string atom_label(const structure_type& mol, int atom) {
  const int s = mol.species_index(atom);
  return ff::I(atom, 6) + " " + ff::I(mol.species_number(s), 4) + " " + symbol4(mol, s);
}

// Scientific notation with one digit before the point for machine-readable output: the field's
// width and digits, and the exponent letter kept for three-digit exponents (one column wider).
std::string scientific(double x, int w, int d) {
  std::string s = ff::ES(x, w, d);
  if (std::isfinite(x) && s.find('E') == std::string::npos) s = ff::ES(x, w + 1, d, 3);
  return s;
}

}  // namespace

// ---- text reports -----------------------------------------------------------------------------------

void ascii_atomic_radii(std::ostream& unit, const structure_type& mol, const ondal_model::d4_model& disp) {
  unit << "Atomic data, radii in \u00c5ngstr\u00f6m:\n" << dashes(54) << '\n';
  unit << ff::A("Z", 4) << ff::X(5);
  for (const char* label : {"R(cov)", "r4/r2", "hardness", "EN"}) unit << ' ' << ff::A(label, 10);
  unit << '\n' << dashes(54) << '\n';
  for (int s = 1; s <= mol.species_count; ++s)
    unit << ff::I(mol.species_number(s), 4) << ' ' << symbol4(mol, s) << ' ' << ff::F(disp.rcov(s) * bohr_angstrom, 10, 4)
         << ' ' << ff::F(disp.r4r2(s) * bohr_angstrom, 10, 4) << ' ' << ff::F(disp.eta(s), 10, 4) << ' '
         << ff::F(disp.en(s), 10, 4) << '\n';
  unit << dashes(54) << "\n\n";
}

void ascii_atomic_references(std::ostream& unit, const structure_type& mol, const ondal_model::d4_model& disp) {
  unit << "Atomic reference systems (in atomic units):\n" << dashes(70) << '\n';
  unit << ff::A("Z", 4) << ff::X(5);
  for (int g = 0; g < 2; ++g)
    unit << ff::A("#", 4) << ' ' << ff::A("CN", 7) << ' ' << ff::A("q+Z", 7) << ' ' << ff::A("C6(AA)", 9);
  unit << '\n' << dashes(70) << '\n';
  for (int s = 1; s <= mol.species_count; ++s) {
    unit << ff::I(mol.species_number(s), 4) << ' ' << symbol4(mol, s);
    const int nref = disp.ref(s);
    for (int r = 1; r <= nref; ++r) {
      unit << ff::I(r, 4) << ' ' << ff::F(disp.cn(r, s), 7, 4) << ' ' << ff::F(disp.q(r, s) + disp.zeff(s), 7, 4)
           << ' ' << ff::F(disp.c6(r, r, s, s), 9, 4);
      // two groups to a line, continuation lines aligned under the first group
      if (r % 2 == 0 && r < nref) unit << '\n' << ff::X(9);
    }
    unit << '\n';
  }
  unit << dashes(70) << "\n\n";
}

void ascii_system_properties(std::ostream& unit, const structure_type& mol, const ondal_model::d4_model& disp,
                             const farray<double, 1>& cn, const farray<double, 1>& q, const farray<double, 2>& c6) {
  unit << "Atomic properties (in atomic units):\n" << dashes(61) << '\n';
  unit << ff::A("#", 6) << ' ' << ff::A("Z", 4) << ff::X(5);
  for (const char* label : {"CN", "q", "C6(AA)", "C8(AA)"}) unit << ' ' << ff::A(label, 10);
  unit << '\n' << dashes(61) << '\n';
  for (int a = 1; a <= mol.atom_count; ++a) {
    const int s = mol.species_index(a);
    // C8 = 3 C6 (r4/r2)^2
    const double c8 = 3.0 * c6(a, a) * disp.r4r2(s) * disp.r4r2(s);
    unit << atom_label(mol, a) << ' ' << ff::F(cn(a), 10, 4) << ' ' << ff::F(q(a), 10, 4) << ' '
         << ff::F(c6(a, a), 10, 4) << ' ' << ff::F(c8, 10, 4) << '\n';
  }
  unit << dashes(61) << "\n\n";

  double c6_total = 0.0, c8_total = 0.0;
  for (int a = 1; a <= mol.atom_count; ++a)
    for (int b = 1; b <= mol.atom_count; ++b) {
      c6_total += c6(b, a);
      c8_total += 3.0 * disp.r4r2(mol.species_index(a)) * disp.r4r2(mol.species_index(b)) * c6(b, a);
    }
  unit << "Molecular properties (in atomic units):\n" << dashes(40) << '\n';
  unit << " molecular C6" << ff::X(6) << ff::F(c6_total, 19, 4) << '\n';
  unit << " molecular C8" << ff::X(6) << ff::F(c8_total, 19, 4) << '\n';
  unit << dashes(40) << "\n\n";
}

void ascii_results(std::ostream& unit, const structure_type& mol, double energy, const farray<double, 2>* gradient,
                   const farray<double, 2>* sigma) {
  unit << "Dispersion energy:" << ff::X(6) << ff::ES(energy, 20, 13) << " Eh\n\n";
  if (!gradient || !sigma) return;
  double norm2 = 0.0;
  for (double g : *gradient) norm2 += g * g;
  unit << "Gradient norm:" << ff::X(10) << ff::ES(std::sqrt(norm2), 20, 13) << " Eh/a0\n";
  unit << dashes(50) << '\n' << ff::A("#", 6) << ' ' << ff::A("Z", 4) << ff::X(5);
  for (const char* label : {"dE/dx", "dE/dy", "dE/dz"}) unit << ' ' << ff::A(label, 10);
  unit << '\n' << dashes(50) << '\n';
  for (int a = 1; a <= mol.atom_count; ++a)
    unit << atom_label(mol, a) << ff::ES((*gradient)(1, a), 11, 3) << ff::ES((*gradient)(2, a), 11, 3)
         << ff::ES((*gradient)(3, a), 11, 3) << '\n';
  unit << dashes(50) << "\n\n";
  unit << "Virial:\n" << dashes(50) << '\n' << ff::A("component", 15) << ' ';
  for (const char* label : {"x", "y", "z"}) unit << ' ' << ff::A(label, 10);
  unit << '\n' << dashes(50) << '\n';
  const char* letters[] = {"x", "y", "z"};
  for (int c = 1; c <= 3; ++c)
    unit << ff::X(7) << ff::A(letters[c - 1], 4) << ff::X(5) << ff::ES((*sigma)(1, c), 11, 3)
         << ff::ES((*sigma)(2, c), 11, 3) << ff::ES((*sigma)(3, c), 11, 3) << '\n';
  unit << dashes(50) << "\n\n";
}

namespace {

// " (nnnn%)" of the share e of the total t, rounded half away from zero; asterisks when there is
// no share to give (a zero total, or a share beyond the field).
std::string percent(double e, double t) {
  const double x = 100.0 * e / t;
  if (!std::isfinite(x) || std::abs(x) >= 1e6) return " (****%)";
  const double rounded = std::trunc(x + std::copysign(0.5, x));
  return " (" + ff::I(static_cast<long long>(rounded), 4) + "%)";
}

// The five value fields of a pair or total line, kcal/mol.
std::string pair_fields(double e2, double e3) {
  const double t = e2 + e3;
  return " " + ff::ES(e2 * hartree_kcal, 10, 2) + percent(e2, t) + " " + ff::ES(e3 * hartree_kcal, 10, 2) +
         percent(e3, t) + " " + ff::ES(t * hartree_kcal, 10, 2);
}

}  // namespace

void ascii_pairwise(std::ostream& unit, const structure_type& mol, const farray<double, 2>& pairwise2,
                    const farray<double, 2>& pairwise3) {
  unit << "Pairwise representation of dispersion (in kcal/mol):\n" << dashes(82) << '\n';
  for (int g = 0; g < 2; ++g) unit << ff::A("#", 6) << ' ' << ff::A("Z", 4) << ff::X(5);
  unit << ' ' << ff::A("additive", 10) << ' ' << ff::A("(rel.)", 7) << ' ' << ff::A("non-add.", 10) << ' '
       << ff::A("(rel.)", 7) << ' ' << ff::A("total", 10) << '\n' << dashes(82) << '\n';
  double total2 = 0.0, total3 = 0.0;
  for (int i = 1; i <= mol.atom_count; ++i)
    for (int j = 1; j <= mol.atom_count; ++j) {
      const double e2 = pairwise2(j, i), e3 = pairwise3(j, i);
      total2 += e2;
      total3 += e3;
      if (std::abs(e2 + e3) < pair_threshold) continue;
      unit << atom_label(mol, i) << atom_label(mol, j) << pair_fields(e2, e3) << '\n';
    }
  unit << dashes(82) << '\n' << " total dispersion energy" << ff::X(8) << pair_fields(total2, total3) << '\n';
  unit << dashes(82) << "\n\n";
}

void ascii_damping_param(std::ostream& unit, const ondal_damping::damping_param& param,
                         std::optional<std::string_view> method) {
  if (typeid(param) != typeid(ondal_damping_rational::rational_damping_param)) return;
  const auto& p = static_cast<const ondal_damping_rational::rational_damping_param&>(param);
  unit << "Rational (Becke-Johnson) damping: ";
  if (method) unit << *method << '-';
  unit << (std::abs(p.s9) > 0.0 ? "D4-ATM" : "D4") << '\n' << dashes(21) << '\n';
  const std::pair<const char*, double> rows[] = {{"s6", p.s6}, {"s8", p.s8}, {"s9", p.s9},
                                                 {"a1", p.a1}, {"a2", p.a2}, {"alp", p.alp}};
  for (const auto& [label, value] : rows) unit << ff::A(label, 4) << ff::X(5) << ff::F(value, 10, 4) << '\n';
  unit << dashes(20) << "\n\n";
}

// ---- Turbomole gradient files -----------------------------------------------------------------------

void getline(std::istream& unit, std::string& line, int* stat) {
  line.clear();
  int status = 0;
  char buffer[257];  // pieces of up to 256 characters
  for (;;) {
    unit.get(buffer, sizeof buffer, '\n');
    line.append(buffer, static_cast<std::size_t>(unit.gcount()));
    if (unit.bad()) {
      status = 1;
      break;
    }
    if (unit.eof()) {
      status = -1;
      break;
    }
    if (unit.fail()) unit.clear();  // an empty piece: the next character is the line end
    if (unit.peek() == '\n') {
      unit.get();
      break;
    }
    if (unit.eof()) {
      status = -1;
      break;
    }
  }
  if (stat) *stat = status;
}

namespace {

// A free-format number starting at pos of text: blanks skipped, ended by a blank, a comma or the
// end; D or d accepted as the exponent letter. pos moves past it. False when nothing readable.
bool read_number(std::string_view text, std::size_t& pos, double& value) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != ',') ++pos;
  std::string token(text.substr(start, pos - start));
  if (pos < text.size() && text[pos] == ',') ++pos;
  if (token.empty()) return false;
  for (char& c : token)
    if (c == 'd' || c == 'D') c = 'E';
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size() && std::isfinite(value);
}

bool read_triple(std::string_view text, double (&v)[3]) {
  std::size_t pos = 0;
  for (double& x : v)
    if (!read_number(text, pos, x)) return false;
  return true;
}

// Columns first..last (1-based) of a line, blanks beyond its end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, std::min(line.size(), last) - (first - 1));
}

// What the last cycle of an existing file holds, and where it starts.
struct last_cycle {
  std::vector<std::string> lines;  // the whole file
  std::size_t cycle_line = 0;      // 1-based line of the last "cycle" line
  int cycle = 1;
  double energy = 0.0;
};

// Reads the file whole and finds its last cycle; false when it cannot be read or has no cycle
// after its first line.
bool find_last_cycle(const std::string& file, last_cycle& found) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  int status = 0;
  while (true) {
    getline(in, line, &status);
    if (status > 0) return false;
    if (status < 0 && line.empty()) break;
    found.lines.push_back(line);
    if (line.find("cycle") != std::string::npos) found.cycle_line = found.lines.size();
    if (status < 0) break;
  }
  if (found.cycle_line < 2) return false;
  const std::string& cycle = found.lines[found.cycle_line - 1];
  double number = 0.0;
  std::size_t pos = 0;
  if (!read_number(columns(cycle, 10, 17), pos, number) || number != std::trunc(number)) return false;
  found.cycle = static_cast<int>(number);
  pos = 0;
  return read_number(columns(cycle, 33, 51), pos, found.energy);
}

// The two kinds of gradient file.
struct gradient_file {
  std::string header;      // "$grad" or "$gradlatt"
  std::string norm_label;  // "|dE/dxyz| =" or "|dE/dlatt| ="
};

// Writes text to file whole or not at all (common/output_file.hpp); false on any failure (the
// file then unchanged). The library reports the failure through its status, it does not stop.
bool replace_file(const std::string& file, const std::string& text) {
  try {
    vorn::write_whole_file(file, text);
    return true;
  } catch (const vorn::run_stop&) {
    return false;
  }
}

// D22.13, and for a magnitude below 1e-99 or from 1e100 on, whose exponent has three digits, the
// same field with the exponent letter kept (Fortran's D22.13 drops it: "0.1000000000000-119",
// which neither this file's reader nor Turbomole-style readers take for a number).
std::string gradient_component(double x) {
  std::string s = ff::D(x, 22, 13);
  if (std::isfinite(x) && s.find('D') == std::string::npos) {
    s = ff::E(x, 22, 13, 3);
    std::replace(s.begin(), s.end(), 'E', 'D');
  }
  return s;
}

// The common road of both writers: geometry (3, rows) to compare with the last cycle, gradient
// (3, rows) to add to it, per-row symbols (empty for lattice vectors).
void write_gradient_file(const gradient_file& kind, const std::string& file, double energy,
                         const farray<double, 2>& geometry, const farray<double, 2>& gradient,
                         const std::vector<std::string>& symbols, int& stat) {
  stat = 0;
  const int rows = static_cast<int>(geometry.extent(2));
  farray<double, 2> total(3, rows);
  std::vector<std::string> kept;
  int cycle = 1;
  double stored_energy = 0.0;

  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    last_cycle found;
    if (!find_last_cycle(file, found) || found.cycle_line + 2 * static_cast<std::size_t>(rows) > found.lines.size()) {
      stat = 1;
      return;
    }
    cycle = found.cycle;
    stored_energy = found.energy;
    for (int r = 1; r <= rows; ++r) {
      double v[3];
      if (!read_triple(found.lines[found.cycle_line + r - 1], v)) {
        stat = 1;
        return;
      }
      for (int c = 1; c <= 3; ++c)
        if (std::abs(v[c - 1] - geometry(c, r)) > 1e-8) {
          stat = 1;
          return;
        }
    }
    for (int r = 1; r <= rows; ++r) {
      double v[3];
      if (!read_triple(found.lines[found.cycle_line + rows + r - 1], v)) {
        stat = 1;
        return;
      }
      for (int c = 1; c <= 3; ++c) total(c, r) = v[c - 1];
    }
    kept.assign(found.lines.begin(), found.lines.begin() + static_cast<std::ptrdiff_t>(found.cycle_line - 1));
  } else {
    kept.push_back(kind.header);
  }

  double norm2 = 0.0;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 3; ++c) {
      total(c, r) += gradient(c, r);
      norm2 += total(c, r) * total(c, r);
    }

  std::string text;
  for (const std::string& line : kept) text += line + '\n';
  text += "  cycle = " + ff::I(cycle, 6) + ff::X(4) + "SCF energy =" + ff::F(stored_energy + energy, 18, 11) +
          ff::X(3) + kind.norm_label + ff::F(std::sqrt(norm2), 10, 6) + '\n';
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 3; ++c) text += ff::F(geometry(c, r), 20, 14) + "  ";
    if (!symbols.empty()) text += ff::X(4) + symbols[r - 1];
    text += '\n';
  }
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 3; ++c) text += gradient_component(total(c, r));
    text += '\n';
  }
  text += "$end\n";
  if (!replace_file(file, text)) stat = 1;
}

}  // namespace

void turbomole_gradient(const structure_type& mol, const std::string& file, double energy,
                        const farray<double, 2>& gradient, int& stat) {
  std::vector<std::string> symbols;
  farray<double, 2> xyz(3, mol.atom_count);
  for (int a = 1; a <= mol.atom_count; ++a) {
    symbols.push_back(symbol4(mol, mol.species_index(a)).substr(0, 2));
    for (int c = 1; c <= 3; ++c) xyz(c, a) = mol.xyz(c, a);
  }
  write_gradient_file({"$grad", "|dE/dxyz| ="}, file, energy, xyz, gradient, symbols, stat);
}

void turbomole_gradlatt(const structure_type& mol, const std::string& file, double energy,
                        const farray<double, 2>& sigma, int& stat) {
  stat = 1;
  if (!ondal_structure_checks::regular_lattice(mol.lattice)) return;
  const farray<double, 2> inv = zavo_io_math::matinv_3x3(mol.lattice);
  // lattice gradient of vector i, component k: sum_m sigma(k, m) L^-1(i, m)
  farray<double, 2> glat(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k)
      for (int m = 1; m <= 3; ++m) glat(k, i) += sigma(k, m) * inv(i, m);
  write_gradient_file({"$gradlatt", "|dE/dlatt| ="}, file, energy, mol.lattice, glat, {}, stat);
}

// ---- JSON and tagged records --------------------------------------------------------------------------

namespace {

// A JSON number in the field w.d; null for a value JSON cannot hold.
std::string json_number(double x, int w, int d) {
  if (!std::isfinite(x)) return ff::A("null", w);
  return scientific(x, w, d);
}

std::span<const double> flat(const farray<double, 2>& a) { return {a.data(), static_cast<std::size_t>(a.size())}; }
std::span<const double> flat(const farray<double, 1>& a) { return {a.data(), static_cast<std::size_t>(a.size())}; }

}  // namespace

void write_json_array(std::ostream& unit, std::span<const double> values, std::optional<std::string_view> indentation) {
  unit << '[';
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (indentation) unit << '\n' << *indentation << *indentation;
    unit << json_number(values[k], 23, 16);
    if (k + 1 < values.size()) unit << ',';
  }
  if (indentation) unit << '\n' << *indentation;
  unit << ']';
}

void json_results(std::ostream& unit, std::optional<std::string_view> indentation, std::optional<double> energy,
                  const farray<double, 2>* gradient, const farray<double, 2>* sigma, const farray<double, 1>* cn,
                  const farray<double, 1>* q, const farray<double, 2>* c6, const farray<double, 1>* alpha,
                  const farray<double, 2>* pairwise2, const farray<double, 2>* pairwise3) {
  bool first = true;
  auto key = [&](const char* name) {
    if (!first) unit << ',';
    first = false;
    if (indentation) unit << '\n' << *indentation;
    unit << '"' << name << "\": ";
  };
  auto array = [&](const char* name, std::span<const double> values) {
    key(name);
    write_json_array(unit, values, indentation);
  };
  unit << '{';
  key("version");
  unit << " \"" << version_string << '"';
  if (energy) {
    key("energy");
    unit << ' ' << json_number(*energy, 25, 16);
  }
  if (sigma) array("virial", flat(*sigma));
  if (gradient) array("gradient", flat(*gradient));
  if (cn) array("coordination numbers", flat(*cn));
  if (q) array("partial charges", flat(*q));
  if (c6) array("c6 coefficients", flat(*c6));
  if (alpha) array("polarizibilities", flat(*alpha));
  if (pairwise2) array("additive pairwise energy", flat(*pairwise2));
  if (pairwise3) array("non-additive pairwise energy", flat(*pairwise3));
  if (indentation) unit << '\n';
  unit << "}\n";
}

void tagged_result(std::ostream& unit, std::optional<double> energy, const farray<double, 2>* gradient,
                   const farray<double, 2>* sigma) {
  // name, blanks up to column 19, ":" in column 20, then type, rank and extents
  auto tag = [&](std::string name) {
    name.resize(19, ' ');
    return name + ":real:";
  };
  if (energy) unit << tag("energy") << "0:\n" << scientific(*energy, 24, 16) << '\n';
  if (gradient) {
    unit << tag("gradient") << "2:3," << gradient->extent(2) << '\n';
    for (int a = 1; a <= gradient->extent(2); ++a) {
      for (int c = 1; c <= 3; ++c) unit << scientific((*gradient)(c, a), 24, 16);
      unit << '\n';
    }
  }
  if (sigma) {
    unit << tag("virial") << "2:3,3\n";
    for (int c = 1; c <= 3; ++c) {
      for (int r = 1; r <= 3; ++r) unit << scientific((*sigma)(r, c), 24, 16);
      unit << '\n';
    }
  }
}

}  // namespace ondal_output
