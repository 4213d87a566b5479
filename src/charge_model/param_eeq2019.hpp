// The EEQ-2019 parameter set of the charge model for H to Rn: electronegativity, chemical
// hardness, coordination-number coefficient and charge-width radius per element (atomic units),
// with lookups by atomic number and by element symbol.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace quorvane_param_eeq2019 {

using vorn::farray;

// (86) each, indexed by the atomic number 1 (H) .. 86 (Rn); Ce-Lu (58-71) share one row.
// Filled when the program loads; the lookups below do not depend on that.
extern const farray<double, 1> eeq_chi;  // electronegativity, Hartree
extern const farray<double, 1> eeq_eta;  // chemical hardness, Hartree
extern const farray<double, 1> eeq_kcn;  // coefficient of the coordination-number term, Hartree
extern const farray<double, 1> eeq_rad;  // charge-width radius, Bohr

// Table entry Z for 1 <= Z <= 86, otherwise -1.0.
double get_eeq_chi_num(int number);
double get_eeq_eta_num(int number);
double get_eeq_kcn_num(int number);
double get_eeq_rad_num(int number);

// The lookup by number of the symbol's atomic number (zavo_io_symbols::symbol_to_number: case
// folded, non-letters skipped, "D" and "T" are hydrogen, an unknown symbol gives -1.0).
double get_eeq_chi_sym(std::string_view symbol);
double get_eeq_eta_sym(std::string_view symbol);
double get_eeq_kcn_sym(std::string_view symbol);
double get_eeq_rad_sym(std::string_view symbol);

}  // namespace quorvane_param_eeq2019
