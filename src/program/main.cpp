// The vorn executable: one run of the main program with the command-line words.
#include <csignal>
#include <filesystem>
#include <vector>

#include "common/blas_threads.hpp"
#include "common/output_file.hpp"
#include "common/start.hpp"
#include "program/program.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Before the start-up code of any library: the linear-algebra library reads its thread count from
// the environment in its own start-up code, and under an address-space limit the program chooses it
// (common/blas_threads.hpp); the C library's allocator reads its tunables when the program is
// loaded, so the heap's huge pages are chosen by starting again (common/start.hpp).
void before_the_libraries_start(int argc, char** argv, char** envp) {
  vorn::choose_blas_threads_before_start(argc, argv, envp);
  vorn::choose_heap_pages_before_start(argc, argv, envp);
}

// The files a run writes, in its working directory or below it, each through a temporary beside it.
std::vector<std::filesystem::path> result_files() {
  return {"energy",       "vornrestart", "molden.input", ".data",         "gradient",
          "vibspec",      "ramanspec",   "g98.out",      "g98_TM_RAMAN.out", "TZ/ramanspectrum",
          "NOT_CONVERGED", ".PROBLEM",   "fort.99"};
}

[[gnu::section(".preinit_array"), gnu::used]] void (*const preinit)(int, char**, char**) = &before_the_libraries_start;

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A numerical derivative repeats the same SCF, with the same working arrays of a few hundred
  // kilobytes to megabytes, thousands of times. With the allocator's default policy those arrays
  // are mapped and unmapped, or the top of the heap is handed back to the system and taken again,
  // on every run, and each time the fresh pages fault in anew. Keeping freed memory in the heap
  // (mapping only single blocks above 32 MB) lets the next run reuse it.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
  // A reader that closes its end of the report's pipe makes the next write fail (EPIPE) instead of
  // killing the process, at whatever stage: the run then ends as after any write error on
  // standard output, with status 1, a line on standard error and no temporary file left behind.
  std::signal(SIGPIPE, SIG_IGN);
  // The same for a write beyond the file-size limit (ulimit -f), which fails with EFBIG instead of
  // killing the process half-way through a result file: the run stops naming the file (or the
  // standard output) and removes the temporary of the file it was writing.
  std::signal(SIGXFSZ, SIG_IGN);
  // A signal that ends the run from outside (a hang-up, an interrupt, a quit, a termination request,
  // a user signal, an alarm, the CPU-time limit) ends it with the signal's conventional status, and
  // leaves no temporary behind: neither the fit data of the run nor a result file half-written. The
  // worker processes end with the program.
  vorn::remove_temporaries_on_termination_signals();
  // A run that was killed outright (SIGKILL, a crash, the machine gone) could remove nothing: its
  // temporaries go now, those of runs still going in this directory stay.
  vorn::remove_stale_temporaries(result_files());
  return vorn::run_program(argc, argv);
}
