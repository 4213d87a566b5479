// The charge steps of a run: pair radii, EEQ-BC charges, the charge-only end, the charge check,
// the energy banner, the charge-adaptive basis, the charge and electron lines and, for open shells,
// the spin constants.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "program/program.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas.hpp"
#include "hamiltonian/eeq.hpp"
#include "hamiltonian/spin.hpp"
#include "hamiltonian/vdwrad.hpp"

namespace vorn {

void check_total_charge() {
  double sum = 0.0;
  for (int i = 1; i <= bascom::n; ++i) sum += bascom::q_eeq(i);
  // Written so that a NaN sum (charges of a failed solve) fails the check as well.
  if (!(std::abs(sum - bascom::chrg) <= 1e-6)) {
    print(" EEQ BC ", sum, " Vorn ", bascom::chrg);
    stop("EEQ - Vorn total charge inconsistency");
  }
}

void charges_and_basis(run_settings& rs) {
  data_vdwrad::set_aesr0ab(parcom::zr3_aesr0);
  rdpar_eeq(rs.hname);
  eeq_bc(true);
  if (rs.eeq_only) short_end(rs);
  check_total_charge();

  const std::string dashes = std::string(21, ' ') + std::string(31, '-');
  print(dashes);
  print(std::string(26, ' ') + "V o r n   e n e r g y");
  print(dashes);

  setupbas(true);
  print("basis setup done.");

  print("charge ", static_cast<int>(bascom::chrg));  // truncated toward zero
  print("nel    ", bascom::nel);
  print("nalpha ", bascom::nela);
  print("nbeta  ", bascom::nelb);
  print("nopen  ", bascom::nopen);
  put_line(" Tel(K) " + ff::F(bascom::scf_tel, 10, 1));
  if (bascom::nopen != 0) get_spin_constants();
}

}  // namespace vorn
