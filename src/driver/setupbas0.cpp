// Basis dimensions (setupbas0: the counting step before the charge-adaptive set-up setupbas) and
// the sizing of the basis maps.
#include "driver/setupbas0.hpp"

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"

namespace vorn {

double dex2(int k) {
  double f = 1.0;
  // Starting at 3 leaves 1 for every k below 3; dex2(5) gives 3 x 5 = 15.
  for (int i = 3; i <= k; i += 2) f *= i;
  return f;
}

void setupbas0() {
  int shells = 0, sph = 0, cart = 0, prims = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int zi = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(zi); ++ish) {
      const int l = bascom::bas_lsh(ish, zi);
      shells += 1;
      sph += spherical_count(l);
      cart += cartesian_count(l);
      // Primitives are counted once per Cartesian function: a p shell of 3 primitives adds 3 x 3 =
      // 9. The test keeps a negative count from lowering the total.
      if (bascom::bas_npr(ish, zi) > 0) prims += cartesian_count(l) * bascom::bas_npr(ish, zi);
    }
  }
  bascom::nsh = shells, bascom::nsao = sph, bascom::ncao = cart, bascom::npr = prims;
  // Zero means not yet set, so a repeated call passes only with an unchanged size.
  if (bascom::ndim != 0 && bascom::ndim != bascom::nsao) {
    print(bascom::nsao, bascom::ndim);
    stop("ndim <> nsao");
  }
  bascom::ndim = bascom::nsao;

  bascom::allocate_basis(bascom::n, bascom::nsao, bascom::ncao, bascom::npr);

  int s = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    // Ranges are inclusive and contiguous: s and p shells on atom 1 give 1..4, and atom 2 starts
    // at 5.
    bascom::aostart(i) = s + 1;
    for (int ish = 1; ish <= bascom::bas_nsh(bascom::at(i)); ++ish)
      s += spherical_count(bascom::bas_lsh(ish, bascom::at(i)));
    bascom::aoend(i) = s;
  }
}

}  // namespace vorn
