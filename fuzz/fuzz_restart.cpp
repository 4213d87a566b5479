// Fuzz target of the restart file reader. The first byte picks the size of the run that reads the
// file (1 to 8 basis functions, one or two spin channels), the rest is the file. The reader never
// stops the run: it either says why the file cannot be used or has filled both arrays with finite
// numbers.
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/farray.hpp"
#include "common/stop.hpp"
#include "scf/restart.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int ndim = data[0] % 8 + 1, nspin = (data[0] >> 3) % 2 + 1;
  vorn_fuzz::read_as_file("vornrestart", data + 1, size - 1, [&](const char* f) {
    vorn::farray<double, 2> p(ndim * (ndim + 1) / 2, nspin);
    vorn::farray<double, 3> c(ndim, ndim, nspin);
    std::string why;
    try {
      why = vorn::read_restart(f, p, c);
    } catch (const vorn::run_stop&) {
      std::abort();  // a restart file is never a reason to stop
    }
    if (!why.empty()) return;
    for (const double v : p)
      if (!std::isfinite(v)) std::abort();
    for (const double v : c)
      if (!std::isfinite(v)) std::abort();
  });
  return 0;
}
