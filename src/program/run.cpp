// Runs one calculation and turns every stop of the run into its message and exit status.
#include <exception>
#include <iostream>

#include "common/fortran_format.hpp"
#include "common/memory.hpp"
#include "common/stop.hpp"
#include "driver/fitdata.hpp"
#include "program/program.hpp"

namespace vorn {

namespace {

// The message of a stop, as one line on its stream. Written without put_line, which would stop
// the run again when the report stream has failed; the end of the run looks at that.
void print_stop_message(const run_stop& s) {
  if (s.message().empty()) return;
  if (s.stream() == stop_stream::err) {
    flush_report();
    std::cerr << s.message() << '\n';
  } else {
    out() << ff::list(s.message()) << '\n';
  }
}

}  // namespace

int run_program(int argc, char** argv, std::string_view fit_dir) {
  int status = 0;
  try {
    run_settings rs;
    startup(argc, argv, rs, fit_dir);
    run_calculation(rs);
  } catch (const run_stop& s) {
    print_stop_message(s);
    status = s.status();
  } catch (const std::bad_alloc& e) {
    // An allocation the system refused: the step it served, on the report stream as a stop.
    print_stop_message(run_stop(not_enough_memory_message(e), 1, stop_stream::out));
    status = 1;
  } catch (const std::exception& e) {
    flush_report();
    std::cerr << "vorn: internal error: " << e.what() << '\n';
    status = 1;
  }
  // A run that did not reach its normal end leaves no fit-data file behind: its temporary holds the
  // pairs of a run cut short.
  fitdata().discard();
  // The report must have reached standard output whole: a run whose report was lost is no
  // success, and says so on standard error.
  if (!flush_report()) {
    std::cerr << report_error_line() << '\n';
    if (status == 0) status = 1;
  }
  std::cerr.flush();
  return status;
}

}  // namespace vorn
