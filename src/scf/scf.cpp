// The SCF: set-up, iterations, results printout and files of one calculation.
#include "scf/scf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "dispersion/disp_cache.hpp"
#include "dispersion/disp_d4.hpp"
#include "dispersion/model.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "driver/erf_coordination.hpp"
#include "driver/masses.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/prmat.hpp"
#include "driver/refcom.hpp"
#include "driver/setupbas.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian/electro.hpp"
#include "hamiltonian/es.hpp"
#include "hamiltonian/fock.hpp"
#include "hamiltonian/fock_indo.hpp"
#include "hamiltonian/guess.hpp"
#include "hamiltonian/ncoord_d3erf.hpp"
#include "hamiltonian/pop.hpp"
#include "hamiltonian/repuls.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "hamiltonian/spin.hpp"
#include "hamiltonian/wiberg.hpp"
#include "integrals/dipmom.hpp"
#include "integrals/ebas.hpp"
#include "integrals/intcom.hpp"
#include "integrals/sint_diat.hpp"
#include "scf/diis_fock.hpp"
#include "scf/fpcom.hpp"
#include "scf/molden.hpp"
#include "scf/population_range.hpp"
#include "scf/restart.hpp"
#include "scf/scf_files.hpp"
#include "scf/scf_workspace.hpp"
#include "scf/solve.hpp"

namespace vorn {

namespace {

// eV per Hartree as the printout takes it: in double precision for the orbital table, in single
// precision for the gaps and the table column.
constexpr double ev_table = 27.212;
const double ev_single = double(27.212f);
const double debye_single = double(2.5418f);

// The two spin lines: total spin density and spin contamination. One spin channel has no spin
// column, so its spin density is 0.
void print_spin_lines(const farray<double, 2>& psh, const farray<double, 3>& sp) {
  double sc = 0.0, sd = 0.0;
  if (bascom::nspin == 2) {
    spin_contamination(sp, sc);
    for (int i = 1; i <= bascom::nsh; ++i) sd += psh(i, 2);
  }
  put_line("total spin density:" + ff::F(sd, 12, 6));
  put_line("spin-contamination:" + ff::F(sc, 12, 6));
}

// "molden.input" from the orbitals of the last diagonalisation: the coefficients turned into the
// file's Cartesian functions per spin channel (copied as they are for a basis of s and p shells), the
// energies and the occupations of bascom::focc; the orbitals from the first one above 2 Hartree on
// (the second at the earliest) are left out.
void write_molden(const farray<double, 3>& C, const farray<double, 2>& eps) {
  const int nsao = bascom::nsao, ncao = bascom::ncao, nspin = bascom::nspin;
  farray<double, 3> cmo(ncao, nsao, nspin);
  auto spin_block = [&](auto& a, int rows, int s) {
    return farray_view<std::remove_reference_t<decltype(*a.data())>, 2>(&a(1, 1, s), {rows, nsao});
  };
  for (int s = 1; s <= nspin; ++s) {
    const auto csph = spin_block(C, nsao, s);
    const auto ccart = spin_block(cmo, ncao, s);
    if (ncao == nsao) {
      for (int i = 1; i <= nsao; ++i)
        for (int j = 1; j <= nsao; ++j) ccart(j, i) = csph(j, i);
    } else {
      sao2cao(nsao, csph, ncao, ccart);
    }
  }
  constexpr double emax = 2.0;
  if (nspin == 1)
    printmold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, spin_block(std::as_const(cmo), ncao, 1),
              column(eps, 1), column(bascom::focc, 1), bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt,
              intcom::norm, emax);
  else
    printumold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, spin_block(std::as_const(cmo), ncao, 1),
               spin_block(std::as_const(cmo), ncao, 2), column(eps, 1), column(eps, 2), column(bascom::focc, 1),
               column(bascom::focc, 2), bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt,
               intcom::norm, emax);
  print();
  put_line("<molden.input> file written.");
  print();
}

}  // namespace

void ncoord_scf(int n, const farray<int, 1>& at, const farray<double, 1>& rab, farray<double, 1>& cn) {
  const double k = parcom::zr3_glob(parcom::glob::cn_steepness);
  erf_coordination(n, at, rab, k, 0.5, [](int z) { return parcom::zr3_rad(z); }, cn);
}

double rfactor(int i, int j, int zi, int zj, double fi, double fj) {
  const double x = bascom::rab(lin(i, j)) / (0.5 * (com::rcov(zi) + com::rcov(zj)));
  return (1.0 + parcom::zr3_poly(zi) * fi * x) * (1.0 + parcom::zr3_poly(zj) * fj * x);
}

