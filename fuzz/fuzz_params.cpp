// Fuzz target of the method-parameter file reader.
#include "driver/rdpar.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn_fuzz::enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::write_file(".vorn", vorn_fuzz::as_text(data, size));
  vorn_fuzz::run_reader([] { vorn::rdpar(".vorn"); });
  return 0;
}
