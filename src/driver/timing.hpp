// Process clocks and the "wall time for" report lines.
#pragma once

#include <string_view>

namespace vorn {

// cpu: processor time (user and system) used since the previous call, or since the process
// started for the first call, in seconds, measured in single precision; wall: the wall-clock time
// in whole seconds since the epoch.
void timing(double& cpu, double& wall);

// Prints the wall-clock difference `wall` (seconds) split into days, hours, minutes and seconds,
// as "wall time for <label>  ..."; `cpu` is accepted and not printed. Standard output is the only
// unit the program writes to, so `unit` only selects it.
void prtime(int unit, double cpu, double wall, std::string_view label);

}  // namespace vorn
