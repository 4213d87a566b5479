// Threads inside the linear-algebra library, and their work buffers under an address-space limit.
#include "common/blas_threads.hpp"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/blas_lapack.hpp"
#include "common/memory.hpp"
#include "common/start.hpp"

extern "C" {
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
}

namespace vorn {

namespace {

constexpr char threads_variable[] = "OPENBLAS_NUM_THREADS";

int cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// A positive count written as a whole number (as the library reads it), else 0.
int positive_count(const char* v) {
  if (v == nullptr) return 0;
  long n = 0;
  for (; *v >= '0' && *v <= '9' && n < 100000; ++v) n = 10 * n + (*v - '0');
  return static_cast<int>(n);
}

}  // namespace

int blas_thread_limit() {
  const int n = positive_count(std::getenv(threads_variable));
  return n > 0 ? n : cpus();
}

int blas_threads() { return openblas_get_num_threads(); }

void set_blas_threads(int n) {
  n = std::clamp(n, 1, blas_thread_limit());
  if (n != openblas_get_num_threads()) openblas_set_num_threads(n);
}

int blas_threads_for_order(int ndim) { return ndim >= blas_thread_crossover ? blas_thread_limit() : 1; }

std::uint64_t blas_thread_bytes() {
  // A thread's stack is as large as the soft stack limit; without one the threads' stacks are
  // smaller than this bound.
  std::uint64_t stack = std::uint64_t{8} << 20;
  struct rlimit l {};
  if (::getrlimit(RLIMIT_STACK, &l) == 0 && l.rlim_cur != RLIM_INFINITY) stack = l.rlim_cur;
  return blas_buffer_bytes + stack + (std::uint64_t{1} << 20);
}

void choose_blas_threads_before_start(int, char** argv, char** envp) {
  const address_space_room r = room_under_limit();
  if (!r.limited) return;
  const std::uint64_t start = blas_buffer_bytes + program_start_bytes;
  if (r.room < start) {
    start_line m;
    m << " not enough memory to start: the linear-algebra library's work buffer and the program's start need "
      << whole_mebibytes(start) << " MiB, " << r.name << " of " << whole_mebibytes(r.limit)
      << " MiB leaves " << whole_mebibytes_below(r.room) << " MiB\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, m.text, m.n);
    ::_exit(1);
  }
  // Every further thread costs its buffer and its stack; they may take half of what is left.
  const int set = positive_count(start_variable(envp, threads_variable));
  const std::uint64_t further = (r.room - start) / 2 / blas_thread_bytes();
  const int fit = static_cast<int>(std::min<std::uint64_t>(further + 1, 4096));
  const int threads = std::min(set > 0 ? set : cpus(), fit);
  if (set > 0 && set <= threads) return;
  static start_line variable;
  variable << threads_variable << "=" << static_cast<std::uint64_t>(threads);
  execute_again_with(argv, envp, variable.c_str());
}

void claim_blas_buffer() {
  double a = 1.0;
  const int n = 1;
  int info = 0;
  dpotrf_("U", &n, &a, &n, &info, 1);
}

}  // namespace vorn
