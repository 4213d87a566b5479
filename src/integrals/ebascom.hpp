// The projector (core-potential) basis of the molecule: every atom carries single-primitive s, p,
// d and, where its parameters ask for one, f projector shells. Layout as the AO basis, one
// primitive per Cartesian function. One process-wide record, sized by setupcbas0 (allocate).
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace ebascom {

using vorn::farray;

inline int ncorelist = 0;             // atoms that carry projector shells (= n)
inline farray<int, 1> corelist;       // (n) those atoms: corelist(k) = k
inline farray<int, 1> cbas_nsh(103);  // projector shells of each element: 3, or 4 with an f shell
inline farray<int, 2> cbas_lsh(4, 103);  // angular momentum of projector shell ish: ish - 1
inline int cnsao = 0;                 // spherical projector functions of the molecule
inline int cncao = 0;                 // Cartesian projector functions
inline int cnpr = 0;                  // projector primitives (= cncao)
inline farray<int, 1> cprim_npr;      // (cncao) primitives of each Cartesian function: 1
inline farray<int, 1> cprim_count;    // (cncao) primitives before each Cartesian function
inline farray<double, 1> cprim_exp;   // (cnpr) exponent, Bohr^-2
inline farray<double, 1> cprim_cnt;   // (cnpr) normalisation coefficient
inline farray<int, 2> caoshellc;      // (4, n) Cartesian projector functions before each shell
inline farray<int, 2> aoshellc;       // (4, n) spherical projector functions before each shell

// Sizes the projector arrays of the atoms with their Cartesian functions and primitives,
// zero-filled: corelist, caoshellc, aoshellc (per atom), cprim_npr, cprim_count, cprim_exp, cprim_cnt.
inline void allocate(int atoms, int cartesian, int primitives) {
  corelist.allocate(atoms), caoshellc.allocate(4, atoms), aoshellc.allocate(4, atoms);
  cprim_npr.allocate(cartesian), cprim_count.allocate(cartesian), cprim_exp.allocate(primitives);
  cprim_cnt.allocate(primitives);
}

// Back to the state at process start (tests).
inline void reset() {
  ncorelist = 0;
  corelist.deallocate();
  cbas_nsh.fill(0);
  cbas_lsh.fill(0);
  cnsao = cncao = cnpr = 0;
  cprim_npr.deallocate();
  cprim_count.deallocate();
  cprim_exp.deallocate();
  cprim_cnt.deallocate();
  caoshellc.deallocate();
  aoshellc.deallocate();
}

// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("ebascom", &reset);

}  // namespace ebascom
