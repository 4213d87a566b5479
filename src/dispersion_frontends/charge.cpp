// EEQ-2019 charges for the dispersion drivers.
#include "dispersion_frontends/charge.hpp"

#include <stdexcept>
#include <string>

#include "charge_model/data_covrad.hpp"
#include "charge_model/model.hpp"
#include "charge_model/ncoord.hpp"
#include "charge_model/param.hpp"
#include "dispersion_frontends/structure_checks.hpp"

namespace ondal_charge {

namespace {
// Solves the charge model for one structure in a fixed order. Unsupported input is rejected first,
// then the model, the lattice translations and the radii are set up, and the coordination numbers
// are summed, capped and handed to the solver. Their derivative arrays take the same path, but
// only when both derivative outputs are requested.
constexpr double cn_cutoff = 25.0;  // Bohr, translations and coordination-number sum
constexpr double cn_max = 8.0;      // cap of the coordination numbers of the charge model
}  // namespace

void get_charges(const zavo_io_structure::structure_type& mol, vorn::farray<double, 1>& qvec,
                 vorn::farray<double, 3>* dqdr, vorn::farray<double, 3>* dqdL) {
  ondal_structure_checks::require_molecule_or_cell(mol);
  ondal_structure_checks::require_eeq_elements(mol);
  const int n = mol.atom_count;
  const bool derivatives = dqdr && dqdL;

  quorvane_model::qorv_model_type model;
  quorvane_param::new_eeq2019_model(mol, model);

  vorn::farray<double, 2> trans;
  ondal_structure_checks::lattice_points(mol, cn_cutoff, trans);

  // Radii are held per species, so atoms sharing a species share one lookup.
  vorn::farray<double, 1> rcov(mol.species_count);
  for (int s = 1; s <= mol.species_count; ++s)
    rcov(s) = quorvane_data_covrad::get_covalent_rad_num(mol.species_number(s));

  vorn::farray<double, 1> cn(n);
  vorn::farray<double, 3> dcndr, dcndL;
  if (derivatives) {
    dcndr.allocate(3, n, n);
    dcndL.allocate(3, 3, n);
    quorvane_ncoord::ncoord_derf(mol, trans, cn_cutoff, rcov, cn, dcndr, dcndL);
    // The cap also rewrites the derivative arrays, because the solver needs derivatives of the
    // capped numbers, not of the raw sums.
    quorvane_ncoord::cut_coordination_number(cn_max, cn, &dcndr, &dcndL);
  } else {
    quorvane_ncoord::ncoord_erf(mol, trans, cn_cutoff, rcov, cn);
    quorvane_ncoord::cut_coordination_number(cn_max, cn);
  }

  qvec.allocate(n);
  if (derivatives) {
    dqdr->allocate(3, n, n);
    dqdL->allocate(3, 3, n);
  }
  int status = 0;
  model.solve(mol, cn, derivatives ? &dcndr : nullptr, derivatives ? &dcndL : nullptr, nullptr, nullptr, nullptr,
              &qvec, derivatives ? dqdr : nullptr, derivatives ? dqdL : nullptr, &status);
  // The outputs are already resized at this point, so after a throw the caller's earlier contents
  // are gone.
  if (status != 0)
    throw std::runtime_error("EEQ charges: the charge equations could not be solved (status " +
                             std::to_string(status) + ")");
}

}  // namespace ondal_charge
