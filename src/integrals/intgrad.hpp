// Overlap, dipole and second-moment integrals over contracted Cartesian Gaussian shells.
//
// A primitive pair is reduced to one Gaussian at the product centre (Gaussian product theorem,
// Proc. R. Soc. London A 200, 542 (1950)), each Cartesian power is re-expanded about that centre,
// the two one-dimensional polynomials are multiplied and every power is integrated with the
// one-dimensional Gaussian moment. Positions in Bohr, exponents in Bohr^-2. Blocks hold the functions of the second shell of a call (j) along
// their first index and those of the first shell (i) along the second; multipole blocks put the
// component first (dipole x, y, z; second moments xx, yy, zz, xy, xz, yz).
#pragma once

#include <cstdint>
#include <vector>

#include "common/farray.hpp"
#include "driver/packed.hpp"

namespace jov_intgrad {

using vorn::farray;
using vorn::farray_view;

// Cartesian exponents of function k (1-based) for the blocks l = 0 .. 6; lxyz(:, k) = (lx, ly, lz).
extern const farray<int, 1> lx, ly, lz;  // (84)
extern const farray<int, 2> lxyz;        // (3, 84)
extern const farray<int, 1> itt;         // (0:3) columns of lxyz before the block of type l
extern const farray<int, 1> llao;        // (0:3) Cartesian functions per shell
extern const farray<int, 1> llao2;       // (0:3) spherical functions per shell
extern const farray<double, 1> dftr;     // (0:7) (2m-1)!!
extern const farray<double, 2> trafo;    // (6, 6) d-shell table of the alternative driver

// ---- Primitive-pair building blocks ----

// P = (a A + b B)/(a + b).
void gpcenter(double p[3], double a, const double ra[3], double b, const double rb[3]);
// p = a + b and the product prefactor K = exp(-a b |A - B|^2 / p) (pi/p)^(3/2).
void build_kab(const double ra[3], double a, const double rb[3], double b, double& p, double& k);
// Adds the re-expansion of c(l) (x - A)^l about P = A + d into c(0 .. l-1); l = 0 .. 4.
void horizontal_shift(double d, int l, double* c);
// Overwrites c(0 .. l-1) with the re-expansion of c(l) (x - a)^l about e.
void build_hshift2(double* c, double a, double e, int l);
// d(0 .. la+lb) = a b for polynomials of degree at most 4 (coefficients from power 0).
void form_product(const double* a, const double* b, int la, int lb, double* d);
void prod3(const double* a, const double* b, int la, int lb, double* d);
// Primitive-pair overlap divided by K; m is the moment table about P from order 0.
void overlap_3d(const double ra[3], const double rb[3], const double p[3], double a, double b, const int li[3],
                const int lj[3], const double* m, double& s);
// Overlap, dipole x, y, z and second moments xx, yy, zz, xy, xz, yz about C, divided by K.
void multipole_3d(const double ra[3], const double rb[3], const double c[3], const double p[3], double a, double b,
                  const int li[3], const int lj[3], const double* m, double v[10]);

// ---- Shell pairs ----

// The primitives of a basis, one block per Cartesian function (layout of the AO basis).
struct prim_basis {
  const farray<int, 1>& npr;       // primitives of each Cartesian function
  const farray<int, 1>& count;     // primitives before each Cartesian function (0-based offset)
  const farray<double, 1>& exps;   // exponent of each primitive
  const farray<double, 1>& cnt;    // contraction coefficient of each primitive
};

// One shell of a call: 0-based Cartesian offset, type l, Cartesian count, centre.
struct shell_ref {
  int cao;
  int l;
  int ncart;
  const double* centre;
};

// The AO basis of a molecule as the integral drivers walk it: the atoms, the shells of each
// element, the offsets of each atom's shells and the primitives.
struct ao_basis {
  int n;                           // atoms
  const farray<int, 1>& at;        // (n) atomic number of each atom
  const farray<double, 2>& xyz;    // (3, n) positions, Bohr
  const farray<int, 1>& nsh;       // (103) shells of each element
  const farray<int, 2>& lsh;       // (4, 103) angular momentum of each shell
  const farray<int, 2>& caoshell;  // (4, n) Cartesian functions before each shell of each atom
  const farray<int, 2>& aoshell;   // (4, n) spherical functions before each shell of each atom
  int ndim;                        // spherical functions
  prim_basis prims;

