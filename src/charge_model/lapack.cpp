// Work lengths and the failure rule of the charge model's LAPACK wrappers.
#include "charge_model/lapack.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/stop.hpp"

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
  if (status != 0)
    vorn::stop("[quorvane_lapack] " + std::string(routine) + " failed", 128, vorn::stop_stream::err);
}

}  // namespace quorvane_lapack::detail
