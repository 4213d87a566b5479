// Numerical Hessian and its vibrational analysis.
#include "derivatives/hessian.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "common/output_file.hpp"
#include "derivatives/report_line.hpp"
#include "common/stop.hpp"
#include "derivatives/freq_files.hpp"
#include "derivatives/derivative_tasks.hpp"
#include "derivatives/displaced.hpp"
#include "derivatives/numgrad.hpp"
#include "derivatives/polarizability.hpp"
#include "derivatives/vibrations.hpp"
#include "driver/bascom.hpp"
#include "driver/prmat.hpp"
#include "driver/refcom.hpp"
#include "integrals/build_integrals.hpp"
#include "scf/scf.hpp"

namespace vorn {

namespace {

constexpr double step = 0.01;
constexpr double factor = 50.0;  // 1 / (2 step)
constexpr double laser = 19435.0;
constexpr double temperature = 298.15;

void per_coordinate_masses(int n, const farray<int, 1>& at, farray<double, 1>& rsqm, farray<double, 1>& rsqmau) {
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) {
      const int k = 3 * (i - 1) + c;
      rsqm(k) = 1.0 / std::sqrt(ams()(at(i)));
      rsqmau(k) = rsqm(k) / 42.69529816422847;
    }
}

int diagonalise(farray<double, 2>& a, farray<double, 1>& w) {
  const int n3 = static_cast<int>(a.extent(1));
  const int lwork = 2 * n3 * n3 + 6 * n3 + 1;
  farray<double, 1> work(lwork);
  int info = 0;
  dsyev_("V", "U", &n3, a.data(), &n3, w.data(), work.data(), &lwork, &info, 1, 1);
  return info;
}

// The wavenumbers' Raman activities from the derivatives der (6, 3n) and their intensities, zero for
// the rigid-body modes.
void raman_spectrum(int n3, const farray<double, 1>& freq, const farray<double, 2>& der, const farray<double, 2>& modes,
                    const farray<double, 1>& rsqmau, const std::vector<char>& rigid, farray<double, 1>& ramact,
                    farray<double, 1>& intensity) {
  for (int m = 1; m <= n3; ++m) {
    ramact(m) = 0.0, intensity(m) = 0.0;
    if (!rigid.empty() && rigid[static_cast<std::size_t>(m - 1)]) continue;
    ramact(m) = raman_activity(der, modes, m, rsqmau);
    raman_exp_int(laser, temperature, freq(m), ramact(m), intensity(m));
  }
}

void write_raman(const std::string& name, int n3, const farray<double, 1>& freq, const farray<double, 1>& ramact,
                 const farray<double, 1>& intensity) {
  output_file f(name);
  for (int m = 1; m <= n3; ++m) f.stream() << ramanspec_line(freq(m), ramact(m), intensity(m)) << '\n';
  f.commit();
}

// Stops the run (status 1) naming the quantity and the first of its values that is not finite.
void stop_unless_finite(const std::string& quantity, const farray<double, 2>& a, const char* what) {
  for (int j = 1; j <= a.extent(2); ++j)
    for (int i = 1; i <= a.extent(1); ++i)
      if (!std::isfinite(a(i, j)))
        stop("the " + quantity + " is not finite: " + what + " " + std::to_string(i) + ", " + std::to_string(j), 1);
}

void stop_unless_finite(const std::string& quantity, const farray<double, 1>& a) {
  for (int m = 1; m <= a.extent(1); ++m)
    if (!std::isfinite(a(m))) stop("the " + quantity + " of mode " + std::to_string(m) + " is not finite", 1);
}

// Cartesian displacements, reduced masses and force constants of the modes, then "g98.out"-layout file.
void write_g98(const std::string& name, int n, const farray<double, 1>& freq, const farray<double, 1>& irint,
               const farray<double, 1>& ramact, const farray<double, 2>& modes) {
  const int n3 = 3 * n;
  farray<double, 2> disp(n3, n3);
  farray<double, 1> redmass(n3), frc(n3);
  cartesian_modes(n, bascom::at, modes, freq, disp, redmass, frc);
  g98fake(name, n, bascom::at, bascom::xyz, freq, irint, ramact, redmass, frc, disp);
}

// What the task of one displaced geometry hands back: the dipole moment there, with Raman the
// polarizability (xx, yy, zz, xy, xz, yz), and the gradient (3n, coordinate order) unless the
// reference supplies the polarizability derivatives; a part not computed is empty.
struct displaced_geometry_record {
  std::array<double, 3> dipole{};
  std::vector<double> alpha;
  std::vector<double> gradient;
  silent_counts counts;
  template <class F>
  void fields(F&& f) {
    f(dipole);
    f(alpha);
    f(gradient);
    f(counts);
  }
};

// "the numerical Hessian is not symmetric: H(14, 1) = 0.4793 and H(1, 14) = -3.6693 Hartree/Bohr^2
// differ by 4.1486, beyond the noise of its displacements (0.0096); 2 of 4824 of its silent SCF
// runs needed another start; no frequencies were computed and no frequency file was written"
std::string asymmetry_text(const hessian_asymmetry& a, const farray<double, 2>& hmw, const silent_counts& scfs) {
  std::string t = "the numerical Hessian is not symmetric: H(" + std::to_string(a.i) + ", " + std::to_string(a.j) +
                  ") = " + fixed_text(hmw(a.i, a.j), 4) + " and H(" + std::to_string(a.j) + ", " +
                  std::to_string(a.i) + ") = " + fixed_text(hmw(a.j, a.i), 4) + " Hartree/Bohr^2 differ by " +
                  fixed_text(a.size, 4) + ", beyond the noise of its displacements (" + fixed_text(a.bound, 4) + ")";
  if (scfs.runs > 0)
    t += "; " + std::to_string(scfs.restarted) + " of " + std::to_string(scfs.runs) +
         " of its silent SCF runs needed another start";
  return t + "; no frequencies were computed and no frequency file was written";
}

}  // namespace

