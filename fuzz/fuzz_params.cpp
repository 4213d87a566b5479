// Fuzz target of the method-parameter file reader.
#include "driver/rdpar.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::read_as_file(".vorn", data, size, [](const char* f) { vorn::rdpar(f); });
  return 0;
}
