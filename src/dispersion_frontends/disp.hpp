// The stand-alone D4 dispersion calculation of a structure: coordination numbers, EEQ charges,
// reference weights and atomic C6, the damped two-body term with charge-dependent C6, the
// three-body term with charge-free C6, and the chain-rule terms of the charge and
// coordination-number responses in the gradient and the virial. Also the atomic properties of the
// model and the pair-resolved dispersion energies.
#pragma once

#include "common/farray.hpp"
#include "dispersion/model.hpp"
#include "dispersion/structure.hpp"
#include "dispersion_frontends/damping.hpp"

namespace ondal_disp {

// Real-space cutoffs, Bohr.
struct distance_cutoffs {
  double cn = 30.0;          // coordination numbers
  double two_body = 60.0;    // two-body term
  double three_body = 20.0;  // three-body term
};

// energy := D4 dispersion energy (Hartree). With both gradient (3, n) and sigma (3, 3) given they
// are overwritten with dE/dxyz and the virial dE/dstrain; with only one given it is left as it was.
// The model must be built for mol. Throws std::invalid_argument for an atom outside H..Rn (no EEQ
// parameters) or a structure that require_usable_structure refuses, std::runtime_error when the
// EEQ charges cannot be solved.
void get_dispersion(const zavo_io_structure::structure_type& mol, const ondal_model::d4_model& disp,
                    const ondal_damping::damping_param& param, const distance_cutoffs& cutoff, double& energy,
                    vorn::farray<double, 2>* gradient = nullptr, vorn::farray<double, 2>* sigma = nullptr);

// Coordination numbers cn (n), EEQ charges q (n), atomic C6 (n, n) and static polarisabilities
// alpha (n) of the two-body term (actual charges); only cutoff.cn is read. Outputs are sized here.
void get_properties(const zavo_io_structure::structure_type& mol, const ondal_model::d4_model& disp,
                    const distance_cutoffs& cutoff, vorn::farray<double, 1>& cn, vorn::farray<double, 1>& q,
                    vorn::farray<double, 2>& c6, vorn::farray<double, 1>& alpha);

// energy2 (n, n) := two-body and energy3 (n, n) := three-body (charge-free C6) pair energies, each
// matrix symmetric and summing to its term's energy. Outputs are sized and cleared here.
void get_pairwise_dispersion(const zavo_io_structure::structure_type& mol, const ondal_model::d4_model& disp,
                             const ondal_damping::damping_param& param, const distance_cutoffs& cutoff,
                             vorn::farray<double, 2>& energy2, vorn::farray<double, 2>& energy3);

// The checks every entry point makes before any sum: a finite geometry, a regular cell for a
// periodic structure, and lattice translations within bounds for the largest of the cutoffs, so
// that a cell too small or too flat is refused before the first term is computed (throws
// std::invalid_argument, as ondal_structure_checks does).
void require_usable_structure(const zavo_io_structure::structure_type& mol, const distance_cutoffs& cutoff);

// The largest reference count of the model's species (0 for a model without species).
int max_reference_count(const ondal_model::d4_model& disp);

// Shapes a result array given by the caller: (re)allocated to the extents when they differ, else
// kept (the driver overwrites it).
void shape_result(vorn::farray<double, 2>& a, int n1, int n2);

}  // namespace ondal_disp
