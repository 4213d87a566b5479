// The order of one calculation: reading, set-up, charges, basis, integrals, SCF, derivatives.
#include "common/blas_threads.hpp"
#include "common/memory.hpp"
#include "driver/bascom.hpp"
#include "driver/rdtm.hpp"
#include "program/program.hpp"
#include "scf/scf.hpp"

namespace vorn {

void run_calculation(run_settings& rs) {
  // Reading and set-up (parameter, basis and coordinate files, distances, fragments, checksum,
  // fit-mode early end, basis dimensions, electron counts and occupations, the memory check).
  // Each step names itself for the message of an allocation that fails.
  set_memory_purpose("the set-up");
  read_and_set_up(rs);

  // Threads inside the linear algebra where the order of the matrices pays for them, for the set-up
  // and the main SCF; the many small SCFs of the derivatives run with one thread each, in worker
  // processes, and so give the same numbers for any number of workers.
  set_blas_threads(blas_threads_for_order(bascom::ndim));

  // Charges, the charge-adaptive basis and the set-up lines.
  set_memory_purpose("the charges and the basis");
  charges_and_basis(rs);

  // Projector basis, integrals and the set-up time.
  set_memory_purpose("the integrals");
  projector_basis_and_integrals(rs);

  // Reference data of "TZ", the reference block (which ends the run under -tmocc) and the SCF.
  set_memory_purpose("the reference data");
  rdtm();
  reference_block(rs);
  set_memory_purpose("the SCF");
  main_scf(rs);
  set_blas_threads(1);
  // Polarizability, point group, gradient and Hessian; the files of an earlier run that they would
  // replace go first, so that none is left beside this run's "energy" when a step does not finish.
  remove_earlier_derivative_files(rs);
  set_memory_purpose("the polarizability");
  polarizability_step(rs);
  print_fragment_charges();
  set_memory_purpose("the gradient");
  gradient_steps(rs);
  set_memory_purpose("the Hessian");
  hessian_step(rs);

  normal_end(rs);
}

void main_scf(run_settings& rs) {
  rs.scf_converged = scf(true, 0, rs.p, rs.etot, rs.dip, rs.molden, rs.permute, rs.diisgen, rs.maxiter);
  // The derivatives, polarizability and fragment charges would be built on a density that is no
  // result.
  if (!rs.scf_converged) not_converged_end(rs);
}

}  // namespace vorn
