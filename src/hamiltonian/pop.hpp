// Mulliken populations and shell charges of a density in the AO basis.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Shell populations psh(nsh, nspin) of the packed density P(ndim(ndim+1)/2, nspin) with the packed
// overlap S: column 1 the total Mulliken population of each shell, column 2 (two channels: P holds
// the alpha and the beta density) alpha minus beta. Shells in molecule order (atom by atom).
// Records: reads bascom (n, at, ndim, nsh, nspin, aoat, shell2ao, bas_nsh).
void mpop2(const farray<double, 2>& P, const farray<double, 1>& S, farray<double, 2>& psh);

// Shell charges qsh(j) = reference occupation - psh(j, 1) and atomic charges qat(A), the sum of
// the shell charges of A; positive means fewer electrons than the reference.
// Records: reads bascom (n, at, bas_nsh).
void mcharge(const farray<double, 2>& psh, farray<double, 1>& qsh, farray<double, 1>& qat);

// Mulliken populations pa(k, A) of shell k (1..4) of atom A for one packed density triangle P;
// entries beyond an atom's shells are zero.
// Records: reads bascom (n, ndim, aoat, shell2ao).
void mpop(const farray<double, 1>& P, const farray<double, 1>& S, farray<double, 2>& pa);

// Mulliken gross population pao(mu) of every AO for one packed density triangle P.
// Records: reads bascom (ndim).
void mpopao(const farray<double, 1>& P, const farray<double, 1>& S, farray<double, 1>& pao);

// (up, down) columns of x(m, 2) into (up + down, up - down), in place.
void updown_to_magnet(farray<double, 2>& x);

}  // namespace vorn
