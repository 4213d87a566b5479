// Covalent radii from the Angstrom table data/d4_covrad_2009.dat.
#include "dispersion/data_covrad.hpp"

#include "data/d4_covrad_2009.hpp"
#include "dispersion/element_table.hpp"

namespace ondal_data_covrad {

namespace {
// Builds two radius tables in Bohr during static initialization, the second computed from the
// first, and answers lookups by symbol or number from the scaled one only.
constexpr double bohr_per_angstrom = 1.8897257107723406;

vorn::farray<double, 1> radii_2009() {
  auto t = ondal_element_table::from_values(vorn::data::d4_covrad_2009);
  for (auto& r : t) r *= bohr_per_angstrom;
  return t;
}

vorn::farray<double, 1> radii_cn() {
  vorn::farray<double, 1> t(118);
  constexpr double four_thirds = 4.0 / 3.0;
  for (int z = 1; z <= 118; ++z) t(z) = four_thirds * covalent_rad_2009(z);
  return t;
}
}  // namespace

// Must stay defined before covalent_rad_d3: initialization follows the order of definition within
// this file, and radii_cn reads this array.
const vorn::farray<double, 1> covalent_rad_2009 = radii_2009();
const vorn::farray<double, 1> covalent_rad_d3 = radii_cn();

double get_covalent_rad_sym(std::string_view sym) { return ondal_element_table::value_sym(covalent_rad_d3, sym); }
double get_covalent_rad_num(int num) { return ondal_element_table::value_num(covalent_rad_d3, num); }

}  // namespace ondal_data_covrad
