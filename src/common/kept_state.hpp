// The list of every process-wide record and kept scanner state, so that tests running in one
// process can return all of them to the process-start state at once, as separate runs would see it.
//
// A record registers its reset beside its declaration:
//   inline const bool bascom_registered = vorn::register_kept_state("bascom", &bascom::reset);
// An inline variable in the record's header registers the reset in every program that includes the
// header, so a test target has every record it can touch in the list without linking any other.
#pragma once

#include <string>
#include <vector>

namespace vorn {

using kept_state_reset = void (*)();

// Adds a reset to the list (a name registered twice keeps its first reset); returns true.
bool register_kept_state(const char* name, kept_state_reset reset);

// Calls every registered reset, in the order of registration.
void reset_kept_state();

// The names of the registered states, in the order of registration.
std::vector<std::string> kept_state_names();

}  // namespace vorn
