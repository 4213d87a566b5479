// Fragment detection (mrec: the molecule found by a recursive walk over the strongest bonds of every
// atom), with the smooth bond count of the walk (xcoord).
#include "driver/mrec.hpp"

#include <cmath>

#include "data/rcov_fragments.hpp"

namespace vorn {

namespace {

// Covalent radii of the fragment search (data/rcov_fragments.dat), Angstrom, elements 1..94; the
// walk uses them scaled by 4/3.
static_assert(vorn::data::rcov_fragments_size == 94);
constexpr const double (&rcov_angstrom)[94] = vorn::data::rcov_fragments;

constexpr double bohr_angstrom = 0.52917726;  // radius conversion of this table

// Picks the strongest remaining bond of atom i, uses it up, and pulls the partner into the fragment.
void expand(int i, const farray<double, 2>& xyz, const farray<int, 1>& at, farray<int, 1>& taken, int n,
            const farray<double, 1>& cn, farray<double, 2>& bond, farray<int, 1>& molvec, int frag) {
  int j = 1;
  for (int k = 2; k <= n; ++k)
    if (bond(k, i) > bond(j, i)) j = k;
  bond(j, i) = 0.0;
  if (j != i && !taken(j)) {
    molvec(j) = frag;
    taken(j) = 1;
    neighbours(j, xyz, at, taken, n, cn, bond, molvec, frag);
  }
}

}  // namespace

double mrec_radius(int z) {
  // Single precision, as the radius table is held.
  if (z >= 95) return double(3.9f);
  return double(static_cast<float>(rcov_angstrom[z - 1] * 4.0 / 3.0 / bohr_angstrom));
}

void xcoord(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, farray<double, 1>& cn,
            farray<double, 2>& bond) {
  for (int i = 1; i <= n; ++i) {
    cn(i) = 0.0;
    for (int j = 1; j <= n; ++j) bond(j, i) = 0.0;
  }
  for (int i = 1; i <= n; ++i) {
    const double ri = mrec_radius(at(i));
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const double dx = xyz(1, i) - xyz(1, j), dy = xyz(2, i) - xyz(2, j), dz = xyz(3, i) - xyz(3, j);
      const double r2 = dx * dx + dy * dy + dz * dz;
      if (r2 > 400.0) continue;
      const double r = std::sqrt(r2);
      // Smooth bond count: 1 well inside the sum of the radii, 0 well outside.
      const double b = 1.0 / (1.0 + std::exp(-16.0 * ((ri + mrec_radius(at(j))) / r - 1.0)));
      bond(j, i) = b;
      cn(i) += b;
    }
  }
}

void neighbours(int i, const farray<double, 2>& xyz, const farray<int, 1>& at, farray<int, 1>& taken, int n,
                const farray<double, 1>& cn, farray<double, 2>& bond, farray<int, 1>& molvec, int frag) {
  const long k = std::lround(cn(i));
  for (long m = 0; m < k; ++m) expand(i, xyz, at, taken, n, cn, bond, molvec, frag);
}

void mrec(int& nmol, const farray<double, 2>& xyz, int n, const farray<int, 1>& at, farray<int, 1>& molvec) {
  nmol = 0;
  if (n < 1) return;
  farray<double, 2> bond(n, n);
  farray<double, 1> cn(n);
  farray<int, 1> taken(n);
  xcoord(n, at, xyz, cn, bond);
  int frag = 1;
  for (int i = 1; i <= n; ++i) {
    if (taken(i)) continue;
    molvec(i) = frag;
    taken(i) = 1;
    neighbours(i, xyz, at, taken, n, cn, bond, molvec, frag);
    ++frag;
  }
  nmol = frag - 1;
}

}  // namespace vorn
