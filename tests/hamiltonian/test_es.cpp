// Isotropic shell electrostatics: every potential against the central finite difference of its
// energy in the shell charges, the kernels in their one-atom and far-apart limits, the mean that
// averages the kernel strengths, the band energy, and the stops on parameters that would make
// the kernels infinite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/electro.hpp"
#include "hamiltonian/es.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "molecule_util.hpp"

namespace {

using hamiltonian_test::farray;
using vorn::lin;

// Test parameters of plausible size for H, C, O and S; the shell-type weights differ for s and
// p, d, f so that the weights of two shells of one atom are visible.
void set_parameters() {
  parcom::zr3_glob(5) = 0.6, parcom::zr3_glob(6) = 0.9;   // shell-type weights
  parcom::zr3_glob(7) = 1.2, parcom::zr3_glob(8) = 0.15;  // short-range exponent
  parcom::zr3_glob(12) = 0.4;                             // hardness damping
  parcom::zr3_glob(19) = 0.35;                            // range separation omega
  const int zs[] = {1, 6, 8, 16};
  for (const int z : zs) {
    for (int k = 1; k <= 4; ++k) {
      parcom::zr3_gam2(k, z) = 1.0 + 0.1 * k + 0.01 * z;
      parcom::zr3_fam(k, z) = 0.8 + 0.05 * k;
      parcom::zr3_gam1(k, z) = 0.12 - 0.01 * k;
    }
    parcom::zr3_g2cn(z) = 0.03 + 0.001 * z;
    parcom::zr3_e1cn(z) = 0.02;
    for (const int z2 : zs) parcom::zr3_aesr0(z, z2) = parcom::zr3_aesr0(z2, z) = 2.0 + 0.05 * (z + z2);
  }
}

// The arrays of one evaluation of the electrostatics.
struct es_system {
  farray<double, 1> cn, gab, gab3, refpop, x, c4;
  farray<double, 2> lrao;
  void kernels() {
    const int np = bascom::nsh * (bascom::nsh + 1) / 2;
    gab.allocate(np), gab3.allocate(np), lrao.allocate(bascom::ndim, bascom::ndim);
    vorn::setgab_lrao(cn, gab, gab3, lrao);
  }
};

class shell_electrostatics : public vorn_test::scratch_dir {
 protected:
  // HOSH-like chain with O and S (s, p; S also d) and H (s): three kinds of shell, flagged and not.
  void SetUp() override {
    vorn_test::scratch_dir::SetUp();
    set_parameters();
    hamiltonian_test::put_molecule({{1, {0.0, 1.6, 0.9}}, {8, {0.0, 0.0, 0.0}}, {16, {0.0, 0.1, 3.1}}, {1, {2.4, 0.3, 3.5}}},
                                   {{1, {0}}, {8, {0, 1}}, {16, {0, 1, 2}}});
    es.cn.allocate(bascom::n);
    for (int a = 1; a <= bascom::n; ++a) es.cn(a) = std::sqrt(0.9 + 0.4 * a);  // the SCF passes sqrt(CN)
    es.kernels();
    es.refpop.allocate(bascom::nsh), es.x.allocate(bascom::nsh), es.c4.allocate(bascom::nsh);
    vorn::set_ref_pop(es.refpop);
    q.allocate(bascom::nsh);
    const double qs[] = {0.21, -0.13, -0.38, 0.05, 0.27, -0.11, 0.17};
    for (int j = 1; j <= bascom::nsh; ++j) q(j) = qs[j - 1];
    int j = 0;
    for (int a = 1; a <= bascom::n; ++a)
      for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) es.x(++j) = parcom::zr3_gam3(bascom::at(a));
  }
  farray<double, 1> atomic(const farray<double, 1>& qs) const {
    farray<double, 1> qa(bascom::n);
    int j = 0;
    for (int a = 1; a <= bascom::n; ++a)
      for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) qa(a) += qs(++j);
    return qa;
  }
  // es23 and es1 of shell charges qs and atomic charges qa, with a zero density.
  std::pair<double, double> energies(const farray<double, 1>& qs, const farray<double, 1>& qa) const {
    const int np = bascom::ndim * (bascom::ndim + 1) / 2;
    farray<double, 1> h0(np);
    farray<double, 2> p(np, 1);
    double es23 = 0.0, es1 = 0.0, eel = 0.0;
    vorn::electro(h0, p, qs, qa, es.refpop, es.cn, es.x, es.c4, es.gab, es.gab3, es23, es1, eel);
    EXPECT_EQ(eel, es23);
    return {es23, es1};
  }
  // Central difference of f along entry j of v.
  template <class F>
  static double derivative(F f, farray<double, 1> v, int j) {
    const double h = 1e-5, v0 = v(j);
    v(j) = v0 + h;
    const double up = f(v);
    v(j) = v0 - h;
    const double down = f(v);
    return (up - down) / (2 * h);
  }

  es_system es;
  farray<double, 1> q;
};