namespace {

// Settings and state of the iterations: convergence thresholds, DIIS start and history, the
// level shift and the convergence flag of the last iteration.
struct scf_control {
  double econv = 0.0, pconv = 0.0;  // energy and density thresholds
  int idiis = 0, idiis2 = 0;        // first stored iteration, first extrapolated one
  int ngen = 0, itmax = 0;          // DIIS generations, iteration limit
  double damp = double(0.1f);       // mixing of the first iterations
  int ndiisv = 1;                   // valid DIIS columns
  int diis_newest = 1;              // the history slot of the newest DIIS column
  bool ls = false;                  // level shift on
  double lshift = 0.0;              // the level shift, Hartree (used while ls is on)
  double tel = 0.0;                 // electronic temperature of the occupations, Kelvin
  bool conv = false;                // the last iteration met both thresholds
  double gap = 0.0;                 // HOMO-LUMO gap of the last iteration
  int diis_reset = -1;              // the iteration whose singular DIIS system cut the history back
  bool prt = false;                 // the printing SCF of the main program
  bool bisection_reported = false;  // the printing SCF reported a Fermi level found by bisection
  solve_precision precision;        // single-precision solves of the first iterations
  double last_dp = 0.0;             // the density change of the last iteration
};

// Whether an SCF from the guess may make its first solves in single precision (solve_precision).
bool single_precision_starts = true;

// The workspace every SCF of the run shares.
scf_workspace& shared_workspace() {
  static scf_workspace w;
  return w;
}

scf_control convergence_settings(bool open, int maxdiis, int maxiter, double lshift, double tel) {
  scf_control c;
  c.econv = energy_convergence_threshold(open);
  c.pconv = open ? 5e-5 : 2e-5;
  c.idiis = open ? 4 : 3;
  c.idiis2 = open ? 5 : 4;
  c.ngen = maxdiis >= 1 ? maxdiis : default_diis_generations(open);
  c.itmax = maxiter >= 1 ? maxiter : 1000;
  c.lshift = lshift;
  c.ls = lshift > 0.0;
  c.tel = tel;
  return c;
}

// The magnetisation of every shell (alpha minus beta population), zero with one channel.
farray<double, 1> magnetisation(const scf_workspace& w) {
  farray<double, 1> m(w.nsh);
  if (w.nspin == 2)
    for (int i = 1; i <= w.nsh; ++i) m(i) = w.psh(i, 2);
  return m;
}

// The AO pairs whose overlap reaches thr (every diagonal pair included, row by row); smaller
// overlap elements are set to zero in both triangles of intcom::s_at.
void overlap_pairs(scf_workspace& w, double thr) {
  const int ndim = w.ndim;
  int npairs = 0;
  for (int i = 1; i <= ndim; ++i) {
    for (int j = 1; j < i; ++j) npairs += std::abs(intcom::s_at(j, i)) >= thr ? 1 : 0;
    ++npairs;
  }
  w.npairs = npairs;
  w.spairs.allocate(2, npairs);
  int k = 0;
  for (int i = 1; i <= ndim; ++i) {
    for (int j = 1; j < i; ++j) {
      if (std::abs(intcom::s_at(j, i)) >= thr) {
        ++k, w.spairs(1, k) = i, w.spairs(2, k) = j;
      } else {
        intcom::s_at(j, i) = 0.0, intcom::s_at(i, j) = 0.0;
      }
    }
    ++k, w.spairs(1, k) = i, w.spairs(2, k) = i;
  }
}

// The start density: a silent SCF starts from the caller's density, the printing SCF from the
// restart file (unless ".zr3_shell_occ" exists) or from the guess of the EEQ-BC charges. A restart
// file that cannot be used (unreadable, cut short, of another size, not finite, of another electron
// count) is no start for this run: one line says why, and the guess is taken. Returns whether the
// restart file was read. The printing SCF does not read p, which it gives its density on return.
bool start_density(scf_workspace& w, bool prt, bool shell_occ, farray<double, 2>& p) {
  std::error_code ec;
  if (!prt) {
    w.P = p;
    return false;
  }
  if (std::filesystem::exists("vornrestart", ec) && !shell_occ) {
    print("reading vornrestart");
    w.Cref.allocate(w.ndim, w.ndim, w.nspin);
    std::string why = read_restart("vornrestart", w.P, w.Cref);
    if (why.empty()) {
      // A density of another electron count (a run with another charge or spin in the same
      // directory) is no start for this one.
      const double want[2] = {w.nspin == 1 ? double(bascom::nel) : double(bascom::nela), double(bascom::nelb)};
      bool fits = true;
      std::string counts;
      for (int s = 1; s <= w.nspin; ++s) {
        double n = 0.0;  // trace(P S): the diagonal once, each off-diagonal pair twice
        for (int i = 1, k = 0; i <= w.ndim; ++i)
          for (int j = 1; j <= i; ++j, ++k) n += (i == j ? 1.0 : 2.0) * w.P(k + 1, s) * intcom::s(k + 1);
        fits = fits && std::fabs(n - want[s - 1]) <= 1e-4;
        counts += (s > 1 ? " and " : "") + ff::F(n, 12, 4).substr(ff::F(n, 12, 4).find_first_not_of(' '));
      }
      if (fits) {
        // Occupation permutations are never set in this program; the restart density is used as read.
        return true;
      }
      why = "holds " + counts + " electrons, not those of this molecule";
    }
    print("vornrestart " + why + ": it is not used");
    w.Cref.deallocate();
  }
  guess_p(1.0, bascom::q_eeq, w.P);
  return false;
}

// The matrix to diagonalise, in place of the Fock matrix just built: mixing or DIIS over the
// residual F - Fold, with the input density as error vector (the commutator S P F - F P S from
// iteration 1000 on). After convergence was met the matrix is diagonalised as built.
void extrapolate(scf_workspace& w, scf_control& c, int iter) {
  constexpr int icomm = 1000;
  // The error vectors are read only from icomm on, so they are kept only from the last w.ngen
  // iterations before it (most SCFs end long before and never hold them).
  if (iter >= icomm - w.ngen && w.ehist.empty()) {
    w.ehist.allocate(w.npk, w.ngen, w.nspin);
    w.E.allocate(w.npk, w.nspin);
    // The conversion at icomm runs over every column: those not stored in this SCF hold zeros.
    for (int s = 1; s <= w.nspin; ++s)
      for (int k = c.ndiisv + 1; k <= w.ngen; ++k) {
        const int slot = history_slot(k, c.diis_newest, w.ngen);
        for (int l = 1; l <= w.npk; ++l) w.rhist(l, slot, s) = 0.0;
        if (k >= 2) std::fill_n(w.fhist.ptr(1, k - 1, s), w.npk, 0.0f);
      }
  }
  // w.P is the density this iteration started from.
  if (!w.E.empty()) {
    if (iter < icomm)
      w.E = w.P;
    else
      fpcom(w.ndim, w.nspin, intcom::s.view(), std::as_const(w.F).view(), std::as_const(w.P).view(), w.E.view());
  }
  if (c.conv) return;
  // The residual F - Fold takes the place of F, the extrapolation that of Fold.
  for (int s = 1; s <= w.nspin; ++s)
    for (int k = 1; k <= w.npk; ++k) w.F(k, s) -= w.Fold(k, s);
  // A singular DIIS system (stored vectors that repeat a cycle) cuts the history back to the newest
  // iteration and the iterations go on; singular again as soon as the history holds two iterations
  // after that (the cycle goes on), it ends the run (the printing SCF) or the SCF (a silent one,
  // whose caller may start it again).
  bool singular = false;
  const bool just_reset = c.diis_reset > 0 && iter - c.diis_reset <= 2;
  diisfock(w.ndim, w.nspin, iter, c.ngen, c.damp, c.idiis2, c.idiis, icomm, c.ndiisv, c.diis_newest, intcom::s, w.Fold,
           w.P, w.F, w.E, w.ehist, w.fhist, w.rhist, w.Fnewest, just_reset && c.prt ? nullptr : &singular);
  if (singular && just_reset)
    throw scf_breakdown("the SCF's DIIS system is singular again at iteration " + std::to_string(iter) +
                        ", two iterations after its history was cut");
  if (singular) c.diis_reset = iter;
  w.F = w.Fold;
}

// The part of the overlap's blocks above which S C is better formed from the factor (U^T Y, n^2 k/2
// multiplications) than by the exchange-type term (fill n^2 k), and the basis size from which it
// is: below, the products take a few microseconds either way.
constexpr double overlap_vectors_fill = 0.6;
constexpr int overlap_vectors_order = 64;

// Orbitals of w.F, their occupations and the new density w.P.
// A failed diagonalisation ends the SCF with scf_breakdown: "diag error" for the printing SCF, whose
// run then stops with it; for a silent one what failed at which iteration, for its caller to start it
// again or to name its geometry. The eigen-solver's own stop ends the printing run where it is raised.
void diagonalise(scf_workspace& w, scf_control& c, bool permocc, int iter) {
  constexpr int diag_kind = 1;  // the solver-object route
  bool fail = false, bisected = false;
  const auto breakdown = [&](const std::string& why) {
    if (c.prt) return scf_breakdown(why);
    return scf_breakdown("the SCF's diagonalisation failed at iteration " + std::to_string(iter) + " (" + why + ")");
  };
  {
    // The step's full matrices (the overlap, then a density; the eigenvectors of the standard
    // problem; the eigen-solver's scratch) are scratch of the step alone, as the exchange-type
    // term's matrices B, A and Pf are of that term: one n x n matrix serves each pair (Pf has
    // room for the eigen-solver's 5 columns more). They are handed back however the step ends, so
    // a silent SCF started again finds them where they belong.
    const auto lend = [](scf_workspace& ws) {
      std::swap(ws.diag.sfull, ws.xs.B), std::swap(ws.diag.vectors, ws.xs.A), std::swap(ws.diag.dc_scratch, ws.xs.Pf);
    };
    lend(w);
    // S C from the solver's factor (a triangular product) where the exchange-type term's product
    // with S would run over more than about half of the overlap's blocks.
    w.diag.overlap_vectors = w.xs.pattern_ready && w.xs.fill > overlap_vectors_fill && w.ndim >= overlap_vectors_order;
    struct hand_back {
      scf_workspace& w;
      void (*back)(scf_workspace&);
      ~hand_back() { back(w); }
    } restore{w, lend};
    try {
      solve(w.n, w.ndim, bascom::nel, bascom::nopen, w.nspin, bascom::ihomo, c.tel, bascom::focc, w.F,
            intcom::s, w.P, w.C, w.eps, w.esmear, w.allroots, c.ls, c.lshift, diag_kind, w.occ, w.Cref, permocc,
            fail, &bisected, &w.diag);
    } catch (const scf_breakdown&) {
      throw;
    } catch (const run_stop& e) {
      if (c.prt) throw;
      throw breakdown(e.message());
    }
  }
  if (fail) throw breakdown("diag error");
  if (bisected && c.prt && !c.bisection_reported) {
    print("Fermi smearing: the Newton search found no Fermi level; it was found by bisection");
    c.bisection_reported = true;
  }
}

// Ends the SCF at iteration iter with scf_breakdown when one of the quantities it reports is not
// finite: parameters or a geometry far outside what the method is made for. The printing SCF's run
// stops with the message; a silent SCF's caller may start it again or name its geometry.
void stop_unless_finite(const char* quantity, double value, int iter) {
  if (std::isfinite(value)) return;
  throw scf_breakdown(std::string("the SCF ") + quantity + " is not finite at iteration " + std::to_string(iter) +
                      ": the parameters or the geometry are outside what the calculation can take");
}

// Convergence test after an iteration that changed the energy by de and the density by dp. An
// iteration that meets both thresholds is followed by one without extrapolation; when that one
// meets them too the SCF has converged (returns true). When it does not, the extrapolation had
// stalled on a Fock matrix that is not self-consistent (a history still weighed by the large
// residuals of the first, damped iterations lets it repeat its last matrix), so density and energy
// moved again and this energy is not the SCF solution: the iterations go on with a fresh history,
// starting from the matrix just diagonalised.
bool converged_now(scf_workspace& w, scf_control& c, double de, double dp) {
  const bool settled = de < c.econv && dp < c.pconv && c.precision.testable();
  if (c.conv) {
    if (settled) return true;
    c.conv = false;
    c.ndiisv = 1;
    w.ehist.fill(0.0), w.fhist.fill(0.0), w.rhist.fill(0.0);
    w.Fold = w.F;
  } else if (settled) {
    c.conv = true;
  }
  return false;
}

// The one-atom calculation with ".zr3_shell_occ": the start density is final; its diagonal gives
// the occupations and the Fock diagonal the orbital energies.
void take_start_density_as_final(scf_workspace& w) {
  w.C.fill(0.0);  // no orbitals were computed
  for (int s = 1; s <= w.nspin; ++s)
    for (int mu = 1; mu <= w.ndim; ++mu) {
      bascom::focc(mu, s) = w.P(lin(mu, mu), s);
      w.eps(mu, s) = w.F(lin(mu, mu), s);
    }
}

// The iterations from the terms of the start density; returns the number of the last iteration
// (itmax + 1 when the limit was reached without convergence).
int iterate(scf_workspace& w, scf_control& c, bool prt, bool permocc, bool one_atom_override) {
  if (prt) {
    print();
    put_line("SCF iter         E             dE                dP               gap(eV)");
  }
  w.etot = 0.0;
  int iter = 1;
  for (; iter <= c.itmax; ++iter) {
    scf_build_fock(w);
    stop_unless_finite("Fock matrix", std::accumulate(w.F.begin(), w.F.end(), 0.0), iter);
    const double eold = w.etot;
    if (!one_atom_override) {
      extrapolate(w, c, iter);
      w.diag.single_precision = c.precision.next(iter, c.last_dp, c.conv);
      diagonalise(w, c, permocc, iter);
      scf_density_terms(w, true);
    }
    // The root-mean-square change of the packed density elements over the iteration.
    const double dp = one_atom_override ? 0.0 : std::sqrt(w.diag.density_change / w.npk);
    c.last_dp = dp;
    scf_energy(w);
    stop_unless_finite("energy", w.etot, iter);
    stop_unless_finite("density change", dp, iter);
    if (one_atom_override) {
      take_start_density_as_final(w);
      break;
    }
    if (prt)
      put_line(ff::I(iter, 4) + ff::F(w.etot, 18, 8) + ff::F(w.etot - eold, 18, 8) + ff::F(dp, 18, 8) +
               ff::F(c.gap * ev_single, 18, 8) + ff::I(c.ndiisv, 4) + ff::L(c.ls, 5));
    if (permocc) print_spin_lines(w.psh, w.SP);
    if (c.ls && iter > 1) remove_lshift(w.ndim, w.nspin, bascom::ihomo, c.lshift, w.eps);
    c.gap = w.eps(std::min(bascom::ihomo + 1, w.ndim), 1) - w.eps(std::max(bascom::ihomo, 1), 1);
    stop_unless_finite("HOMO-LUMO gap", c.gap, iter);
    const double de = std::abs(w.etot - eold);
    if (converged_now(w, c, de, dp)) break;
    // The level shift has brought the iterations near the solution: it goes off for the rest of this
    // SCF, and for this SCF alone.
    if (de < 1e-6 && c.ls) c.ls = false;
  }
  return std::min(iter, c.itmax + 1);
}

// How the iterations of one SCF ended: one reason, decided where they end (run_iterations, and the
// main SCF's search from smeared starts) and acted on at the end of scf.
struct scf_outcome {
  enum class reason {
    converged,          // both thresholds met in two iterations in a row (or the one-atom start as final)
    out_of_iterations,  // the loop ran up to its limit (a loop left in its first iteration takes no verdict)
    broken_down,        // a value not finite, a failed diagonalisation, for a silent SCF also a DIIS
                        // system singular again within two iterations of a history cut
    unphysical,         // the main SCF converged to a shell population outside its range
  };
  reason why = reason::converged;
  int iterations = 0;                          // the number of the last iteration
  double energy = 0.0;                         // the energy of the last iteration
  std::string breakdown;                       // broken_down: what broke, with its iteration
  std::optional<shell_outside_range> outside;  // unphysical: the population outside its range