double asymmetry_floor(bool open_shell) { return energy_convergence_threshold(open_shell) / (step * step); }

hessian_asymmetry largest_asymmetry(const farray<double, 2>& hmw, bool open_shell) {
  hessian_asymmetry a;
  const int n3 = static_cast<int>(hmw.extent(1));
  double largest = 0.0;
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      largest = std::max(largest, std::fabs(hmw(i, j)));
      if (i <= j) continue;
      const double d = std::fabs(hmw(i, j) - hmw(j, i));
      if (a.i == 0 || d > a.size) a.i = i, a.j = j, a.size = d;
    }
  a.bound = asymmetry_floor(open_shell) + asymmetry_fraction * largest;
  return a;
}

int mass_weighted_modes(int n, const farray<int, 1>& at, const farray<double, 1>& hpack, farray<double, 2>& hmw,
                        farray<double, 1>& freq) {
  const int n3 = 3 * n;
  farray<double, 1> rsqm(n3), rsqmau(n3);
  per_coordinate_masses(n, at, rsqm, rsqmau);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) hmw(i, j) = hmw(j, i) = hpack(i * (i - 1) / 2 + j) * rsqm(i) * rsqm(j);
  const int info = diagonalise(hmw, freq);
  if (info != 0) return info;
  for (int m = 1; m <= n3; ++m) freq(m) = wavenumber(freq(m));
  return 0;
}