TEST_F(shell_electrostatics, second_third_and_fourth_order_potentials_are_derivatives_of_es23) {
  for (int j = 1; j <= bascom::nsh; ++j) es.c4(j) = 0.021;
  farray<double, 1> pot2(bascom::nsh), pot3(bascom::nsh);
  vorn::setespot(es.gab, q, pot2);
  vorn::set3espot(es.gab3, es.x, q, pot3);
  // es23 with the atomic charges that follow the shell charges, as the SCF passes them.
  const auto es23 = [&](const farray<double, 1>& qs) { return energies(qs, atomic(qs)).first; };
  for (int j = 1; j <= bascom::nsh; ++j) {
    const double fourth = es.c4(j) * q(j) * q(j) * q(j);  // added by the SCF
    EXPECT_NEAR(pot2(j) + pot3(j) + fourth, derivative(es23, q, j), 1e-8) << "shell " << j;
  }
  // Without the higher orders the second-order potential alone is the derivative.
  es.x.fill(0.0), es.c4.fill(0.0);
  for (int j = 1; j <= bascom::nsh; ++j) EXPECT_NEAR(pot2(j), derivative(es23, q, j), 1e-8) << "shell " << j;
}

TEST_F(shell_electrostatics, first_order_potentials_are_derivatives_of_es1) {
  const farray<double, 1> qa = atomic(q);
  farray<double, 1> pot1(bascom::nsh), w(bascom::n);
  vorn::set1espot(es.gab, es.refpop, q, qa, es.cn, pot1, w);
  const auto by_shell = [&](const farray<double, 1>& qs) { return energies(qs, qa).second; };
  const auto by_atom = [&](const farray<double, 1>& a) { return energies(q, a).second; };
  double sum = 0.0;
  for (int j = 1; j <= bascom::nsh; ++j) {
    EXPECT_NEAR(pot1(j), derivative(by_shell, q, j), 1e-8) << "shell " << j;
    sum += q(j) * pot1(j);
  }
  for (int a = 1; a <= bascom::n; ++a) EXPECT_NEAR(w(a), derivative(by_atom, qa, a), 1e-8) << "atom " << a;
  EXPECT_NEAR(energies(q, qa).second, sum, 1e-14);
}

TEST_F(shell_electrostatics, zero_charges_leave_only_the_reference_part_and_the_band_energy) {
  q.fill(0.0);
  const farray<double, 1> qa = atomic(q);
  farray<double, 1> pot1(bascom::nsh), pot2(bascom::nsh), pot3(bascom::nsh), w(bascom::n);
  vorn::setespot(es.gab, q, pot2);
  vorn::set3espot(es.gab3, es.x, q, pot3);
  vorn::set1espot(es.gab, es.refpop, q, qa, es.cn, pot1, w);
  // At qat = 0 the switch is zero, so the on-site part is zr3_gam1 (1 + zr3_e1cn cn).
  const double onsite_h = parcom::zr3_gam1(1, 1) * (1.0 + parcom::zr3_e1cn(1) * es.cn(1));
  double ref_h = 0.0;  // reference populations of the other atoms seen by the first hydrogen
  for (int m = 2; m <= bascom::nsh; ++m) ref_h += es.gab(lin(1, m)) * es.refpop(m);
  EXPECT_NEAR(pot1(1), onsite_h + ref_h, 1e-15);
  for (int j = 1; j <= bascom::nsh; ++j) {
    EXPECT_EQ(pot2(j), 0.0);
    EXPECT_EQ(pot3(j), 0.0);
  }
  for (int a = 1; a <= bascom::n; ++a) EXPECT_EQ(w(a), 0.0);

  // eel is Tr(P H0) over both triangles and both spin channels.
  bascom::nspin = 2;
  const int np = bascom::ndim * (bascom::ndim + 1) / 2;
  farray<double, 1> h0(np);
  farray<double, 2> p(np, 2);
  double trace = 0.0;
  for (int mu = 1; mu <= bascom::ndim; ++mu)
    for (int nu = 1; nu <= mu; ++nu) {
      const int k = lin(mu, nu);
      h0(k) = -0.3 + 0.01 * mu - 0.02 * nu;
      p(k, 1) = 0.5 / (mu + nu);
      p(k, 2) = 0.2 / (mu + nu + 1);
      trace += (mu == nu ? 1.0 : 2.0) * h0(k) * (p(k, 1) + p(k, 2));
    }
  double es23 = 1.0, es1 = 1.0, eel = 0.0;
  vorn::electro(h0, p, q, qa, es.refpop, es.cn, es.x, es.c4, es.gab, es.gab3, es23, es1, eel);
  EXPECT_EQ(es23, 0.0);
  EXPECT_EQ(es1, 0.0);
  EXPECT_NEAR(eel, trace, 1e-14);
}

