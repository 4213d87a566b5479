// Growth of owned arrays that readers fill one record at a time, keeping the leading content.
#pragma once

#include <optional>
#include <string>

#include "common/farray.hpp"

namespace zavo_io_resize {

// Without n the new size is s + s/2 + 1 (s the current size, 64 for an array never allocated, so
// the first growth gives 97); with n it is n. A size below 1 gives an empty array. The first
// min(s, new size) elements (columns for the two-dimensional form, whose row count is kept, 3 when
// the array did not exist) are kept; the added tail is zero (blank texts of the element length for
// resize_char).
void resize_int(vorn::farray<int, 1>& var, std::optional<int> n = std::nullopt);
void resize_char(vorn::farray<std::string, 1>& var, std::optional<int> n = std::nullopt);
void resize_real(vorn::farray<double, 1>& var, std::optional<int> n = std::nullopt);
void resize_real_2d(vorn::farray<double, 2>& var, std::optional<int> n = std::nullopt);

}  // namespace zavo_io_resize
