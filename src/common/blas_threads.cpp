// Threads inside the linear-algebra library.
#include "common/blas_threads.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern "C" {
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
}

namespace vorn {

namespace {

int cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace

int blas_thread_limit() {
  if (const char* v = std::getenv("OPENBLAS_NUM_THREADS")) {
    const int n = std::atoi(v);
    if (n > 0) return n;
  }
  return cpus();
}

int blas_threads() { return openblas_get_num_threads(); }

void set_blas_threads(int n) { openblas_set_num_threads(std::clamp(n, 1, blas_thread_limit())); }

int blas_threads_for_order(int ndim) { return ndim >= blas_thread_crossover ? blas_thread_limit() : 1; }

}  // namespace vorn