TEST_F(shell_electrostatics, on_one_atom_the_first_order_potential_is_the_on_site_value) {
  hamiltonian_test::put_molecule({{16, {0.0, 0.0, 0.0}}}, {{16, {0, 1, 2}}});
  es.cn.allocate(1);
  es.cn(1) = 1.7;
  es.kernels();
  es.refpop.allocate(3), es.x.allocate(3), es.c4.allocate(3);
  vorn::set_ref_pop(es.refpop);
  farray<double, 1> qs(3), pot1(3), w(1);
  qs(1) = 0.1, qs(2) = -0.3, qs(3) = 0.05;
  const farray<double, 1> qa = atomic(qs);
  vorn::set1espot(es.gab, es.refpop, qs, qa, es.cn, pot1, w);
  double es1 = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double o = vorn::es1_onsite(16, k, qa(1), es.cn(1)).o;
    EXPECT_EQ(pot1(k), o) << k;
    es1 += qs(k) * o;
  }
  EXPECT_NEAR(energies(qs, qa).second, es1, 1e-16);
}

TEST_F(shell_electrostatics, the_first_order_switch_is_odd_in_the_atomic_charge) {
  const auto o = [](double qat) { return vorn::es1_onsite(8, 2, qat, 1.3).o; };
  const double base = parcom::zr3_gam1(2, 8) * (1.0 + parcom::zr3_e1cn(8) * 1.3);
  EXPECT_NEAR(o(0.0), base, 1e-16);
  EXPECT_NEAR(o(0.4) - base, base - o(-0.4), 1e-16);
  EXPECT_NEAR(o(8.0), base * 1.024, 1e-15);  // S -> 1: N
  EXPECT_NEAR(o(-8.0), base * 0.976, 1e-15);  // S -> -1: M
}

TEST_F(shell_electrostatics, kernels_are_symmetric_and_decay_as_one_over_r) {
  for (int mu = 1; mu <= bascom::ndim; ++mu)
    for (int nu = 1; nu <= bascom::ndim; ++nu) EXPECT_EQ(es.lrao(mu, nu), es.lrao(nu, mu));
  // The shell-pair form holds the value that every AO pair of its two shells carries.
  const std::vector<int> first = vorn::shell_first_aos();
  ASSERT_EQ(first.size(), static_cast<std::size_t>(bascom::nsh) + 1);
  EXPECT_EQ(first.back(), bascom::ndim + 1);
  farray<double, 1> g(es.gab.size()), g3(es.gab.size()), lrsh(es.gab.size());
  vorn::setgab_lrsh(es.cn, g, g3, lrsh);
  for (int a = 1; a <= bascom::nsh; ++a)
    for (int b = 1; b <= bascom::nsh; ++b)
      for (int mu = first[a - 1]; mu < first[a]; ++mu)
        for (int nu = first[b - 1]; nu < first[b]; ++nu) ASSERT_EQ(lrsh(lin(a, b)), es.lrao(mu, nu)) << mu << "," << nu;
  for (int k = 1; k <= g.size(); ++k) {
    EXPECT_EQ(g(k), es.gab(k));
    EXPECT_EQ(g3(k), es.gab3(k));
  }
  // Hydrogens 1 and 4 far apart: gab and lr tend to 1/R, gab3rd to 0.
  bascom::xyz(1, 4) = 400.0;
  vorn::calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  es.kernels();
  const double r = bascom::rab(lin(1, 4));
  const int i = bascom::shmap(1, 4);
  EXPECT_NEAR(es.gab(lin(i, 1)) * r, 1.0, 1e-12);
  EXPECT_NEAR(es.gab3(lin(i, 1)), 0.0, 1e-100);
  EXPECT_NEAR(es.lrao(bascom::aostart(4), 1) * r, 1.0, 1e-12);
}

