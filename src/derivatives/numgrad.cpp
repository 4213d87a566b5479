// Numerical gradient and the displaced-geometry energy runs.
#include "derivatives/numgrad.hpp"

#include <array>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "common/stop.hpp"
#include "derivatives/derivative_tasks.hpp"
#include "derivatives/molsym.hpp"
#include "derivatives/report_line.hpp"
#include "driver/bascom.hpp"
#include "driver/elem.hpp"
#include "driver/rdcoord.hpp"
#include "driver/setupbas.hpp"
#include "hamiltonian/eeq.hpp"
#include "integrals/build_integrals.hpp"
#include "scf/scf.hpp"

namespace vorn {

namespace {

constexpr double main_step = 0.0075;  // numgrad
constexpr double hess_step = 0.01;    // numgrad2

// One silent SCF at the current coordinates after the geometry-dependent set-up.
void displaced_scf(farray<double, 2>& p, double& etot, farray<double, 1>& dip, double intcut, int mode) {
  geometry_setup(intcut);
  silent_scf(mode, p, etot, dip);
}

bool on_z_axis_pair() {
  if (bascom::n != 2) return false;
  for (int i = 1; i <= 2; ++i)
    if (std::fabs(bascom::xyz(1, i)) >= 1e-6 || std::fabs(bascom::xyz(2, i)) >= 1e-6) return false;
  return true;
}

// The energy of the geometry with coordinate (c, i) displaced, from the start density work, which
// returns the SCF's last density.
double displaced_energy(farray<double, 2>& work, const displacement& d, double step) {
  const displaced_coordinates at(d, step);
  const displacement_scope scope(d.text(step));
  double e = 0.0;
  runenergy(work, e);
  return e;
}

// The energies of both displacements of coordinate (c, i), E(+step) and E(-step). The first SCF
// starts from the main density p, the second from the density of the first reflected through p,
// 2 p - P1. The density's change is odd in the step to first order, so that start is off by the
// second-order change and the SCFs' convergence errors alone, and its SCF needs one to three
// iterations fewer. Converging within its damped first iterations, that SCF leaves its energy off
// by some 1e-10 Hartree to one side: harmless in one component of the gradient (1e-8), but the
// first atom takes minus the sum of the others, where it would add up over the atoms (1e-6 at 100
// atoms). The displacement that takes the reflected start alternates with the atom (-step for
// even atoms, +step for odd ones), so that those errors cancel in the sum. Both SCFs run in one
// task, so the second start is the same whichever process computes it.
std::array<double, 2> displaced_pair(const farray<double, 2>& p, int i, int c, double step) {
  farray<double, 2> work = p;
  const int first = i % 2 == 0 ? 1 : -1;
  const double e1 = displaced_energy(work, {i, c, first}, step);
  for (index_t k = 0; k < work.size(); ++k) work.data()[k] = 2.0 * p.data()[k] - work.data()[k];
  const double e2 = displaced_energy(work, {i, c, -first}, step);
  return first > 0 ? std::array<double, 2>{e1, e2} : std::array<double, 2>{e2, e1};
}

// Both displacements of one coordinate.
struct coordinate {
  int i, c;
  // "atom 3 displaced by +0.0075 and by -0.0075 Bohr along y"
  std::string text(double step) const {
    const std::string plus = displacement{i, c, 1}.text(step), minus = displacement{i, c, -1}.text(step);
    return plus.substr(0, plus.find(" Bohr")) + " and by " + minus.substr(minus.find("by ") + 3);
  }
};

// What the task of one coordinate hands back: the energies of its two displacements.
struct displaced_pair_record {
  double plus = 0.0, minus = 0.0;
  silent_counts counts;
  template <class F>
  void fields(F&& f) {
    f(plus);
    f(minus);
    f(counts);
  }
};

// Energies of both displacements of coordinates from the density p: those of the plan are computed
// as tasks (in worker processes when there are several), any other one here when it is asked for.
class displaced_energies {
 public:
  displaced_energies(const farray<double, 2>& p, double step, std::vector<coordinate> plan)
      : p_(p),
        step_(step),
        plan_(std::move(plan)),
        tasks_(
            static_cast<int>(plan_.size()),
            [this](int k) {
              const auto e = displaced_pair(p_, plan_[k].i, plan_[k].c, step_);
              return displaced_pair_record{e[0], e[1], {}};
            },
            [this](int k) { return plan_[k].text(step_); }) {}

  // Central difference along coordinate (c, i): E(+step) - E(-step).
  double difference(int i, int c) {
    for (std::size_t k = 0; k < plan_.size(); ++k)
      if (plan_[k].i == i && plan_[k].c == c) {
        const displaced_pair_record e = tasks_.result(static_cast<int>(k));
        return e.plus - e.minus;
      }
    const auto e = displaced_pair(p_, i, c, step_);
    return e[0] - e[1];
  }

