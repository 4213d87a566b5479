// The derivative steps of the main program: the symmetry probe, the removal of an earlier run's
// derivative files, the polarizability, the point group for the gradient, the gradient, the Hessian
// and their fit-data pairs.
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/density_symmetry.hpp"
#include "derivatives/hessian.hpp"
#include "derivatives/molsym.hpp"
#include "derivatives/numgrad.hpp"
#include "derivatives/polarizability.hpp"
#include "derivatives/symmetry_driver.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/fitdata.hpp"
#include "driver/prmat.hpp"
#include "driver/refcom.hpp"
#include "program/program.hpp"

namespace vorn {

namespace {

double sgnroot(double x) { return x < 0.0 ? -std::sqrt(-x) : std::sqrt(x); }

// Fit-data pairs go to the fit-data file only when the main SCF converged and opened it.
bool pairs_wanted(const run_settings& rs) { return rs.scf_converged && fitdata().is_open(); }

// The pairs of the reference and the computed gradient; the gradient is computed here unless the
// requested gradient step has just done so for this geometry.
void gradient_pairs(run_settings& rs, bool gradient_computed) {
  const int n = bascom::n;
  int limit = 40;
  for (int i = 1; i <= n; ++i)
    if (bascom::at(i) >= 12) limit = 35;
  if (!(n / molsym::ntrans <= limit && n != 2 && refcom::gref) || !pairs_wanted(rs)) return;
  if (!gradient_computed) numgrad(rs.p, rs.etot);
  double sr = 0.0, se = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double w = com::ipse(bascom::at(i)) > 3 ? 3.3 : 1.65;
    for (int c = 1; c <= 3; ++c) {
      const double r = refcom::grad_ref(c, i), g = bascom::grad(c, i);
      fitdata().put_line(ff::F(w * sgnroot(r), 22, 12) + ff::F(w * sgnroot(g), 22, 12));
      sr += r * r;
      se += (r - g) * (r - g);
    }
  }
  put_line(ff::list(" norm of reference gradient ", std::sqrt(sr)));
  put_line(ff::list(" norm of gradient error vector ", std::sqrt(se)));
}

void hessian_pairs(const run_settings& rs, const farray<double, 2>& hess, const farray<double, 2>& dipd,
                   const farray<double, 2>& alpd) {
  if (!refcom::href || !pairs_wanted(rs)) return;
  const int n3 = 3 * bascom::n;
  if (!refcom::polgrad) {
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= i; ++j) {
        const double r = refcom::hess_ref(j, i), h = hess(j, i);
        if (std::fabs(r) > 0.001) fitdata().put_line(ff::F(4.0 * sgnroot(r), 22, 12) + ff::F(4.0 * sgnroot(h), 22, 12));
      }
    for (int k = 1; k <= n3; ++k)
      for (int c = 1; c <= 3; ++c) {
        const double r = refcom::dipd_ref(c, k), d = dipd(c, k);
        const double w = std::fabs(r) > 1.0 ? 0.5 : 1.0;
        if (std::fabs(r) > 0.001) fitdata().put_line(ff::F(w * r, 19, 10) + ff::F(w * d, 19, 10));
      }
  }
  if (refcom::raman)
    for (int k = 1; k <= n3; ++k)
      for (int c = 1; c <= 6; ++c) {
        const double r = refcom::alpd_ref(c, k), a = alpd(c, k);
        if (std::fabs(r) > 0.001) fitdata().put_line(ff::F(r, 18, 12) + ff::F(a, 18, 12));
      }
}

}  // namespace

void remove_earlier_derivative_files(const run_settings& rs) {
  std::vector<std::string> names;
  if (rs.grad || refcom::gref) names.push_back("gradient");
  if ((rs.hess || refcom::href) && !refcom::polgrad) {
    names.insert(names.end(), {"vibspec", "g98.out"});
    if (refcom::raman) names.push_back("ramanspec");
    if (refcom::href && std::filesystem::exists("TZ/polgrad"))
      names.insert(names.end(), {"TZ/ramanspectrum", "g98_TM_RAMAN.out"});
  }
  // Only plain files go: a directory of that name is left for the write to stop on, naming it.
  for (const std::string& name : names) {
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec)) std::filesystem::remove(name, ec);
  }
}

void symmetry_probe(const run_settings& rs) {
  if (!rs.desy) return;
  molsym::allocate(bascom::n);
  getsymmetry2(true, bascom::n, bascom::at, bascom::xyz, rs.symthr, molsym::ntrans, molsym::ict, molsym::trans);
  print(" gradsize ", bascom::n / molsym::ntrans + 1);
  short_end(rs);
}

void polarizability_step(run_settings& rs) {
  if (!refcom::raman) return;
  farray<double, 1> alp(6);
  // The finite-field SCFs recompute the fragment charges; the run reports those of the main SCF.
  const farray<double, 1> fragc = bascom::fragc;
  runenergy3(rs.p, alp);
  bascom::fragc = fragc;
  const double packed[6] = {alp(1), alp(4), alp(2), alp(5), alp(6), alp(3)};
  prmat(out(), std::span<const double>(packed, 6), 3, 0, "alpha");
}

void gradient_steps(run_settings& rs) {
  if (!rs.grad && !refcom::gref) return;
  molsym::allocate(bascom::n);
  if (bascom::n == 2) {
    molsym::ntrans = 1;
  } else {
    const point_group_result pg =
        getsymmetry2(true, bascom::n, bascom::at, bascom::xyz, rs.symthr, molsym::ntrans, molsym::ict, molsym::trans);
    // The copies of the gradient by symmetry hold only for operations the electronic state keeps.
    restrict_symmetry_to_density(rs.p, pg.symbol);
  }
  orbit_sizes(bascom::n, molsym::ntrans, molsym::ict, molsym::dgen);
  if (rs.grad) numgrad(rs.p, rs.etot);
  gradient_pairs(rs, rs.grad);
}

void hessian_step(run_settings& rs) {
  if (!rs.hess && !refcom::href) return;
  const int n3 = 3 * bascom::n;
  farray<double, 2> hess(n3, n3), dipd(3, n3), alpd(6, n3);
  hessian(rs.p, hess, dipd, alpd);
  hessian_pairs(rs, hess, dipd, alpd);
}

}  // namespace vorn
