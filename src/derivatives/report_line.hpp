// One formatted report line from pieces that the caller has already laid out, and numbers within
// the sentences of report lines.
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

// v in fixed point with d decimals and no leading blanks, for numbers within a sentence ("0.0075").
inline std::string fixed_text(double v, int d) {
  std::string t = ff::F(v, 40, d);
  return t.substr(t.find_first_not_of(' '));
}

}  // namespace vorn
