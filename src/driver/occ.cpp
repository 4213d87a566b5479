// Reference occupation of the molecular orbitals.
#include "driver/occ.hpp"

#include <algorithm>
#include <string>

#include "common/stop.hpp"

namespace vorn {

void occ(int ndim, int nel, int nopen, int& ihomo, int& nela, int& nelb, farray_view<double, 1> focc) {
  if (nel < 0)
    stop("negative number of electrons (" + std::to_string(nel) + "): the charge exceeds the valence electrons");
  const int h = nel / 2;
  int na = h, nb = h;
  if (nel % 2 == 0) {
    if (nopen >= 2) na = h + nopen / 2, nb = h - nopen / 2;
  } else {
    // Division truncates toward zero, so nopen 0, 1 and 2 all give m = 0, one unpaired electron;
    // nel = 7 with nopen = 3 gives h = 3, m = 1, na = 5, nb = 2.
    const int m = (nopen - 1) / 2;
    na = h + m + 1;
    nb = h - m;
  }
  if (nb < 0 || na < 0)
    stop("cannot place " + std::to_string(nopen) + " unpaired electrons among " + std::to_string(nel) +
         " electrons");
  if (na > ndim || nb > ndim)
    stop("cannot place " + std::to_string(std::max(na, nb)) + " electrons of one spin in " + std::to_string(ndim) +
         " orbitals");

  for (int i = 1; i <= ndim; ++i) focc(i) = 0.0;
  ihomo = h;
  // One electron of each spin per orbital, alpha and beta filled from the bottom.
  for (int i = 1; i <= na; ++i) focc(i) += 1.0;
  for (int i = 1; i <= nb; ++i) focc(i) += 1.0;
  nela = na;
  nelb = nb;
  // The last orbital holding an electron wins, singly occupied ones included; with nel = 0 there
  // is none and ihomo keeps h = 0.
  for (int i = 1; i <= ndim; ++i)
    if (focc(i) > 0.99) ihomo = i;
}

}  // namespace vorn
