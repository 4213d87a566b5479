// The SCF: set-up, iterations, results printout and files of one calculation.
#include "scf/scf.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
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
#include "scf/restart.hpp"
#include "scf/scf_files.hpp"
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
  for (int a = 1; a <= n; ++a) cn(a) = 0.0;
  const double k = parcom::zr3_glob(11);
  for (int a = 2; a <= n; ++a)
    for (int b = 1; b < a; ++b) {
      const double r0 = 0.5 * (parcom::zr3_rad(at(a)) + parcom::zr3_rad(at(b)));
      const double f = 0.5 * (1.0 + std::erf(k * (rab(lin(a, b)) - r0) / r0));
      cn(a) += f;
      cn(b) += f;
    }
}

double rfactor(int i, int j, int zi, int zj, double fi, double fj) {
  const double x = bascom::rab(lin(i, j)) / (0.5 * (com::rcov(zi) + com::rcov(zj)));
  return (1.0 + parcom::zr3_poly(zi) * fi * x) * (1.0 + parcom::zr3_poly(zj) * fj * x);
}

bool scf(bool prt, int mode, farray<double, 2>& p, double& etot, farray<double, 1>& dip, bool molden, bool permocc,
         int maxdiis, int maxiter) {
  namespace fs = std::filesystem;
  const int n = bascom::n, ndim = bascom::ndim, nsh = bascom::nsh, nspin = bascom::nspin;
  const int npk = static_cast<int>(packed_size(ndim));

  // 1. Convergence settings.
  const bool open = nspin == 2;
  const double econv = open ? 4e-7 : 1e-8;
  const double pconv = open ? 5e-5 : 2e-5;
  const int idiis = open ? 4 : 3;
  int idiis2 = open ? 5 : 4;
  const int ngen = maxdiis >= 1 ? maxdiis : (open ? 8 : 7);
  const int itmax = maxiter >= 1 ? maxiter : 1000;
  const double damp = double(0.1f);
  int ndiisv = 1;
  bool ls = bascom::lshift > 0.0;
  bool conv = false;
  const double thr = 1e-9;
  bool allroots = false;
  // The solver-object route of the diagonalisation.
  constexpr int diag_kind = 1;

  // 2. Shell-type factors, l = s, p, d, f.
  const double kll[4] = {parcom::zr3_glob(1), parcom::zr3_glob(2), 1.4, 2.85};
  const double rfl[4] = {1.0, parcom::zr3_glob(3), 2.0, 2.0};

  // 3. Occupation-override file.
  std::error_code ec;
  const bool shell_occ = fs::exists(".zr3_shell_occ", ec);

  // 4. Working storage.
  farray<double, 1> h0(npk), h(ndim), cn(n), q(n), qsh(nsh), refpop(nsh), g3(nsh), g4(nsh);
  farray<double, 2> F(npk, nspin), H1(npk, nspin), X(npk, nspin), Kx(ndim, ndim), Pold(npk, nspin),
      Pin(npk, nspin), E(npk, nspin), dF(npk, nspin), Fold(npk, nspin), eps(ndim, nspin), occ(ndim, nspin),
      psh(nsh, nspin);
  farray<double, 3> SP(ndim, ndim, nspin), C(ndim, ndim, nspin), Cref(ndim, ndim, nspin),
      ehist(npk, ngen, nspin), fhist(npk, ngen, nspin), rhist(npk, ngen, nspin);
  farray<double, 1> gab(packed_size(nsh)), gab3(packed_size(nsh)), V1a(n), V1s(nsh), V2(nsh), V3(nsh), Vos(nsh),
      Vd4(n), vs(n), V(ndim);
  farray<double, 2> dpat(3, n), qpat(6, n), vd(3, n), vq(6, n), gab3m(n, n), gab5m(n, n), gab7m(n, n), gab9m(n, n);

  // 5. Coordination numbers.
  ncoord_scf(n, bascom::at, bascom::rab, cn);

  // 6. Dispersion container; the three-body energy does not depend on the density.
  lumeno_disp_d4::d4_dispersion disp;
  lumeno_disp_cache::dispersion_cache cache;
  lumeno_disp_d4::new_d4_dispersion(disp, bascom::at, bascom::xyz, bascom::chrg, 1.0, parcom::zr3_glob(20), 1.75,
                                    parcom::zr3_glob(10), 0.0, 0.0, 0.0, true, ondal_model::d4_ref.vorn);
  disp.update(cache);
  double edisp3 = 0.0;
  disp.get_dispersion_nonsc(cache, edisp3);

  // 7. Core increments, third- and fourth-order coefficients, AO level energies (plain CN), then
  // the square roots of the coordination numbers for every later user.
  double einc = 0.0;
  {
    int is = 0, mu = 0;
    for (int a = 1; a <= n; ++a) {
      const int z = bascom::at(a);
      einc += parcom::zr3_at(z);
      for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
        ++is;
        g3(is) = parcom::zr3_gam3(z);
        g4(is) = 0.021;
        const int nao = 2 * bascom::bas_lsh(k, z) + 1;
        for (int m = 0; m < nao; ++m) h(++mu) = parcom::zr3_lev(k, z) - parcom::zr3_lev_cn(k, z) * cn(a);
      }
      cn(a) = std::sqrt(cn(a));
    }
  }

  // 8. Shell kernels, repulsion and the diatomic-scaled overlap.
  set_ref_pop(refpop);
  setgab_lrao(cn, gab, gab3, Kx);
  double erep = 0.0;
  repuls(cn, erep);
  modbas(1);
  sintm_diat(cn, h0);
  modbas(0);

  // 9. Core Hamiltonian.
  for (int mu = 1; mu <= ndim; ++mu) {
    const int a = bascom::aoat(mu), za = bascom::at(a);
    const int lmu = bascom::bas_lsh(bascom::shell2ao(mu), za);
    for (int nu = 1; nu < mu; ++nu) {
      const int b = bascom::aoat(nu), zb = bascom::at(b);
      const int lnu = bascom::bas_lsh(bascom::shell2ao(nu), zb);
      const double x = bascom::rab(lin(a, b)) / (0.5 * (com::rcov(za) + com::rcov(zb)));
      const int k = lin(mu, nu);
      h0(k) = -0.25 * (h(mu) + h(nu)) * (kll[lmu] + kll[lnu]) * (1.0 + parcom::zr3_poly(za) * rfl[lmu] * x) *
              (1.0 + parcom::zr3_poly(zb) * rfl[lnu] * x) * h0(k);
    }
    h0(lin(mu, mu)) = -h(mu);
  }

  // 10. Projector potential.
  calcvacp(ndim, cn, h0);

  // 11. Start density.
  if (!prt) {
    Pold = p;
  } else if (fs::exists("vornrestart", ec) && !shell_occ) {
    print("reading vornrestart");
    read_restart("vornrestart", Pold, Cref);
    // Occupation permutations are never set in this program; the restart density is used as read.
    p = Pold;
    idiis2 = 1;
  } else {
    guess_p(1.0, bascom::q_eeq, p);
    Pold = p;
  }

  // 12. Start populations and the exchange-type and one-centre terms of the start density.
  const farray<double, 1>& S = intcom::s;
  double ex = 0.0, eindo = 0.0;
  mpop2(p, S, psh);
  mcharge(psh, qsh, q);
  setfock_mat(Kx, S, p, SP, X, ex);
  setfock_indo(S, SP, p, X, eindo);
  if (permocc) {
    print("Initial occupation: ");
    print_spin_lines(psh, SP);
  }

  // 13. Spin potential.
  auto magnetisation = [&] {
    farray<double, 1> m(nsh);
    if (nspin == 2)
      for (int i = 1; i <= nsh; ++i) m(i) = psh(i, 2);
    return m;
  };
  if (bascom::nopen > 0) setospot(magnetisation(), Vos);

  // 14. Dipole and quadrupole AO-pair lists.
  count_dpint(ndim, bascom::ndp, intcom::d_at, thr);
  count_qpint(ndim, bascom::nqp, intcom::qint_at, thr);
  farray<int, 2> dpairs(2, std::max(bascom::ndp, 1)), qpairs(2, std::max(bascom::nqp, 1));
  jov_aespot::setdqlist(ndim, bascom::ndp, bascom::nqp, thr, intcom::d_at, intcom::qint_at, dpairs, qpairs);

  // 15. Multipole kernels.
  jov_aespot::mmomgaberf(n, bascom::at, bascom::xyz, 0.45, 1.05, 0, gab3m, gab5m, gab7m, gab9m);

  // 16. Overlap pair list; smaller overlap elements are set to zero in both triangles.
  int npairs = 0;
  for (int i = 1; i <= ndim; ++i) {
    for (int j = 1; j < i; ++j) npairs += std::abs(intcom::s_at(j, i)) >= thr ? 1 : 0;
    ++npairs;
  }
  farray<int, 2> spairs(2, npairs);
  {
    int k = 0;
    for (int i = 1; i <= ndim; ++i) {
      for (int j = 1; j < i; ++j) {
        if (std::abs(intcom::s_at(j, i)) >= thr) {
          ++k, spairs(1, k) = i, spairs(2, k) = j;
        } else {
          intcom::s_at(j, i) = 0.0, intcom::s_at(i, j) = 0.0;
        }
      }
      ++k, spairs(1, k) = i, spairs(2, k) = i;
    }
  }

  // 17. Atomic multipoles of the start density.
  jov_aespot::mmompop(n, ndim, nspin, bascom::aoat, bascom::xyz, p, intcom::s_at, intcom::d_at, intcom::qint_at, dpat,
                      qpat);

  // 18. Electric-field term of the finite-field runs.
  if (mode > 10)
    for (int mu = 1; mu <= ndim; ++mu)
      for (int nu = 1; nu <= mu; ++nu)
        h0(lin(mu, nu)) += intcom::d_diat(intcom::efielddir, mu, nu) * intcom::efieldstr;

  // 19. Table header.
  if (prt) {
    print();
    put_line("SCF iter         E             dE                dP               gap(eV)");
  }
  etot = 0.0;
  double gap = 0.0;

  // Iterations.
  double ees1 = 0.0, ees23 = 0.0, eh0 = 0.0, esmear = 0.0, eaes = 0.0, edisp2 = 0.0, eos = 0.0, eel = 0.0;
  const bool one_atom_override = n == 1 && shell_occ;
  int iter = 1;
  for (; iter <= itmax; ++iter) {
    p = Pold;
    // Potentials of the previous density.
    set1espot(gab, refpop, qsh, q, cn, V1s, V1a);
    setespot(gab, qsh, V2);
    jov_aespot::setvsdq(n, bascom::at, bascom::xyz, q, dpat, qpat, gab3m, gab5m, vs, vd, vq);
    set3espot(gab3, g3, qsh, V3);
    disp.get_potential(cache, q, Vd4);

    // Shell-potential part of the Fock matrix.
    for (int mu = 1; mu <= ndim; ++mu) {
      const int a = bascom::aoat(mu), is = bascom::shmap(bascom::shell2ao(mu), a);
      V(mu) = V1a(a) + V1s(is) + V2(is) + V3(is) + g4(is) * qsh(is) * qsh(is) * qsh(is) + Vd4(a);
    }
    for (int mu = 1; mu <= ndim; ++mu) {
      const int ia = bascom::shmap(bascom::shell2ao(mu), bascom::aoat(mu));
      for (int nu = 1; nu <= mu; ++nu) {
        const int ib = bascom::shmap(bascom::shell2ao(nu), bascom::aoat(nu));
        const int k = lin(mu, nu);
        if (nspin == 1) {
          F(k, 1) = -0.5 * S(k) * (V(mu) + V(nu));
        } else {
          F(k, 1) = -0.5 * S(k) * (V(mu) + V(nu) - Vos(ia) - Vos(ib));
          F(k, 2) = -0.5 * S(k) * (V(mu) + V(nu) + Vos(ia) + Vos(ib));
        }
      }
    }

    // Anisotropic part, the same for both channels.
    for (int s = nspin; s >= 1; --s) {
      farray<double, 1> h1(npk);
      addanisotropich1(n, bascom::at, ndim, nsh, npairs, bascom::ndp, bascom::nqp, spairs, dpairs, qpairs, h1,
                       intcom::s_at, intcom::d_at, intcom::qint_at, vs, vd, vq, bascom::aoat, bascom::ao2sh);
      for (int k = 1; k <= npk; ++k) H1(k, s) = h1(k);
    }
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npk; ++k) F(k, s) += H1(k, s) + X(k, s) + h0(k);

    const double eold = etot;
    if (!one_atom_override) {
      Pin = Pold;
      for (int s = 1; s <= nspin; ++s)
        for (int k = 1; k <= npk; ++k) dF(k, s) = F(k, s) - Fold(k, s);
      // Error vectors of the DIIS: the input density, the commutator from iteration 1000 on.
      if (iter < 1000)
        E = Pin;
      else
        fpcom(ndim, nspin, S.view(), std::as_const(F).view(), std::as_const(Pin).view(), E.view());
      if (!conv) {
        diisfock(ndim, nspin, iter, ngen, damp, idiis2, idiis, 1000, ndiisv, S, Fold, Pin, dF, E, ehist, fhist, rhist);
        F = Fold;
      }

      bool fail = false;
      solve(n, ndim, bascom::nel, bascom::nopen, nspin, bascom::ihomo, bascom::scf_tel, bascom::focc, F, S, p, C, eps,
            esmear, allroots, ls, bascom::lshift, diag_kind, occ, Cref, permocc, fail);
      if (fail) stop("diag error");

      mpop2(p, S, psh);
      mcharge(psh, qsh, q);
      setfock_mat(Kx, S, p, SP, X, ex);
      setfock_indo(S, SP, p, X, eindo);
      Pold = p;
    }
    double dp = 0.0;
    for (int s = 1; s <= nspin; ++s)
      for (int k = 1; k <= npk; ++k) dp += (Pold(k, s) - Pin(k, s)) * (Pold(k, s) - Pin(k, s));
    dp = std::sqrt(dp / npk);

    // Energies of the new density.
    electro(h0, p, qsh, q, refpop, cn, g3, g4, gab, gab3, ees23, ees1, eh0);
    jov_aespot::mmompop(n, ndim, nspin, bascom::aoat, bascom::xyz, p, intcom::s_at, intcom::d_at, intcom::qint_at,
                        dpat, qpat);
    jov_aespot::aniso_electro(n, bascom::at, bascom::xyz, q, dpat, qpat, gab3m, gab5m, gab7m, gab9m, eaes);
    disp.get_energy(cache, q, edisp2);
    eos = 0.0;
    if (bascom::nopen > 0) {
      const auto m = magnetisation();
      setospot(m, Vos);
      energy_os(m, eos);
    }
    eel = ex + ees1 + esmear + eaes + eindo + eh0 + eos;
    etot = erep + edisp2 + edisp3 + einc + eel;

    if (one_atom_override) {
      for (int s = 1; s <= nspin; ++s)
        for (int mu = 1; mu <= ndim; ++mu) {
          bascom::focc(mu, s) = p(lin(mu, mu), s);
          eps(mu, s) = F(lin(mu, mu), s);
        }
      break;
    }

    if (prt)
      put_line(ff::I(iter, 4) + ff::F(etot, 18, 8) + ff::F(etot - eold, 18, 8) + ff::F(dp, 18, 8) +
               ff::F(gap * ev_single, 18, 8) + ff::I(ndiisv, 4) + ff::L(ls, 5));
    if (permocc) print_spin_lines(psh, SP);
    if (ls && iter > 1) remove_lshift(ndim, nspin, bascom::ihomo, bascom::lshift, eps);
    const int ih = std::max(bascom::ihomo, 1);
    gap = eps(std::min(bascom::ihomo + 1, ndim), 1) - eps(ih, 1);
    const double de = std::abs(etot - eold);
    const bool settled = de < econv && dp < pconv;
    if (conv) {
      if (settled) break;
      // The undamped iteration did not confirm the convergence: the extrapolation had stalled on
      // a Fock matrix that is not self-consistent (a history still weighed by the large residuals
      // of the first, damped iterations lets it repeat its last matrix), so density and energy
      // moved again and this energy is not the SCF solution. The iterations go on with a fresh
      // history, starting from the matrix just diagonalised.
      conv = false;
      ndiisv = 1;
      ehist.fill(0.0), fhist.fill(0.0), rhist.fill(0.0);
      Fold = F;
    } else if (settled) {
      conv = true;
    }
    if (de < 1e-6 && ls) ls = false, bascom::lshift = 0.0;
  }
  if (iter > itmax) iter = itmax + 1;

  const bool converged = !(iter > 1 && iter >= itmax);
  if (mode == 1) return converged;

  // Results printout.
  const int ihomo = bascom::ihomo;
  const int ilumo = std::min(ihomo + 1, ndim), ih = std::max(ihomo, 1);
  farray<double, 2> wbo;
  farray<double, 1> cnp;
  if (prt) {
    wbo.allocate(n, n);
    cnp.allocate(n);
    wiberg(Pold, S, wbo);
    ncoord_d3erf(n, bascom::at, bascom::rab, cnp);
    print(iter, " scf iterations");
    const int ilo = std::max(1, ihomo - 10);
    const int ihi = n == 1 ? ndim : std::min(ihomo + 2, ndim);
    auto column = [&](const farray<double, 2>& a, int s) { return std::span<const double>(&a(1, s), ndim); };
    if (nspin == 1) {
      preig(out(), column(bascom::focc, 1), ev_table, column(eps, 1), ilo, ihi, "eigenvalues");
    } else {
      preig(out(), column(bascom::focc, 1), ev_table, column(eps, 1), ilo, ihi, "alpha eigenvalues");
      preig(out(), column(bascom::focc, 2), ev_table, column(eps, 2), ilo, ihi, "beta eigenvalues");
    }
    print();
    if (iter > 1) {
      if (iter >= itmax) {
        mark_not_converged();
        return false;
      }
      print("restart written");
      write_restart("vornrestart", Pold, C);
    }
    print("       ord   CN    Z    Nel          s      p      d      f");
  }

  // Shell populations per atom and fragment charges.
  for (int f = 1; f <= bascom::nmol; ++f) bascom::fragc(f) = 0.0;
  {
    int k0 = 0;
    farray<double, 2> t(4, 2);
    for (int i = 1; i <= n; ++i) {
      const int z = bascom::at(i), ns = bascom::bas_nsh(z);
      t.fill(0.0);
      double nel = 0.0;
      for (int j = 1; j <= ns; ++j) {
        for (int s = 1; s <= nspin; ++s) t(j, s) = psh(k0 + j, s);
        nel += psh(k0 + j, 1);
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

  // Total and spin density for two channels (the restart file keeps alpha and beta), then the dipole.
  if (nspin == 2) updown_to_magnet(Pold);
  {
    double d[3];
    dipmom_at(&Pold(1, 1), d);
    for (int k = 0; k < 3; ++k) dip(k + 1) = d[k];
  }
  if (mode >= 2) return converged;

  if (prt) {
    if (nspin > 1) print_spin_lines(psh, SP);
    if (n < 20) prwbo(wbo);
    const double mu = std::sqrt(dip(1) * dip(1) + dip(2) * dip(2) + dip(3) * dip(3));
    put_line("dipole moment  X         Y          Z");
    put_line(ff::F(dip(1), 16, 6) + ff::F(dip(2), 16, 6) + ff::F(dip(3), 16, 6) + "  total     (au/Debye)      :" +
             ff::F(mu, 11, 4) + ff::F(mu * debye_single, 11, 4));
    const double f = ev_single;
    if (nspin == 1) {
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
    term("ES1 (charge SIE)        :", ees1);
    term("ES2+3                   :", ees23);
    term("ES multipole            :", eaes);
    term("ES total                :", ees1 + ees23 + eaes);
    term("Ex (Mulliken)           :", ex);
    term("Espinpol                :", eos);
    put_line(sep);
    term("electronic              :", eel);
    put_line(sep);
    term("atomic core increments  :", einc);
    term("dispersion              :", edisp2);
    term("nuclear repulsion       :", erep);
    put_line(sep);
    if (refcom::etot_ref < 0.0)
      put_line("total                   :" + ff::F(etot, 18, 8) + ff::F(refcom::etot_ref, 18, 8) +
               ff::F(1000.0 * std::abs(etot - refcom::etot_ref) / n, 8, 2));
    else
      term("total                    ", etot);
    put_line(sep);
  }

  // The Molden file of a converged main calculation: a printing SCF that did not converge has
  // returned already; a silent one takes no verdict, so its convergence flag decides.
  if (mode <= 0 && molden && converged) write_molden(C, eps);

  write_fit_data(etot, psh, q, dip);
  write_energy_file("energy", etot, refcom::checksum);
  return converged;
}

}  // namespace vorn
