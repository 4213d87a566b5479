// Start-up of the fuzz targets whose readers take file names from the working directory: each
// runs in a scratch directory of its own with the printout silenced.
#include "support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn_fuzz::enter_scratch_dir();
  return 0;
}
