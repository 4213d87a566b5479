// Fuzz target of the charge-model parameter file reader.
#include "hamiltonian/eeq.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::read_as_file(".eeq", data, size, [](const char* f) { vorn::rdpar_eeq(f); });
  return 0;
}
