// Silent SCFs of the derivative runs: counts, the later starts of an SCF that failed, and the
// message that names the displacement of an SCF that converged from none of them.
#include "derivatives/displaced.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "hamiltonian/pop.hpp"
#include "integrals/intcom.hpp"
#include "scf/scf.hpp"
#include "scf/scf_memory.hpp"

namespace vorn {

namespace {

std::vector<std::string>& scopes() {
  static std::vector<std::string> s;
  return s;
}

const main_density_scope*& active_main() {
  static const main_density_scope* m = nullptr;
  return m;
}

std::string displacement_text() {
  std::string t;
  for (const auto& s : scopes()) t += (t.empty() ? "" : ", within ") + s;
  return t.empty() ? "a displaced geometry" : t;
}

// Mulliken atomic charges of the packed density p (alpha and beta for two channels) with the
// overlap of the records' current geometry.
farray<double, 1> atomic_charges(const farray<double, 2>& p) {
  farray<double, 2> psh(bascom::nsh, bascom::nspin);
  farray<double, 1> qsh(bascom::nsh), q(bascom::n);
  mpop2(p, intcom::s, psh);
  mcharge(psh, qsh, q);
  return q;
}

// Empty when no atomic charge of the density p leaves the main SCF's by more than charge_bound,
// else what the largest change is.
std::string charge_jump(const farray<double, 2>& p) {
  const main_density_scope* main = active_main();
  if (main == nullptr) return {};
  const farray<double, 1> q = atomic_charges(p);
  int worst = 0;
  double jump = 0.0;
  for (int a = 1; a <= bascom::n; ++a) {
    const double d = std::fabs(q(a) - main->charges()(a));
    if (!(d <= jump)) worst = a, jump = d;  // a charge that is not a number counts as the worst
  }
  if (worst == 0 || jump <= charge_bound) return {};
  std::string size = ff::F(jump, 12, 3);
  size.erase(0, size.find_first_not_of(' '));
  return "the charge of atom " + std::to_string(worst) + " moved by " + size + " e from that of the main SCF";
}

// How one start of a silent SCF ended: converged to charges near the main SCF's, out of
// iterations, or failed for the reason `why` (a breakdown, a charge that moved too far).
struct start_outcome {
  bool converged = false;
  std::string why;
};

// One silent SCF from p at the electronic temperature tel (below 0: the run's).
start_outcome one_start(int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip, double tel = -1.0) {
  try {
    if (!scf(false, mode, p, etot, dip, false, false, 0, 0, scf_aids{tel})) return {};
  } catch (const scf_breakdown& e) {
    return {false, e.message()};
  }
  std::string jump = charge_jump(p);
  return {jump.empty(), jump};
}

}  // namespace

displacement_scope::displacement_scope(std::string what) { scopes().push_back(std::move(what)); }
displacement_scope::~displacement_scope() { scopes().pop_back(); }

main_density_scope::main_density_scope(const farray<double, 2>& p)
    : p_(p), q_(atomic_charges(p)), previous_(active_main()) {
  active_main() = this;
}
main_density_scope::~main_density_scope() { active_main() = previous_; }

int& silent_runs() {
  static int count = 0;
  return count;
}

int& unconverged_runs() {
  static int count = 0;
  return count;
}

int& smeared_runs() {
  static int count = 0;
  return count;
}

void silent_scf(int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip) {
  const main_density_scope* scope = active_main();
  const farray<double, 2>* main = scope ? &scope->density() : nullptr;
  // The second start differs from the first only when the first did not start from the main density.
  const bool other_start = main != nullptr && !(p.size() == main->size() && std::equal(p.begin(), p.end(), main->begin()));
  ++silent_runs();
  // The first start's density is kept for the last start when there is no main density.
  const farray<double, 2> first = main == nullptr ? p : farray<double, 2>();
  if (one_start(mode, p, etot, dip).converged) return;
  ++unconverged_runs();
  if (other_start) {
    p = *main;
    if (one_start(mode, p, etot, dip).converged) return;
  }
  // The last start: the solution of a Fermi-smeared SCF from the main density (or the first start),
  // whatever became of it (a breakdown leaves p as it started).
  p = main != nullptr ? *main : first;
  one_start(mode, p, etot, dip, smeared_start_temperature(bascom::scf_tel));
  const start_outcome last = one_start(mode, p, etot, dip);
  if (last.converged) {
    ++smeared_runs();
    return;
  }
  const std::string starts = other_start       ? "its start density nor from the main density"
                             : main != nullptr ? "the main density"
                                               : "its start density";
  stop("the SCF of " + displacement_text() + " did not converge, neither from " + starts +
           " nor from a Fermi-smeared solution" +
           (last.why.empty() ? "" : " (" + last.why + ")") +
           "; the derivatives were not computed and no derivative file was written",
       1);
}

silent_counts counts_since(const silent_tally& before) {
  return {silent_runs() - before.runs, unconverged_runs() - before.restarted, smeared_runs() - before.smeared};
}

silent_counts take_counts_since(const silent_tally& before) {
  const silent_counts c = counts_since(before);
  silent_runs() = before.runs, unconverged_runs() = before.restarted, smeared_runs() = before.smeared;
  return c;
}

void add_counts(const silent_counts& c) {
  silent_runs() += c.runs;
  unconverged_runs() += c.restarted;
  smeared_runs() += c.smeared;
}

void warn_unconverged(const silent_tally& since) {
  const int total = silent_runs() - since.runs, smeared = smeared_runs() - since.smeared;
  const int restarted = unconverged_runs() - since.restarted - smeared;
  if (restarted > 0)
    put_line(ff::list(" warning:", restarted, " of", total,
                      " silent SCF runs converged only on a second start from the main density"));
  if (smeared > 0)
    put_line(ff::list(" warning:", smeared, " of", total,
                      " silent SCF runs converged only on a start from a Fermi-smeared solution"));
}

worker_memory derivative_worker_memory() { return {calculation_bytes(0), release_scf_workspace}; }

}  // namespace vorn