  bool converged() const { return why == reason::converged; }
};

// The iterations of iterate from the terms of the start density, up to their outcome. An SCF that
// cannot go on ends here as broken down (the DIIS solver's and the eigen-solver's own stops end the
// printing run where they are raised).
scf_outcome run_iterations(scf_workspace& w, scf_control& c, bool prt, bool permocc, bool one_atom_override) {
  scf_outcome o;
  try {
    o.iterations = iterate(w, c, prt, permocc, one_atom_override);
    if (o.iterations > 1 && o.iterations >= c.itmax) o.why = scf_outcome::reason::out_of_iterations;
  } catch (const scf_breakdown& e) {
    o.why = scf_outcome::reason::broken_down, o.breakdown = e.message();
  }
  o.energy = w.etot;
  return o;
}

// Iterations from the density in w.P as a new SCF starts them: fresh settings and DIIS history, the
// first residual against a zero matrix, the terms of the start density. Returns their outcome, and
// the loop state in c.
scf_outcome iterate_again(scf_workspace& w, scf_control& c, int maxdiis, int maxiter, double tel) {
  c = convergence_settings(w.nspin == 2, maxdiis, maxiter, bascom::lshift, tel);
  w.Fold.fill(0.0);
  w.ehist.deallocate(), w.E.deallocate();
  w.esmear = 0.0, w.allroots = false;
  scf_density_terms(w);
  return run_iterations(w, c, false, false, false);
}

// The main SCF gave no result (first: out of iterations or unphysical). The SCF runs again from a
// Fermi-smeared start: converged from the guess at a few thousand Kelvin, then cooled to the
// requested temperature. When that gives no physical solution, a second start from the guess at four
// times that temperature is cooled in two steps, through the first start's temperature. A start that
// breaks down (a singular DIIS system again, a value that is not finite, a failed diagonalisation)
// counts as one that failed. The first converged physical solution is kept (w and c then hold it) and
// its outcome returned; one line says what each start gave, and first is returned when neither gave a
// physical solution. The reruns print no iteration table.
// Records: reads bascom (scf_tel, lshift: the requested temperature and level shift of the main SCF),
// as the iterations otherwise.
scf_outcome search_from_smeared_starts(scf_workspace& w, scf_control& c, int maxdiis, int maxiter,
                                       const scf_outcome& first) {
  const double t_cold = bascom::scf_tel;
  const double t_hot = smeared_start_temperature(t_cold);
  // The hotter start and its cooling in two steps, from the molecules tried (Open Babel geometries,
  // the parameter set of tests/fixtures/params_trap): pyrrole, furan and acetone oxime reach their
  // physical solutions from 5000 K; there imidazole's SCF converges to its charge-separated state
  // again, and indole's does not converge in 1000 iterations (nor at 8000 and 10000 K). From
  // 20000 K, cooled through 5000 K, all five reach their physical solutions (three geometries of
  // imidazole and indole each); at 15000 K one indole geometry does not converge, and cooled from
  // 20000 K in one step the oxime falls back into its charge-separated state.
  const double t_hotter = 4.0 * t_hot;
  auto kelvin = [](double t) { return std::to_string(std::lround(t)) + " K"; };
  auto energy = [](double e) { const std::string t = ff::F(e, 20, 8); return t.substr(t.find_first_not_of(' ')); };
  // One start from the guess, converged at each temperature of `steps` in turn (the last one the
  // requested temperature); empty when it ends in a physical solution (its outcome in found), else
  // what became of it.
  scf_outcome found;
  auto start_from_guess = [&](std::initializer_list<double> steps) -> std::string {
    guess_p(1.0, bascom::q_eeq, w.P);
    for (const double t : steps) {
      const std::string at = t == t_cold ? " after cooling" : " at " + kelvin(t);
      found = iterate_again(w, c, maxdiis, maxiter, t);
      if (found.why == scf_outcome::reason::broken_down) return "broke down" + at + " (" + found.breakdown + ")";
      if (found.why == scf_outcome::reason::out_of_iterations) return "did not converge" + at;
    }
    const auto outside = shell_outside(w.psh);
    return outside ? "converged with " + shell_outside_text(*outside) : std::string();
  };
  std::string line = first.outside ? "unphysical SCF solution (E = " + energy(first.energy) + "; " +
                                         shell_outside_text(*first.outside) + ")"
                                   : "SCF not converged in " + std::to_string(std::min(first.iterations, c.itmax)) +
                                         " iterations (E = " + energy(first.energy) + ")";
  line += ": the SCF from a Fermi-smeared start (" + kelvin(t_hot) + ", cooled to " + kelvin(t_cold) + ") ";
  std::string failure = start_from_guess({t_hot, t_cold});
  if (!failure.empty()) {
    line += failure + "; from a start at " + kelvin(t_hotter) + ", cooled through " + kelvin(t_hot) + " to " +
            kelvin(t_cold) + ", it ";
    failure = start_from_guess({t_hotter, t_hot, t_cold});
  }
  if (!failure.empty()) {
    print(line + failure + ": no physical solution found");
    return first;
  }
  print(line + "found the physical solution E = " + energy(w.etot) +
        (first.outside && w.etot < first.energy ? ", lower" : "") + ", which is kept");
  return found;
}

// The outcome of an SCF's iterations. The main SCF (prt, mode 0) that ran out of iterations, or that
// converged in more than one iteration to a shell population outside its range, is searched again
// from Fermi-smeared starts; when none gives a physical solution its own outcome stands, and after
// too many iterations the orbital energies and occupations of its own last iteration are put back
// for the printout (the density and energy stay those of the last start).
// Records: writes bascom (focc, ihomo) as the iterations do.
scf_outcome settle(scf_workspace& w, scf_control& c, bool prt, int mode, bool permocc, bool one_atom_override,
                   int maxdiis, int maxiter) {
  using reason = scf_outcome::reason;
  scf_outcome o = run_iterations(w, c, prt, permocc, one_atom_override);
  if (!prt || mode != 0) return o;
  if (o.converged() && o.iterations > 1) {
    o.outside = shell_outside(w.psh);
    if (o.outside) o.why = reason::unphysical;
  }
  if (o.why == reason::unphysical) return search_from_smeared_starts(w, c, maxdiis, maxiter, o);
  if (o.why != reason::out_of_iterations) return o;
  const farray<double, 2> eps = w.eps, focc = bascom::focc;
  const int ihomo = bascom::ihomo;
  const scf_outcome found = search_from_smeared_starts(w, c, maxdiis, maxiter, o);
  if (!found.converged()) w.eps = eps, bascom::focc = focc, bascom::ihomo = ihomo;
  return found;
}

// Shell populations of every atom (printed as the population rows of the printing SCF) and the
// fragment charges bascom::fragc.
void populations_and_fragment_charges(const scf_workspace& w, bool prt, const farray<double, 1>& cnp) {
  for (int f = 1; f <= bascom::nmol; ++f) bascom::fragc(f) = 0.0;
  int k0 = 0;
  farray<double, 2> t(4, 2);
  for (int i = 1; i <= w.n; ++i) {
    const int z = bascom::at(i), ns = bascom::bas_nsh(z);
    t.fill(0.0);
    double nel = 0.0;
    for (int j = 1; j <= ns; ++j) {
      for (int s = 1; s <= w.nspin; ++s) t(j, s) = w.psh(k0 + j, s);
      nel += w.psh(k0 + j, 1);
    }
    bascom::fragc(bascom::molvec(i)) += bascom::z(i) - nel;
    if (prt) {
      auto row = [&](auto value) {
        std::string r;
        for (int j = 1; j <= 4; ++j) r += ff::F(value(j), 7, 3);
        return r;
      };
      put_line("## " + ff::I(i, 5) + " " + ff::A(asym(z), 2) + ff::F(cnp(i), 6, 2) + ff::F(bascom::z(i), 5, 1) +
               ff::F(nel, 8, 4) + ff::X(5) + row([&](int j) { return t(j, 1); }) + ff::X(5) + "a+b dens");
      if (bascom::nopen != 0) {
        put_line(ff::X(35) + row([&](int j) { return t(j, 2); }) + ff::X(5) + "a-b");
        put_line(ff::X(35) + row([&](int j) { return 0.5 * (t(j, 1) + t(j, 2)); }) + ff::X(5) + "a");
        put_line(ff::X(35) + row([&](int j) { return t(j, 1) - 0.5 * (t(j, 1) + t(j, 2)); }) + ff::X(5) + "b");
      }
    }
    k0 += ns;
  }
}

// The net charge of the molecule as its density holds it: the valence charges of the atoms less the
// electrons of the shell populations psh (column 1 the total).
// Records: reads bascom (n, z).
double total_charge(const farray<double, 2>& psh) {
  double q = 0.0;
  for (int i = 1; i <= bascom::n; ++i) q += bascom::z(i);
  for (int k = 1; k <= psh.extent(1); ++k) q -= psh(k, 1);
  return q;
}

// The centre of mass of the molecule, Bohr.
// Records: reads bascom (n, at, xyz).
std::array<double, 3> centre_of_mass() {
  std::array<double, 3> c{};
  double m = 0.0;
  for (int i = 1; i <= bascom::n; ++i) {
    const double mi = ams()(bascom::at(i));
    m += mi;
    for (int k = 0; k < 3; ++k) c[k] += mi * bascom::xyz(k + 1, i);
  }
  for (int k = 0; k < 3; ++k) c[k] /= m;
  return c;
}

// The printing SCF's count of iterations and its table of orbital energies (eV) and occupations,
// from ten orbitals below the HOMO to two above it (every orbital of an atom), then a blank line.
// Records: reads bascom (n, ihomo, focc).
void print_orbital_energies(const scf_workspace& w, int iterations) {
  print(iterations, " scf iterations");
  const int n = bascom::n, ihomo = bascom::ihomo, ndim = w.ndim;
  const int ilo = std::max(1, ihomo - 10);
  const int ihi = n == 1 ? ndim : std::min(ihomo + 2, ndim);
  auto column = [&](const farray<double, 2>& a, int s) { return std::span<const double>(&a(1, s), ndim); };
  if (w.nspin == 1) {
    preig(out(), column(bascom::focc, 1), ev_table, column(w.eps, 1), ilo, ihi, "eigenvalues");
  } else {
    preig(out(), column(bascom::focc, 1), ev_table, column(w.eps, 1), ilo, ihi, "alpha eigenvalues");
    preig(out(), column(bascom::focc, 2), ev_table, column(w.eps, 2), ilo, ihi, "beta eigenvalues");
  }
  print();
}

// The molecules of fewer atoms than this get the bond-order table.
constexpr int bond_order_atoms = 20;

// The results printout after the population rows: spin lines, bond orders, dipole, gaps, the
// energy decomposition.
void print_results(const scf_workspace& w, double gap, const farray<double, 2>& wbo, const farray<double, 1>& dip) {
  const int ndim = w.ndim, ihomo = bascom::ihomo;
  const int ilumo = std::min(ihomo + 1, ndim), ih = std::max(ihomo, 1);
  if (w.nspin > 1) print_spin_lines(w.psh, w.SP);
  if (w.n < bond_order_atoms) prwbo(wbo);
  // The dipole of a charged molecule depends on the origin: it is given about the centre of mass,
  // which moves with the molecule.
  const double q = total_charge(w.psh);
  const bool ion = std::abs(q) > 1e-6;
  double d[3] = {dip(1), dip(2), dip(3)};
  if (ion) {
    const std::array<double, 3> com = centre_of_mass();
    for (int k = 0; k < 3; ++k) d[k] -= q * com[k];
  }
  const double mu = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  put_line(std::string("dipole moment  X         Y          Z") +
           (ion ? "          (charged molecule: about the centre of mass)" : ""));
  put_line(ff::F(d[0], 16, 6) + ff::F(d[1], 16, 6) + ff::F(d[2], 16, 6) + "  total     (au/Debye)      :" +
           ff::F(mu, 11, 4) + ff::F(mu * debye_single, 11, 4));
  const double f = ev_single;
  const farray<double, 2>& eps = w.eps;
  if (w.nspin == 1) {
    put_line("gap (eV)                :" + ff::F(gap * f, 18, 8));
    put_line("Janaks theorem for IP   :" + ff::F(-f * eps(ih, 1), 18, 8));
    put_line("Janaks theorem for EA   :" + ff::F(-f * eps(ilumo, 1), 18, 8));
  } else {
    const int na = bascom::nela, nb = bascom::nelb;
    if (na >= 1 && na < ndim) put_line("gap (eV)  alpha->alpha  :" + ff::F(f * (eps(na + 1, 1) - eps(na, 1)), 18, 8));
    if (nb >= 1 && nb < ndim) put_line("          beta ->beta   :" + ff::F(f * (eps(nb + 1, 2) - eps(nb, 2)), 18, 8));
    if (nb < ndim && na >= 1) put_line("          alpha->beta   :" + ff::F(f * (eps(nb + 1, 2) - eps(na, 1)), 18, 8));
  }
  const std::string sep = "-----------------        ";
  auto term = [](const char* label, double v) { put_line(label + ff::F(v, 18, 8)); };
  put_line(sep);
  term("ES1 (charge SIE)        :", w.ees1);
  term("ES2+3                   :", w.ees23);
  term("ES multipole            :", w.eaes);
  term("ES total                :", w.ees1 + w.ees23 + w.eaes);
  term("Ex (Mulliken)           :", w.ex);
  term("Espinpol                :", w.eos);
  put_line(sep);
  term("electronic              :", w.eel);
  put_line(sep);
  term("atomic core increments  :", w.einc);
  term("dispersion              :", w.edisp2);
  term("nuclear repulsion       :", w.erep);
  put_line(sep);
  if (refcom::etot_ref < 0.0)
    put_line("total                   :" + ff::F(w.etot, 18, 8) + ff::F(refcom::etot_ref, 18, 8) +
             ff::F(1000.0 * std::abs(w.etot - refcom::etot_ref) / w.n, 8, 2));
  else
    term("total                    ", w.etot);
  put_line(sep);
}

}  // namespace

