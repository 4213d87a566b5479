// The electronegativity-equilibration (EEQ) charge model: per-species parameters and the solve for
// charges, energies and their derivatives. The charges minimise
//   E(q) = 1/2 sum_ij q_i A_ij q_j - sum_i x_i q_i   subject to sum_i q_i = Q,
// x_i = -chi_i + kcn_i sqrt(cn_i), A the Coulomb matrix of Gaussian charges of width rad with the
// hardness on its diagonal; for a periodic structure A is the Ewald-summed matrix over the
// nearest periodic images. Atomic units throughout: charges in e, energies in Hartree, Bohr.
//
// Derivative arrays put the derived quantity last: element (k, a, b) of a position derivative is
// d y(b) / d x_k(a); block (:, :, b) of a strain derivative is d y(b) / d epsilon.
#pragma once

#include <array>

#include "charge_model/wignerseitz.hpp"
#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace quorvane_model {

using vorn::farray;
using structure_type = zavo_io_structure::structure_type;

// Status of solve besides 0 and the LAPACK status of a failed factorisation or inversion.
inline constexpr int status_coincident_atoms = -2001;     // two atoms (or an atom and an image) at one place
inline constexpr int status_missing_parameters = -2002;   // a species without parameters (radius not positive)
inline constexpr int status_singular_lattice = -2003;     // a periodic cell without volume: nothing done
inline constexpr int status_bad_species = -2004;          // a species index outside the record: nothing done
inline constexpr int status_short_array = -2005;          // cn or an array in use too small: nothing done
inline constexpr int status_ewald_unconverged = -2006;    // no Ewald parameter balances the sums of this cell
inline constexpr int status_too_many_translations = -2007;  // a cell too thin for its translation list: nothing done
inline constexpr int status_not_finite_input = -2008;  // coordinates, lattice or cn not finite: nothing done

struct qorv_model_type {
  farray<double, 1> rad;  // charge-width radius per species, Bohr
  farray<double, 1> chi;  // electronegativity, Hartree
  farray<double, 1> eta;  // chemical hardness, Hartree
  farray<double, 1> kcn;  // coefficient of the coordination-number term, Hartree

  // Solves the EEQ system of `mol` for the coordination numbers cn (one per atom). Outputs, each
  // produced only when given (non-null):
  //   qvec (n): the charges, overwritten;
  //   energy (n): the electrostatic energy of each atom, added;
  //   gradient (3, n) and sigma (3, 3): dE/dx and the virial dE/d epsilon, added, only when dcndr
  //     (3, n, n) and dcndL (3, 3, n) are given too;
  //   dqdr (3, n, n) and dqdL (3, 3, n): the charge derivatives, overwritten, only when dcndr and
  //     dcndL are given too.
  // With the status argument: 0, the LAPACK status of a failed factorisation or inversion (the
  // outputs are then computed from the unsolved right-hand side, x and Q, as if it were the
  // solution), or one of the status_ codes above for input the solve cannot treat soundly
  // (coincident atoms, missing parameters, a cell so large that the Ewald sums over their fixed
  // boxes do not converge: outputs computed all the same; coordinates, a lattice or coordination
  // numbers that are not finite (coordinates and lattice at least max_geometry_magnitude in
  // magnitude count as such), a singular lattice, a cell too thin to list its translations, a
  // species index outside the record or an array too small for the structure: no output touched). The first of them found is reported. Without the status
  // argument the same conditions write one line to standard error each call.
  //
  // The per-atom energies are E_i = q_i (1/2 (A q)_i + 1/2 lambda - x_i), lambda the multiplier of
  // the charge constraint; at the solution they sum to -1/2 x.q. The gradient and virial are those
  // of E(q) = 1/2 q.A.q - x.q, which equals -1/2 x.q - 1/2 lambda Q: for a charged structure
  // (Q != 0) the energies and the gradient differ by the term 1/2 lambda Q, whose derivative the
  // gradient leaves out.
  void solve(const structure_type& mol, const farray<double, 1>& cn, const farray<double, 3>* dcndr = nullptr,
             const farray<double, 3>* dcndL = nullptr, farray<double, 1>* energy = nullptr,
             farray<double, 2>* gradient = nullptr, farray<double, 2>* sigma = nullptr,
             farray<double, 1>* qvec = nullptr, farray<double, 3>* dqdr = nullptr, farray<double, 3>* dqdL = nullptr,
             int* status = nullptr) const;
};

