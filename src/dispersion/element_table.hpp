// Shared lookup of the dispersion model's per-element tables (atomic numbers 1..118).
#pragma once

#include <string_view>

#include "common/farray.hpp"
#include "dispersion/symbols.hpp"

namespace ondal_element_table {

// table(z) for z in 1..118, 0.0 for any other number.
inline double value_num(const vorn::farray<double, 1>& table, int z) { return z >= 1 && z <= 118 ? table(z) : 0.0; }

// The same for an element symbol, read as zavo_io_symbols::symbol_to_number reads it.
inline double value_sym(const vorn::farray<double, 1>& table, std::string_view sym) {
  return value_num(table, zavo_io_symbols::to_number(sym));
}

// A farray of 118 values copied from a generated table.
template <class T, std::size_t N>
vorn::farray<double, 1> from_values(const T (&values)[N]) {
  static_assert(N == 118, "per-element tables run over 1..118");
  vorn::farray<double, 1> t(118);
  for (int z = 1; z <= 118; ++z) t(z) = static_cast<double>(values[z - 1]);
  return t;
}

}  // namespace ondal_element_table
