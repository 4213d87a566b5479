// Isotropic shell electrostatics: Coulomb kernels between shells and the potentials of the shell
// charges of the first, second and third order.
#include "hamiltonian/es.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/elem.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"

namespace vorn {

namespace {

constexpr double self_weight = 1.39;          // range-separated weight of a shell with itself
constexpr double default_lr_fraction = 0.15;  // long-range fraction alpha
constexpr double es1_switch = 0.666666666;    // centre c of the charge switch (nine sixes)
constexpr double two_over_sqrt_pi = 1.1283791670955126;
constexpr std::array<int, 4> llao = {1, 3, 5, 7};  // spherical functions of an s, p, d, f shell

std::string trimmed_symbol(int z) {
  std::string s = asym(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the kernels need of one shell of the molecule.
struct kernel_shell {
  double inv_eta;  // 1 / eta, eta = gam zr3_gam2 (1 + zr3_g2cn cn)
  double h;        // zr3_fam gam, averaged for the range-separated kernel
  int pol;         // 0/1 flag: harmonic instead of geometric mean
  int l;
  int atom;
  int first_ao, last_ao;
};

std::vector<kernel_shell> kernel_shells(const farray<double, 1>& cn) {
  std::vector<kernel_shell> sh;
  sh.reserve(static_cast<std::size_t>(bascom::nsh));
  int ao = 0;
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    for (int s = 1; s <= bascom::bas_nsh(z); ++s) {
      const double eta = com::gam(z) * parcom::zr3_gam2(s, z) * (1.0 + parcom::zr3_g2cn(z) * cn(a));
      const double h = parcom::zr3_fam(s, z) * com::gam(z);
      const std::string where = "Coulomb kernel: element " + trimmed_symbol(z) + " (Z = " + std::to_string(z) +
                                "), shell " + std::to_string(s);
      if (eta == 0.0) stop(where + ": the shell hardness is zero");
      if (!(h > 0.0)) stop(where + ": the kernel strength zr3_fam x gam is not positive");
      kernel_shell k{};
      k.inv_eta = 1.0 / eta;
      k.h = h;
      k.pol = bascom::bas_pol(z, s);
      k.l = bascom::bas_lsh(s, z);
      k.atom = a;
      k.first_ao = ao + 1;
      ao += llao[static_cast<std::size_t>(k.l)];
      k.last_ao = ao;
      sh.push_back(k);
    }
  }
  return sh;
}

// Atom of every shell of the molecule.
std::vector<int> shell_atoms() {
  std::vector<int> atom(static_cast<std::size_t>(bascom::nsh) + 1, 0);
  int j = 0;
  for (int a = 1; a <= bascom::n; ++a)
    for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) atom[static_cast<std::size_t>(++j)] = a;
  return atom;
}

}  // namespace

double ujo_av(double a, double b, double c) { return std::exp2(c - 1.0) * std::pow(a * b, c / 2.0) / std::pow(a + b, c - 1.0); }

void setgab_lrsh(const farray<double, 1>& cn, farray<double, 1>& gab, farray<double, 1>& gab3rd,
                 farray<double, 1>& lrsh) {
  const double omega = parcom::omega_fx > 0.0 ? parcom::omega_fx : parcom::zr3_glob(parcom::glob::omega);
  const double alpha = parcom::alpha_fx > 0.0 ? parcom::alpha_fx : default_lr_fraction;
  // Shell-type weights of s and of p, d, f shells.
  const double gll_s = parcom::zr3_glob(parcom::glob::gll_s), gll_pdf = parcom::zr3_glob(parcom::glob::gll_pdf);
  const std::array<double, 4> gll1 = {gll_s, gll_pdf, gll_pdf, gll_pdf};
  const double damp = parcom::zr3_glob(parcom::glob::hardness_damping);
  const double sr0 = parcom::zr3_glob(parcom::glob::short_range_exp);
  const double sr1 = parcom::zr3_glob(parcom::glob::short_range_slope);
  const std::vector<kernel_shell> sh = kernel_shells(cn);
  const int nsh = bascom::nsh;
  for (int k = 1; k <= nsh * (nsh + 1) / 2; ++k) gab3rd(k) = 0.0;
  for (int i = 1; i <= nsh; ++i) {
    const kernel_shell& si = sh[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= i; ++j) {
      const kernel_shell& sj = sh[static_cast<std::size_t>(j - 1)];
      const int k = lin(i, j);
      const double r0 = parcom::zr3_aesr0(bascom::at(si.atom), bascom::at(sj.atom));
      const double r = bascom::rab(lin(si.atom, sj.atom));
      // a: half the sum of the inverse hardnesses; G = R + a exp(-k12 R)
      const double a = 1.0 / (2.0 / (si.inv_eta + sj.inv_eta));
      const double g_r = r + a * std::exp(-damp * r);
      gab(k) = 1.0 / g_r;
      if (si.atom == sj.atom) {
        gab3rd(k) = -0.5 / (g_r * g_r);
      } else {
        // 0.5 R exp(-1.15 R a) a (3.2 - 1.84 R a)
        gab3rd(k) = 0.5 * r * std::exp(-1.15 * r * a) * a * (3.2 - 1.84 * r * a);
      }
      const double w = i == j ? self_weight
                              : std::sqrt(gll1[static_cast<std::size_t>(si.l)] * gll1[static_cast<std::size_t>(sj.l)]);
      const double c = static_cast<double>(std::max(si.pol, sj.pol) + 1);
      const double hbar = ujo_av(si.h, sj.h, c);
      // lr = (alpha + (1 - alpha) erf(omega R)) / (R + exp(-(k7 + k8 R0) R) / (g hbar))
      lrsh(k) = (alpha + (1.0 - alpha) * std::erf(omega * r)) / (r + std::exp(-(sr0 + sr1 * r0) * r) / (w * hbar));
    }
  }
}

void setgab_lrao(const farray<double, 1>& cn, farray<double, 1>& gab, farray<double, 1>& gab3rd,
                 farray<double, 2>& lrao) {
  farray<double, 1> lrsh(packed_size(bascom::nsh));
  setgab_lrsh(cn, gab, gab3rd, lrsh);
  const std::vector<int> first = shell_first_aos();
  for (int i = 1; i <= bascom::nsh; ++i)
    for (int j = 1; j <= i; ++j) {
      const double lr = lrsh(lin(i, j));
      for (int mu = first[i - 1]; mu < first[i]; ++mu)
        for (int nu = first[j - 1]; nu < first[j]; ++nu) {
          lrao(mu, nu) = lr;
          lrao(nu, mu) = lr;
        }
    }
}

std::vector<int> shell_first_aos() {
  std::vector<int> first;
  first.reserve(static_cast<std::size_t>(bascom::nsh) + 1);
  int ao = 1;
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    for (int s = 1; s <= bascom::bas_nsh(z); ++s) {
      first.push_back(ao);
      ao += llao[static_cast<std::size_t>(bascom::bas_lsh(s, z))];
    }
  }
  first.push_back(ao);
  return first;
}

