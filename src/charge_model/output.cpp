// Plain-text reports of the charge model, in fixed-width Fortran fields.
#include "charge_model/output.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"

namespace quorvane_output {

namespace ff = vorn::ff;

namespace {

// Builds each report line as a string of fixed-width fields and sends it to the stream with a
// newline. The three writers are independent of each other and keep no state; coordination
// numbers, charges, energies and derivatives arrive already computed. Shared helpers produce the
// leading atom columns and the matching table heads, so a change of width in one has to be
// repeated in the other.
constexpr double sqrt_2_over_pi = 0.7978845608028654;
constexpr double angstrom_per_bohr = 0.5291773267937889;

std::string rule(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

void line(std::ostream& unit, const std::string& text) { unit << text << '\n'; }

// Index, Z and symbol of an atom: I6, 1X, I4, 1X, A4.
std::string atom_columns(const structure_type& mol, int i) {
  // Atomic number and symbol are stored per species, so the atom index is first mapped to its
  // species.
  const int s = mol.species_index(i);
  return ff::I(i, 6) + ff::X(1) + ff::I(mol.species_number(s), 4) + ff::X(1) + ff::A(mol.species_symbol(s), 4);
}

// The heads of the per-atom tables: A6 "#", 1X, A4 "Z", 5X, then 1X and A10 for each label.
std::string atom_header(std::initializer_list<const char*> labels) {
  // These fields fill 6 + 1 + 4 + 5 = 16 columns, the same as atom_columns, and each label adds
  // 11, the width of one value in the rows below.
  std::string h = ff::A("#", 6) + ff::X(1) + ff::A("Z", 4) + ff::X(5);
  for (const char* label : labels) h += ff::X(1) + ff::A(label, 10);
  return h;
}

// "label:" padded with blanks to column 24, then the value as ES20.13 and the unit.
std::string total_line(const char* label, double value, const char* unit_name) {
  std::string t = std::string(label) + ":";
  // The resize pads short labels but would also cut long ones: "Electrostatic energy:" has 21
  // characters and gains 3 blanks, while a label of more than 23 would lose its end.
  t.resize(24, ' ');
  return t + ff::ES(value, 20, 13) + ff::X(1) + unit_name;
}

}  // namespace

void write_ascii_model(std::ostream& unit, const structure_type& mol, const quorvane_model::qorv_model_type& model) {
  line(unit, "Charge model parameter:");
  // A row takes 9 columns for the species and 4 x 11 for the values, 53 in all, so the rule is one
  // column wider.
  line(unit, rule(54));
  std::string head = ff::A("Z", 4) + ff::X(5);
  for (const char* label : {"chi/Eh", "kcn/Eh", "eta/Eh", "rad/AA"}) head += ff::X(1) + ff::A(label, 10);
  line(unit, head);
  line(unit, rule(54));
  for (int s = 1; s <= mol.species_count; ++s) {
    std::string l = ff::I(mol.species_number(s), 4) + ff::X(1) + ff::A(mol.species_symbol(s), 4);
    // The order must follow the labels in the head. A species without parameters, with -1.0 in
    // every field, shows -1.0 - 0.7979 = -1.7979 as eta and -0.5292 as the radius.
    for (double v : {model.chi(s), model.kcn(s), model.eta(s) + sqrt_2_over_pi / model.rad(s),
                     model.rad(s) * angstrom_per_bohr})
      l += ff::X(1) + ff::F(v, 10, 4);
    line(unit, l);
  }
  line(unit, rule(54));
  line(unit, "");
}

void write_ascii_properties(std::ostream& unit, const structure_type& mol,
                            const quorvane_model::qorv_model_type& model, const farray<double, 1>& cn,
                            const farray<double, 1>& qvec) {
  line(unit, "Electrostatic properties (in atomic units):");
  line(unit, rule(50));
  line(unit, atom_header({"CN", "q", "chi"}));
  line(unit, rule(50));
  for (int i = 1; i <= mol.atom_count; ++i) {
    const int s = mol.species_index(i);
    // The square root below needs cn(i) to be non-negative, otherwise the last column becomes NaN.
    // With chi = 1.2, kcn = 0.1 and cn = 4 it shows 1.0.
    std::string l = atom_columns(mol, i);
    // chi - kcn sqrt(cn): the effective electronegativity
    for (double v : {cn(i), qvec(i), model.chi(s) - model.kcn(s) * std::sqrt(cn(i))}) l += ff::X(1) + ff::F(v, 10, 4);
    line(unit, l);
  }
  line(unit, rule(50));
  line(unit, "");
}

void write_ascii_results(std::ostream& unit, const structure_type& mol, const farray<double, 1>& energy,
                         const farray<double, 2>* gradient, const farray<double, 2>* sigma) {
  double total = 0.0;
  for (double e : energy) total += e;
  line(unit, total_line("Electrostatic energy", total, "Eh"));
  line(unit, "");
  // One array without the other is ignored, and the report ends after the energy.
  if (!gradient || !sigma) return;

  double norm2 = 0.0;
  // The sum runs over all 3n components, so the norm is that of the whole gradient and not a
  // per-atom value.
  for (double g : *gradient) norm2 += g * g;
  line(unit, total_line("Gradient norm", std::sqrt(norm2), "Eh/a0"));
  line(unit, rule(50));
  line(unit, atom_header({"dE/dx", "dE/dy", "dE/dz"}));
  line(unit, rule(50));
  for (int i = 1; i <= mol.atom_count; ++i) {
    std::string l = atom_columns(mol, i);
    // No separate blank is needed: a value such as -1.234E-02 takes 10 of the 11 columns, which
    // keeps it under its label.
    for (int k = 1; k <= 3; ++k) l += ff::ES((*gradient)(k, i), 11, 3);
    line(unit, l);
  }
  line(unit, rule(50));
  line(unit, "");
  line(unit, "Virial:");
  line(unit, rule(50));
  std::string head = ff::A("component", 15) + ff::X(1);
  for (const char* label : {"x", "y", "z"}) head += ff::X(1) + ff::A(label, 10);
  line(unit, head);
  line(unit, rule(50));
  for (int k = 1; k <= 3; ++k) {
    // The string is indexed from 0 while k starts at 1. The widths 7 + 4 + 5 give the same
    // 16-column offset as the head.
    std::string l = ff::X(7) + ff::A(std::string(1, "xyz"[k - 1]), 4) + ff::X(5);
    // The second index of sigma selects the printed row and the first runs across the columns.
    for (int m = 1; m <= 3; ++m) l += ff::ES((*sigma)(m, k), 11, 3);
    line(unit, l);
  }
  line(unit, rule(50));
  line(unit, "");
}

}  // namespace quorvane_output