TEST_F(shell_electrostatics, on_one_atom_the_kernels_take_their_on_site_forms) {
  // Sulfur shells s (1), p (2) and d (3) on one atom; the d shell is flagged for the harmonic mean.
  const int z = 16, a = 3;
  ASSERT_EQ(bascom::bas_pol(z, 3), 1);
  ASSERT_EQ(bascom::bas_pol(z, 1) + bascom::bas_pol(z, 2), 0);
  const auto eta = [&](int s) { return com::gam(z) * parcom::zr3_gam2(s, z) * (1.0 + parcom::zr3_g2cn(z) * es.cn(a)); };
  const auto h = [&](int s) { return parcom::zr3_fam(s, z) * com::gam(z); };
  const int s1 = bascom::shmap(1, a), s2 = bascom::shmap(2, a);
  const int first = bascom::aostart(a);  // s AO; p AOs follow, then d
  // Same shell: a = 1/eta, gab = 1/a (R = 1e-12), gab3rd = -0.5 gab^2, lr = alpha 1.39 h.
  EXPECT_NEAR(es.gab(lin(s1, s1)), eta(1), 1e-10);
  EXPECT_NEAR(es.gab3(lin(s1, s1)), -0.5 * eta(1) * eta(1), 1e-10);
  EXPECT_NEAR(es.lrao(first, first), 0.15 * 1.39 * h(1), 1e-10);
  EXPECT_NEAR(es.lrao(first + 4, first + 4), 0.15 * 1.39 * h(3), 1e-10);  // flagged: the same
  // Two shells: the harmonic mean of the hardnesses, the on-site third-order form, and the
  // square-root weight with the geometric (s-p) or harmonic (p-d, flagged) mean of the strengths.
  const double g12 = 2.0 * eta(1) * eta(2) / (eta(1) + eta(2));
  EXPECT_NEAR(es.gab(lin(s2, s1)), g12, 1e-10);
  EXPECT_NEAR(es.gab3(lin(s2, s1)), -0.5 * g12 * g12, 1e-10);
  const double w_sp = std::sqrt(parcom::zr3_glob(5) * parcom::zr3_glob(6));
  EXPECT_NEAR(es.lrao(first + 1, first), 0.15 * w_sp * std::sqrt(h(1) * h(2)), 1e-10);
  const double w_pd = parcom::zr3_glob(6);
  EXPECT_NEAR(es.lrao(first + 4, first + 2), 0.15 * w_pd * 2 * h(2) * h(3) / (h(2) + h(3)), 1e-10);
  EXPECT_EQ(es.lrao(first + 8, first + 3), es.lrao(first + 4, first + 1));  // one value per shell pair
}

TEST_F(shell_electrostatics, positive_overrides_replace_the_long_range_fraction_and_omega) {
  const int first = bascom::aostart(3);
  const double h1 = parcom::zr3_fam(1, 16) * com::gam(16);
  parcom::alpha_fx = 0.4;
  es.kernels();
  EXPECT_NEAR(es.lrao(first, first), 0.4 * 1.39 * h1, 1e-10);
  parcom::alpha_fx = -1.0;  // not positive: the default 0.15
  es.kernels();
  EXPECT_NEAR(es.lrao(first, first), 0.15 * 1.39 * h1, 1e-10);
  // omega enters through erf(omega R) between atoms.
  const double lr_default = es.lrao(bascom::aostart(2), 1);
  parcom::omega_fx = 2.0;
  es.kernels();
  const double lr_override = es.lrao(bascom::aostart(2), 1);
  EXPECT_NE(lr_override, lr_default);
  parcom::omega_fx = 0.0;
  parcom::zr3_glob(19) = 2.0;
  es.kernels();
  EXPECT_EQ(es.lrao(bascom::aostart(2), 1), lr_override);
}

TEST_F(shell_electrostatics, a_zero_hardness_or_a_non_positive_strength_stops_naming_the_shell) {
  parcom::zr3_gam2(2, 8) = 0.0;
  std::string msg = vorn_test::stop_message([&] { es.kernels(); });
  EXPECT_NE(msg.find("element O (Z = 8), shell 2: the shell hardness is zero"), std::string::npos) << msg;
  set_parameters();
  parcom::zr3_fam(3, 16) = -0.1;
  msg = vorn_test::stop_message([&] { es.kernels(); });
  EXPECT_NE(msg.find("element S (Z = 16), shell 3"), std::string::npos) << msg;
}

TEST(generalised_mean, geometric_harmonic_and_idempotent) {
  const struct {
    double a, b, c, want;
  } cases[] = {
      {2.0, 8.0, 1.0, 4.0},               // geometric
      {2.0, 8.0, 2.0, 2 * 16.0 / 10.0},   // harmonic
      {0.7, 0.7, 1.0, 0.7}, {0.7, 0.7, 2.0, 0.7}, {0.7, 0.7, 1.5, 0.7},
  };
  for (const auto& c : cases) EXPECT_NEAR(vorn::ujo_av(c.a, c.b, c.c), c.want, 1e-15) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