void setespot(const farray<double, 1>& gab, const farray<double, 1>& q, farray<double, 1>& pot2) {
  const int nsh = bascom::nsh;
  for (int i = 1; i <= nsh; ++i) pot2(i) = 0.0;
  // Packed symmetric matrix-vector product: row i of the triangle updates both ends.
  int k = 0;
  for (int i = 1; i <= nsh; ++i) {
    double t = 0.0;
    for (int j = 1; j < i; ++j) {
      ++k;
      pot2(j) += gab(k) * q(i);
      t += gab(k) * q(j);
    }
    ++k;
    pot2(i) += gab(k) * q(i) + t;
  }
}

first_order_onsite es1_onsite(int z, int k, double qat, double cn) {
  const double f = 1.0 + parcom::zr3_e1cn(z) * cn;
  const double nj = 1.024 * parcom::zr3_gam1(k, z) * f;
  const double mj = 0.976 * parcom::zr3_gam1(k, z) * f;
  // S = 0.5 (erf(q - c) + erf(q + c)), an odd switch from -1 to 1
  const double s = 0.5 * (std::erf(qat - es1_switch) + std::erf(qat + es1_switch));
  first_order_onsite r{};
  r.o = 0.5 * (nj + mj + s * (nj - mj));
  // do/dq = 0.5 (N - M) dS/dq = 0.25 (2/sqrt(pi)) (exp(-(q - c)^2) + exp(-(q + c)^2)) (N - M)
  r.dodq = 0.25 * two_over_sqrt_pi *
           (std::exp(-(qat - es1_switch) * (qat - es1_switch)) + std::exp(-(qat + es1_switch) * (qat + es1_switch))) *
           (nj - mj);
  return r;
}

void set1espot(const farray<double, 1>& gab, const farray<double, 1>& refpop, const farray<double, 1>& q,
               const farray<double, 1>& qat, const farray<double, 1>& cn, farray<double, 1>& pot1,
               farray<double, 1>& w) {
  for (int j = 1; j <= bascom::nsh; ++j) pot1(j) = 0.0;
  for (int a = 1; a <= bascom::n; ++a) w(a) = 0.0;
  int first = 1;  // first shell of atom a
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    const int nsha = bascom::bas_nsh(z);
    for (int k = 1; k <= nsha; ++k) {
      const int j = first + k - 1;
      // Pairs with the shells of the atoms before a, each unordered pair once for both ends.
      double t = 0.0;
      for (int m = 1; m < first; ++m) {
        const double g = gab(lin(j, m));
        pot1(m) += refpop(j) * g;
        t += g * refpop(m);
      }
      const first_order_onsite os = es1_onsite(z, k, qat(a), cn(a));
      pot1(j) += t + os.o;
      w(a) += q(j) * os.dodq;
    }
    first += nsha;
  }
}

void set3espot(const farray<double, 1>& gab3rd, const farray<double, 1>& x, const farray<double, 1>& q,
               farray<double, 1>& pot3) {
  const int nsh = bascom::nsh;
  const std::vector<int> atom = shell_atoms();
  farray<double, 1> qa(bascom::n), e(bascom::n);
  for (int i = 1; i <= nsh; ++i) qa(atom[static_cast<std::size_t>(i)]) += q(i);
  for (int i = 1; i <= nsh; ++i) pot3(i) = 0.0;
  for (int i = 1; i <= nsh; ++i) {
    const int a = atom[static_cast<std::size_t>(i)];
    for (int j = 1; j <= nsh; ++j) {
      const int b = atom[static_cast<std::size_t>(j)];
      const double kk = gab3rd(lin(i, j));
      pot3(i) += (qa(a) * x(i) + qa(b) * x(j)) * q(j) * kk;
      e(a) += kk * q(j) * x(i) * q(i);
    }
  }
  constexpr double third = 0.3333333333333333;
  for (int i = 1; i <= nsh; ++i) pot3(i) *= third;
  for (int a = 1; a <= bascom::n; ++a) e(a) *= third;
  // dE3/dq_i also holds the dependence of Q_A on q_i.
  for (int i = 1; i <= nsh; ++i) pot3(i) += e(atom[static_cast<std::size_t>(i)]);
}

}  // namespace vorn
