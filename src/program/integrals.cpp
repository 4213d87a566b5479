// The integral steps of the set-up: projector basis, overlap, dipole and second-moment integrals.
#include "common/fortran_format.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "program/program.hpp"
#include "driver/packed.hpp"
#include "driver/timing.hpp"
#include "integrals/ebas.hpp"
#include "integrals/build_integrals.hpp"
#include "integrals/intcom.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

namespace {

constexpr double setup_intcut = 25.0;  // primitive-pair cut-off of the start-up integrals

}  // namespace

void projector_basis_and_integrals(const run_settings& rs) {
  com::scale_gmunu_once();
  setupcbas0();
  setupcbas();
  print("UKS ?  ", bascom::nspin > 1);
  build_integrals(setup_intcut);
  double cpu = 0.0, wall = 0.0;
  timing(cpu, wall);
  prtime(6, cpu - rs.cpu0, wall - rs.wall0, "setup, EEQ and integrals");
}

}  // namespace vorn
