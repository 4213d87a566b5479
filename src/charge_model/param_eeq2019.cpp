// The EEQ-2019 parameter tables (data/eeq2019_*.dat) and their lookups.
#include "charge_model/param_eeq2019.hpp"

#include <cstddef>

#include "data/eeq2019_chi.hpp"
#include "data/eeq2019_eta.hpp"
#include "data/eeq2019_kcn.hpp"
#include "data/eeq2019_rad.hpp"
#include "dispersion/symbols.hpp"

namespace quorvane_param_eeq2019 {

namespace {

// Offers the same four tables in two forms: one-based arrays copied at program start, and lookup
// functions that read the underlying data directly. Symbol lookups first turn the symbol into an
// atomic number and then use the number lookups, so both share one range check and one fallback
// value.
constexpr int max_element = 86;
constexpr double missing = -1.0;

// A table of another length stops the build here, since the copy loop and the range check both
// rely on max_element entries.
static_assert(vorn::data::eeq2019_chi_size == max_element && vorn::data::eeq2019_eta_size == max_element &&
              vorn::data::eeq2019_kcn_size == max_element && vorn::data::eeq2019_rad_size == max_element);

farray<double, 1> as_table(const double (&values)[max_element]) {
  farray<double, 1> t(max_element);
  for (int z = 1; z <= max_element; ++z) t(z) = values[z - 1];
  return t;
}

double lookup(const double (&values)[max_element], int number) {
  // The range is tested before the shift and the cast, so 0 or a negative number never becomes a
  // huge unsigned index. Number 86 reads index 85, and 87 gives -1.0.
  return number >= 1 && number <= max_element ? values[static_cast<std::size_t>(number - 1)] : missing;
}

}  // namespace

// Initializers of globals in other source files may run before these are filled, so such code
// should call the lookups instead.
const farray<double, 1> eeq_chi = as_table(vorn::data::eeq2019_chi);
const farray<double, 1> eeq_eta = as_table(vorn::data::eeq2019_eta);
const farray<double, 1> eeq_kcn = as_table(vorn::data::eeq2019_kcn);
const farray<double, 1> eeq_rad = as_table(vorn::data::eeq2019_rad);

double get_eeq_chi_num(int number) { return lookup(vorn::data::eeq2019_chi, number); }
double get_eeq_eta_num(int number) { return lookup(vorn::data::eeq2019_eta, number); }
double get_eeq_kcn_num(int number) { return lookup(vorn::data::eeq2019_kcn, number); }
double get_eeq_rad_num(int number) { return lookup(vorn::data::eeq2019_rad, number); }

double get_eeq_chi_sym(std::string_view symbol) { return get_eeq_chi_num(zavo_io_symbols::to_number(symbol)); }
double get_eeq_eta_sym(std::string_view symbol) { return get_eeq_eta_num(zavo_io_symbols::to_number(symbol)); }
double get_eeq_kcn_sym(std::string_view symbol) { return get_eeq_kcn_num(zavo_io_symbols::to_number(symbol)); }
double get_eeq_rad_sym(std::string_view symbol) { return get_eeq_rad_num(zavo_io_symbols::to_number(symbol)); }

}  // namespace quorvane_param_eeq2019
