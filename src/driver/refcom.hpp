// Reference data read from "TZ" for the parametrisation work, and a few run switches. The main
// program's set-up sizes the per-atom and per-fragment arrays (allocate); the reader of "TZ" sizes
// the reference derivatives it finds.
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace refcom {

using vorn::farray;

inline bool rdref = false;         // reference data present ("TZ/control" exists)
inline bool gref = false;          // reference gradient present
inline bool href = false;          // reference Hessian present
inline bool raman = false;         // polarizability derivatives and Raman activities requested
inline bool polgrad = false;       // never set true
inline bool orca = false;          // true unless "TZ/control" holds a "$atoms" line
inline bool tmpop = false;         // never set true
inline farray<double, 1> eps_ref(2);
inline double etot_ref = 0.0;      // reference total energy, Hartree
inline farray<double, 1> dip_ref(3);
inline farray<double, 1> alp_ref(6);
inline farray<double, 2> grad_ref;   // (3, n)
inline farray<double, 2> hess_ref;   // (3n, 3n)
inline farray<double, 2> dipd_ref;   // (3, 3n)
inline farray<double, 2> alpd_ref;   // (6, 3n)
inline farray<double, 3> psh_ref;    // (4, n, 2)
inline farray<double, 1> q_ref;      // (n)
inline farray<double, 1> fragc_ref;  // (nmol)
inline double checksum = 0.0;        // parameter checksum

// Sizes the reference arrays of n atoms and nmol fragments that the set-up provides, zero-filled:
// psh_ref, q_ref and fragc_ref. (The reader of "TZ" sizes grad_ref, hess_ref, dipd_ref and alpd_ref
// when it finds them.)
void allocate(int n, int nmol);

// Back to the state at process start (tests).
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("refcom", &reset);

}  // namespace refcom
