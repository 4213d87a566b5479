// The SCF energy as a function of the density: the Fock matrix the iterations build is the
// derivative of the total energy the SCF reports (but for the two couplings that the anisotropic
// potentials leave out), for one and two spin channels, and every Fock
// term turns with the molecule while every energy term stays, so the converged energy does not
// depend on the orientation. Molecules with the bundled parameters, after the main program's set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian/fock.hpp"
#include "hamiltonian/guess.hpp"
#include "integrals/intcom.hpp"
#include "program/program.hpp"
#include "scf/scf.hpp"
#include "scf/scf_workspace.hpp"
#include "support/ao_rotation.hpp"
#include "support/main_setup.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vorn_test;
using vorn::farray;
using vorn::lin;

// The parameter set with every term switched on, so that every term's Fock matrix and energy are
// checked (with the fitted bundled set the open-shell SCF of the water cation also stops in the
// DIIS solver).
const fs::path params = fixtures / "params_every_term";

// Water, and its cation as a doublet (two spin channels, with the spin-polarisation term).
struct molecule_case {
  const char* name;
  const char* coord;
  int charge, unpaired;
};
const char* const water_coord =
    "$coord\n 0.0 0.0 0.0 o\n 0.0 1.43042880875259 1.10715704429631 h\n 0.0 -1.43042880875259 1.10715704429631 h\n$end\n";
const char* const ammonia_coord =
    "$coord\n 0.0 0.0 0.22013230667262 n\n 0.0 1.77583422195886 -0.51364267881148 h\n"
    " 1.53791770271599 -0.88791616611637 -0.51364267881148 h\n -1.53791770271599 -0.88791616611637 -0.51364267881148 h\n"
    "$end\n";
const molecule_case cases[] = {{"water", water_coord, 0, 0}, {"water cation doublet", water_coord, 1, 1},
                               {"ammonia", ammonia_coord, 0, 0}};

class energy_surface : public scratch_dir {
 protected:
  // The main program's set-up for the molecule, then a silent SCF from the guess: returns the
  // converged density (alpha and beta for two channels).
  farray<double, 2> converged_density(const molecule_case& c, const std::string& coord) {
    set_up(c, coord);
    farray<double, 2> p(static_cast<int>(vorn::packed_size(bascom::ndim)), bascom::nspin);
    vorn::guess_p(1.0, bascom::q_eeq, p);
    double e = 0.0;
    farray<double, 1> dip(3);
    EXPECT_TRUE(vorn::scf(false, 1, p, e, dip, false, false, 0, 0));
    return p;
  }
  // The main program's set-up for the molecule, with its charge and unpaired electrons.
  void set_up(const molecule_case& c, const std::string& coord) {
    for (const char* name : {".vorn", ".basisq", ".eeq"}) fs::copy_file(params / name, name, fs::copy_options::overwrite_existing);
    write("coord", coord);
    fs::remove(".CHRG"), fs::remove(".UHF");
    if (c.charge != 0) write(".CHRG", std::to_string(c.charge) + "\n");
    if (c.unpaired != 0) write(".UHF", std::to_string(c.unpaired) + "\n");
    set_up_main_run(rs_);
  }
  // Every density term, energy and the Fock matrix of the density p.
  static void evaluate(vorn::scf_workspace& w, const farray<double, 2>& p) {
    w.P = p;
    vorn::scf_density_terms(w);
    vorn::scf_energy(w);
    vorn::scf_build_fock(w);
  }
  // The total energy without the dipole-quadrupole and quadrupole-quadrupole couplings of the
  // anisotropic electrostatics: the potentials of that term carry the couplings of the R^-3 and
  // R^-5 kernels only, so the higher two enter the energy but not the Fock matrix.
  static double energy_of_the_fock_matrix(const vorn::scf_workspace& w) {
    const farray<double, 1> zero(vorn::packed_size(w.n));
    double low = 0.0;
    jov_aespot::aniso_electro(w.n, bascom::at, bascom::xyz, w.q, w.dpat, w.qpat, w.gab3m, w.gab5m, zero, zero, low);
    return w.etot - w.eaes + low;
  }
  vorn::run_settings rs_;
};

// dE/dP of a packed element (a, b) counts both triangles: 2 F_ab off the diagonal, F_aa on it.
TEST_F(energy_surface, the_fock_matrix_is_the_derivative_of_the_total_energy_in_the_density) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const farray<double, 2> p0 = converged_density(c, c.coord);
    vorn::scf_workspace w;
    vorn::scf_setup(w, 0, 7);
    // Off the converged density, so that no term sits at a stationary point of its own.
    farray<double, 2> p = p0;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-0.02, 0.02);
    for (auto& v : p) v += u(rng);
    evaluate(w, p);
    const farray<double, 2> F = w.F;
    constexpr double h = 1e-5;
    double scale = 0.0;
    for (int s = 1; s <= w.nspin; ++s)
      for (int a = 1; a <= w.ndim; ++a)
        for (int b = 1; b <= a; ++b) {
          farray<double, 2> q = p;
          q(lin(a, b), s) = p(lin(a, b), s) + h;
          evaluate(w, q);
          const double ep = energy_of_the_fock_matrix(w);
          q(lin(a, b), s) = p(lin(a, b), s) - h;
          evaluate(w, q);
          const double de = (ep - energy_of_the_fock_matrix(w)) / (2.0 * h);
          const double f = (a == b ? 1.0 : 2.0) * F(lin(a, b), s);
          scale = std::max(scale, std::fabs(f));
          EXPECT_NEAR(de, f, 1e-7) << "channel " << s << ", element " << a << "," << b;
        }
    EXPECT_GT(scale, 0.1);
  }
}

