// Symmetry operations of a point group in the standard orientation (principal axis along z, a
// two-fold axis along x, mirror planes xz and xy), the closed group they generate and the image of
// every atom under every operation.
#pragma once

#include "common/farray.hpp"

namespace vorn {

// Operations of the lower-case Schoenflies symbol sym (4 characters) and the atom-image table for
// the coordinates xyz (3, n), with thr (Bohr) the tolerance between matrices and of the mapping.
// ntrans 1 when the group exceeds 120 operations or an atom has no image; stops the run after
// "<symmetry> : Error in getgen" (status 1) when more than three generators would be needed.
// ict (n, 120) is allocated by the caller; trans is (3, 3, 120). at (n) holds the atomic numbers:
// an atom is mapped only onto an atom of the same element. When some operations send two atoms
// onto one (a threshold near the distance of two atoms), trans and ict keep only the largest
// subgroup of operations that permute the atoms, and ntrans is its order.
void symtrans(const char sym[4], double thr, const farray<double, 2>& xyz, int n, int& ntrans, farray<int, 2>& ict,
              farray<double, 3>& trans, const farray<int, 1>& at);

// How symtrans ended: the atoms mapped (also for a group of the identity alone), an atom without
// an image, or a group beyond 120 operations.
enum class symtrans_result { mapped, no_image, too_large };

// symtrans, telling how it ended; with report false its failure lines are not printed (for trying
// the coordinates of several frames).
symtrans_result symtrans_report(const char sym[4], double thr, const farray<double, 2>& xyz, int n, int& ntrans,
                                farray<int, 2>& ict, farray<double, 3>& trans, const farray<int, 1>& at, bool report);

// The nt operations of sym in the standard orientation, closed with the tolerance thr; false when
// the group would exceed 120 operations (its line printed when report). Stops the run as symtrans
// does when the generators cannot be built.
bool standard_group(const char sym[4], double thr, farray<double, 3>& trans, int& nt, bool report);

// Splits a symbol into its group letter g, class letter s and order n (Cs is C1h, Ci is S2).
void grpsmb(const char sym[4], char& g, char& s, int& n);

// At most three generator matrices gen (3, 3, 3) of the group g, n, s; ierr 1 on failure; prints
// them when iprint >= 0.
void getgen(char g, int n, char s, farray<double, 3>& gen, int& ngen, int& ierr, int iprint);

// Closes the group of the ngen generators into trans (nt operations, at most limit); invt, mi, mj
// the inverse table and the generation record (at least limit entries each); ierr 1 on failure.
void group(const farray<double, 3>& gen, int ngen, farray<double, 3>& trans, int& nt, int limit, double thr,
           farray<int, 1>& invt, farray<int, 1>& mi, farray<int, 1>& mj, int& ierr, int iprint);

// Atom-image table: ict(i, k) the nearest atom of the same element within thr of operation k
// applied to atom i (the first in index order among equally near ones); ierr 1 (and ict(i, k) = 0)
// when there is none, else ierr 2 when some operation maps two atoms onto one, else 0. at may be
// empty (no element check).
void nucex(farray<int, 2>& ict, int n, const farray<double, 3>& trans, int nt, double thr,
           const farray<double, 2>& xyz, int& ierr, bool print, const farray<int, 1>& at);

// out(:, i) = T in(:, i) for i = 1..n.
void mult3(farray<double, 2>& out, const double T[9], const farray<double, 2>& in, int n);

// Euclidean distance of two vectors of n values.
double dif(const double* a, const double* b, int n);

}  // namespace vorn