double smeared_start_temperature(double requested) { return std::max(5000.0, 2.0 * requested); }

void scf_setup(scf_workspace& w, int mode, int ngen) {
  const int n = bascom::n, ndim = bascom::ndim, nsh = bascom::nsh, nspin = bascom::nspin;
  const int npk = static_cast<int>(packed_size(ndim));
  w.n = n, w.ndim = ndim, w.nsh = nsh, w.nspin = nspin, w.npk = npk, w.ngen = std::max(ngen, 1);
  // Arrays whose every element is written before it is read keep whatever they hold. The arrays of
  // the iterations are sized after the geometry's set-up, whose scratch then comes and goes first.
  auto shape = [](auto& a, auto... extents) { a.resize_for_overwrite(extents...); };
  shape(w.cn, n), shape(w.h0, npk), shape(w.refpop, nsh), shape(w.g3, nsh), shape(w.g4, nsh);
  shape(w.gab, packed_size(nsh)), shape(w.gab3, packed_size(nsh)), shape(w.W.values, packed_size(nsh));
  // The multipole kernels leave their diagonal and the pairs beyond their cutoff at zero.
  w.gab3m.allocate(packed_size(n)), w.gab5m.allocate(packed_size(n)), w.gab7m.allocate(packed_size(n)),
      w.gab9m.allocate(packed_size(n));
  w.diag.new_metric();

  // Shell-type factors of the core Hamiltonian, l = s, p, d, f.
  const double kll[4] = {parcom::zr3_glob(parcom::glob::kll_s), parcom::zr3_glob(parcom::glob::kll_p), 1.4, 2.85};
  const double rfl[4] = {1.0, parcom::zr3_glob(parcom::glob::rfl_p), 2.0, 2.0};

  ncoord_scf(n, bascom::at, bascom::rab, w.cn);

  // Dispersion container; the three-body energy does not depend on the density.
  const double s8 = parcom::zr3_glob(parcom::glob::d4_s8), a1 = parcom::zr3_glob(parcom::glob::d4_a1);
  lumeno_disp_d4::new_d4_dispersion(w.disp, bascom::at, bascom::xyz, bascom::chrg, 1.0, s8, 1.75, a1, 0.0, 0.0, 0.0,
                                    true, ondal_model::d4_ref.vorn);
  w.disp.update(w.cache, false);  // the SCF takes no dispersion gradient
  w.edisp3 = 0.0;
  w.disp.get_dispersion_nonsc(w.cache, w.edisp3);

  // Core increments, third- and fourth-order coefficients, AO level energies (plain CN), then
  // the square roots of the coordination numbers for every later user.
  farray<double, 1> h(ndim);
  w.einc = 0.0;
  {
    int is = 0, mu = 0;
    for (int a = 1; a <= n; ++a) {
      const int z = bascom::at(a);
      w.einc += parcom::zr3_at(z);
      for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
        ++is;
        w.g3(is) = parcom::zr3_gam3(z);
        w.g4(is) = 0.021;
        const int nao = 2 * bascom::bas_lsh(k, z) + 1;
        for (int m = 0; m < nao; ++m) h(++mu) = parcom::zr3_lev(k, z) - parcom::zr3_lev_cn(k, z) * w.cn(a);
      }
      w.cn(a) = std::sqrt(w.cn(a));
    }
  }

  // Shell kernels, repulsion and the diatomic-scaled overlap.
  set_ref_pop(w.refpop);
  setgab_lrsh(w.cn, w.gab, w.gab3, w.W.values);
  w.W.first_ao = shell_first_aos();
  w.erep = 0.0;
  repuls(w.cn, w.erep);
  modbas(1);
  sintm_diat(w.cn, w.h0);
  modbas(0);

  // Core Hamiltonian: H0_mu,nu = -1/4 (h_mu + h_nu)(k_l + k_l') (distance factors) S~_mu,nu, H0_mu,mu = -h_mu.
  for (int mu = 1; mu <= ndim; ++mu) {
    const int a = bascom::aoat(mu), za = bascom::at(a);
    const int lmu = bascom::bas_lsh(bascom::shell2ao(mu), za);
    for (int nu = 1; nu < mu; ++nu) {
      const int b = bascom::aoat(nu), zb = bascom::at(b);
      const int lnu = bascom::bas_lsh(bascom::shell2ao(nu), zb);
      const double x = bascom::rab(lin(a, b)) / (0.5 * (com::rcov(za) + com::rcov(zb)));
      const int k = lin(mu, nu);
      w.h0(k) = -0.25 * (h(mu) + h(nu)) * (kll[lmu] + kll[lnu]) * (1.0 + parcom::zr3_poly(za) * rfl[lmu] * x) *
                (1.0 + parcom::zr3_poly(zb) * rfl[lnu] * x) * w.h0(k);
    }
    w.h0(lin(mu, mu)) = -h(mu);
  }

  // Projector potential.
  calcvacp(ndim, w.cn, w.h0);

  // Dipole and quadrupole AO-pair lists, multipole kernels, overlap pair list.
  const double thr = 1e-9;
  count_dpint(ndim, bascom::ndp, intcom::d_at, thr);
  count_qpint(ndim, bascom::nqp, intcom::qint_at, thr);
  w.dpairs.allocate(2, std::max(bascom::ndp, 1)), w.qpairs.allocate(2, std::max(bascom::nqp, 1));
  jov_aespot::setdqlist(ndim, bascom::ndp, bascom::nqp, thr, intcom::d_at, intcom::qint_at, w.dpairs, w.qpairs);
  jov_aespot::mmomgaberf(n, bascom::at, bascom::xyz, 0.45, 1.05, 0, w.gab3m, w.gab5m, w.gab7m, w.gab9m);
  overlap_pairs(w, thr);
  w.mpairs = jov_aespot::moment_pairs(ndim, intcom::s_at, intcom::d_at, intcom::qint_at);

  // Electric-field term of the finite-field runs.
  if (mode > 10)
    for (int mu = 1; mu <= ndim; ++mu)
      for (int nu = 1; nu <= mu; ++nu)
        w.h0(lin(mu, nu)) += intcom::d_diat(intcom::efielddir, mu, nu) * intcom::efieldstr;

  // The arrays of the iterations.
  shape(w.P, npk, nspin), shape(w.psh, nsh, nspin), shape(w.qsh, nsh), shape(w.q, n);
  // S P in full only where the spin contamination reads it (two channels); a closed shell keeps its
  // on-site blocks for the one-centre term.
  w.xs.onsite_only = nspin == 1;
  // The Fock terms of a density wait for the next Fock matrix: the last density of the SCF needs
  // its energy only.
  w.xs.defer_fock = w.xs.onsite_only;
  w.xs.fock_pending = false;
  if (w.xs.onsite_only)
    w.SP.deallocate();
  else
    shape(w.SP, ndim, ndim, nspin);
  shape(w.X, npk, nspin), shape(w.dpat, 3, n), shape(w.qpat, 6, n);
  shape(w.V1a, n), shape(w.V1s, nsh), shape(w.V2, nsh), shape(w.V3, nsh), shape(w.Vd4, n), shape(w.vs, n);
  shape(w.V, ndim), shape(w.vd, 3, n), shape(w.vq, 6, n);
  shape(w.F, npk, nspin);
  shape(w.C, ndim, ndim, nspin), shape(w.eps, ndim, nspin);
  // The exchange-type term's products take the full overlap of the integrals, with its elements
  // below 1e-9 set to zero (overlap_pairs).
  w.xs.Sf.deallocate();
  w.xs.overlap = &intcom::s_at;
  shape(w.xs.Pf, ndim, ndim + 5), shape(w.xs.A, ndim, ndim), shape(w.xs.B, ndim, ndim);
  w.xs.new_overlap();
  // The first residual is taken against a zero matrix, and the spin potential of a closed shell is
  // zero; the DIIS reads only the columns it stored in this SCF (the histories keep what they hold),
  // and the reference occupations are never set.
  w.Fold.allocate(npk, nspin), w.Vos.allocate(nsh);
  shape(w.fhist, npk, std::max(w.ngen - 1, 1), nspin), shape(w.rhist, npk, w.ngen, nspin), shape(w.Fnewest, npk, nspin);
  w.ehist.deallocate(), w.E.deallocate();  // made when the iterations come near the commutator ones
  if (!w.occ.has_extents(ndim, nspin)) w.occ.allocate(ndim, nspin);
  w.esmear = 0.0, w.allroots = false;
}

