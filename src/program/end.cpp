// The ends of a run that reach the total time: the normal end, which passes the fit data on, the
// short end, and the end after a main SCF without a result.
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/fitdata.hpp"
#include "program/program.hpp"
#include "driver/timing.hpp"

namespace vorn {

namespace {

// An empty line and the total wall time, then the end of the process with `status`.
[[noreturn]] void end_with_total_time(const run_settings& rs, int status) {
  print();
  double cpu = 0.0, wall = 0.0;
  timing(cpu, wall);
  prtime(6, cpu - rs.cpu0, wall - rs.wall0, "total");
  throw run_stop("", status, stop_stream::out);
}

}  // namespace

void short_end(const run_settings& rs) { end_with_total_time(rs, 0); }

void not_converged_end(const run_settings& rs) { end_with_total_time(rs, exit_not_converged); }

void normal_end(const run_settings& rs) {
  fitdata().finish();
  short_end(rs);
}

}  // namespace vorn