void vibrational_analysis(bool linear, farray<double, 2>& hmw, const farray<double, 2>& dipd,
                          const farray<double, 2>& alpd, bool raman, farray<double, 2>& hess,
                          const silent_counts& scfs) {
  const int n = bascom::n, n3 = 3 * n;
  stop_unless_finite("numerical Hessian", hmw, "element");
  stop_unless_finite("dipole derivative", dipd, "component, coordinate");
  if (raman) stop_unless_finite("polarizability derivative", alpd, "component, coordinate");
  farray<double, 1> hpack(n3 * (n3 + 1) / 2), rsqm(n3), rsqmau(n3), freq(n3), irint(n3), ramact(n3), intensity(n3);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      hpack(i * (i - 1) / 2 + j) = (hmw(i, j) + hmw(j, i)) * 0.5;
      if (std::fabs(hmw(i, j) - hmw(j, i)) > 0.01) put_line(ff::list("Hess ", i, j, " not sym. ", hmw(i, j), hmw(j, i)));
    }
  const hessian_asymmetry a = largest_asymmetry(hmw, bascom::nspin == 2);
  if (!(a.size <= a.bound)) stop(asymmetry_text(a, hmw, scfs), exit_hessian_not_symmetric);
  per_coordinate_masses(n, bascom::at, rsqm, rsqmau);
  // Translations and rotations about the unweighted centre leave the Hessian: six motions, five for
  // a linear molecule (whose rotation about its line moves no atom).
  farray<double, 2> centred = bascom::xyz;
  for (int c = 1; c <= 3; ++c) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += bascom::xyz(c, i);
    for (int i = 1; i <= n; ++i) centred(c, i) -= s / n;
  }
  project_rigid_motions(n, centred, linear, hpack);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) hess(i, j) = hess(j, i) = hpack(i * (i - 1) / 2 + j);
  if (mass_weighted_modes(n, bascom::at, hpack, hmw, freq) != 0) stop("diag error in hess.f", 1);
  stop_unless_finite("vibrational frequency", freq);

  // The rigid translations and rotations are no vibrations: they carry no intensity (a rotating
  // polar molecule's dipole derivative, or a translating ion's, is no transition moment).
  const std::vector<char> rigid = rigid_body_modes(n, bascom::at, centred, linear, hmw);
  for (int m = 1; m <= n3; ++m)
    irint(m) = rigid[static_cast<std::size_t>(m - 1)] ? 0.0 : ir_intensity(dipd, hmw, m, rsqmau);
  stop_unless_finite("IR intensity", irint);
  if (raman) {
    raman_spectrum(n3, freq, alpd, hmw, rsqmau, rigid, ramact, intensity);
    stop_unless_finite("Raman activity", ramact);
    stop_unless_finite("Raman intensity", intensity);
  }

  print("vibrational frequencies (cm-1)");
  preigf(out(), std::span<const double>(freq.data(), n3), n3);
  {
    output_file f("vibspec");
    for (int m = 1; m <= n3; ++m) f.stream() << vibspec_line(freq(m), irint(m)) << '\n';
    f.commit();
  }
  print("IR intensities (km/mol)");
  preigf(out(), std::span<const double>(irint.data(), n3), n3);
  if (raman) {
    write_raman("ramanspec", n3, freq, ramact, intensity);
    print("Raman activities");
    preigf(out(), std::span<const double>(ramact.data(), n3), n3);
  }
  write_g98("g98.out", n, freq, irint, ramact, hmw);
}

