// Error-function coordination numbers and their position and strain derivatives.
#include "dispersion/ncoord.hpp"

#include <cmath>

namespace ondal_ncoord {

namespace {

constexpr double kcn = 7.5;                         // steepness of the counting function
constexpr double kcn_over_sqrt_pi = 4.231421876608173;  // 7.5 / sqrt(pi)
constexpr double min_r2 = 1e-12;                    // an atom does not count itself

// Visits every pair B <= A and translation T whose distance lies within the cutoff and above the
// self-counting threshold: visit(A, B, v, r, rc) with v = x(A) - (x(B) + T).
template <class Visit>
void for_each_pair(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans, double cutoff,
                   const vorn::farray<double, 1>& rcov, Visit&& visit) {
  const double cutoff2 = cutoff * cutoff;
  const int ntrans = static_cast<int>(trans.extent(2));
  for (int a = 1; a <= mol.atom_count; ++a) {
    const int ia = mol.species_index(a);
    for (int b = 1; b <= a; ++b) {
      const int ib = mol.species_index(b);
      const double rc = rcov(ia) + rcov(ib);
      for (int t = 1; t <= ntrans; ++t) {
        const double v[3] = {mol.xyz(1, a) - (mol.xyz(1, b) + trans(1, t)),
                             mol.xyz(2, a) - (mol.xyz(2, b) + trans(2, t)),
                             mol.xyz(3, a) - (mol.xyz(3, b) + trans(3, t))};
        const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (r2 > cutoff2 || r2 < min_r2) continue;
        visit(a, b, v, std::sqrt(r2), rc);
      }
    }
  }
}

}  // namespace

double erf_count(double k, double r, double r0) { return 0.5 * (1.0 + std::erf(-k * (r - r0) / r0)); }

double derf_count(double k, double r, double r0) {
  constexpr double pi = 3.141592653589793;
  return -k / std::sqrt(pi) / r0 * std::exp(-k * k * (r - r0) * (r - r0) / (r0 * r0));
}

void get_coordination_number(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                             double cutoff, const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& en,
                             vorn::farray<double, 1>& cn, vorn::farray<double, 3>* dcndr,
                             vorn::farray<double, 3>* dcndL) {
  if (dcndr && dcndL) {
    ncoord_derf(mol, trans, cutoff, rcov, en, cn, *dcndr, *dcndL);
  } else {
    ncoord_erf(mol, trans, cutoff, rcov, en, cn);
  }
}

void ncoord_erf(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans, double cutoff,
                const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& /*en*/,
                vorn::farray<double, 1>& cn) {
  cn.fill(0.0);
  for_each_pair(mol, trans, cutoff, rcov, [&](int a, int b, const double*, double r, double rc) {
    // f = 0.5 (1 + erf(-7.5 (r - rc) / rc)); an atom and its own image count once
    const double f = 0.5 * (1.0 + std::erf(-kcn * (r - rc) / rc));
    cn(a) += f;
    if (a != b) cn(b) += f;
  });
}

void ncoord_derf(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans, double cutoff,
                 const vorn::farray<double, 1>& rcov, const vorn::farray<double, 1>& /*en*/,
                 vorn::farray<double, 1>& cn, vorn::farray<double, 3>& dcndr, vorn::farray<double, 3>& dcndL) {
  cn.fill(0.0);
  dcndr.fill(0.0);
  dcndL.fill(0.0);
  for_each_pair(mol, trans, cutoff, rcov, [&](int a, int b, const double* v, double r, double rc) {
    const double f = 0.5 * (1.0 + std::erf(-kcn * (r - rc) / rc));
    cn(a) += f;
    if (a != b) cn(b) += f;
    // d = df/dr v/r, df/dr = -(7.5/sqrt(pi))/rc exp(-56.25 (r - rc)^2 / rc^2)
    const double dfdr = -kcn_over_sqrt_pi / rc * std::exp(-kcn * kcn * (r - rc) * (r - rc) / (rc * rc));
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = dfdr * v[c] / r;
    for (int c = 1; c <= 3; ++c) {
      dcndr(c, a, a) += d[c - 1];
      dcndr(c, b, b) -= d[c - 1];
      dcndr(c, a, b) += d[c - 1];
      dcndr(c, b, a) -= d[c - 1];
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        const double s = v[i - 1] * d[j - 1];
        dcndL(i, j, a) += s;
        if (a != b) dcndL(i, j, b) += s;
      }
  });
}

}  // namespace ondal_ncoord
