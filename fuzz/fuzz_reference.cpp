// Fuzz target of the reference-data reader of "TZ" for a water molecule. The input is cut at
// "\n@@\n" into "TZ/control", "TZ/gradient", "TZ/hessian", "TZ/dipgrad", "TZ/polgrad" and
// "TZ/scf.out"; "TZ/control" is always written, the others when their part is not empty.
#include <filesystem>

#include "driver/bascom.hpp"
#include "driver/rdtm.hpp"
#include "driver/refcom.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vorn_fuzz::split_parts(vorn_fuzz::as_text(data, size), 6);
  const char* files[] = {"TZ/control", "TZ/gradient", "TZ/hessian", "TZ/dipgrad", "TZ/polgrad", "TZ/scf.out"};
  std::error_code ec;
  std::filesystem::remove_all("TZ", ec);
  for (std::size_t k = 0; k < 6; ++k)
    if (k == 0 || (k < parts.size() && !parts[k].empty())) vorn_fuzz::write_file(files[k], k < parts.size() ? parts[k] : "");
  vorn_fuzz::run_reader([] {
    namespace b = ::bascom;
    b::allocate(3);
    b::at(1) = 8, b::at(2) = 1, b::at(3) = 1;
    const double x[3][3] = {{0.0, 0.0, 0.0}, {0.0, 1.43, 1.11}, {0.0, -1.43, 1.11}};
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) b::xyz(k, i) = x[i - 1][k - 1];
    b::bas_nsh(8) = 2, b::bas_nsh(1) = 1;
    b::bas_lsh(1, 8) = 0, b::bas_lsh(2, 8) = 1, b::bas_lsh(1, 1) = 0;
    ::refcom::allocate(3, 1);
    vorn::rdtm();
  });
  return 0;
}