void hessian(const farray<double, 2>& p, farray<double, 2>& hess, farray<double, 2>& dipd, farray<double, 2>& alpd) {
  const int n = bascom::n, n3 = 3 * n;
  farray<double, 2> hmw(n3, n3);
  const silent_tally before;

  emit("");
  const char* banner[5] = {"=======================================", "|                                     |",
                           "|         Numerical Hessian           |", "|                                     |",
                           "======================================="};
  for (const char* b : banner) emit(ff::X(13), b);
  emit("step length          :", ff::F(step, 10, 5));

  double r1 = 0.0, r2 = 0.0, r3 = 0.0;
  axis(n, bascom::at, bascom::xyz, ams(), r1, r2, r3);
  const bool linear = r3 < 1e-8;
  put_line(ff::list("linear:", linear));

  // One task per displaced geometry, coordinate by coordinate, + before -: its dipole (3), its
  // polarizability (6, with Raman) and its gradient (3 n, unless the reference supplies the
  // polarizability derivatives). The field SCFs and the gradient start from the displaced
  // geometry's own field-free density, not from the reference geometry's: the silent SCFs stop once
  // an iteration barely changes the energy and density, and from the farther start that leaves
  // errors of several cm-1 in the force constants (and ones that change with the thread count of
  // the linear algebra). An SCF that does not converge starts again from the main density
  // (derivatives/displaced.hpp). The main density's atomic charges, which every displaced SCF must
  // stay near, come from the main geometry's set-up, made anew here: the gradient's displaced runs
  // leave that of their last geometry.
  geometry_setup(runenergy2_cutoff);
  const main_density_scope main(p);
  // Each displaced geometry moves one atom, and its gradient one more.
  const kept_pair_integrals kept_dipole(runenergy2_cutoff), kept_gradient(runenergy_cutoff);
  auto geometry = [](int k) { return displacement{k / 6 + 1, k / 2 % 3 + 1, k % 2 == 0 ? 1 : -1}; };
  derivative_tasks<displaced_geometry_record> tasks(
      6 * n,
      [&](int k) {
        const displacement d = geometry(k);
        const displaced_coordinates at(d, step);
        const displacement_scope scope(d.text(step));
        farray<double, 2> pwork = p;
        farray<double, 1> dip(3), alp(6);
        double e = 0.0;
        displaced_geometry_record r;
        runenergy2(pwork, e, dip);
        r.dipole = {dip(1), dip(2), dip(3)};
        if (refcom::raman) {
          field_polarizability(pwork, alp);
          r.alpha.assign(alp.begin(), alp.end());
        }
        if (!refcom::polgrad) {
          numgrad2(pwork);
          r.gradient.assign(bascom::grad.begin(), bascom::grad.end());
        }
        return r;
      },
      [&](int k) { return geometry(k).text(step); });

  // The gradient at the geometry itself: (g(x + h e_k) + g(x - h e_k)) / 2 is g(x) up to h^2, for
  // every coordinate k; the mean over them.
  farray<double, 1> g0(n3);
  for (int i = 1; i <= n; ++i) {
    put_line(ff::list("num deriv atom ", i));
    for (int c = 1; c <= 3; ++c) {
      const int k = 3 * (i - 1) + c;
      const displaced_geometry_record plus = tasks.result(2 * k - 2), minus = tasks.result(2 * k - 1);
      for (std::size_t j = 0; j < plus.gradient.size(); ++j)
        g0(static_cast<int>(j) + 1) += (plus.gradient[j] + minus.gradient[j]) / (2.0 * n3);
      if (refcom::raman) {
        const int order[6] = {1, 4, 2, 5, 6, 3};
        for (int q = 1; q <= 6; ++q) alpd(q, k) = (plus.alpha[order[q - 1] - 1] - minus.alpha[order[q - 1] - 1]) * factor;
      }
      if (!refcom::polgrad) {
        for (int a = 1; a <= 3; ++a) dipd(a, k) = (plus.dipole[a - 1] - minus.dipole[a - 1]) * factor;
        for (int j = 1; j <= n3; ++j) hmw(j, k) = (plus.gradient[j - 1] - minus.gradient[j - 1]) * factor;
      }
    }
  }
  warn_unconverged(before);
  if (refcom::polgrad) return;
  const silent_counts scfs = counts_since(before);

  double norm = 0.0;
  for (double v : g0) norm += v * v;
  norm = std::sqrt(norm);
  if (norm > stationary_gradient_bound)
    put_line(ff::list(" warning: the geometry is not a stationary point: its gradient norm is " + fixed_text(norm, 5) +
                      " Hartree/Bohr (beyond " + fixed_text(stationary_gradient_bound, 5) +
                      "), and its frequencies are not those of a minimum or a transition state"));

  vibrational_analysis(linear, hmw, dipd, alpd, refcom::raman, hess, scfs);

  if (refcom::href && std::filesystem::exists("TZ/polgrad")) {
    farray<double, 1> rsqm(n3), rsqmau(n3), freq(n3), irint(n3), ramact(n3), intensity(n3);
    per_coordinate_masses(n, bascom::at, rsqm, rsqmau);
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= i; ++j) hmw(i, j) = hmw(j, i) = refcom::hess_ref(j, i) * rsqm(i) * rsqm(j);
    if (diagonalise(hmw, freq) != 0) {
      print("diagonalisation of the reference Hessian failed: no reference Raman spectrum");
      return;
    }
    for (int m = 1; m <= n3; ++m) freq(m) = wavenumber(freq(m));
    raman_spectrum(n3, freq, refcom::alpd_ref, hmw, rsqmau, {}, ramact, intensity);
    write_raman("TZ/ramanspectrum", n3, freq, ramact, intensity);
    write_g98("g98_TM_RAMAN.out", n, freq, irint, ramact, hmw);
  }
}

}  // namespace vorn
