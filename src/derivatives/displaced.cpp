// Silent SCFs of the derivative runs: counts, the second start from the main density, and the
// message that names the displacement of an SCF that does not converge.
#include "derivatives/displaced.hpp"

#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "scf/scf.hpp"
#include "scf/scf_memory.hpp"

namespace vorn {

namespace {

std::vector<std::string>& scopes() {
  static std::vector<std::string> s;
  return s;
}

const farray<double, 2>*& main_density() {
  static const farray<double, 2>* p = nullptr;
  return p;
}

std::string displacement_text() {
  std::string t;
  for (const auto& s : scopes()) t += (t.empty() ? "" : ", within ") + s;
  return t.empty() ? "a displaced geometry" : t;
}

}  // namespace

displacement_scope::displacement_scope(std::string what) { scopes().push_back(std::move(what)); }
displacement_scope::~displacement_scope() { scopes().pop_back(); }

main_density_scope::main_density_scope(const farray<double, 2>& p) : previous_(main_density()) { main_density() = &p; }
main_density_scope::~main_density_scope() { main_density() = previous_; }

int& silent_runs() {
  static int count = 0;
  return count;
}

int& unconverged_runs() {
  static int count = 0;
  return count;
}

void silent_scf(int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip) {
  const farray<double, 2>* main = main_density();
  // The second start differs from the first only when the first did not start from the main density.
  const bool other_start = main != nullptr && !(p.size() == main->size() && std::equal(p.begin(), p.end(), main->begin()));
  ++silent_runs();
  if (scf(false, mode, p, etot, dip, false, false, 0, 0)) return;
  ++unconverged_runs();
  if (other_start) {
    p = *main;
    if (scf(false, mode, p, etot, dip, false, false, 0, 0)) return;
  }
  stop("the SCF of " + displacement_text() + " did not converge" +
           (other_start ? ", neither from its start density nor from the main density" : "") +
           "; the derivatives were not computed and no derivative file was written",
       1);
}

std::vector<double> take_counts(const std::vector<double>& values) {
  std::vector<double> v = values;
  const int unconverged = static_cast<int>(v.back());
  v.pop_back();
  const int runs = static_cast<int>(v.back());
  v.pop_back();
  silent_runs() += runs;
  unconverged_runs() += unconverged;
  return v;
}

void warn_unconverged(int restarted, int total) {
  if (restarted > 0)
    put_line(ff::list(" warning:", restarted, " of", total,
                      " silent SCF runs converged only on a second start from the main density"));
}

worker_memory derivative_worker_memory() { return {calculation_bytes(0), release_scf_workspace}; }

}  // namespace vorn
