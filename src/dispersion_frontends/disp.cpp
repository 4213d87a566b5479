// D4 dispersion, properties and pair energies of a structure with EEQ charges.
#include "dispersion_frontends/disp.hpp"

#include <algorithm>

#include "dispersion/cutoff.hpp"
#include "dispersion/ncoord.hpp"
#include "dispersion_frontends/blas.hpp"
#include "dispersion_frontends/charge.hpp"
#include "dispersion_frontends/structure_checks.hpp"
#include "dispersion_frontends/weights_c6.hpp"

namespace ondal_disp {

using vorn::farray;
using zavo_io_structure::structure_type;

// Turns a structure into D4 energies, gradients, pair energies or atomic properties. Coordination
// numbers and charges set the reference weights, the weights give C6 coefficients, and the damping
// object turns those into energies. The energy drivers do this twice, with real charges for the
// two-body term and with zero charges for the three-body term, so the order of the steps matters.
// Derivatives by coordination number and charge are collected on the way and contracted with the
// position and strain derivatives afterwards.
int max_reference_count(const ondal_model::d4_model& disp) {
  int m = 0;
  for (int s = 1; s <= disp.ref.extent(1); ++s) m = std::max(m, disp.ref(s));
  return m;
}

// Checking the largest cutoff covers the shorter ones: with 30, 60 and 40 Bohr the lattice is
// tested at 60.
void require_usable_structure(const structure_type& mol, const distance_cutoffs& cutoff) {
  ondal_structure_checks::require_molecule_or_cell(mol);
  ondal_structure_checks::require_countable_lattice(mol, std::max({cutoff.cn, cutoff.two_body, cutoff.three_body}));
}

// An array that already fits keeps its old values, so callers clear it before adding to it.
void shape_result(farray<double, 2>& a, int n1, int n2) {
  if (a.extent(1) != n1 || a.extent(2) != n2) a.allocate(n1, n2);
}

namespace {

using c6_of_weights = ondal_weights_c6::weights_and_c6<2>;
using ondal_weights_c6::sum;

// Coordination numbers and EEQ charges without derivatives, and the C6 of their weights.
void charged_c6(const structure_type& mol, const ondal_model::d4_model& disp, const distance_cutoffs& cutoff,
                farray<double, 1>& cn, farray<double, 1>& q, c6_of_weights& w) {
  farray<double, 2> trans;
  ondal_structure_checks::lattice_points(mol, cutoff.cn, trans);
  cn.allocate(mol.atom_count);
  ondal_ncoord::ncoord_erf(mol, trans, cutoff.cn, disp.rcov, disp.en, cn);
  // The charges rest on coordination numbers formed inside get_charges with its own cutoff; the cn
  // computed above serves the weights only.
  ondal_charge::get_charges(mol, q);
  w.compute(disp, mol, cn, q, false);
}

}  // namespace

void get_dispersion(const structure_type& mol, const ondal_model::d4_model& disp,
                    const ondal_damping::damping_param& param, const distance_cutoffs& cutoff, double& energy,
                    farray<double, 2>* gradient, farray<double, 2>* sigma) {
  require_usable_structure(mol, cutoff);
  // With just one of the two given, the derivative pointers below stay null and the call yields
  // the energy alone.
  const bool grad = gradient && sigma;
  const int n = mol.atom_count;
  const int mref = max_reference_count(disp);

  farray<double, 2> trans;
  ondal_structure_checks::lattice_points(mol, cutoff.cn, trans);
  farray<double, 1> cn(n);
  farray<double, 3> dcndr, dcndL;
  if (grad) dcndr.allocate(3, n, n), dcndL.allocate(3, 3, n);
  ondal_ncoord::get_coordination_number(mol, trans, cutoff.cn, disp.rcov, disp.en, cn, grad ? &dcndr : nullptr,
                                        grad ? &dcndL : nullptr);

  farray<double, 1> q;
  farray<double, 3> dqdr, dqdL;
  ondal_charge::get_charges(mol, q, grad ? &dqdr : nullptr, grad ? &dqdL : nullptr);

  c6_of_weights w(mref, n, grad);
  w.compute(disp, mol, cn, q, grad);

  farray<double, 1> energies(n), dEdcn, dEdq;
  if (grad) {
    dEdcn.allocate(n), dEdq.allocate(n);
    shape_result(*gradient, 3, n), shape_result(*sigma, 3, 3);
    // Clearing is required because the damping methods and the products with beta 1 only add.
    gradient->fill(0.0), sigma->fill(0.0);
  }
  // These point at members of w, so they show the new values after the second compute without
  // being set again.
  auto* dc6dcn = grad ? &w.dc6dcn : nullptr;
  auto* dc6dq = grad ? &w.dc6dq : nullptr;
  auto* de_dcn = grad ? &dEdcn : nullptr;
  auto* de_dq = grad ? &dEdq : nullptr;

  // trans is reused for each cutoff and must be refilled before the term that reads it.
  ondal_structure_checks::lattice_points(mol, cutoff.two_body, trans);
  param.get_dispersion2(mol, trans, cutoff.two_body, disp.r4r2, w.c6, dc6dcn, dc6dq, energies, de_dcn, de_dq, gradient,
                        sigma);
  if (grad) {
    // charge response of the two-body term: dE/dx += sum_k dq_k/dx dE/dq_k
    ondal_blas::d4_dgemv312(dqdr, dEdq, *gradient, 1.0, 1.0);
    // This has to happen before the three-body call, which may add to dEdq terms taken at zero
    // charge that must not be multiplied by the response of the real charges.
    ondal_blas::d4_dgemv312(dqdL, dEdq, *sigma, 1.0, 1.0);
  }

  // the three-body term uses the weights of neutral atoms
  q.fill(0.0);
  w.compute(disp, mol, cn, q, grad);
  ondal_structure_checks::lattice_points(mol, cutoff.three_body, trans);
  // dEdq is passed because the derivative path needs all six optional arrays; its content is not
  // used afterwards.
  param.get_dispersion3(mol, trans, cutoff.three_body, disp.r4r2, w.c6, dc6dcn, dc6dq, energies, de_dcn, de_dq,
                        gradient, sigma);
  if (grad) {
    // coordination-number response of both terms
    ondal_blas::d4_dgemv312(dcndr, dEdcn, *gradient, 1.0, 1.0);
    // dEdcn holds the sum of both terms by now, so one contraction serves both.
    ondal_blas::d4_dgemv312(dcndL, dEdcn, *sigma, 1.0, 1.0);
  }
  energy = sum(energies);
}

void get_properties(const structure_type& mol, const ondal_model::d4_model& disp, const distance_cutoffs& cutoff,
                    farray<double, 1>& cn, farray<double, 1>& q, farray<double, 2>& c6, farray<double, 1>& alpha) {
  ondal_structure_checks::require_molecule_or_cell(mol);
  c6_of_weights w(max_reference_count(disp), mol.atom_count, false);
  charged_c6(mol, disp, cutoff, cn, q, w);
  // The result is copied out because w ends with this call.
  c6 = w.c6;
  alpha.allocate(mol.atom_count);
  // The weights left by charged_c6 are those of the charged atoms, so the polarizabilities match
  // the returned c6.
  disp.get_polarizibilities(mol, w.gw, nullptr, nullptr, alpha);
}

void get_pairwise_dispersion(const structure_type& mol, const ondal_model::d4_model& disp,
                             const ondal_damping::damping_param& param, const distance_cutoffs& cutoff,
                             farray<double, 2>& energy2, farray<double, 2>& energy3) {
  require_usable_structure(mol, cutoff);
  const int n = mol.atom_count;
  farray<double, 1> cn, q;
  c6_of_weights w(max_reference_count(disp), n, false);
  charged_c6(mol, disp, cutoff, cn, q, w);

  shape_result(energy2, n, n), shape_result(energy3, n, n);
  energy2.fill(0.0), energy3.fill(0.0);
  farray<double, 2> trans;
  ondal_structure_checks::lattice_points(mol, cutoff.two_body, trans);
  param.get_pairwise_dispersion2(mol, trans, cutoff.two_body, disp.r4r2, w.c6, energy2);

  // The coordination numbers are kept; only the charges are dropped before the weights are
  // rebuilt, as in get_dispersion.
  q.fill(0.0);
  w.compute(disp, mol, cn, q, false);
  ondal_structure_checks::lattice_points(mol, cutoff.three_body, trans);
  param.get_pairwise_dispersion3(mol, trans, cutoff.three_body, disp.r4r2, w.c6, energy3);
}

}  // namespace ondal_disp
