// Start of the SCF: shell populations and a diagonal density from the reference shell occupations,
// scaled so that each atom holds the electrons its charge implies; the file ".zr3_shell_occ" of the
// working directory can set the occupations of the start density shell by shell instead.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Start shell populations psh(nsh, nspin): u_Ak = (z_A - fac q_A) occ_k / z_A for shell k of atom
// A (occ the reference occupations), times 1 with one spin channel and 0.5 in each of two (alpha
// and beta columns, not total and spin).
// Records: reads bascom (n, at, z, nspin, bas_nsh).
void guess_psh(double fac, const farray<double, 1>& q, farray<double, 2>& psh);

// Start density P(ndim(ndim+1)/2, nspin), packed per spin channel: every AO of a shell gets u_Ak
// divided by the shell's 2l+1 functions (times the spin factor) on the diagonal, the off-diagonal
// elements are zero. When ".zr3_shell_occ" exists it holds one record of two numbers per shell of
// the molecule, the shell's populations p_1, p_2 of the two spin channels (both needed with one
// channel too), and they set the diagonal instead: with two channels the first ceiling(p_s) AOs of
// the shell get 1.0 in channel s; with one channel the shell's population p_1 + p_2 fills its AOs in
// order with up to 2.0 each. A missing or unreadable record, a population that is negative or does
// not fit the shell (2l+1 per channel), and populations that do not add up to bascom::nel stop
// the run naming the file (and the record), and so does a file that is not a regular file.
// Records: reads bascom (n, at, z, nel, nspin, bas_nsh, bas_lsh).
void guess_p(double fac, const farray<double, 1>& q, farray<double, 2>& P);

}  // namespace vorn
