// The symmetry of the converged SCF density. The symmetry-reduced gradient computes only the
// symmetry-distinct atoms and copies the rest by the point group of the nuclei, which is sound only
// when the electronic state has that symmetry too. A Jahn-Teller or otherwise symmetry-broken state
// (the benzene cation at its D6h geometry, the cyclopentadienyl radical at D5h, planar
// cyclooctatetraene at D8h) keeps only a subgroup of it; its copied gradient would not be the
// derivative of the energy the program computes.
#pragma once

#include <string>
#include <vector>

#include "common/farray.hpp"

namespace vorn {

// How far the density departs from the symmetry of one operation: the largest differences between
// the moments of each atom's image and the atom's moments turned by the operation.
struct operation_departure {
  double population = 0.0;  // shell populations, total and alpha - beta, electrons
  double dipole = 0.0;      // atomic dipoles, e Bohr
  double quadrupole = 0.0;  // atomic traceless quadrupoles (largest element), e Bohr^2
  double nuclei = 0.0;      // largest distance of a nucleus's image from its image atom, Bohr
};

// The largest departure that still counts as a symmetry of the density: the floor plus the slope
// times the nuclei's own departure from the operation (the point-group finder takes a geometry as
// symmetric within its threshold, 0.01 Bohr by default, and the density then follows the nuclei).
// Evidence, with the bundled parameters: a converged density of a state with the symmetry of its
// nuclei departs by the rounding of the SCF at an exactly symmetric geometry (1e-15 to 1e-11 for
// water, formaldehyde, methane, ethylene, acetylene, benzene; 3e-7 for ammonia and ethane, whose
// written coordinates stand 1e-6 Bohr off their groups), also when the SCF starts from the density
// of a distorted geometry, and by up to 1.2e-4 where the SCF stops short along a soft direction (the
// atomic dipoles of planar cyclooctatetraene's charge wave under its mirror planes). At geometries
// moved off their groups by up to 0.008 Bohr the populations depart by at most 0.31, the atomic
// dipoles by 0.65 and the quadrupoles by 0.84 times the nuclei's departure (benzene, ethane,
// ammonia, ethylene, formaldehyde, methane). The symmetry-broken states depart by 0.37 (the benzene
// cation at D6h, its hole spread over two opposite carbons), 0.58 (the cyclopentadienyl radical at
// D5h) and 0.63 (planar cyclooctatetraene at D8h, a charge wave over alternate carbons) in their
// largest quantity: 370 times the floor, and 17 times the bound at a geometry 0.01 Bohr off.
inline constexpr double departure_floor = 1e-3;  // e, e Bohr, e Bohr^2
inline constexpr double departure_slope = 2.0;   // the same per Bohr of the nuclei's departure

// The departure of the packed density p (ndim(ndim+1)/2, nspin) from each of the ntrans operations
// trans with the atom images ict, for the molecule and the integrals of its geometry in the records.
// Records: reads bascom (n, at, xyz, nspin, ndim, nsh, shmap, bas_nsh, aoat, shell2ao), intcom (s,
// s_at, d_at, qint_at).
std::vector<operation_departure> density_departures(const farray<double, 2>& p, int ntrans,
                                                    const farray<int, 2>& ict, const farray<double, 3>& trans);

// Whether every moment of d lies within departure_floor + departure_slope * d.nuclei.
bool within_bounds(const operation_departure& d);

// Whether the density p keeps every operation of molsym (within the bounds above). When it does
// not, molsym is left with the identity alone (ntrans 1), and one line names the nuclei's point
// group `symbol` and what departs most, and says that the gradient is computed without symmetry.
// The orbit sizes are the caller's to compute anew.
// Records: reads bascom, intcom as density_departures; writes molsym (ntrans).
bool restrict_symmetry_to_density(const farray<double, 2>& p, const std::string& symbol);

}  // namespace vorn
