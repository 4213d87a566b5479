// One formatted report line from pieces that the caller has already laid out.
#pragma once

#include <string>

#include "common/fortran_format.hpp"

namespace vorn {

// Writes the texts joined into one formatted line of the report stream.
template <class... T>
void emit(const T&... parts) {
  std::string line;
  ((line += parts), ...);
  put_line(line);
}

}  // namespace vorn
