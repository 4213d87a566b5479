// Fuzz target of the restart file reader. The first byte picks the size of the run that reads the
// file (1 to 8 basis functions, one or two spin channels), the rest is the file. A file read
// without a stop must have filled both arrays with finite numbers.
#include <cmath>
#include <cstdlib>

#include "common/farray.hpp"
#include "scf/restart.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int ndim = data[0] % 8 + 1, nspin = (data[0] >> 3) % 2 + 1;
  vorn_fuzz::read_as_file("vornrestart", data + 1, size - 1, [&](const char* f) {
    vorn::farray<double, 2> p(ndim * (ndim + 1) / 2, nspin);
    vorn::farray<double, 3> c(ndim, ndim, nspin);
    vorn::read_restart(f, p, c);
    for (const double v : p)
      if (!std::isfinite(v)) std::abort();
    for (const double v : c)
      if (!std::isfinite(v)) std::abort();
  });
  return 0;
}
