// The order of one calculation: reading, set-up, charges, basis, integrals, SCF, derivatives.
#include "program/program.hpp"

namespace vorn {

void run_calculation(run_settings& rs) {
  // Reading and set-up (parameter, basis and coordinate files, distances, fragments, checksum,
  // fit-mode early end, basis dimensions, electron counts and occupations).
  read_and_set_up(rs);

  // Charges, the charge-adaptive basis and the set-up lines.
  charges_and_basis(rs);

  // Projector basis, integrals and the set-up time.
  projector_basis_and_integrals(rs);

  short_end(rs);
}

}  // namespace vorn