  // Shell ish of atom i.
  shell_ref shell(int ish, int i) const {
    const int l = lsh(ish, at(i));
    return {caoshell(ish, i), l, (l + 1) * (l + 2) / 2, &xyz(1, i)};
  }
};

// The molecule's AO basis as the molecule record holds it. Records: reads bascom (n, at, xyz,
// bas_nsh, bas_lsh, caoshell, aoshell, ndim, prim_npr, prim_count, prim_exp, prim_cnt).
ao_basis bascom_basis();

// Contracted Cartesian overlap, dipole and second-moment blocks of shells i and j about the
// reference point c. Atom pairs with |A - B|^2 > 2000 and primitive pairs with
// a b |A - B|^2 / (a + b) > thr give zero. Each output view is zeroed whole and its leading part filled.
void get_multiints(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& basis,
                   farray_view<double, 2> ss, farray_view<double, 3> dd, farray_view<double, 3> qq);
void get_overlap(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& basis,
                 farray_view<double, 2> ss);
// Overlap between a shell of basis bi and a shell of basis bj.
void get_overlap_core(const shell_ref& si, const shell_ref& sj, const double point[3], double thr, const prim_basis& bi,
                      const prim_basis& bj, farray_view<double, 2> ss);

// The same as thin entry points over separate arguments: shell i at Cartesian offset icao with naoi
// functions of type ishtyp at ri (j alike), the primitives as four parallel arrays.
void get_multiints(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                   const double rj[3], const double point[3], double thr, const farray<int, 1>& primcount_npr,
                   const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                   farray_view<double, 2> ss, farray_view<double, 3> dd, farray_view<double, 3> qq);
void get_overlap(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3], const double rj[3],
                 const double point[3], double thr, const farray<int, 1>& primcount_npr,
                 const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                 farray_view<double, 2> ss);
void get_overlap_core(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                      const double rj[3], const double point[3], double thr, const farray<int, 1>& npr_i,
                      const farray<int, 1>& npr_j, const farray<int, 1>& count_i, const farray<int, 1>& count_j,
                      const farray<double, 1>& exp_i, const farray<double, 1>& exp_j,
                      const farray<double, 1>& cnt_i, const farray<double, 1>& cnt_j, farray_view<double, 2> ss);

// The smallest exponent of the primitives of Cartesian functions first+1 .. first+count of basis b
// (infinity for none).
double smallest_exponent(const prim_basis& b, int first, int count);
// The smallest exponent of each atom's primitives (index 1..n; infinity for an atom without shells):
// atom i of element at(i) has the shells 1..nsh(at(i)) of angular momentum lsh(ish, at(i)), whose
// Cartesian functions of b follow first(ish, i). Serves the AO basis and the projector basis alike.
std::vector<double> smallest_exponents(const prim_basis& b, int n, const farray<int, 1>& at,
                                       const farray<int, 1>& nsh, const farray<int, 2>& lsh,
                                       const farray<int, 2>& first);
// Whether the pairwise primitive cut-off of shell_pair_blocks, a b / (a + b) r^2 > thr, drops every
// primitive pair of two centres r2 = |ri - rj|^2 apart whose exponents are at least a and at least b:
// the exponent of a pair grows with both, so the most diffuse pair decides (with a margin for the
// rounding of the pairwise test). Their blocks are then zero.
bool beyond_pair_cut(double a, double b, const double ri[3], const double rj[3], double thr);

// Cartesian scratch blocks of one shell pair with leading dimension 10: element (kj, ki) at kj + 10 ki.
struct cart_blocks {
  double s[100];
  double d[3][100];
  double q[6][100];
};
// The kernel behind the routines above: fills b.s (and b.d, b.q when `moments`) for shells i and j;
// returns false when the pair distance cut leaves every block zero.
bool shell_pair_blocks(const shell_ref& si, const shell_ref& sj, const double point[3], double thr,
                       const prim_basis& bi, const prim_basis& bj, bool moments, cart_blocks& b);

// ---- The molecule ----

// Overlap s(ndim, ndim), dipole d(3, ndim, ndim), second moments q(6, ndim, ndim) about the origin
// over the spherical AO basis, renormalised to unit self-overlap; norm(ndim) = 1/sqrt(S_ii). The
// symmetric moment matrices are packed triangles (sized here when they are smaller than ndim needs).
void sdqint3(const ao_basis& basis, double intcut, farray<double, 2>& s, vorn::packed_components& d,
             vorn::packed_components& q, farray<double, 1>& norm);