 private:
  const farray<double, 2>& p_;
  double step_;
  std::vector<coordinate> plan_;
  derivative_tasks<displaced_pair_record> tasks_;
};

// Both displacements of every coordinate of atoms 2..n (the first atom takes the sum rule), or of z
// of atom 1 for a pair on the z axis.
std::vector<coordinate> every_coordinate() {
  if (on_z_axis_pair()) return {{1, 3}};
  std::vector<coordinate> plan;
  for (int i = 2; i <= bascom::n; ++i)
    for (int c = 1; c <= 3; ++c) plan.push_back({i, c});
  return plan;
}

// Direction c of atom i is zero by symmetry when column c of the atom's site projector (the mean
// of the operations that leave the atom in place) vanishes.
bool zero_by_symmetry(int i, int c) {
  double col[3] = {0.0, 0.0, 0.0};
  int fixed = 0;
  for (int k = 1; k <= molsym::ntrans; ++k) {
    if (molsym::ict(i, k) != i) continue;
    ++fixed;
    for (int r = 1; r <= 3; ++r) col[r - 1] += molsym::trans(r, c, k);
  }
  if (fixed == 0) return false;
  for (double v : col)
    if (std::fabs(v / fixed) > 1e-10) return false;
  return true;
}

void sum_rule_atom_one() {
  for (int c = 1; c <= 3; ++c) {
    double s = 0.0;
    for (int i = 2; i <= bascom::n; ++i) s += bascom::grad(c, i);
    bascom::grad(c, 1) = 0.0 - s;  // +0 for a one-atom molecule
  }
}

void write_gradient_file(double etot, double norm) {
  output_file file("gradient");
  std::ostream& f = file.stream();
  f << "$grad\n";
  f << "  cycle = " << ff::I(1, 6) << "    SCF energy =" << ff::F(etot, 18, 11) << "   |dE/dxyz| ="
    << ff::F(norm, 10, 6) << '\n';
  for (int i = 1; i <= bascom::n; ++i) {
    for (int c = 1; c <= 3; ++c) f << ff::F(bascom::xyz(c, i), 20, 14) << "  ";
    f << "    " << asym(bascom::at(i)) << '\n';
  }
  for (int i = 1; i <= bascom::n; ++i) {
    for (int c = 1; c <= 3; ++c) f << ff::D(bascom::grad(c, i), 22, 13);
    f << '\n';
  }
  f << "$end\n";
  file.commit();
}

}  // namespace

void geometry_setup(double intcut) {
  calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  eeq_bc(false);
  setupbas(false);
  build_integrals(intcut);
}

void runenergy(farray<double, 2>& p, double& etot) {
  farray<double, 1> dip(3);
  displaced_scf(p, etot, dip, runenergy_cutoff, 1);
}

void runenergy2(farray<double, 2>& p, double& etot, farray<double, 1>& dip) { displaced_scf(p, etot, dip, runenergy2_cutoff, 2); }

void grdsym(farray<double, 2>& g, int n, int ntrans, const farray<int, 2>& ict, const farray<double, 3>& trans) {
  if (ntrans >= 2 && n >= 1) {
    farray<double, 2> s(3, n);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ntrans; ++k) {
        const int j = ict(i, k);
        for (int r = 1; r <= 3; ++r)
          s(r, j) += trans(r, 1, k) * g(1, i) + trans(r, 2, k) * g(2, i) + trans(r, 3, k) * g(3, i);
      }
    for (int i = 1; i <= n; ++i)
      for (int r = 1; r <= 3; ++r) g(r, i) = s(r, i) / ntrans;
  }
  for (int i = 1; i <= n; ++i)
    for (int r = 1; r <= 3; ++r)
      if (std::fabs(g(r, i)) < 1e-14) g(r, i) = 0.0;
}

namespace {

// The coordinates that the symmetry-reduced gradient computes: of atoms 2..n those not zero by
// symmetry, of the first atom of each orbit (its images are filled in by symmetry).
std::vector<coordinate> symmetry_distinct_coordinates() {
  if (on_z_axis_pair() || molsym::ntrans <= 1) return every_coordinate();
  std::vector<char> filled(static_cast<std::size_t>(bascom::n) + 1, 0);
  std::vector<coordinate> plan;
  for (int i = 2; i <= bascom::n; ++i) {
    if (filled[static_cast<std::size_t>(i)]) continue;
    for (int c = 1; c <= 3; ++c)
      if (!zero_by_symmetry(i, c)) plan.push_back({i, c});
    for (int k = 1; k <= molsym::ntrans; ++k) filled[static_cast<std::size_t>(molsym::ict(i, k))] = 1;
  }
  return plan;
}

}  // namespace

