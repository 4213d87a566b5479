/*
 * Prints an empty line and returns 0, or turns a caught run_stop into its message on the chosen
 * stream and its exit status.
 */
#include "driver/main_program.hpp"

#include <iostream>

#include "common/stop.hpp"

namespace vorn {

int run_program(int argc, char** argv) {
  (void)argc, (void)argv;
  try {
    std::cout << '\n';
  } catch (const run_stop& s) {
    auto& os = s.stream() == stop_stream::err ? std::cerr : std::cout;
    if (!s.message().empty()) os << s.message() << '\n';
    std::cout.flush();
    std::cerr.flush();
    return s.status();
  }
  return 0;
}

}  // namespace vorn