// Replaces the record's arrays by copies of the arguments of the same names (note the order: chi
// before rad).
void new_qorv_model(qorv_model_type& self, const farray<double, 1>& chi, const farray<double, 1>& rad,
                    const farray<double, 1>& eta, const farray<double, 1>& kcn);

// Right-hand side xvec (n + 1): x_i = cn_i kcn/sqrt(cn_i + 1e-14) - chi, then Q; with dxdcn its
// derivative 0.5 kcn/sqrt(cn_i + 1e-14) (last entry 0). Both are sized here.
void get_vrhs(const qorv_model_type& self, const structure_type& mol, const farray<double, 1>& cn,
              farray<double, 1>& xvec, farray<double, 1>* dxdcn = nullptr);

// The bordered molecular matrix (n + 1, n + 1): A_ij = erf(r_ij/sqrt(rad_i^2 + rad_j^2))/r_ij,
// A_ii = eta_i + sqrt(2/pi)/rad_i, ones in the last row and column, 0 in the corner. Sized here.
void get_amat_0d(const qorv_model_type& self, const structure_type& mol, farray<double, 2>& amat);

// Position and strain derivatives of A q for the solution vector qvec (n + 1 entries, the charges
// first): dadr (3, n, n + 1), element (k, a, b) = d(A q)_b / d x_k(a) for a != b; atrace (3, n),
// column a = d(A q)_a / d x(a); dadL (3, 3, n + 1), block b = d(A q)_b / d epsilon. Sized here.
void get_damat_0d(const qorv_model_type& self, const structure_type& mol, const farray<double, 1>& qvec,
                  farray<double, 3>& dadr, farray<double, 3>& dadL, farray<double, 2>& atrace);

// The periodic bordered matrix by Ewald summation with splitting parameter alpha, every pair term
// averaged over the pair's nearest images in `cell`; the diagonal adds the atom's own images, the
// Ewald self term -2 alpha/sqrt(pi), sqrt(2/pi)/rad and the hardness. Sized here.
void get_amat_3d(const qorv_model_type& self, const structure_type& mol,
                 const quorvane_wignerseitz::wignerseitz_cell_type& cell, double alpha, farray<double, 2>& amat);

// The periodic derivatives of A q, in the layout of get_damat_0d. Sized here.
void get_damat_3d(const qorv_model_type& self, const structure_type& mol,
                  const quorvane_wignerseitz::wignerseitz_cell_type& cell, double alpha, const farray<double, 1>& qvec,
                  farray<double, 3>& dadr, farray<double, 3>& dadL, farray<double, 2>& atrace);

// The real-space box of -2..2 cells along each lattice vector (125 translations, zero first) and
// the reciprocal box of -2..2 reciprocal vectors without zero (124).
void get_dir_trans(const farray<double, 2>& lattice, farray<double, 2>& trans);
void get_rec_trans(const farray<double, 2>& lattice, farray<double, 2>& trans);

using vec3 = std::array<double, 3>;
using mat3 = std::array<vec3, 3>;  // m[k][l] is element (k, l)

// Real-space sum over the translations t of erf(gam l)/l - erf(alpha l)/l, l = |r + t| (terms
// with l below 2^-26 skipped).
void get_amat_dir_3d(const vec3& r, double gam, double alpha, const farray<double, 2>& trans, double& amat);

// Reciprocal-space sum over the vectors g of cos(g.r) 4 pi/V exp(-g^2/(4 alpha^2))/g^2 (terms with
// g^2 below 2^-26 skipped).
void get_amat_rec_3d(const vec3& r, double volume, double alpha, const farray<double, 2>& trans, double& amat);

// Derivative sums of the two: dg the gradient with respect to r, ds the strain derivative.
void get_damat_dir_3d(const vec3& r, double gam, double alpha, const farray<double, 2>& trans, vec3& dg, mat3& ds);
void get_damat_rec_3d(const vec3& r, double volume, double alpha, const farray<double, 2>& trans, vec3& dg,
                      mat3& ds);

}  // namespace quorvane_model
