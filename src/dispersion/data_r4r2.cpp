// r4/r2 ratios from data/d4_r4_over_r2.dat and their square-root factors.
#include "dispersion/data_r4r2.hpp"

#include <cmath>

#include "data/d4_r4_over_r2.hpp"
#include "dispersion/element_table.hpp"

namespace ondal_data_r4r2 {

namespace {
// Derives one factor per element from the raw ratios during static initialization and serves
// lookups from the derived table; a ratio of 8 at Z = 4 would give sqrt(0.5 * 8 * 2) = 2.83.
vorn::farray<double, 1> sqrt_factors() {
  vorn::farray<double, 1> t(118);
  for (int z = 1; z <= 118; ++z) {
    const double sqrt_z = std::sqrt(static_cast<double>(z));
    t(z) = std::sqrt(0.5 * r4_over_r2(z) * sqrt_z);
  }
  return t;
}
}  // namespace

// Defined first because sqrt_factors reads it while the next array is being initialized.
const vorn::farray<double, 1> r4_over_r2 = ondal_element_table::from_values(vorn::data::d4_r4_over_r2);
const vorn::farray<double, 1> sqrt_z_r4_over_r2 = sqrt_factors();

double get_r4r2_val_sym(std::string_view sym) { return ondal_element_table::value_sym(sqrt_z_r4_over_r2, sym); }
double get_r4r2_val_num(int num) { return ondal_element_table::value_num(sqrt_z_r4_over_r2, num); }

}  // namespace ondal_data_r4r2
