// The two ends of a run that reach the total time: the normal end, which passes the fit data on,
// and the short end.
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/fitdata.hpp"
#include "program/program.hpp"
#include "driver/timing.hpp"

namespace vorn {

void short_end(const run_settings& rs) {
  print();
  double cpu = 0.0, wall = 0.0;
  timing(cpu, wall);
  prtime(6, cpu - rs.cpu0, wall - rs.wall0, "total");
  throw run_stop("", 0, stop_stream::out);
}

void normal_end(const run_settings& rs) {
  fitdata().finish();
  short_end(rs);
}

}  // namespace vorn
