// Two- and three-body D4 dispersion with caller-given charges.
#include "dispersion_frontends/ondal.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "dispersion/cutoff.hpp"
#include "dispersion/ncoord.hpp"
#include "dispersion_frontends/blas.hpp"
#include "dispersion_frontends/weights_c6.hpp"
#include "dispersion_frontends/damping_rational.hpp"
#include "dispersion_frontends/structure_checks.hpp"

namespace ondal {

using vorn::farray;
using zavo_io_structure::structure_type;

namespace {

// Rank picks the reference weights, 2 per atom and 3 pair-resolved. Coordination numbers are
// computed once and serve both terms, while the weights and C6 in w are computed twice, first with
// q and then with zero charges. Each term must therefore be evaluated before w is recomputed.
template <int Rank>
void two_and_three_body(const structure_type& mol, const ondal_model::d4_model& disp,
                        const ondal_damping::damping_param& param, const ondal_disp::distance_cutoffs& cutoff,
                        const farray<double, 1>& q, double& energy2, double& energy3, farray<double, 2>* gradient,
                        farray<double, 2>* sigma) {
  // With only one of the two given, the run is energy-only and neither array is touched.
  const bool grad = gradient && sigma;
  const int n = mol.atom_count;

  // One translation list serves three sums in turn and is refilled with the matching cutoff before
  // each of them.
  farray<double, 2> trans;
  ondal_structure_checks::lattice_points(mol, cutoff.cn, trans);
  farray<double, 1> cn(n);
  farray<double, 3> dcndr, dcndL;
  if (grad) dcndr.allocate(3, n, n), dcndL.allocate(3, 3, n);
  ondal_ncoord::get_coordination_number(mol, trans, cutoff.cn, disp.rcov, disp.en, cn, grad ? &dcndr : nullptr,
                                        grad ? &dcndL : nullptr);

  ondal_weights_c6::weights_and_c6<Rank> w(ondal_disp::max_reference_count(disp), n, grad);
  w.compute(disp, mol, cn, q, grad);

  // The derivative arrays stay unallocated in an energy-only run, where null pointers are passed
  // in their place.
  farray<double, 1> energies(n), dEdcn, dEdq;
  if (grad) {
    dEdcn.allocate(n), dEdq.allocate(n);
    ondal_disp::shape_result(*gradient, 3, n), ondal_disp::shape_result(*sigma, 3, 3);
    // Both terms add to these arrays, and shape_result keeps old contents when the extents already
    // fit, so they are cleared here.
    gradient->fill(0.0), sigma->fill(0.0);
  }
  // These point at members of w, so after the second compute they give the three-body term the
  // derivatives for neutral atoms.
  auto* dc6dcn = grad ? &w.dc6dcn : nullptr;
  auto* dc6dq = grad ? &w.dc6dq : nullptr;
  auto* de_dcn = grad ? &dEdcn : nullptr;
  auto* de_dq = grad ? &dEdq : nullptr;

  ondal_structure_checks::lattice_points(mol, cutoff.two_body, trans);
  param.get_dispersion2(mol, trans, cutoff.two_body, disp.r4r2, w.c6, dc6dcn, dc6dq, energies, de_dcn, de_dq, gradient,
                        sigma);
  // Summed now because energies is cleared and reused for the three-body term.
  energy2 = ondal_weights_c6::sum(energies);

  // the three-body term uses the weights of neutral atoms; the caller's charges stay as they are
  const farray<double, 1> neutral(n);
  w.compute(disp, mol, cn, neutral, grad);
  energies.fill(0.0);
  ondal_structure_checks::lattice_points(mol, cutoff.three_body, trans);
  param.get_dispersion3(mol, trans, cutoff.three_body, disp.r4r2, w.c6, dc6dcn, dc6dq, energies, de_dcn, de_dq,
                        gradient, sigma);
  // dEdcn has gathered both terms by now, so one contraction with the shared dcndr and dcndL
  // covers them. The final 1.0 keeps the explicit derivatives already in place. dEdq is not
  // contracted because the charges are fixed input.
  if (grad) {
    // coordination-number response of both terms
    ondal_blas::d4_dgemv312(dcndr, dEdcn, *gradient, 1.0, 1.0);
    ondal_blas::d4_dgemv312(dcndL, dEdcn, *sigma, 1.0, 1.0);
  }
  energy3 = ondal_weights_c6::sum(energies);
}

}  // namespace

void get_dispersion(const structure_type& mol, const ondal_model::d4_model& disp,
                    const ondal_damping::damping_param& param, const ondal_disp::distance_cutoffs& cutoff,
                    const farray<double, 1>& q, bool pair, double& energy2, double& energy3,
                    farray<double, 2>* gradient, farray<double, 2>* sigma) {
  ondal_disp::require_usable_structure(mol, cutoff);
  // A NaN or infinite charge would otherwise spread through the weights into every C6 of that
  // atom.
  for (int i = 1; i <= mol.atom_count && i <= q.size(); ++i)
    if (!std::isfinite(q(i)))
      throw std::invalid_argument("dispersion: the charge of atom " + std::to_string(i) + " is not a finite number");
  if (pair)
    two_and_three_body<3>(mol, disp, param, cutoff, q, energy2, energy3, gradient, sigma);
  else
    two_and_three_body<2>(mol, disp, param, cutoff, q, energy2, energy3, gradient, sigma);
}

void ondal_dispersion(const farray<int, 1>& num, const farray<double, 2>& xyz, const farray<double, 1>& q, double s6,
                      double s8, double s9, double a1, double a2, double ga, double gc, bool pair, double& energy2,
                      double& energy3) {
  // The total charge follows from the atomic ones, so -0.5, 0.25 and 0.25 give a neutral molecule.
  double charge = 0.0;
  for (double x : q) charge += x;
  structure_type mol;
  zavo_io_structure::new_structure_num(mol, num, xyz, charge);
  ondal_model::d4_model disp;
  ondal_model::new_d4_model(disp, mol, ga, gc);
  const ondal_damping_rational::rational_damping_param param(s6, s8, s9, a1, a2, 16.0);
  const ondal_disp::distance_cutoffs cutoff{30.0, 60.0, 20.0};
  // Without gradient and sigma arguments both default to null, so only energies are computed.
  get_dispersion(mol, disp, param, cutoff, q, pair, energy2, energy3);
}

}  // namespace ondal
