// Fuzz target of the coordinate readers: the input as a coord file and as an xyz file, counted
// (rd0), read with element symbols (rd) and read as bare coordinates (rdxyz), as the set-up does.
#include "common/farray.hpp"
#include "driver/rdcoord.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = vorn_fuzz::as_text(data, size);
  for (const char* name : {"coord", "molecule.xyz"}) {
    vorn_fuzz::write_file(name, text);
    vorn_fuzz::run_reader([&] {
      int n = 0;
      vorn::rd0(name, n);
      if (n < 1) return;
      vorn::farray<double, 2> xyz(3, n);
      vorn::farray<int, 1> at(n);
      vorn::rd(false, name, n, xyz, at);
      vorn::rdxyz(name, n, xyz);
    });
  }
  return 0;
}
