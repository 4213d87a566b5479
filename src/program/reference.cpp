// The reference block before the SCF and the fragment charges after it.
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/refcom.hpp"
#include "program/program.hpp"

namespace vorn {

void reference_block(const run_settings& rs) {
  if (!refcom::rdref) return;
  const auto& d = refcom::dip_ref;
  const double len = std::sqrt(d(1) * d(1) + d(2) * d(2) + d(3) * d(3));
  put_line("dipole moment  X         Y          Z");
  put_line(ff::F(d(1), 16, 6) + ff::F(d(2), 16, 6) + ff::F(d(3), 16, 6) + "  total     (au/Debye)      :" +
           ff::F(len, 11, 4) + ff::F(len * double(2.5418f), 11, 4));
  put_line(std::string(21, '-') + ff::X(6) + "END" + ff::X(10) + std::string(17, '-'));
  // -tmocc: the run ends here, before the SCF, without a message.
  if (rs.tmocc) throw run_stop("", 0, stop_stream::out);
}

void print_fragment_charges() {
  if (bascom::nmol <= 1) return;
  print();
  std::string line = "fragment charges      :";
  for (int f = 1; f <= bascom::nmol; ++f) {
    if (f > 1 && (f - 1) % 10 == 0) {
      put_line(line);
      line.clear();
    }
    line += ff::F(bascom::fragc(f), 8, 4);
  }
  put_line(line);
}

}  // namespace vorn
