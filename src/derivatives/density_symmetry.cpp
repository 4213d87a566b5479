// How far the converged SCF density departs from each symmetry operation of its nuclei, and the
// symmetry record left without symmetry when the density breaks one.
#include "derivatives/density_symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/molsym.hpp"
#include "derivatives/report_line.hpp"
#include "driver/bascom.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian/pop.hpp"
#include "integrals/intcom.hpp"

namespace vorn {

namespace {

// Element (r, c) of the packed traceless quadrupole q (xx, xy, yy, xz, yz, zz) of atom a.
double quadrupole(const farray<double, 2>& q, int a, int r, int c) {
  static constexpr int packed[3][3] = {{1, 2, 4}, {2, 3, 5}, {4, 5, 6}};
  return q(packed[r][c], a);
}

double bound(const operation_departure& d) { return departure_floor + departure_slope * d.nuclei; }

// The largest departure relative to its bound.
double relative(const operation_departure& d) {
  return std::max({d.population, d.dipole, d.quadrupole}) / bound(d);
}

// What departs most from the symmetry: "shell populations differ by 0.142 e".
std::string departure_text(const operation_departure& d) {
  if (d.population >= d.dipole && d.population >= d.quadrupole)
    return "shell populations differ by " + fixed_text(d.population, 3) + " e";
  if (d.dipole >= d.quadrupole) return "atomic dipoles differ by " + fixed_text(d.dipole, 3) + " e Bohr";
  return "atomic quadrupoles differ by " + fixed_text(d.quadrupole, 3) + " e Bohr^2";
}

}  // namespace

std::vector<operation_departure> density_departures(const farray<double, 2>& p, int ntrans,
                                                    const farray<int, 2>& ict, const farray<double, 3>& trans) {
  const int n = bascom::n;
  farray<double, 2> psh(bascom::nsh, bascom::nspin), dipm(3, n), qp(6, n);
  mpop2(p, intcom::s, psh);
  jov_aespot::mmompop(n, bascom::ndim, bascom::nspin, bascom::aoat, bascom::xyz, p, intcom::s_at, intcom::d_at,
                      intcom::qint_at, dipm, qp);
  double centre[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i <= n; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += bascom::xyz(c + 1, i) / n;
  std::vector<operation_departure> departures(static_cast<std::size_t>(std::max(ntrans, 0)));
  for (int k = 2; k <= ntrans; ++k) {
    operation_departure& d = departures[static_cast<std::size_t>(k - 1)];
    auto t = [&](int r, int c) { return trans(r + 1, c + 1, k); };
    for (int i = 1; i <= n; ++i) {
      const int j = ict(i, k);
      // The nuclei: |T (x_i - centre) - (x_j - centre)|.
      double r2 = 0.0;
      for (int r = 0; r < 3; ++r) {
        double v = centre[r];
        for (int c = 0; c < 3; ++c) v += t(r, c) * (bascom::xyz(c + 1, i) - centre[c]);
        r2 += (v - bascom::xyz(r + 1, j)) * (v - bascom::xyz(r + 1, j));
      }
      d.nuclei = std::max(d.nuclei, std::sqrt(r2));
      // Shell populations are scalars: the image's equal the atom's.
      for (int s = 1; s <= bascom::bas_nsh(bascom::at(i)); ++s)
        for (int c = 1; c <= bascom::nspin; ++c)
          d.population = std::max(d.population, std::fabs(psh(bascom::shmap(s, j), c) - psh(bascom::shmap(s, i), c)));
      // mu_j = T mu_i and Q_j = T Q_i T^T.
      for (int r = 0; r < 3; ++r) {
        double v = 0.0;
        for (int c = 0; c < 3; ++c) v += t(r, c) * dipm(c + 1, i);
        d.dipole = std::max(d.dipole, std::fabs(dipm(r + 1, j) - v));
        for (int c = 0; c <= r; ++c) {
          double w = 0.0;
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) w += t(r, a) * quadrupole(qp, i, a, b) * t(c, b);
          d.quadrupole = std::max(d.quadrupole, std::fabs(quadrupole(qp, j, r, c) - w));
        }
      }
    }
  }
  return departures;
}

bool within_bounds(const operation_departure& d) {
  // Written so that a departure that is not a number breaks the symmetry.
  const double b = bound(d);
  return d.population <= b && d.dipole <= b && d.quadrupole <= b;
}

bool restrict_symmetry_to_density(const farray<double, 2>& p, const std::string& symbol) {
  const int nt = molsym::ntrans;
  if (nt <= 1) return true;
  const std::vector<operation_departure> departures = density_departures(p, nt, molsym::ict, molsym::trans);
  const operation_departure* worst = nullptr;
  for (const operation_departure& d : departures)
    if (!within_bounds(d) && (worst == nullptr || relative(d) > relative(*worst))) worst = &d;
  if (worst == nullptr) return true;
  // Even the operations the density keeps are no safe saving: where the broken state is one of
  // several equivalent ones (a Jahn-Teller state at its symmetric geometry), the displaced SCFs may
  // fall into the others, and only the gradient of every coordinate is then the derivative of the
  // energies the program computes.
  molsym::ntrans = 1;
  std::string name = symbol;
  name.erase(name.find_last_not_of(' ') + 1);
  print("the SCF density breaks the symmetry " + name + " of the nuclei (" + departure_text(*worst) +
        "): the gradient is computed without symmetry");
  return false;
}

}  // namespace vorn
