// The self-consistent D4 dispersion container: set-up, the pair dispersion matrix of a geometry,
// the charge-dependent two-body energy and potential, and the three-body term.
#include "dispersion/disp_d4.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "dispersion/cutoff.hpp"
#include "dispersion/damping_atm.hpp"
#include "dispersion/ncoord.hpp"
#include "linalg/lumeno_blas_level2.hpp"

namespace lumeno_disp_d4 {

namespace {

constexpr double tiny = 2.220446049250313e-16;  // 2^-52: coincident atoms are skipped

// Allocates a cache array on first use and again whenever the container's molecule asks for
// other extents (a cache reused for another molecule); an array of the right shape is kept as it is.
template <class A, class... Ext>
void allocate_sized(A& a, Ext... extents) {
  const vorn::index_t e[] = {static_cast<vorn::index_t>(extents)...};
  bool same = a.allocated();
  for (int k = 0; k < A::rank && same; ++k) same = a.extent(k + 1) == e[k];
  if (!same) a.allocate(extents...);
}

// out(A) += scale sum_B sum_ij left(i, A, zB) M(i, A, j, B) pw(j, B, zA) over all ordered pairs, with
// the pair dispersion matrix M(i, A, j, B) = de(A, B) c6(i, j, zA, zB) formed from the pair damping
// de: the values of the full matrix, without its mref^2 nat^2 storage. left and pw are the
// species-resolved weights (mref, nat, nid): the partner B enters through its species only, so
// u(j, A, zB) = sum_i left(i, A, zB) c6(i, j, zA, zB) is formed once per atom and partner species,
// and the pair sum costs ref(zB) products per pair.
void pair_contraction(const lumeno_disp_d4::d4_dispersion& d, const vorn::farray<double, 2>& de,
                      const vorn::farray<double, 3>& left, const vorn::farray<double, 3>& pw, double scale,
                      vorn::farray<double, 1>& out) {
  const int nat = d.molecule.atom_count, nid = d.molecule.species_count, mref = d.model.mref;
  if (nat == 0 || mref == 0) return;
  const auto& c6 = d.model.c6;
  vorn::farray<double, 2> u(mref, nid);
  for (int a = 1; a <= nat; ++a) {
    const int za = d.molecule.species_index(a);
    const int na = d.model.ref(za);
    for (int t = 1; t <= nid; ++t) {
      for (int j = 1; j <= d.model.ref(t); ++j) {
        double x = 0.0;
        for (int i = 1; i <= na; ++i) x += left(i, a, t) * c6(i, j, za, t);
        u(j, t) = x;
      }
    }
    double s = 0.0;
    for (int b = 1; b <= nat; ++b) {
      const int zb = d.molecule.species_index(b);
      double x = 0.0;
      for (int j = 1; j <= d.model.ref(zb); ++j) x += u(j, zb) * pw(j, b, za);
      s += de(a, b) * x;
    }
    out(a) += scale * s;
  }
}

}  // namespace

void new_d4_dispersion(d4_dispersion& self, const vorn::farray<int, 1>& num, const vorn::farray<double, 2>& xyz,
                       double charge, double s6, double s8, double s9, double a1, double a2, double ga, double gc,
                       bool pair, int ref) {
  self = d4_dispersion{};
  self.use_pair_weights = pair;
  zavo_io_structure::new_structure_num(self.molecule, num, xyz, charge);
  ondal_model::new_d4_model(self.model, self.molecule, ga, gc, std::nullopt, ref);
  self.damping = d4_damping{s6, s8, s9, a1, a2, 16.0};
  self.cutoffs = d4_cutoffs{};
}

void d4_dispersion::update(lumeno_disp_cache::dispersion_cache& cache, bool derivatives) const {
  const int mref = model.mref;
  const int nat = molecule.atom_count;
  allocate_sized(cache.atom_cn, nat);
  if (derivatives) {
    allocate_sized(cache.cn_dr, 3, nat, nat);
    allocate_sized(cache.cn_dstrain, 3, 3, nat);
  } else {
    cache.cn_dr.deallocate(), cache.cn_dstrain.deallocate();
  }

  vorn::farray<double, 2> trans;
  ondal_cutoff::get_lattice_points_cutoff(molecule.periodic, molecule.lattice, cutoffs.cn_cutoff, trans);
  if (derivatives)
    ondal_ncoord::ncoord_derf(molecule, trans, cutoffs.cn_cutoff, model.rcov, model.en, cache.atom_cn, cache.cn_dr,
                              cache.cn_dstrain);
  else
    ondal_ncoord::ncoord_erf(molecule, trans, cutoffs.cn_cutoff, model.rcov, model.en, cache.atom_cn);

  if (use_pair_weights) {
    cache.disp_matrix.deallocate();
    const int nid = molecule.species_count;
    allocate_sized(cache.pair_weights_dcn, mref, nat, nid);
    allocate_sized(cache.pair_weights, mref, nat, nid);
    allocate_sized(cache.pair_weights_dq, mref, nat, nid);
  } else {
    cache.pair_damping.deallocate();
    allocate_sized(cache.disp_matrix, mref, nat, mref, nat);
    allocate_sized(cache.mw_product, mref, nat);
    allocate_sized(cache.ref_weights, mref, nat);
    allocate_sized(cache.ref_weights_dq, mref, nat);
  }

  ondal_cutoff::get_lattice_points_cutoff(molecule.periodic, molecule.lattice, cutoffs.two_body_cutoff, trans);
  if (use_pair_weights)
    get_pair_damping(molecule, damping, trans, cutoffs.two_body_cutoff, model.r4r2, cache.pair_damping);
  else
    get_dispersion_matrix(molecule, model, damping, trans, cutoffs.two_body_cutoff, model.r4r2, cache.disp_matrix);
}

void get_pair_damping(const zavo_io_structure::structure_type& molecule, const d4_damping& damping,
                      const vorn::farray<double, 2>& trans, double cutoff, const vorn::farray<double, 1>& r4r2,
                      vorn::farray<double, 2>& de) {
  const int nat = molecule.atom_count;
  if (!de.has_extents(nat, nat)) de.resize_for_overwrite(nat, nat);  // every element is written below
  const double cutoff2 = cutoff * cutoff;
  const int ntrans = static_cast<int>(trans.extent(2));
  for (int a = 1; a <= nat; ++a) {
    const int za = molecule.species_index(a);
    for (int b = 1; b <= a; ++b) {
      const int zb = molecule.species_index(b);
      // rational damping: -[s6 / (r^6 + r0^6) + s8 rr / (r^8 + r0^8)], C8 = rr C6
      const double rr = 3.0 * r4r2(za) * r4r2(zb);
      const double r0 = damping.a1 * std::sqrt(rr) + damping.a2;
      const double r0_6 = std::pow(r0, 6), r0_8 = std::pow(r0, 8);
      double d = 0.0;
      for (int t = 1; t <= ntrans; ++t) {
        double r2 = 0.0;
        for (int c = 1; c <= 3; ++c) {
          const double v = molecule.xyz(c, a) - molecule.xyz(c, b) - trans(c, t);
          r2 += v * v;
        }
        if (r2 > cutoff2 || r2 < tiny) continue;
        const double r6 = r2 * r2 * r2, r8 = r6 * r2;
        d -= damping.s6 / (r6 + r0_6) + damping.s8 * rr / (r8 + r0_8);
      }
      de(a, b) = de(b, a) = d;
    }
  }
}

void get_dispersion_matrix(const zavo_io_structure::structure_type& molecule, const ondal_model::d4_model& model,
                           const d4_damping& damping, const vorn::farray<double, 2>& trans, double cutoff,
                           const vorn::farray<double, 1>& r4r2, vorn::farray<double, 4>& disp_matrix) {
  vorn::farray<double, 2> de;
  get_pair_damping(molecule, damping, trans, cutoff, r4r2, de);
  disp_matrix.fill(0.0);
  for (int a = 1; a <= molecule.atom_count; ++a) {
    const int za = molecule.species_index(a);
    for (int b = 1; b <= a; ++b) {
      const int zb = molecule.species_index(b);
      for (int i = 1; i <= model.ref(za); ++i)
        for (int j = 1; j <= model.ref(zb); ++j) {
          disp_matrix(i, a, j, b) = de(a, b) * model.c6(i, j, za, zb);
          disp_matrix(j, b, i, a) = de(a, b) * model.c6(j, i, zb, za);
        }
    }
  }
}

void d4_dispersion::get_energy(lumeno_disp_cache::dispersion_cache& cache, const vorn::farray<double, 1>& qat,
                               double& energy) const {
  const int nat = molecule.atom_count;
  vorn::farray<double, 1> e(nat);
  const auto& m = cache.disp_matrix;
  if (use_pair_weights) {
    // E2 = 1/2 sum_AB sum_ij w_i(A, B) M(i, A, j, B) w_j(B, A)
    model.weight_references_species(molecule, cache.atom_cn, qat, cache.pair_weights);
    pair_contraction(*this, cache.pair_damping, cache.pair_weights, cache.pair_weights, 0.5, e);
  } else {
    // E2 = 1/2 w^T M w as one matrix-vector product
    model.weight_references(molecule, cache.atom_cn, qat, cache.ref_weights);
    lumeno_blas_level2::wrap_dgemv422(m, cache.ref_weights, cache.mw_product, 0.5);
    for (int a = 1; a <= nat; ++a)
      for (int i = 1; i <= model.mref; ++i) {
        cache.mw_product(i, a) *= cache.ref_weights(i, a);
        e(a) += cache.mw_product(i, a);
      }
  }
  energy = 0.0;
  for (int a = 1; a <= nat; ++a) energy += e(a);
}

void d4_dispersion::get_potential(lumeno_disp_cache::dispersion_cache& cache, const vorn::farray<double, 1>& qat,
                                  vorn::farray<double, 1>& vat) const {
  const int nat = molecule.atom_count;
  const auto& m = cache.disp_matrix;
  vat.fill(0.0);
  if (use_pair_weights) {
    // dE2/dq(A) = sum_B sum_ij dw_i(A, B)/dq(A) M(i, A, j, B) w_j(B, A), M symmetric
    model.weight_references_species(molecule, cache.atom_cn, qat, cache.pair_weights, &cache.pair_weights_dcn,
                                    &cache.pair_weights_dq);
    pair_contraction(*this, cache.pair_damping, cache.pair_weights_dq, cache.pair_weights, 1.0, vat);
  } else {
    // dE2/dq(A) = sum_i dw_i(A)/dq(A) (M w)(i, A)
    model.weight_references(molecule, cache.atom_cn, qat, cache.ref_weights, &cache.mw_product,
                            &cache.ref_weights_dq);
    lumeno_blas_level2::wrap_dgemv422(m, cache.ref_weights, cache.mw_product);
    for (int a = 1; a <= nat; ++a)
      for (int i = 1; i <= model.mref; ++i) {
        cache.mw_product(i, a) *= cache.ref_weights_dq(i, a);
        vat(a) += cache.mw_product(i, a);
      }
  }
}

void d4_dispersion::get_dispersion_nonsc(const lumeno_disp_cache::dispersion_cache& cache, double& energy,
                                         vorn::farray<double, 2>* gradient, vorn::farray<double, 2>* sigma) const {
  const bool derivatives = gradient && sigma;
  const int nat = molecule.atom_count, mref = model.mref;
  if (derivatives && !cache.cn_dr.allocated())
    throw std::logic_error("dispersion gradient from a cache updated without coordination-number derivatives");
  vorn::farray<double, 1> e(nat), q(nat);
  vorn::farray<double, 2> c6(nat, nat), dc6dcn, dc6dq;
  vorn::farray<double, 1> dEdcn, dEdq;
  if (derivatives) {
    dc6dcn.allocate(nat, nat), dc6dq.allocate(nat, nat);
    dEdcn.allocate(nat), dEdq.allocate(nat);
  }

  // Atomic C6 from the weights at zero charge.
  if (use_pair_weights) {
    vorn::farray<double, 3> w, wcn, wq;
    model.weight_references_species(molecule, cache.atom_cn, q, w, derivatives ? &wcn : nullptr,
                                    derivatives ? &wq : nullptr);
    model.get_atomic_c6_species(molecule, w, derivatives ? &wcn : nullptr, derivatives ? &wq : nullptr, c6,
                             derivatives ? &dc6dcn : nullptr, derivatives ? &dc6dq : nullptr);
  } else {
    vorn::farray<double, 2> w(mref, nat), wcn, wq;
    if (derivatives) wcn.allocate(mref, nat), wq.allocate(mref, nat);
    model.weight_references(molecule, cache.atom_cn, q, w, derivatives ? &wcn : nullptr, derivatives ? &wq : nullptr);
    model.get_atomic_c6(molecule, w, derivatives ? &wcn : nullptr, derivatives ? &wq : nullptr, c6,
                        derivatives ? &dc6dcn : nullptr, derivatives ? &dc6dq : nullptr);
  }

  vorn::farray<double, 2> trans;
  ondal_cutoff::get_lattice_points_cutoff(molecule.periodic, molecule.lattice, cutoffs.three_body_cutoff, trans);
  ondal_damping_atm::get_atm_dispersion(
      molecule, trans, cutoffs.three_body_cutoff, damping.s9, damping.a1, damping.a2, damping.alp, model.r4r2, c6,
      derivatives ? &dc6dcn : nullptr, derivatives ? &dc6dq : nullptr, e, derivatives ? &dEdcn : nullptr,
      derivatives ? &dEdq : nullptr, gradient, sigma);

  if (derivatives) {
    // chain rule through the coordination numbers; the weights are taken at zero charge, so no
    // charge term enters
    lumeno_blas_level2::wrap_dgemv312(cache.cn_dr, dEdcn, *gradient, 1.0, 1.0);
    lumeno_blas_level2::wrap_dgemv312(cache.cn_dstrain, dEdcn, *sigma, 1.0, 1.0);
  }
  energy = 0.0;
  for (int a = 1; a <= nat; ++a) energy += e(a);
}

}  // namespace lumeno_disp_d4
