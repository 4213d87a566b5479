// Plain-text reports of the charge model: the per-species parameters, the per-atom electrostatic
// properties (coordination number, charge, effective electronegativity) and the results
// (electrostatic energy, gradient and virial). Atomic units unless a column label says otherwise.
#pragma once

#include <ostream>

#include "charge_model/model.hpp"

namespace quorvane_output {

using vorn::farray;
using structure_type = zavo_io_structure::structure_type;

// One line per species: Z, symbol, chi, kcn, the molecular diagonal eta + sqrt(2/pi)/rad, and rad
// in Angstrom.
void write_ascii_model(std::ostream& unit, const structure_type& mol, const quorvane_model::qorv_model_type& model);

// One line per atom: index, Z, symbol, cn, q and the effective electronegativity chi - kcn sqrt(cn).
void write_ascii_properties(std::ostream& unit, const structure_type& mol,
                            const quorvane_model::qorv_model_type& model, const farray<double, 1>& cn,
                            const farray<double, 1>& qvec);

// The total electrostatic energy; with both gradient (3, n) and sigma (3, 3) given also the gradient
// norm, the gradient table and the virial.
void write_ascii_results(std::ostream& unit, const structure_type& mol, const farray<double, 1>& energy,
                         const farray<double, 2>* gradient = nullptr, const farray<double, 2>* sigma = nullptr);

}  // namespace quorvane_output
