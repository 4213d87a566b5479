// The order of one calculation: reading, set-up, charges, basis, integrals, SCF, derivatives.
#include "driver/main_program.hpp"

namespace vorn {

void run_calculation(run_settings& rs) {
  // Reading and set-up (parameter, basis and coordinate files, distances, fragments, checksum,
  // fit-mode early end, basis dimensions, electron counts and occupations).
  read_and_set_up(rs);

  // Charges, the charge-adaptive basis and the set-up lines come here.

  // Projector basis, integrals and the set-up time come here.

  short_end(rs);
}

}  // namespace vorn
