// Top-level D4 entry points for callers that bring their own atomic charges: the two-body and the
// three-body dispersion energy, with per-atom or pair-resolved reference weights and an optional
// gradient and virial (the charges held fixed), and a flat entry over plain arrays.
#pragma once

#include "common/farray.hpp"
#include "dispersion/model.hpp"
#include "dispersion/structure.hpp"
#include "dispersion_frontends/damping.hpp"
#include "dispersion_frontends/disp.hpp"

namespace ondal {

// energy2 := two-body energy with the C6 of the given charges q (n, unchanged), energy3 :=
// three-body energy with the C6 of neutral atoms (Hartree). pair selects pair-resolved reference
// weights. With both gradient (3, n) and sigma (3, 3) given they are overwritten with the explicit
// derivatives and the coordination-number response of both terms (no charge response); with only
// one given it is left as it was. Throws std::invalid_argument for a periodic structure without a
// regular three-dimensional cell.
void get_dispersion(const zavo_io_structure::structure_type& mol, const ondal_model::d4_model& disp,
                    const ondal_damping::damping_param& param, const ondal_disp::distance_cutoffs& cutoff,
                    const vorn::farray<double, 1>& q, bool pair, double& energy2, double& energy3,
                    vorn::farray<double, 2>* gradient = nullptr, vorn::farray<double, 2>* sigma = nullptr);

// The two energies of a molecule given by atomic numbers num (n), coordinates xyz (3, n) in Bohr
// and charges q (n, whose sum is the total charge): rational damping (s6, s8, s9, a1, a2) with
// alp 16, the model's charge-scaling constants ga and gc, cutoffs 30, 60 and 20 Bohr.
void ondal_dispersion(const vorn::farray<int, 1>& num, const vorn::farray<double, 2>& xyz,
                      const vorn::farray<double, 1>& q, double s6, double s8, double s9, double a1, double a2,
                      double ga, double gc, bool pair, double& energy2, double& energy3);

}  // namespace ondal
