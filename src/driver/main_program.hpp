// The main program of vorn: start-up, the order of the calculation and the end of run.
#pragma once

namespace vorn {

// Runs one calculation with the command-line words argv[1..argc-1]; returns the exit status.
// Every stop of the run arrives here as a run_stop and is reported by this function.
int run_program(int argc, char** argv);

}  // namespace vorn
