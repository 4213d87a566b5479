// The EEQ-2019 charge model of a structure's species.
#include "charge_model/param.hpp"

#include "charge_model/param_eeq2019.hpp"

namespace quorvane_param {

// Gathers the four parameters of each species by atomic number and hands them to the model's
// constructor function. The model is built even when a species is unknown.
void new_eeq2019_model(const zavo_io_structure::structure_type& mol, quorvane_model::qorv_model_type& self,
                       int* unknown_species) {
  const int nid = mol.species_count;
  vorn::farray<double, 1> chi(nid), eta(nid), kcn(nid), rad(nid);
  int unknown = 0;
  for (int s = 1; s <= nid; ++s) {
    const int z = mol.species_number(s);
    chi(s) = quorvane_param_eeq2019::get_eeq_chi_num(z);
    eta(s) = quorvane_param_eeq2019::get_eeq_eta_num(z);
    kcn(s) = quorvane_param_eeq2019::get_eeq_kcn_num(z);
    rad(s) = quorvane_param_eeq2019::get_eeq_rad_num(z);
    // Testing for 0 keeps the first hit: atomic numbers 6, 92, 95 give 2.
    if (unknown == 0 && (z < 1 || z > 86)) unknown = s;
  }
  // The radii come before the hardnesses here; all four arrays share one type, so the compiler
  // would not notice a swap.
  quorvane_model::new_qorv_model(self, chi, rad, eta, kcn);
  if (unknown_species) *unknown_species = unknown;
}

}  // namespace quorvane_param
