// Effective nuclear charges: Z minus the core of the effective core potential of its range.
#include "dispersion/data_zeff.hpp"

#include "dispersion/element_table.hpp"

namespace ondal_data_zeff {

namespace {
// Core size by range of Z: none up to Kr; [Ar]3d10 (28) for Rb..Xe and for the 4f elements
// Ce..Lu; [Kr]4d10 (46) for Cs..La; [Kr]4d10 4f14 (60) for Hf..Rn and for the 5f elements
// Th..Lr; 78 for Fr..Ac; 92 for Rf..Og.
int core_size(int z) {
  if (z <= 36) return 0;
  if (z <= 54) return 28;
  if (z <= 57) return 46;
  if (z <= 71) return 28;
  if (z <= 86) return 60;
  if (z <= 89) return 78;
  if (z <= 103) return 60;
  return 92;
}

vorn::farray<double, 1> charges() {
  vorn::farray<double, 1> t(118);
  for (int z = 1; z <= 118; ++z) t(z) = z - core_size(z);
  return t;
}
}  // namespace

const vorn::farray<double, 1> effective_nuclear_charge = charges();

double get_effective_charge_sym(std::string_view sym) {
  return ondal_element_table::value_sym(effective_nuclear_charge, sym);
}
double get_effective_charge_num(int num) { return ondal_element_table::value_num(effective_nuclear_charge, num); }

}  // namespace ondal_data_zeff
