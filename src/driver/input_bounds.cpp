// Bounds of input values: the text of a refused value.
#include "driver/input_bounds.hpp"

#include <charconv>
#include <cmath>

namespace vorn {

std::string value_text(double v) {
  // Whole numbers of up to 15 digits in full ("100000", not "1e+05").
  if (std::abs(v) < 1e15 && v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace vorn