void scf_density_terms(scf_workspace& w, bool from_orbitals) {
  const farray<double, 1>& S = intcom::s;
  mpop2(w.P, S, w.psh);
  mcharge(w.psh, w.qsh, w.q);
  // The density of a diagonalisation is the product of its scaled orbitals with their transpose.
  density_factor factors[2];
  bool factored = from_orbitals;
  for (int s = 1; s <= w.nspin; ++s) {
    const int k = w.diag.factor_columns[s - 1];
    factored = factored && k >= 1;
    if (factored) {
      const farray<double, 2>& sy = w.diag.scaled_overlap[s - 1];
      factors[s - 1] = {w.diag.scaled[s - 1].data(), k, sy.has_extents(w.ndim, k) ? sy.data() : nullptr};
    }
  }
  setfock_mat(w.W, S, w.P, w.SP, w.X, w.ex, w.xs, factored ? factors : nullptr);
  if (w.xs.onsite_only)
    setfock_indo_onsite(S, w.xs.onsite, w.X, w.eindo, !w.xs.fock_pending);
  else
    setfock_indo(S, w.SP, w.P, w.X, w.eindo);
  jov_aespot::mmompop(w.n, w.ndim, w.nspin, bascom::aoat, bascom::xyz, w.P, intcom::s_at, intcom::d_at,
                      intcom::qint_at, w.dpat, w.qpat, &w.mpairs);
}

