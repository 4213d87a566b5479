// The molecule, its charge and spin state, and its atomic-orbital basis: one process-wide record.
// Its arrays are sized by the main program's set-up (allocate for the atoms, allocate_fragments,
// allocate_occupations) and by setupbas0 (allocate_basis).
#pragma once

#include "common/farray.hpp"
#include "common/kept_state.hpp"

namespace bascom {

using vorn::farray;

// Molecule and charge state.
inline int n = 0;                 // number of atoms
inline farray<int, 1> at;         // (n) atomic number of each atom, 1..103
inline farray<double, 2> xyz;     // (3, n) coordinates, Bohr
inline farray<double, 1> z;       // (n) valence charge of each atom
inline farray<double, 1> rab;     // (n(n+1)/2) packed interatomic distances, Bohr
inline farray<int, 1> molvec;     // (n) fragment of each atom, 1..nmol
inline int nmol = 0;              // number of fragments
inline farray<double, 1> fragc;   // (nmol) charge of each fragment
inline double chrg = 0.0;         // total charge
inline int nel = 0;               // number of valence electrons
inline int nela = 0, nelb = 0;    // alpha and beta electrons
inline int nopen = 0;             // unpaired electrons
inline int nspin = 1;             // spin channels, 1 or 2
inline int ihomo = 0;             // highest occupied orbital of the reference occupation
inline farray<double, 2> focc;    // (ndim, 2) occupation numbers
inline double lshift = 0.0;       // level shift of the virtual orbitals, Hartree
inline double scf_tel = 0.0;      // electronic temperature, Kelvin
inline int n_perms = 0;           // occupation permutations (never set)
inline farray<double, 2> permute; // never allocated
inline farray<double, 1> q_eeq;   // (n) EEQ-BC charges
inline farray<double, 1> cn_eeq;  // (n) coordination numbers
inline farray<double, 1> qeff;    // (n) effective charge of the charge-adaptive basis
inline farray<double, 2> grad;    // (3, n) nuclear gradient, Hartree/Bohr

// Basis definitions per element (static; zero until the basis file is read).
inline farray<int, 1> bas_nsh(103);             // shells of the element, 0..4
inline farray<int, 2> bas_lsh(4, 103);          // angular momentum of each shell
inline farray<int, 2> bas_npr(4, 103);          // primitives of each shell, at most 9
inline farray<double, 4> bas_ec(3, 9, 4, 103);  // exponent, c0, c1 per primitive, shell, element
inline farray<double, 2> bas_par(3, 103);       // coefficients of the effective charge
extern const farray<int, 2> bas_pol;            // (103, 4) built-in 0/1 flag per element and shell
inline farray<double, 3> wll(4, 4, 103);        // spin constants per shell pair and element, Hartree

// The molecule's AO basis.
inline int ndim = 0;                // basis functions (= nsao)
inline int nsao = 0, ncao = 0;      // spherical and Cartesian AOs
inline int nsh = 0;                 // shells in the molecule
inline int npr = 0;                 // primitives over all Cartesian AOs
inline farray<int, 1> aoat;         // (nsao) atom of each spherical AO
inline farray<int, 1> aostart;      // (n) first spherical AO of each atom
inline farray<int, 1> aoend;        // (n) last spherical AO of each atom
inline farray<int, 2> aoshell;      // (4, n) spherical AOs before each shell
inline farray<int, 2> caoshell;     // (4, n) Cartesian AOs before each shell
inline farray<int, 2> shmap;        // (4, n) molecule-wide shell index
inline farray<int, 1> ao2sh;        // (ncao) spherical offset of the AO's shell
inline farray<int, 1> shell2ao;     // (nsao) shell (1..4) of each spherical AO within its atom
inline farray<int, 1> prim_npr;     // (ncao) primitives of each Cartesian AO
inline farray<int, 1> prim_count;   // (ncao) primitives before each Cartesian AO
inline farray<double, 1> prim_exp;  // (npr) exponent of each primitive
inline farray<double, 1> prim_cnt;  // (npr) normalised contraction coefficient of each primitive
inline int ndp = 0, nqp = 0;        // lengths of the SCF's dipole and quadrupole AO-pair lists

// Sizes the molecule's per-atom arrays for the given number of atoms, zero-filled: at, xyz, grad, z,
// cn_eeq, q_eeq, qeff, molvec and the packed distances rab (allocate_atoms and allocate_distances
// together).
void allocate(int atoms);
// The per-atom arrays alone, and the distance table alone, which grows as n^2 and is sized once
// the molecule has been read and the memory of the calculation checked.
void allocate_atoms(int atoms);
void allocate_distances(int atoms);
// Sizes the fragment charges fragc for the given number of fragments.
void allocate_fragments(int fragments);
// Sizes the AO basis maps and primitive arrays of the atoms with their spherical and Cartesian
// functions and primitives: aoshell, caoshell, shmap, aostart, aoend (per atom), aoat, shell2ao
// (per spherical AO), ao2sh, prim_npr, prim_count (per Cartesian AO), prim_exp, prim_cnt.
void allocate_basis(int atoms, int spherical, int cartesian, int primitives);
// Sizes the occupation numbers focc for the given number of orbitals and two spin channels.
void allocate_occupations(int orbitals);

// Back to the state at process start (tests).
void reset();
// Registered for the tests' reset of every record (common/kept_state.hpp).
inline const bool kept_state_registered = vorn::register_kept_state("bascom", &reset);

}  // namespace bascom
