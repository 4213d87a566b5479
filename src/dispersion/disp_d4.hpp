// The self-consistent D4 dispersion container of the SCF: its own copy of the molecule, the D4
// model, damping parameters, cutoffs and the choice of pair-resolved or per-atom reference weights.
// The two-body energy is split into a geometry part, a matrix of damped reference pair
// coefficients computed once per geometry (update), and a charge part, the reference weights
// contracted with that matrix in every SCF iteration (get_energy, get_potential). The three-body
// term is evaluated once with weights at zero charge (get_dispersion_nonsc).
#pragma once

#include "common/farray.hpp"
#include "dispersion/disp_cache.hpp"
#include "dispersion/model.hpp"
#include "dispersion/structure.hpp"

namespace lumeno_disp_d4 {

// Rational damping of the two-body terms and zero damping of the three-body term.
struct d4_damping {
  double s6 = 1.0;
  double s8 = 0.0;
  double s9 = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;   // Bohr
  double alp = 16.0;
};

// Real-space cutoffs, Bohr.
struct d4_cutoffs {
  double cn_cutoff = 30.0;
  double two_body_cutoff = 60.0;
  double three_body_cutoff = 20.0;
};

struct d4_dispersion {
  zavo_io_structure::structure_type molecule;
  ondal_model::d4_model model;
  d4_damping damping;
  d4_cutoffs cutoffs;
  bool use_pair_weights = false;

  // Coordination numbers with derivatives and the pair dispersion matrix of this geometry into
  // cache; arrays are allocated on the first call and reused. Without derivatives (a caller that
  // takes no dispersion gradient) the coordination numbers come alone, the same numbers, and the
  // cache holds no derivative arrays.
  void update(lumeno_disp_cache::dispersion_cache& cache, bool derivatives = true) const;
  // Two-body energy E2 = 1/2 w^T M w for the atomic charges qat (stored, not added).
  void get_energy(lumeno_disp_cache::dispersion_cache& cache, const vorn::farray<double, 1>& qat,
                  double& energy) const;
  // vat(A) = dE2 / dq(A), every element overwritten.
  void get_potential(lumeno_disp_cache::dispersion_cache& cache, const vorn::farray<double, 1>& qat,
                     vorn::farray<double, 1>& vat) const;
  // Three-body energy from weights at zero charge (stored); with both gradient (3, nat) and sigma
  // (3, 3) given, their contributions are added (the cache must then come from an update with
  // derivatives).
  void get_dispersion_nonsc(const lumeno_disp_cache::dispersion_cache& cache, double& energy,
                            vorn::farray<double, 2>* gradient = nullptr, vorn::farray<double, 2>* sigma = nullptr) const;
};

// Builds the container for a molecule: atomic numbers, coordinates (3, nat) in Bohr, total charge,
// damping parameters, the model's ga and gc, the weight mode (pair) and the reference-charge
// flavour (ondal_model::d4_ref). alp is 16 and the cutoffs 30, 60 and 20 Bohr.
void new_d4_dispersion(d4_dispersion& self, const vorn::farray<int, 1>& num, const vorn::farray<double, 2>& xyz,
                       double charge, double s6, double s8, double s9, double a1, double a2, double ga, double gc,
                       bool pair, int ref);

// The pair damping de(A, B) = -[s6 / (r^6 + r0^6) + s8 rr / (r^8 + r0^8)], summed over the
// translations within the cutoff (coincident images skipped), rr = 3 r4r2(zA) r4r2(zB),
// r0 = a1 sqrt(rr) + a2; symmetric, (nat, nat).
void get_pair_damping(const zavo_io_structure::structure_type& molecule, const d4_damping& damping,
                      const vorn::farray<double, 2>& trans, double cutoff, const vorn::farray<double, 1>& r4r2,
                      vorn::farray<double, 2>& de);

// disp_matrix(i, A, j, B) = de(A, B) c6(i, j, zA, zB) with the pair damping above.
void get_dispersion_matrix(const zavo_io_structure::structure_type& molecule, const ondal_model::d4_model& model,
                           const d4_damping& damping, const vorn::farray<double, 2>& trans, double cutoff,
                           const vorn::farray<double, 1>& r4r2, vorn::farray<double, 4>& disp_matrix);

}  // namespace lumeno_disp_d4