void scf_build_fock(scf_workspace& w) {
  const int n = w.n, ndim = w.ndim, nspin = w.nspin, npk = w.npk;
  const farray<double, 1>& S = intcom::s;
  // The exchange-type and one-centre Fock terms that the density terms left for this matrix.
  if (w.xs.fock_pending) {
    finish_exchange_fock(w.X, w.xs);
    setfock_indo_onsite(S, w.xs.onsite, w.X, w.eindo);
  }
  // Potentials of the current charges, moments and magnetisation.
  set1espot(w.gab, w.refpop, w.qsh, w.q, w.cn, w.V1s, w.V1a);
  setespot(w.gab, w.qsh, w.V2);
  jov_aespot::setvsdq(n, bascom::at, bascom::xyz, w.q, w.dpat, w.qpat, w.gab3m, w.gab5m, w.vs, w.vd, w.vq);
  set3espot(w.gab3, w.g3, w.qsh, w.V3);
  w.disp.get_potential(w.cache, w.q, w.Vd4);
  if (bascom::nopen > 0) setospot(magnetisation(w), w.Vos);

  // Shell-potential part: F_mu,nu = -1/2 S_mu,nu (V_mu + V_nu), V of the AO's shell and atom.
  for (int mu = 1; mu <= ndim; ++mu) {
    const int a = bascom::aoat(mu), is = bascom::shmap(bascom::shell2ao(mu), a);
    w.V(mu) = w.V1a(a) + w.V1s(is) + w.V2(is) + w.V3(is) + w.g4(is) * w.qsh(is) * w.qsh(is) * w.qsh(is) + w.Vd4(a);
  }
  // Row mu of the packed triangle starts at lin(mu, 1) and runs over nu = 1..mu.
  if (nspin == 1) {
    for (int mu = 1; mu <= ndim; ++mu) {
      const int k0 = lin(mu, 1) - 1;
      const double vmu = w.V(mu);
      const double* s = &S(k0 + 1);
      const double* v = &w.V(1);
      double* f = &w.F(k0 + 1, 1);
      for (int nu = 0; nu < mu; ++nu) f[nu] = -0.5 * s[nu] * (vmu + v[nu]);
    }
  } else {
    for (int mu = 1; mu <= ndim; ++mu) {
      const int ia = bascom::shmap(bascom::shell2ao(mu), bascom::aoat(mu));
      for (int nu = 1; nu <= mu; ++nu) {
        const int ib = bascom::shmap(bascom::shell2ao(nu), bascom::aoat(nu));
        const int k = lin(mu, nu);
        w.F(k, 1) = -0.5 * S(k) * (w.V(mu) + w.V(nu) - w.Vos(ia) - w.Vos(ib));
        w.F(k, 2) = -0.5 * S(k) * (w.V(mu) + w.V(nu) + w.Vos(ia) + w.Vos(ib));
      }
    }
  }

  // Anisotropic part H1, the same for both channels, then the density terms and the core
  // Hamiltonian. H1 is formed in the exchange-type term's scratch, free once the closing products
  // are done.
  w.xs.B.resize_for_overwrite(ndim, ndim);
  farray_view<double, 1> h1(w.xs.B.data(), {npk});
  std::fill_n(h1.data(), npk, 0.0);
  addanisotropich1(n, bascom::at, ndim, w.nsh, w.npairs, bascom::ndp, bascom::nqp, w.spairs, w.dpairs, w.qpairs, h1,
                   intcom::s_at, intcom::d_at, intcom::qint_at, w.vs, w.vd, w.vq, bascom::aoat, bascom::ao2sh);
  for (int s = 1; s <= nspin; ++s)
    for (int k = 1; k <= npk; ++k) w.F(k, s) += h1(k) + w.X(k, s) + w.h0(k);
}

