// Fuzz target of the basis file reader.
#include "driver/bas.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::read_as_file(".basisq", data, size, [](const char* f) { vorn::rdbas(f); });
  return 0;
}
