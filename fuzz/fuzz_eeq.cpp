// Fuzz target of the charge-model parameter file reader.
#include "hamiltonian/eeq.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn_fuzz::enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::write_file(".eeq", vorn_fuzz::as_text(data, size));
  vorn_fuzz::run_reader([] { vorn::rdpar_eeq(".eeq"); });
  return 0;
}
