// Pauling electronegativities from data/d4_pauling_en.dat.
#include "dispersion/data_en.hpp"

#include "data/d4_pauling_en.hpp"
#include "dispersion/element_table.hpp"

namespace ondal_data_en {

// Copies the generated table into a 1-based array during static initialization; both lookups read
// that array, the symbol one after converting to an atomic number.
const vorn::farray<double, 1> pauling_en = ondal_element_table::from_values(vorn::data::d4_pauling_en);

double get_electronegativity_sym(std::string_view sym) { return ondal_element_table::value_sym(pauling_en, sym); }
double get_electronegativity_num(int num) { return ondal_element_table::value_num(pauling_en, num); }

}  // namespace ondal_data_en
