// The D4 dispersion model of one molecule: per species the element data, the reference systems
// with their coordination numbers, charges and dynamic polarisabilities, the species-pair weighting
// factors, and the reference C6 coefficients of every reference pair (Casimir-Polder integrals).
// Its operations turn coordination numbers and charges into reference weights, and weights into
// atomic C6 coefficients and static polarisabilities.
#pragma once

#include <array>
#include <optional>

#include "common/farray.hpp"
#include "dispersion/structure.hpp"

namespace ondal_model {

// Reference-charge flavours of the model.
struct reference_flavours {
  int eeq = 1;
  int quz2 = 2;
  int vorn = 3;
};
inline constexpr reference_flavours d4_ref{};

// The 23 imaginary frequencies of the Casimir-Polder integration and their trapezoid weights
// w(k) = (f(k+1) - f(k-1)) / 2, with half intervals at both ends.
extern const std::array<double, 23> freq;
extern const std::array<double, 23> weights;

// Trapezoid integral sum_k weights(k) pol(k) over the frequency grid.
double trapzd(const std::array<double, 23>& pol);

struct d4_model {
  int mref = 0;                     // largest reference count of the species
  double ga = 0.0;                  // charge-scaling height (kept, not used)
  double gc = 0.0;                  // charge-scaling steepness (kept, not used)
  double wf = 0.0;                  // Gaussian width factor of the per-atom weights
  vorn::farray<double, 2> kpair;    // (nid, nid) width factor per species pair
  vorn::farray<double, 1> zeff;     // (nid) effective nuclear charge
  vorn::farray<double, 1> eta;      // (nid) chemical hardness
  vorn::farray<double, 1> en;       // (nid) Pauling electronegativity
  vorn::farray<double, 1> rcov;     // (nid) covalent radius for coordination numbers, Bohr
  vorn::farray<double, 1> r4r2;     // (nid) sqrt(0.5 <r4>/<r2> sqrt(Z)), Bohr
  vorn::farray<int, 1> ref;         // (nid) reference count
  vorn::farray<int, 2> ngw;         // (mref, nid) Gaussians per reference
  vorn::farray<double, 2> cn;       // (mref, nid) reference coordination numbers
  vorn::farray<double, 2> q;        // (mref, nid) reference charges
  vorn::farray<double, 3> aiw;      // (23, mref, nid) reference dynamic polarisabilities
  vorn::farray<double, 4> c6;       // (mref, mref, nid, nid) reference C6 coefficients

  // Per-atom reference weights gwvec (mref, nat) from coordination numbers and charges; with both
  // gwdcn and gwdq given also their derivatives by the atom's coordination number and charge
  // (otherwise a given derivative array is left as it is).
  void weight_references(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 1>& cn_at,
                         const vorn::farray<double, 1>& q_at, vorn::farray<double, 2>& gwvec,
                         vorn::farray<double, 2>* gwdcn = nullptr, vorn::farray<double, 2>* gwdq = nullptr) const;

  // Species-resolved weights gwvec (mref, nat, nid): (i, A, t) is the weight of reference i of atom A
  // towards every partner of species t (the pair weights depend on the partner only through the
  // Gaussian width kpair of the two species); the arrays are sized here, their elements all written.
  void weight_references_species(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 1>& cn_at,
                                 const vorn::farray<double, 1>& q_at, vorn::farray<double, 3>& gwvec,
                                 vorn::farray<double, 3>* gwdcn = nullptr,
                                 vorn::farray<double, 3>* gwdq = nullptr) const;

  // Pair-resolved weights gwvec (mref, nat, nat): (i, A, B) is the weight of reference i of atom A
  // towards partner B, whose Gaussian width is kpair of the two species.
  void weight_references_pair(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 1>& cn_at,
                              const vorn::farray<double, 1>& q_at, vorn::farray<double, 3>& gwvec,
                              vorn::farray<double, 3>* gwdcn = nullptr, vorn::farray<double, 3>* gwdq = nullptr) const;

  // Atomic C6 (nat, nat) from per-atom weights; with gwdcn, gwdq, dc6dcn and dc6dq all given also
  // dc6dcn(i, j) = d C6(i, j) / d cn(i) and dc6dq(i, j) = d C6(i, j) / d q(i).
  void get_atomic_c6(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& gwvec,
                     const vorn::farray<double, 2>* gwdcn, const vorn::farray<double, 2>* gwdq,
                     vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn = nullptr,
                     vorn::farray<double, 2>* dc6dq = nullptr) const;

  // The same from pair-resolved weights: atom i weighted towards j and j towards i.
  void get_atomic_c6_pair(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 3>& gwvec,
                          const vorn::farray<double, 3>* gwdcn, const vorn::farray<double, 3>* gwdq,
                          vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn = nullptr,
                          vorn::farray<double, 2>* dc6dq = nullptr) const;

  // The same from species-resolved weights (weight_references_species).
  void get_atomic_c6_species(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 3>& gwvec,
                             const vorn::farray<double, 3>* gwdcn, const vorn::farray<double, 3>* gwdq,
                             vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn = nullptr,
                             vorn::farray<double, 2>* dc6dq = nullptr) const;

  // Static polarisabilities alpha (nat) (the polarisability at the first grid frequency), with
  // the derivatives by each atom's own coordination number and charge when all four are given.
  void get_polarizibilities(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& gwvec,
                            const vorn::farray<double, 2>* gwdcn, const vorn::farray<double, 2>* gwdq,
                            vorn::farray<double, 1>& alpha, vorn::farray<double, 1>* dadcn = nullptr,
                            vorn::farray<double, 1>* dadq = nullptr) const;

 private:
  // The C6 contraction shared by get_atomic_c6 and get_atomic_c6_pair; w(a, i, j) gives the weight
  // of reference a of atom i towards partner j.
  template <class W, class Wcn, class Wq>
  void contract_c6(const zavo_io_structure::structure_type& mol, W w, bool weight_derivatives, Wcn wcn, Wq wq,
                   vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn,
                   vorn::farray<double, 2>* dc6dq) const;
};

// Builds the model for the species of mol (reads com::k3_pair): ga, gc, wf default to 3.0, 2.0,
// 6.0; ref selects the reference charges (2 quz2, 3 vorn, any other value eeq; default eeq).
void new_d4_model(d4_model& self, const zavo_io_structure::structure_type& mol, std::optional<double> ga = std::nullopt,
                  std::optional<double> gc = std::nullopt, std::optional<double> wf = std::nullopt,
                  std::optional<int> ref = std::nullopt);

// Scalar forms of the weighting formulas.
double weight_cn(double wf, double cn, double cnref);  // exp(-wf (cn - cnref)^2)
double new_zeta(double p1, double p2, double p3, double p4, double qref, double q);
double new_dzeta(double p1, double p2, double p3, double p4, double qref, double q);
bool is_exceptional(double x);  // not a number, or beyond the largest finite double
double zeta(double a, double c, double qref, double qmod);
double dzeta(double a, double c, double qref, double qmod);

}  // namespace ondal_model