// The blocks of every pair of distinct atoms within the pair cut at a reference geometry, split by
// the atoms' effective charges. A primitive's contraction coefficient is fixed + Q per_charge, Q the
// effective charge of its atom, so the spherical blocks of atoms a and b are B0 + Qa B1 + Qb B2 +
// Qa Qb B3, with blocks B that depend on the two positions and the exponents alone; those of a
// shell without per-charge coefficients are zero and not kept.
struct kept_pair_blocks {
  double intcut = 0.0;
  int ndim = 0;
  farray<double, 1> fixed, per_charge;  // (npr) the coefficient parts of every primitive
  farray<int, 1> prim_atom;             // (npr) the atom of every primitive
  std::vector<char> charged;            // whether the shell starting at a Cartesian offset has per-charge parts
  std::vector<int> at;                  // (n) the reference's atomic numbers,
  std::vector<double> xyz;              // (3 n) positions
  std::vector<double> exps;             // (npr) and exponents
  std::vector<std::int64_t> start;      // first value of each atom pair (ia > ib), -1 beyond the pair cut
  std::vector<double> values;           // per shell pair and part, per function pair: its 10 components
  // The overlaps of the projector functions of atom ib with the AOs of atom ia, not yet multiplied
  // by the AO normalisation (ebas.cpp): first value of atom pair (ia, ib) at projector_start[ia - 1 +
  // n (ib - 1)], -1 beyond reach; per shell pair the fixed part and, for an AO shell with per-charge
  // coefficients, the per-charge part, (2 lb + 1) values for each of the 2 la + 1 AOs. Empty when
  // not kept.
  std::vector<std::int64_t> projector_start;
  std::vector<double> projector_values;
  // The diatomic-scaled overlap in the basis of modbas(1) (sint_diat.cpp): its coefficient parts,
  // exponents, whether each atom has per-charge parts, and per atom pair i < j (at
  // scaled_start[pair (j, i)], -1 when it has no block) the pair block turned into the bond frame,
  // scaled and turned back, before the AO normalisation: for the fixed parts, then for the
  // per-charge parts of i, of j, of both where present, the AOs of i along columns, of j along rows.
  // Empty when not kept.
  farray<double, 1> scaled_fixed, scaled_per_charge;
  farray<int, 1> scaled_atom;
  std::vector<double> scaled_exps;
  std::vector<char> scaled_charged;
  std::vector<std::int64_t> scaled_start;
  std::vector<double> scaled_values;
};
// Position of the pair of atoms hi > lo among the pairs of distinct atoms, from 0: the order in
// which the kept blocks index their atom pairs.
inline std::int64_t atom_pair_index(int hi, int lo) { return std::int64_t{hi - 1} * (hi - 2) / 2 + (lo - 1); }
// One value of a kept block from its parts at offset e, weighted by the atoms' charges
// (weight = 1, qa, qb, qa qb): part[0] + qa part[1] + qb part[2] + qa qb part[3], a null part zero.
inline double combined_parts(const double* const part[4], const double weight[4], std::size_t e) {
  double x = part[0][e];
  for (int v = 1; v < 4; ++v)
    if (part[v]) x += weight[v] * part[v][e];
  return x;
}
// Keeps the blocks of basis's geometry; false (and nothing kept) when they would take more than
// limit bytes.
bool keep_pair_blocks(const ao_basis& basis, double intcut, const farray<double, 1>& fixed,
                      const farray<double, 1>& per_charge, const farray<int, 1>& prim_atom, std::int64_t limit,
                      kept_pair_blocks& kept);
// Whether kept serves basis with the primitive cut-off intcut: the same atoms, exponents and cut-off,
// and coefficients that are the kept parts combined with the atoms' effective charges.
bool kept_blocks_fit(const kept_pair_blocks& kept, const ao_basis& basis, double intcut,
                     const farray<double, 1>& charges);
// The same without the cut-off: the atoms, exponents and coefficients alone.
bool kept_basis_fits(const kept_pair_blocks& kept, const ao_basis& basis, const farray<double, 1>& charges);
// For atoms 1..n (element 0 unused): whether atom i stands at xyz(:, i) where it stood at kept's making.
std::vector<char> unmoved_atoms(const kept_pair_blocks& kept, int n, const farray<double, 2>& xyz);
// Whether the primitives have the exponents exps and the coefficients fixed + charges(atom) per_charge
// (to rounding), npr = fixed.size() of them.
bool parts_fit(const farray<double, 1>& fixed, const farray<double, 1>& per_charge, const farray<int, 1>& atom,
               const std::vector<double>& exps, const prim_basis& prims, const farray<double, 1>& charges);
