// Threads inside the linear-algebra library (OpenBLAS). Its threads pay only for matrices of a
// sufficient order: for the small matrices of most molecules, and of the many SCFs of a gradient or
// Hessian, starting them costs more than they save. The program therefore chooses the count: one
// thread below the crossover order, more above it, and never more than OPENBLAS_NUM_THREADS when
// the user set it. Worker processes use one thread each.
#pragma once

namespace vorn {

// The most threads the library may use: OPENBLAS_NUM_THREADS when it holds a positive number, else
// the CPUs this process may run on.
int blas_thread_limit();

// The threads the library uses for the calls that follow; set_blas_threads clamps to 1 .. limit.
int blas_threads();
void set_blas_threads(int n);

// The smallest matrix order at which more than one thread pays (measured on the SCF of alkanes of
// rising size: below it one thread is faster), and the threads for a calculation of order ndim.
inline constexpr int blas_thread_crossover = 500;
int blas_threads_for_order(int ndim);

}  // namespace vorn
