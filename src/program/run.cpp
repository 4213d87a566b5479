// Runs one calculation and turns every stop of the run into its message and exit status.
#include <exception>
#include <iostream>

#include "common/fortran_format.hpp"
#include "common/memory.hpp"
#include "common/stop.hpp"
#include "program/program.hpp"

namespace vorn {

int run_program(int argc, char** argv, std::string_view fit_dir) {
  try {
    run_settings rs;
    startup(argc, argv, rs, fit_dir);
    run_calculation(rs);
  } catch (const run_stop& s) {
    out().flush();
    if (!s.message().empty()) {
      if (s.stream() == stop_stream::err) {
        std::cerr << s.message() << '\n';
      } else {
        print(s.message());
      }
    }
    out().flush();
    std::cerr.flush();
    return s.status();
  } catch (const std::bad_alloc& e) {
    // An allocation the system refused: the step it served, on the report stream as a stop.
    out().flush();
    print(not_enough_memory_message(e));
    out().flush();
    return 1;
  } catch (const std::exception& e) {
    out().flush();
    std::cerr << "vorn: internal error: " << e.what() << '\n';
    return 1;
  }
  out().flush();
  return 0;
}

}  // namespace vorn