// sdqint3 taking the blocks of every pair of atoms that both stand where they stood in kept's
// reference from kept, combined with the atoms' effective charges (when kept fits the basis; the
// same matrices to rounding).
void sdqint3(const ao_basis& basis, double intcut, farray<double, 2>& s, vorn::packed_components& d,
             vorn::packed_components& q, farray<double, 1>& norm, const kept_pair_blocks* kept,
             const farray<double, 1>* charges);
// The same as a thin entry point over the basis's separate arrays.
void sdqint3(const farray<int, 1>& bas_nsh, const farray<int, 2>& bas_lsh, int n, const farray<int, 1>& at,
             int ndim, const farray<double, 2>& xyz, double intcut, const farray<int, 2>& caoshell,
             const farray<int, 2>& aoshell, const farray<int, 1>& prim_npr, const farray<int, 1>& prim_count,
             const farray<double, 1>& prim_exp, const farray<double, 1>& prim_cnt, farray<double, 2>& s,
             vorn::packed_components& d, vorn::packed_components& q, farray<double, 1>& norm);

// ---- Derivatives with respect to the centre A of the first shell ----

void overlap_grad_3d(const double ra[3], const double rb[3], const double p[3], double a, double b, const int li[3],
                     const int lj[3], const double* m, double& s, double ds[3]);
// v: the ten integrals about c; g(3, 10) column-major: g[k + 3 c] = d v(c) / d A_k.
void multipole_grad_3d(const double ra[3], const double rb[3], const double c[3], const double p[3], double a,
                       double b, const int li[3], const int lj[3], const double* m, double v[10], double g[30]);
// sdq(fj, fi) overlap, dsdq(3, fj, fi) its derivative.
void get_grad_overlap(const shell_ref& si, const shell_ref& sj, const double point[3], double thr,
                      const prim_basis& basis, farray_view<double, 2> sdq, farray_view<double, 3> dsdq);
// sdq(>=10, fj, fi) the ten integrals about B; dsdq(3, >=19, fj, fi): entries 1-10 their derivatives,
// 11-19 the derivatives of the dipole and second moments about A.
void get_grad_multiint(const shell_ref& si, const shell_ref& sj, double thr, const prim_basis& basis,
                       farray_view<double, 3> sdq, farray_view<double, 4> dsdq);
// The same two as thin entry points over separate arguments (as get_multiints).
void get_grad_overlap(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                      const double rj[3], const double point[3], double thr, const farray<int, 1>& primcount_npr,
                      const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                      farray_view<double, 2> sdq, farray_view<double, 3> dsdq);
void get_grad_multiint(int icao, int jcao, int naoi, int naoj, int ishtyp, int jshtyp, const double ri[3],
                       const double rj[3], double thr, const farray<int, 1>& primcount_npr,
                       const farray<int, 1>& primcount, const farray<double, 1>& alp, const farray<double, 1>& cont,
                       farray_view<double, 3> sdq, farray_view<double, 4> dsdq);
// Moves the reference point of the derivative integrals of one function pair by r (new - old).
void shiftintg(farray_view<double, 2> g, const double s[4], const double r[3]);

// ---- Alternative driver: lattice images, d-only transformation, no renormalisation ----

double olapp(int m, double p);
void build_sdq_ints_gpu(const double a[3], const double b[3], int iii, int jjj, int kkk, int ip, int jp, double f,
                        const double* t, const double p[3], const farray<int, 1>& lx_, const farray<int, 1>& ly_,
                        const farray<int, 1>& lz_, double r[10]);
// s(6, 6) in place: first index over the Cartesian functions of a shell of type l1, second of type l2.
void dtrf2(farray_view<double, 2> s, int l2, int l1);
// Overlap, dipole and second moments about the origin summed over the lattice images trans(3, nt)
// of every second atom of a pair; s, p and d shells only (an f shell stops the run). The name is
// the specified one: the driver runs on the CPU like the others.
void sdqint_gpu(const ao_basis& basis, const farray<double, 2>& trans, double intcut, farray<double, 2>& sint,
                farray<double, 3>& dpint, farray<double, 3>& qpint);
// The same as a thin entry point over the basis's separate arrays.
void sdqint_gpu(const farray<int, 1>& nshell, const farray<int, 2>& angshell, int n, const farray<int, 1>& at,
                int unused5, int unused6, const farray<double, 2>& xyz, const farray<double, 2>& trans,
                double intcut, const farray<int, 2>& caoshell, const farray<int, 2>& saoshell,
                const farray<int, 1>& primcount_npr, const farray<int, 1>& primcount, const farray<double, 1>& alp,
                const farray<double, 1>& cont, farray<double, 2>& sint, farray<double, 3>& dpint,
                farray<double, 3>& qpint);

}  // namespace jov_intgrad
