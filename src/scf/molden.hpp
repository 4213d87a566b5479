// Molden file "molden.input": molecule, contracted Gaussian basis and molecular orbitals for orbital
// viewers, and the conversion of orbital coefficients from spherical to Cartesian d and f functions.
//
// Normalisation written to the file (the convention most Molden producers and readers share): every
// Cartesian function of a shell of angular momentum l is N_l(a) x^i y^j z^k exp(-a r^2) with the
// normalisation N_l(a) = (2a/pi)^(3/4) (4a)^(l/2) / sqrt((2l-1)!!) of x^l, the same for all of the
// shell's functions (so xy, xz, yz of a d shell are not normalised by themselves), and the "[GTO]"
// coefficients multiply these normalised primitives. The contracted x^l function is normalised, so a
// reader that renormalises the contraction changes nothing. Cartesian orders: d xx, yy, zz, xy, xz,
// yz; f xxx, yyy, zzz, xyy, xxy, xxz, xzz, yzz, yyz, xyz.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Converts every column (orbital) of csph (nsao x nsao, spherical AOs) into ccart (ncao x nsao,
// Cartesian functions in the file's order and normalisation). s and p functions are copied; the d and
// f blocks are found by the shell position 3 and 4 of bascom::shell2ao. Reads bascom::shell2ao.
// A basis that does not fit (a truncated block, a count that does not add up) ends the run with
// status 128 and the message on standard error.
void sao2cao(int nsao, farray_view<const double, 2> csph, int ncao, farray_view<double, 2> ccart);

// Writes the closed-shell file "molden.input": n atoms at xyz (Bohr) with atomic numbers at, the
// basis, and the orbitals cmo (ncao x nsao, Cartesian) with energies eps (Hartree) and occupations
// occ, up to the last orbital before the first one from the second on above emax. Reads the shells of
// bascom (bas_nsh, bas_lsh, caoshell, aoshell); norm is the AO renormalisation of intcom.
void printmold(int n, int nsao, int ncao, const farray<double, 2>& xyz, const farray<int, 1>& at,
               farray_view<const double, 2> cmo, farray_view<const double, 1> eps,
               farray_view<const double, 1> occ, const farray<int, 1>& prim_npr,
               const farray<double, 1>& prim_exp, const farray<double, 1>& prim_cnt,
               const farray<double, 1>& norm, double emax);

// The open-shell file: an alpha and a beta block of the same number of orbitals, counted from the
// alpha energies.
void printumold(int n, int nsao, int ncao, const farray<double, 2>& xyz, const farray<int, 1>& at,
                farray_view<const double, 2> cmoa, farray_view<const double, 2> cmob,
                farray_view<const double, 1> epsa, farray_view<const double, 1> epsb,
                farray_view<const double, 1> occa, farray_view<const double, 1> occb,
                const farray<int, 1>& prim_npr, const farray<double, 1>& prim_exp,
                const farray<double, 1>& prim_cnt, const farray<double, 1>& norm, double emax);

// Shell letter of angular momentum l: 's', 'p', 'd', 'f'; c is left as it is for any other l.
void ang2chr(int l, char& c);

// Number of decimal digits of k: 1 for every k <= 9, 2 up to 99, and so on.
void lenint(int k, int& digits);

}  // namespace vorn
