// Process clocks and the "wall time for" report lines.
#include "driver/timing.hpp"

#include <sys/resource.h>

#include <ctime>
#include <string>

#include "common/fortran_format.hpp"

namespace vorn {

namespace {

// Processor time of the process so far (user plus system), seconds.
float process_cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double t = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + 1e-6 * (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
  return static_cast<float>(t);
}

float last_cpu = 0.0f;  // reading at the previous call

}  // namespace

void timing(double& cpu, double& wall) {
  const float now = process_cpu_seconds();
  cpu = static_cast<double>(now - last_cpu);
  last_cpu = now;
  wall = static_cast<double>(std::time(nullptr));
}

void prtime(int /*unit*/, double /*cpu*/, double wall, std::string_view label) {
  // The label without its trailing blanks, then two blanks.
  auto end = label.find_last_not_of(' ');
  std::string line = "wall time for ";
  line += label.substr(0, end == std::string_view::npos ? 0 : end + 1);
  line += "  ";

  double t = wall;
  const long long days = static_cast<long long>(t / 86400.0);
  t -= 86400.0 * static_cast<double>(days);
  const long long hours = static_cast<long long>(t / 3600.0);
  t -= 3600.0 * static_cast<double>(hours);
  const long long minutes = static_cast<long long>(t / 60.0);
  const double seconds = t - 60.0 * static_cast<double>(minutes);

  if (days > 0) {
    line += ff::I(days, 3) + " d" + ff::I(hours, 3) + " h" + ff::I(minutes, 3) + " m" + ff::F(seconds, 5, 1) + " s";
  } else if (hours > 0) {
    line += ff::I(hours, 3) + " h" + ff::I(minutes, 3) + " m" + ff::F(seconds, 5, 1) + " s";
  } else if (minutes > 0) {
    line += ff::I(minutes, 3) + " m" + ff::F(seconds, 5, 1) + " s";
  } else {
    line += ff::F(seconds, 6, 2) + " s";
  }
  put_line(line);
}

}  // namespace vorn
