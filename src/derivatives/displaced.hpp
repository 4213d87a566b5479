// The silent SCFs of the derivative runs (displaced geometries, finite fields) as independent
// tasks: each runs in a worker process or here (common/worker_pool.hpp) and hands back its numbers
// with the counts of the silent SCFs it ran; an SCF that does not converge is started once more
// from the main SCF's density, and when that fails too the run stops naming the displacement.
#pragma once

#include <string>
#include <vector>

#include "common/farray.hpp"
#include "common/worker_pool.hpp"

namespace vorn {

// Names the displacement (or field) of the silent SCFs run while the scope lives, for the message
// of an SCF that does not converge; scopes nest (the displaced gradients of a Hessian).
class displacement_scope {
 public:
  explicit displacement_scope(std::string what);
  ~displacement_scope();
  displacement_scope(const displacement_scope&) = delete;
  displacement_scope& operator=(const displacement_scope&) = delete;
};

// The density of the main SCF, which a silent SCF that did not converge from its own start density
// starts once more from; nullptr (the default) allows no second start.
class main_density_scope {
 public:
  explicit main_density_scope(const farray<double, 2>& p);
  ~main_density_scope();
  main_density_scope(const main_density_scope&) = delete;
  main_density_scope& operator=(const main_density_scope&) = delete;

 private:
  const farray<double, 2>* previous_;
};

// One silent SCF (scf with prt false, mode) from the density p at the current coordinates, counted
// in silent_runs(). When it does not converge it is counted in unconverged_runs() and started once
// more from the main density (when there is one and p did not start from it), with a fresh DIIS
// history; when that fails too, the run stops (status 1) naming the displacement. Returns only
// after a converged SCF; p, etot and dip as scf leaves them.
void silent_scf(int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip);

// Silent SCF runs of this process (displaced and finite-field runs), converged or not, and those
// among them that needed their second start.
int& silent_runs();
int& unconverged_runs();

// Runs the task body and returns its values with the counts of the silent SCFs it ran appended, the
// counters of this process put back: the caller adds them once (take_counts), whether the task ran
// in this process or in a worker.
template <class Body>
std::vector<double> counted_task(Body&& body) {
  const int runs0 = silent_runs(), unconverged0 = unconverged_runs();
  std::vector<double> v = body();
  v.push_back(silent_runs() - runs0);
  v.push_back(unconverged_runs() - unconverged0);
  silent_runs() = runs0, unconverged_runs() = unconverged0;
  return v;
}

// Takes the two counts off the end of a task's values, adds them to this process's counters and
// returns the values without them.
std::vector<double> take_counts(const std::vector<double>& values);

// Prints one warning line when `restarted` of `total` silent SCF runs needed a second start.
void warn_unconverged(int restarted, int total);

// What a worker process of the derivative tasks needs of memory (one calculation of the molecule)
// and what its parent gives back before it forks them (the SCF workspace).
// Records: as vorn::calculation_bytes.
worker_memory derivative_worker_memory();

}  // namespace vorn
