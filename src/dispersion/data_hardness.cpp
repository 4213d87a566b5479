// Chemical hardness from data/d4_chemical_hardness.dat.
#include "dispersion/data_hardness.hpp"

#include "data/d4_chemical_hardness.hpp"
#include "dispersion/element_table.hpp"

namespace ondal_data_hardness {

// Fills the array once during static initialization from the generated table, which must hold
// exactly 118 values to compile; lookups by symbol or number then only read it.
const vorn::farray<double, 1> chemical_hardness = ondal_element_table::from_values(vorn::data::d4_chemical_hardness);

double get_hardness_sym(std::string_view sym) { return ondal_element_table::value_sym(chemical_hardness, sym); }
double get_hardness_num(int num) { return ondal_element_table::value_num(chemical_hardness, num); }

}  // namespace ondal_data_hardness