// The converged density of the molecule, rotated with it, gives the rotated Fock terms and the same
// energy terms on the rotated molecule.
TEST_F(energy_surface, every_fock_term_turns_with_the_molecule_and_every_energy_term_stays) {
  std::mt19937 rng(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const farray<double, 2> pa = converged_density(c, c.coord);
    vorn::scf_workspace a;
    vorn::scf_setup(a, 0, 7);
    evaluate(a, pa);
    const farray<double, 2> xyz = bascom::xyz;
    const int n = a.ndim, npk = a.npk, nspin = a.nspin;
    // The terms of the Fock matrix: exchange-type, one-centre, anisotropic, core, shell potentials.
    struct fock_terms {
      farray<double, 2> exch, indo, aniso, core, shell;
    };
    auto split = [&](const vorn::scf_workspace& w) {
      fock_terms t;
      t.exch.allocate(npk, nspin);
      farray<double, 3> sp(n, n, nspin);
      double e = 0.0;
      vorn::exchange_scratch xs;
      xs.Sf.allocate(n, n);
      vorn::blowsym(n, intcom::s, xs.Sf);
      vorn::setfock_mat(w.W, intcom::s, w.P, sp, t.exch, e, xs);
      t.indo = w.X, t.shell = w.F, t.aniso.allocate(npk, nspin), t.core.allocate(npk, nspin);
      farray<double, 1> h1(npk);
      vorn::addanisotropich1(bascom::n, bascom::at, n, w.nsh, w.npairs, bascom::ndp, bascom::nqp, w.spairs, w.dpairs,
                             w.qpairs, h1.view(), intcom::s_at, intcom::d_at, intcom::qint_at, w.vs, w.vd, w.vq,
                             bascom::aoat, bascom::ao2sh);
      for (int s = 1; s <= nspin; ++s)
        for (int k = 1; k <= npk; ++k) {
          t.indo(k, s) -= t.exch(k, s);
          t.aniso(k, s) = h1(k);
          t.core(k, s) = w.h0(k);
          t.shell(k, s) -= w.X(k, s) + h1(k) + w.h0(k);
        }
      return t;
    };
    const fock_terms ta = split(a);
    farray<double, 2> sa(n, n);
    vorn::blowsym(n, intcom::s, sa);
    auto full = [&](const farray<double, 2>& x, int s) {
      farray<double, 1> col(npk);
      for (int k = 1; k <= npk; ++k) col(k) = x(k, s);
      farray<double, 2> m(n, n);
      vorn::blowsym(n, col, m);
      return m;
    };

    // The same molecule rotated as a rigid body.
    const mat3 Q = random_rotation(rng);
    farray<double, 2> rotated = xyz;
    rotate_positions(Q, rotated);
    std::string coord = "$coord\n";
    for (int i = 1; i <= bascom::n; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, " %.15f %.15f %.15f %s\n", rotated(1, i), rotated(2, i), rotated(3, i),
                    bascom::at(i) == 1 ? "h" : bascom::at(i) == 7 ? "n" : "o");
      coord += line;
    }
    coord += "$end\n";
    set_up(c, coord);
    vorn::scf_workspace b;
    vorn::scf_setup(b, 0, 7);
    const farray<double, 2> U = ao_rotation(Q);
    farray<double, 2> pb(npk, nspin);
    for (int s = 1; s <= nspin; ++s) {
      const farray<double, 2> r = transform(U, full(pa, s));
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) pb(lin(i, j), s) = r(i, j);
    }
    // The AO rotation is right: it turns the overlap of the molecule into that of the rotated one.
    {
      const farray<double, 2> us = transform(U, sa);
      farray<double, 2> sb(n, n);
      vorn::blowsym(n, intcom::s, sb);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) ASSERT_NEAR(sb(i, j), us(i, j), 1e-12) << "overlap " << i << "," << j;
    }
    evaluate(b, pb);
    const fock_terms tb = split(b);
    const struct {
      const char* name;
      const farray<double, 2>& fa;
      const farray<double, 2>& fb;
    } terms[] = {{"exchange-type", ta.exch, tb.exch}, {"one-centre", ta.indo, tb.indo},
                 {"anisotropic", ta.aniso, tb.aniso}, {"core", ta.core, tb.core},
                 {"shell potentials", ta.shell, tb.shell}};
    for (const auto& t : terms)
      for (int s = 1; s <= nspin; ++s) {
        const farray<double, 2> r = transform(U, full(t.fa, s));
        double worst = 0.0;
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= i; ++j) worst = std::max(worst, std::fabs(t.fb(lin(i, j), s) - r(i, j)));
        EXPECT_LT(worst, 1e-10) << t.name << " Fock term, channel " << s;
      }
    const struct {
      const char* name;
      double ea, eb;
    } energies[] = {{"ES1", a.ees1, b.ees1},       {"ES2+3", a.ees23, b.ees23},   {"band", a.eh0, b.eh0},
                    {"ES multipole", a.eaes, b.eaes}, {"dispersion", a.edisp2, b.edisp2}, {"spin", a.eos, b.eos},
                    {"exchange-type", a.ex, b.ex}, {"one-centre", a.eindo, b.eindo}, {"repulsion", a.erep, b.erep},
                    {"three-body", a.edisp3, b.edisp3}, {"total", a.etot, b.etot}};
    for (const auto& e : energies) EXPECT_NEAR(e.eb, e.ea, 1e-10) << e.name;
  }
}

}  // namespace
