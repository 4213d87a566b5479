// Reference occupations of the valence shells: the electrons each basis shell of an element holds
// in a typical bonding situation, the molecule's reference shell populations built on them, and
// the integer configuration of the free atom.
#pragma once

#include <array>

#include "common/farray.hpp"
#include "common/kept_state.hpp"
#include "driver/bascom.hpp"

namespace vorn {

// The reference occupations of all four shells (s, p, d, f) of element z (1..103), whatever the
// basis holds: the built-in row (shell 4 zero) up to Ra outside the lanthanides, interpolated in z
// for Ce-Lu and from Ac on.
std::array<double, 4> reference_occupations(int z);

// Reference occupations of the basis shells of element z (1..103) into occ(1..4). Elements up to
// Ra outside the lanthanides: the built-in row, of which only occ(1..bas_nsh(z)) is written (the
// rest of the row is dropped). Lanthanides Ce-Lu and elements from Ac on: all four entries,
// interpolated in z. iat (the atom) is not used.
// Records: reads bascom (bas_nsh).
void shellocc_ref(int iat, int z, farray<double, 1>& occ);

// The free atom's ground-state configuration as whole numbers into occ(1..bas_nsh(z)), z in
// 1..103. iat is not used.
// Records: reads bascom (bas_nsh).
void shellocc_atom(int iat, int z, farray<double, 1>& occ);

// Reference value of every shell of the molecule (nsh values, atom by atom, shell by shell): the
// reference occupation minus the neutral atom's occupation com::zeff_shell of that shell.
// Records: reads bascom (n, at, bas_nsh) and com (zeff_shell).
void set_ref_pop(farray<double, 1>& refpop);

// Scales the shell populations psh(1..nsh) of element z to sum to total and appends one line per
// shell, "(2I4,F20.14,' ##')" of z, the shell and its population, to the file "fort.99" of the
// working directory. The first call of the run starts the file afresh. Populations that sum to
// zero are written as zeros. Records: none.
void qshnorm(int z, double total, int nsh, const farray<double, 1>& psh);

// Calls f(a, z, k, j, occ_k) for every shell of the molecule in order: atom a of element z, its
// shell k, the molecule shell number j and the shell's reference occupation occ_k.
// Records: reads bascom (n, at, bas_nsh).
template <class F>
void for_each_reference_shell(F&& f) {
  farray<double, 1> occ(4);
  int j = 0;
  for (int a = 1; a <= bascom::n; ++a) {
    const int z = bascom::at(a);
    shellocc_ref(a, z, occ);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) f(a, z, k, ++j, occ(k));
  }
}

// Back to the state at process start: the next qshnorm starts "fort.99" afresh (tests).
void reset_qshnorm();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool qshnorm_registered = register_kept_state("qshnorm fort.99", &reset_qshnorm);

}  // namespace vorn
