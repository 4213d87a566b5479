// Work lengths and the failure rule of the charge model's LAPACK wrappers.
#include "charge_model/lapack.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace quorvane_lapack::detail {

int work_length(double answer) {
  // The answer is a count that LAPACK hands back as a real number.
  const double r = std::round(answer);  // halves away from zero
  if (!(r > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

void report(int status, int* info, std::string_view routine) {
  if (info != nullptr) {
    *info = status;
    return;
  }
  if (status == 0) return;
  // The library ends the process itself: its callers are programs of their own, whose main knows
  // nothing of this library's errors. std::exit is the normal exit path, which writes out what
  // the streams still buffer.
  std::cout.flush();
  std::cerr << "[quorvane_lapack] " << routine << " failed" << std::endl;
  std::exit(128);
}

}  // namespace quorvane_lapack::detail
