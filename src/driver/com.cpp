// Built-in per-element tables. The measured tables come from data/ (turned into constants at build
// time); the electron counts, periods and shell occupations follow from the periodic table and are
// computed here by their rules.
#include "driver/com.hpp"

#include <cstddef>

#include "data/com_cnav.hpp"
#include "data/com_gam.hpp"
#include "data/com_gmunu.hpp"
#include "data/com_k3_pair.hpp"
#include "data/com_pen.hpp"
#include "data/com_rcov.hpp"
#include "driver/packed.hpp"

namespace com {

namespace {

constexpr int nelem = 103;
constexpr double bohr_per_angstrom = 1.889725949;

bool in(int z, int lo, int hi) { return z >= lo && z <= hi; }

// Valence electrons: the group count 1..8 in the s and p blocks, the group number 3..11 for the
// transition metals, 2 for Zn, Cd and Hg, Z - 54 for La-Lu and Z - 86 for Ac-Lr.
double valence_electrons(int z) {
  if (z <= 2) return z;
  if (in(z, 57, 71)) return z - 54;
  if (in(z, 89, 103)) return z - 86;
  if (z == 30 || z == 48 || z == 80) return 2;
  if (in(z, 21, 29)) return z - 18;
  if (in(z, 39, 47)) return z - 36;
  if (in(z, 72, 79)) return z - 68;
  if (z <= 10) return z - 2;
  if (z <= 18) return z - 10;
  if (z <= 20) return z - 18;   // K, Ca
  if (z <= 36) return z - 28;   // Ga-Kr
  if (z <= 38) return z - 36;   // Rb, Sr
  if (z <= 54) return z - 46;   // In-Xe
  if (z <= 56) return z - 54;   // Cs, Ba
  if (z <= 86) return z - 78;   // Tl-Rn
  return z - 86;                // Fr, Ra
}

int period(int z) {
  if (z <= 2) return 1;
  if (z <= 10) return 2;
  if (z <= 18) return 3;
  if (z <= 36) return 4;
  if (z <= 54) return 5;
  return 6;  // Cs to Lr, the seventh row included
}

// Occupation of the neutral atom's s, p, d and f shells (shells 1 to 4).
int shell_occupation(int z, int shell) {
  switch (shell) {
    case 1:
      return (z == 1 || z == 3 || z == 11 || z == 19 || z == 37 || z == 55 || z == 87) ? 1 : 2;
    case 2:
      if (in(z, 5, 10)) return z - 4;
      if (in(z, 13, 18)) return z - 12;
      if (in(z, 31, 36)) return z - 30;
      if (in(z, 49, 54)) return z - 48;
      if (in(z, 81, 86)) return z - 80;
      return 0;
    case 3:
      if (in(z, 21, 30)) return z - 20;
      if (in(z, 39, 48)) return z - 38;
      if (in(z, 57, 71) || in(z, 89, 103)) return 1;
      if (in(z, 72, 80)) return z - 70;
      return 0;
    default:
      if (in(z, 58, 71)) return z - 57;
      if (in(z, 90, 103)) return z - 89;
      return 0;
  }
}

template <class T, std::size_t N>
farray<double, 1> widen(const T (&values)[N]) {
  farray<double, 1> a(static_cast<vorn::index_t>(N));
  for (std::size_t i = 0; i < N; ++i) a(static_cast<vorn::index_t>(i + 1)) = static_cast<double>(values[i]);
  return a;
}

farray<double, 1> make_valel() {
  farray<double, 1> a(nelem);
  for (int z = 1; z <= nelem; ++z) a(z) = valence_electrons(z);
  return a;
}

farray<int, 1> make_ipse() {
  farray<int, 1> a(nelem);
  for (int z = 1; z <= nelem; ++z) a(z) = period(z);
  return a;
}

farray<int, 2> make_zeff_shell() {
  farray<int, 2> a(nelem, 4);
  for (int k = 1; k <= 4; ++k)
    for (int z = 1; z <= nelem; ++z) a(z, k) = shell_occupation(z, k);
  return a;
}

farray<double, 1> make_rcov() {
  farray<double, 1> a = widen(vorn::data::com_rcov);
  for (auto& r : a) r *= bohr_per_angstrom;
  return a;
}

// One line of nine pair types per element.
farray<double, 2> make_gmunu() {
  static_assert(vorn::data::com_gmunu_size == 9 * nelem);
  farray<double, 2> a(9, nelem);
  std::size_t k = 0;
  for (int z = 1; z <= nelem; ++z)
    for (int t = 1; t <= 9; ++t) a(t, z) = vorn::data::com_gmunu[k++];
  return a;
}

// Stored as the packed lower triangle.
farray<double, 2> make_k3_pair() {
  static_assert(vorn::data::com_k3_pair_size == nelem * (nelem + 1) / 2);
  farray<double, 2> a(nelem, nelem);
  for (int i = 1; i <= nelem; ++i)
    for (int j = 1; j <= nelem; ++j) a(i, j) = vorn::data::com_k3_pair[vorn::lin(i, j) - 1];
  return a;
}

bool gmunu_scaled = false;

}  // namespace

const farray<double, 1> valel = make_valel();
const farray<int, 1> ipse = make_ipse();
const farray<int, 2> zeff_shell = make_zeff_shell();
const farray<double, 1> pen = widen(vorn::data::com_pen);
const farray<double, 1> gam = widen(vorn::data::com_gam);
const farray<double, 1> cnav = widen(vorn::data::com_cnav);
const farray<double, 1> rcov = make_rcov();
farray<double, 2> gmunu = make_gmunu();
const farray<double, 2> k3_pair = make_k3_pair();

bool scale_gmunu_once() {
  if (gmunu_scaled) return false;
  for (auto& g : gmunu) g *= 0.15;
  gmunu_scaled = true;
  return true;
}

void reset() {
  gmunu = make_gmunu();
  gmunu_scaled = false;
}

}  // namespace com
