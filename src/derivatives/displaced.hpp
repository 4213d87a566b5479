// The silent SCFs of the derivative runs (displaced geometries, finite fields) as independent
// tasks: each runs in a worker process or here (derivatives/derivative_tasks.hpp) and hands back its
// record with the counts of the silent SCFs it ran; an SCF that does not converge is started once more
// from the main SCF's density, then from a Fermi-smeared solution, and when that fails too the run
// stops naming the displacement.
#pragma once

#include <string>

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

// The main SCF's density p, which a silent SCF that did not converge from its own start density
// starts once more from, and its Mulliken atomic charges, which a converged silent SCF must stay
// near. Constructed while the records hold the set-up of the main geometry (its overlap gives the
// charges). Without a scope a silent SCF has no main density and its charges are not checked.
class main_density_scope {
 public:
  explicit main_density_scope(const farray<double, 2>& p);
  ~main_density_scope();
  main_density_scope(const main_density_scope&) = delete;
  main_density_scope& operator=(const main_density_scope&) = delete;

  const farray<double, 2>& density() const { return p_; }
  const farray<double, 1>& charges() const { return q_; }

 private:
  const farray<double, 2>& p_;
  farray<double, 1> q_;
  const main_density_scope* previous_;
};

// The largest change of an atomic charge (e) from the main SCF's that a converged silent SCF may
// show. In small organic molecules (up to 18 atoms: alkanes, alcohols, carbonyls, amides, nitriles,
// azines, benzene, polyenes) the finite-difference displacements move no charge by more than 0.01;
// the fields of the polarizability (0.02 a.u.) move charges by up to 0.07 with a fitted parameter
// set and by up to 1.34 (the ends of octatetraene) with one whose atoms are far too soft. The SCFs
// that fall into another electronic state instead, with one carbon holding 7 to 10 electrons,
// move a charge by 2.9 to 6.5. Such a state is no point of the main SCF's energy surface, and its
// energy or dipole in a finite difference gives no derivative.
constexpr double charge_bound = 2.0;

// One silent SCF (scf with prt false, mode) from the density p at the current coordinates, counted
// in silent_runs(). It counts as failed when it does not converge, when it breaks down (a DIIS
// system singular again after a history cut, a value that is not finite) or when an atomic charge
// leaves the main SCF's by more than charge_bound. A failed SCF is counted in unconverged_runs()
// and started again, each time with a fresh DIIS history: from the main density (when there is
// one and p did not start from it), then from the solution of an SCF at 5000 K (twice the run's
// electronic temperature when that is higher) from the main density (or from p without one),
// counted in smeared_runs() when that start converges. When every start failed, the run stops
// (status 1) naming the displacement and what the last start ended with. Returns only after a
// converged SCF; p, etot and dip as scf leaves them.
void silent_scf(int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip);

// Silent SCF runs of this process (displaced and finite-field runs), converged or not, those among
// them that needed a later start, and those among these that converged only from the smeared solution.
int& silent_runs();
int& unconverged_runs();
int& smeared_runs();

// Counts of silent SCF runs: all of them, those that needed a later start, and those among these
// that converged only from the smeared solution.
struct silent_counts {
  int runs = 0, restarted = 0, smeared = 0;
};

// The three counters of this process at one moment.
struct silent_tally : silent_counts {
  silent_tally() : silent_counts{silent_runs(), unconverged_runs(), smeared_runs()} {}
};

// The counts of the silent SCFs run since `before`.
silent_counts counts_since(const silent_tally& before);

// The counts of the silent SCFs run since `before`, with this process's counters put back to it:
// a task hands them back as a field of its record (derivatives/derivative_tasks.hpp), and the
// caller adds them once (add_counts), whether the task ran in this process or in a worker.
silent_counts take_counts_since(const silent_tally& before);
void add_counts(const silent_counts& c);

// Prints the warning lines of the silent SCF runs since `since` that needed a later start: one for
// those that converged on the second start from the main density, one for those that converged
// only from the smeared solution.
void warn_unconverged(const silent_tally& since);

// What a worker process of the derivative tasks needs of memory (one calculation of the molecule)
// and what its parent gives back before it forks them (the SCF workspace).
// Records: as vorn::calculation_bytes.
worker_memory derivative_worker_memory();

}  // namespace vorn