void scf_energy(scf_workspace& w) {
  electro(w.h0, w.P, w.qsh, w.q, w.refpop, w.cn, w.g3, w.g4, w.gab, w.gab3, w.ees23, w.ees1, w.eh0);
  jov_aespot::aniso_electro(w.n, bascom::at, bascom::xyz, w.q, w.dpat, w.qpat, w.gab3m, w.gab5m, w.gab7m, w.gab9m,
                            w.eaes);
  w.disp.get_energy(w.cache, w.q, w.edisp2);
  w.eos = 0.0;
  if (bascom::nopen > 0) energy_os(magnetisation(w), w.eos);
  w.eel = w.ex + w.ees1 + w.esmear + w.eaes + w.eindo + w.eh0 + w.eos;
  w.etot = w.erep + w.edisp2 + w.edisp3 + w.einc + w.eel;
}

int default_diis_generations(bool open_shell) { return open_shell ? 8 : 7; }

double energy_convergence_threshold(bool open_shell) { return open_shell ? 4e-7 : 1e-8; }

void release_scf_workspace() { shared_workspace() = scf_workspace{}; }

void allow_single_precision_solves(bool on) { single_precision_starts = on; }

bool scf(bool prt, int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip, bool molden, bool permocc,
         int maxdiis, int maxiter, const scf_aids& aids) {
  const int n = bascom::n;
  // The level shift of ".UHF" is the printing SCF's; a silent SCF has none, and it takes the run's
  // electronic temperature unless its caller gives another.
  const double tel = !prt && aids.electronic_temperature >= 0.0 ? aids.electronic_temperature : bascom::scf_tel;
  scf_control c = convergence_settings(bascom::nspin == 2, maxdiis, maxiter, prt ? bascom::lshift : 0.0, tel);
  c.prt = prt;
  std::error_code ec;
  const bool shell_occ = std::filesystem::exists(".zr3_shell_occ", ec);

  // Set-up, start density and its terms. One workspace serves every SCF of the run, so that the
  // silent SCFs of the derivatives reuse the storage of the main one.
  scf_workspace& w = shared_workspace();
  scf_setup(w, mode, c.ngen);
  w.Cref.deallocate();
  if (start_density(w, prt, shell_occ, p))
    c.idiis2 = 1;
  else
    c.precision.enabled = prt && single_precision_starts;  // from the guess
  // The caller's density of a printing SCF is made anew from the SCF's own on return, also when the
  // SCF stops: its storage goes meanwhile.
  struct density_back {
    farray<double, 2>& p;
    const farray<double, 2>& last;
    ~density_back() {
      if (p.allocated()) return;
      try {
        p = last;
      } catch (...) {  // no room for it: the caller's density stays empty
      }
    }
  } back{p, w.P};
  if (prt) p.deallocate();
  if (permocc && !w.Cref.allocated()) w.Cref.allocate(w.ndim, w.ndim, w.nspin);
  scf_density_terms(w);
  if (permocc) {
    print("Initial occupation: ");
    print_spin_lines(w.psh, w.SP);
  }

  // Iterations up to their outcome, then what it asks for. An SCF that broke down stops the run (the
  // printing SCF) or ends with scf_breakdown for its caller (a silent one). The main SCF without a
  // result (out of iterations, or unphysical, after the search from smeared starts) prints its
  // orbital energies (not for an unphysical one), marks the non-convergence and returns false before
  // the results and files.
  using reason = scf_outcome::reason;
  const scf_outcome o = settle(w, c, prt, mode, permocc, n == 1 && shell_occ, maxdiis, maxiter);
  if (o.why == reason::broken_down) {
    if (prt) stop(o.breakdown);
    throw scf_breakdown(o.breakdown);
  }
  // The printing SCF's results need neither the DIIS histories nor the scratch of the exchange term
  // and of the density: they go before the results' own matrices come. A silent SCF keeps them for
  // the next one.
  if (prt) {
    w.fhist.deallocate(), w.rhist.deallocate(), w.Fnewest.deallocate(), w.ehist.deallocate(), w.E.deallocate();
    w.xs.Pf.deallocate(), w.xs.A.deallocate(), w.xs.B.deallocate();
    w.xs.fock_pending = false;
    for (auto& y : w.diag.scaled) y.deallocate();
    w.diag.factor_columns = {-1, -1};
  }
  etot = w.etot;
  p = w.P;
  if (mode == 1) return o.converged();

  // Results printout, restart file, populations.
  if (prt) {
    if (o.why != reason::unphysical) print_orbital_energies(w, o.iterations);
    if (!o.converged()) {
      mark_not_converged();
      return false;
    }
    if (o.iterations > 1) {
      write_restart("vornrestart", w.P, w.C);
      print("restart written");
    }
  }
  farray<double, 2> wbo;
  farray<double, 1> cnp;
  if (prt) {
    // The bond orders are printed for fewer than bond_order_atoms atoms and read nowhere else: a
    // larger molecule does not form them (for 1000 atoms, a product of order 2000).
    if (n < bond_order_atoms) {
      wbo.allocate(n, n);
      wiberg(w.P, intcom::s, wbo);
    }
    cnp.allocate(n);
    ncoord_d3erf(n, bascom::at, bascom::rab, cnp);
    print("       ord   CN    Z    Nel          s      p      d      f");
  }
  populations_and_fragment_charges(w, prt, cnp);

  // Total and spin density for two channels (the restart file keeps alpha and beta), then the dipole.
  if (w.nspin == 2) updown_to_magnet(w.P);
  {
    double d[3];
    dipmom_at(&w.P(1, 1), d);
    for (int k = 0; k < 3; ++k) dip(k + 1) = d[k];
    for (int k = 0; k < 3; ++k) stop_unless_finite("dipole moment", d[k], o.iterations);
  }
  if (mode >= 2) return o.converged();

  if (prt) print_results(w, c.gap, wbo, dip);

  // The Molden file of a converged main calculation: a printing SCF that did not converge has
  // returned already; a silent one takes no verdict, so its outcome decides.
  if (mode <= 0 && molden && o.converged()) write_molden(w.C, w.eps);

  write_fit_data(etot, w.psh, w.q, dip);
  write_energy_file("energy", etot, refcom::checksum);
  return o.converged();
}

}  // namespace vorn
