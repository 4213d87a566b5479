// Numerical gradient and the displaced-geometry energy runs.
#include "derivatives/numgrad.hpp"

#include <cmath>
#include <fstream>
#include <string>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "derivatives/molsym.hpp"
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
bool displaced_scf(farray<double, 2>& p, double& etot, farray<double, 1>& dip, double intcut, int mode) {
  calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  eeq_bc(false);
  setupbas(false);
  build_integrals(intcut);
  const bool ok = scf(false, mode, p, etot, dip, false, false, 0, 0);
  ++silent_runs();
  if (!ok) ++unconverged_runs();
  return ok;
}

bool on_z_axis_pair() {
  if (bascom::n != 2) return false;
  for (int i = 1; i <= 2; ++i)
    if (std::fabs(bascom::xyz(1, i)) >= 1e-6 || std::fabs(bascom::xyz(2, i)) >= 1e-6) return false;
  return true;
}

// Central difference of the energy along coordinate (c, i): +step, -2 step, +step.
double energy_difference(const farray<double, 2>& p, farray<double, 2>& work, int c, int i, double step) {
  double ep = 0.0, em = 0.0;
  bascom::xyz(c, i) += step;
  work = p;
  runenergy(work, ep);
  bascom::xyz(c, i) -= 2.0 * step;
  work = p;
  runenergy(work, em);
  bascom::xyz(c, i) += step;
  return ep - em;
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
  std::ofstream f("gradient", std::ios::trunc);
  if (!f) stop("cannot write the file gradient", 1);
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
  if (!f) stop("cannot write the file gradient", 1);
}

}  // namespace

int& unconverged_runs() {
  static int count = 0;
  return count;
}

int& silent_runs() {
  static int count = 0;
  return count;
}

void warn_unconverged(int failed, int total) {
  if (failed > 0)
    put_line(ff::list(" warning:", failed, " of", total,
                   " silent SCF runs did not converge; their last iterations are used"));
}

bool runenergy(farray<double, 2>& p, double& etot) {
  farray<double, 1> dip(3);
  return displaced_scf(p, etot, dip, 35.0, 1);
}

bool runenergy2(farray<double, 2>& p, double& etot, farray<double, 1>& dip) {
  return displaced_scf(p, etot, dip, 25.0, 2);
}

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

void numgrad(const farray<double, 2>& p, double etot) {
  const std::string dashes(31, '-');
  put_line(ff::list(std::string(21, ' ') + dashes));
  put_line(ff::list(std::string(24, ' ') + "V o r n   g r a d i e n t"));
  put_line(ff::list(std::string(21, ' ') + dashes));
  const int n = bascom::n;
  const int failed0 = unconverged_runs(), runs0 = silent_runs();
  farray<double, 2> work = p;
  for (auto& v : bascom::grad) v = 0.0;
  if (on_z_axis_pair()) {
    const double de = energy_difference(p, work, 3, 1, main_step);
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
        bascom::grad(c, i) = energy_difference(p, work, c, i, main_step) / (2.0 * main_step);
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
  warn_unconverged(unconverged_runs() - failed0, silent_runs() - runs0);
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
  farray<double, 2> work = p;
  for (auto& v : bascom::grad) v = 0.0;
  if (on_z_axis_pair()) {
    const double de = energy_difference(p, work, 3, 1, hess_step);
    bascom::grad(3, 1) = de / (2.0 * hess_step);
    bascom::grad(3, 2) = de / (-2.0 * hess_step);
    return;
  }
  for (int i = 2; i <= bascom::n; ++i)
    for (int c = 1; c <= 3; ++c) bascom::grad(c, i) = energy_difference(p, work, c, i, hess_step) / (2.0 * hess_step);
  sum_rule_atom_one();
}

}  // namespace vorn