void numgrad(const farray<double, 2>& p, double etot) {
  const std::string dashes(31, '-');
  put_line(ff::list(std::string(21, ' ') + dashes));
  put_line(ff::list(std::string(24, ' ') + "V o r n   g r a d i e n t"));
  put_line(ff::list(std::string(21, ' ') + dashes));
  const int n = bascom::n;
  const silent_tally before;
  const main_density_scope main(p);
  const kept_pair_integrals kept(runenergy_cutoff);
  for (auto& v : bascom::grad) v = 0.0;
  displaced_energies energies(p, main_step, symmetry_distinct_coordinates());
  if (on_z_axis_pair()) {
    const double de = energies.difference(1, 3);
    bascom::grad(3, 1) = de / (2.0 * main_step);
    bascom::grad(3, 2) = de / (-2.0 * main_step);
  } else {
    const bool sym = molsym::ntrans > 1;
    farray<double, 2> g(3, n);
    for (int i = 2; i <= n; ++i) {
      if (sym && std::fabs(bascom::grad(1, i)) + std::fabs(bascom::grad(2, i)) + std::fabs(bascom::grad(3, i)) > 1e-12)
        continue;
      for (int c = 1; c <= 3; ++c) {
        if (sym && zero_by_symmetry(i, c)) continue;
        put_line(ff::list("atom ", i, " dir", c, " degen. by symmetry ", molsym::dgen.empty() ? 1 : molsym::dgen(i)));
        bascom::grad(c, i) = energies.difference(i, c) / (2.0 * main_step);
      }
      if (sym) {
        for (auto& v : g) v = 0.0;
        for (int c = 1; c <= 3; ++c) {
          g(c, i) = bascom::grad(c, i);
          bascom::grad(c, i) = 0.0;
        }
        grdsym(g, n, molsym::ntrans, molsym::ict, molsym::trans);
        const double deg = molsym::dgen(i);
        for (int j = 1; j <= n; ++j)
          for (int c = 1; c <= 3; ++c) bascom::grad(c, j) += deg * g(c, j);
      }
    }
    sum_rule_atom_one();
  }
  warn_unconverged(before);
  stop_unless_finite_gradient();
  double norm = 0.0;
  for (double v : bascom::grad) norm += v * v;
  norm = std::sqrt(norm);
  write_gradient_file(etot, norm);
  put_line(ff::list(" norm of gradient              ", norm));
}

void stop_unless_finite_gradient() {
  static const char* const direction[3] = {"x", "y", "z"};
  // Atoms 2..n first: atom 1 takes minus their sum and is displaced in a two-atom run only.
  for (int k = 0; k < bascom::n; ++k) {
    const int i = k + 1 < bascom::n ? k + 2 : 1;
    for (int c = 1; c <= 3; ++c)
      if (!std::isfinite(bascom::grad(c, i)))
        stop("the numerical gradient is not finite: atom " + std::to_string(i) + ", direction " + direction[c - 1] +
                 " (from the energies of displaced geometries)",
             1);
  }
}

void numgrad2(const farray<double, 2>& p) {
  for (auto& v : bascom::grad) v = 0.0;
  displaced_energies energies(p, hess_step, every_coordinate());
  if (on_z_axis_pair()) {
    const double de = energies.difference(1, 3);
    bascom::grad(3, 1) = de / (2.0 * hess_step);
    bascom::grad(3, 2) = de / (-2.0 * hess_step);
    return;
  }
  for (int i = 2; i <= bascom::n; ++i)
    for (int c = 1; c <= 3; ++c) bascom::grad(c, i) = energies.difference(i, c) / (2.0 * hess_step);
  sum_rule_atom_one();
}

std::string displacement::text(double step) const {
  static const char* const axis[3] = {"x", "y", "z"};
  return "atom " + std::to_string(i) + " displaced by " + (sign > 0 ? "+" : "-") + fixed_text(step, 4) + " Bohr along " +
         axis[c - 1];
}

displaced_coordinates::displaced_coordinates(const displacement& d, double step)
    : i_(d.i), c_(d.c), saved_(bascom::xyz(d.c, d.i)) {
  bascom::xyz(c_, i_) += step;
  if (d.sign < 0) bascom::xyz(c_, i_) -= 2.0 * step;
}

displaced_coordinates::~displaced_coordinates() { bascom::xyz(c_, i_) = saved_; }

}  // namespace vorn
