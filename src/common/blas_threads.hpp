// Threads inside the linear-algebra library (OpenBLAS). Its threads pay only for matrices of a
// sufficient order: for the small matrices of most molecules, and of the many SCFs of a gradient or
// Hessian, starting them costs more than they save. The program therefore chooses the count: one
// thread below the crossover order, more above it, and never more than OPENBLAS_NUM_THREADS when
// the user set it. Worker processes use one thread each.
//
// Each thread that computes holds a work buffer of the library, mapped when the library starts the
// thread (the calling thread's on its first call that needs it); the library retries a buffer it
// cannot map for ever. Under an address-space limit the program therefore chooses the thread count
// before the library starts (choose_blas_threads_before_start) and maps the calling thread's buffer
// at the start of the run (claim_blas_buffer).
#pragma once

#include <cstdint>

namespace vorn {

// The most threads the library may use: OPENBLAS_NUM_THREADS when it holds a positive number, else
// the CPUs this process may run on.
int blas_thread_limit();

// The threads the library uses for the calls that follow; set_blas_threads clamps to 1 .. limit.
// A count the library has already is left alone: setting the count in a forked worker process would
// start the whole thread pool there anew.
int blas_threads();
void set_blas_threads(int n);

// The smallest matrix order at which more than one thread pays (measured on the SCF of alkanes of
// rising size: below it one thread is faster), and the threads for a calculation of order ndim.
inline constexpr int blas_thread_crossover = 500;
int blas_threads_for_order(int ndim);

// The address space one thread of the library takes: its work buffer (128 MiB in the library the
// program is built with, measured as the growth of the address space on the first call; checked by
// tests/common) and, for a thread the library starts, its stack.
inline constexpr std::uint64_t blas_buffer_bytes = std::uint64_t{128} << 20;
std::uint64_t blas_thread_bytes();

// What the start of the program maps beyond the library's buffer before the run's arrays come (its
// built-in tables and the start-up's own memory), with room to spare.
inline constexpr std::uint64_t program_start_bytes = std::uint64_t{16} << 20;

// Runs from the executable's pre-initialisation array, before the start-up code of every library,
// with the program's arguments and environment. Under an address-space limit it chooses the
// library's threads so that they take at most half of the room left beyond the calling thread's
// buffer and the program's start, and, unless OPENBLAS_NUM_THREADS already holds a count no larger,
// executes the program anew once with OPENBLAS_NUM_THREADS set to that count (the library reads it
// in its start-up code). A limit that leaves no room for the calling thread's buffer and the
// program's start ends the program here, with "not enough memory" on standard output and status 1:
// nothing of the program has run yet. Allocates nothing.
void choose_blas_threads_before_start(int argc, char** argv, char** envp);

// Maps the calling thread's work buffer now, by a 1 x 1 Cholesky factorisation, so that no later
// call waits for it and the worker processes inherit it.
void claim_blas_buffer();

}  // namespace vorn
