// Covalent-radius lookups of the charge model.
#include "charge_model/data_covrad.hpp"

namespace quorvane_data_covrad {

double get_covalent_rad_num(int number) { return ondal_data_covrad::get_covalent_rad_num(number); }

double get_covalent_rad_sym(std::string_view symbol) { return ondal_data_covrad::get_covalent_rad_sym(symbol); }

}  // namespace quorvane_data_covrad
