// Construction of the D4 model, its reference weights and its atomic C6 and polarisabilities.
#include "dispersion/model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/d4_frequency_grid.hpp"
#include "driver/com.hpp"
#include "dispersion/data_covrad.hpp"
#include "dispersion/data_en.hpp"
#include "dispersion/data_hardness.hpp"
#include "dispersion/data_r4r2.hpp"
#include "dispersion/data_tanh.hpp"
#include "dispersion/data_zeff.hpp"
#include "dispersion/reference.hpp"

namespace ondal_model {

namespace {

// Turns tabulated reference systems into the C6 coefficients and static polarisabilities of the
// atoms in a molecule. new_d4_model must run first: it copies the element and reference data per
// species, then integrates products of reference polarisabilities into reference C6 values. The
// weight_references methods next turn coordination numbers and charges into reference weights,
// with atom_weights doing the numerical work. Those weights go to contract_c6 or
// get_polarizibilities, which sum reference values over them. The methods are const and keep their
// scratch arrays local, so the model changes only when it is rebuilt. Atom, species and reference
// indices start at 1.
constexpr double three_over_pi = 0.954929658551372;

// The charge factor N(q) = p1 + p2 tanh(p3 q + p4) of an atom of element z and its derivative
// dN/dq; elements without charge-scaling parameters (above 103) take the factor 1.
struct charge_factor {
  double p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  bool scaled = false;
  explicit charge_factor(int z) {
    ondal_data_tanh::get_tanh_params(z, p1, p2, p3, p4);
    // p1 and p2 both zero mark an element without parameters. Without this flag N(q) and D(q_ref)
    // would both be 0 and the weight would become 0/0; with it both are 1 and the charge has no
    // influence.
    scaled = !(p1 == 0.0 && p2 == 0.0);
  }
  double value(double q) const { return scaled ? p1 + p2 * std::tanh(p3 * q + p4) : 1.0; }
  // Uses d tanh(x)/dx = 1/cosh(x)^2. For a very large argument cosh overflows to infinity and the
  // quotient goes to 0, the correct limit of a saturated tanh.
  double derivative(double q) const { return scaled ? p2 * p3 / std::pow(std::cosh(p3 * q + p4), 2) : 0.0; }
};

// D(q_ref) of every reference of species s (element z) into big_d(1 .. ref(s)).
void reference_charge_factors(const d4_model& m, int s, int z, double* big_d) {
  const charge_factor f(z);
  // D is the same function N, evaluated at the reference charge, so an atom whose charge equals
  // that of a reference gets the factor N/D = 1. The 1-based reference number is shifted to the
  // 0-based raw pointer.
  for (int iref = 1; iref <= m.ref(s); ++iref) big_d[iref - 1] = f.value(m.q(iref, s));
}

// Weights of the references of one atom of species s for a Gaussian width k:
//   w_ref = E_ref / S * N(q) / D(q_ref),  E_ref = sum_g exp(-g k (cn - cn_ref)^2),  S = sum_ref E_ref,
// and, with derivatives, dw/dcn = (dE - E dS / S) / S * N / D and dw/dq = E / S * dN / D. The
// charge factors come in precomputed: big_n = N(q) and dn = dN/dq of the atom, big_d(1 .. ref(s))
// of its references. Each Gaussian is evaluated once: E_ref and dE_ref are summed in the same pass
// as S and dS, into the scratch e(1 .. ref(s)) and de(1 .. ref(s)).
void atom_weights(const d4_model& m, int s, double cn_i, double k, double big_n, double dn, const double* big_d,
                  bool derivatives, double* w, double* wdcn, double* wdq, double* e, double* de) {
  const int nref = m.ref(s);
  // Leaves the outputs untouched for a species without references, so the caller has to zero them:
  // weight_references fills its arrays beforehand, weight_references_species clears the tail
  // afterwards.
  if (nref == 0) return;
  double norm_sum = 0.0, dnorm_sum = 0.0, maxcn = -std::numeric_limits<double>::infinity();
  // The largest reference coordination number is needed only if the Gaussian sum cannot be
  // inverted; it then picks the references that receive the weight.
  for (int iref = 1; iref <= nref; ++iref) maxcn = std::max(maxcn, m.cn(iref, s));
  // References that share the largest coordination number share the weight of an underflowed
  // normalisation, so that the weights still sum to one.
  int at_max = 0;
  for (int iref = 1; iref <= nref; ++iref) at_max += std::abs(maxcn - m.cn(iref, s)) < 1e-12;
  for (int iref = 1; iref <= nref; ++iref) {
    const double cr = m.cn(iref, s);
    const double dcn = cn_i - cr;
    double e_ref = 0.0, de_ref = 0.0;
    // A reference with several Gaussians uses the widths k, 2k, 3k and so on. With k = 6 and ngw =
    // 3 the exponents are 6, 12 and 18 times the squared distance. A count of 0 leaves E_ref at 0.
    for (int g = 1; g <= m.ngw(iref, s); ++g) {
      const double x = std::exp(-g * k * dcn * dcn);
      norm_sum += x;
      // Derivative of the Gaussian by the atom's coordination number: positive while cn_i lies
      // below the reference value, negative above it.
      dnorm_sum += 2.0 * g * k * (-dcn) * x;
      e_ref += x;
      de_ref += 2.0 * g * k * (cr - cn_i) * x;
    }
    e[iref - 1] = e_ref, de[iref - 1] = de_ref;
  }
  // Becomes infinite when every Gaussian has underflowed to 0, or when their sum is so small that
  // its reciprocal overflows. The division is left unguarded because the loop below tests each
  // result with is_exceptional.
  const double norm = 1.0 / norm_sum;

  for (int iref = 1; iref <= nref; ++iref) {
    const double cr = m.cn(iref, s);
    // Example with k = 6, one Gaussian each, references at 1 and 2 and cn_i = 1: E is 1 and
    // exp(-6) = 0.00248, S is 1.00248, and the normalised weights are 0.9975 and 0.0025.
    double wt = e[iref - 1] * norm;
    // Fallback for an atom far from its references. With k = 6, references at 0, 4 and 4 and cn_i
    // = 16, the nearest distance is 12 and exp(-864) is 0 in double precision, so 0 times infinity
    // gives NaN. The weights then become 0, 0.5 and 0.5.
    if (is_exceptional(wt)) wt = std::abs(maxcn - cr) < 1e-12 ? 1.0 / at_max : 0.0;
    // The charge factor comes after the normalisation, so the weights returned here sum to one
    // only if the factors N/D happen to allow it.
    w[iref - 1] = wt * big_n / big_d[iref - 1];
    if (derivatives) {
      wdq[iref - 1] = wt * dn / big_d[iref - 1];
      // Quotient rule for E/S, written with norm = 1/S. Summed over the references these terms
      // cancel, since the normalised weights keep a constant sum.
      double dw = norm * (de[iref - 1] - e[iref - 1] * dnorm_sum * norm);
      // The fallback weights do not depend on the coordination number, so a zero derivative
      // matches them and keeps NaN out of later sums.
      if (is_exceptional(dw)) dw = 0.0;
      wdcn[iref - 1] = dw * big_n / big_d[iref - 1];
    }
  }
}

}  // namespace

// Has to stay defined above weights: namespace-scope objects of one source file are initialised in
// order of definition, and weights reads freq.
const std::array<double, 23> freq = [] {
  std::array<double, 23> f{};
  for (int k = 0; k < 23; ++k) f[k] = vorn::data::d4_frequency_grid[k];
  return f;
}();

const std::array<double, 23> weights = [] {
  std::array<double, 23> w{};
  w[0] = (freq[1] - freq[0]) / 2.0;
  // Each interior point takes half of the two intervals beside it: spacings of 0.1 and 0.3 give
  // 0.2. Together with the end points the weights add up to freq[22] - freq[0].
  for (int k = 1; k < 22; ++k) w[k] = (freq[k + 1] - freq[k - 1]) / 2.0;
  w[22] = (freq[22] - freq[21]) / 2.0;
  return w;
}();

// Covers only the range from the first to the last grid frequency; no tail is added beyond it. pol
// must hold its values in the order of freq.
double trapzd(const std::array<double, 23>& pol) {
  double s = 0.0;
  for (int k = 0; k < 23; ++k) s += weights[k] * pol[k];
  return s;
}

// The order of the steps matters: the reference counts give mref, mref sizes the reference arrays,
// and the C6 integrals need the filled polarisabilities.
void new_d4_model(d4_model& self, const zavo_io_structure::structure_type& mol, std::optional<double> ga,
                  std::optional<double> gc, std::optional<double> wf, std::optional<int> ref) {
  // Starts from an empty model so that one can be rebuilt in place. Otherwise mref, which is only
  // ever raised below, would keep the larger value of an earlier molecule.
  self = d4_model{};
  self.ga = ga.value_or(3.0);
  self.gc = gc.value_or(2.0);
  self.wf = wf.value_or(6.0);
  const int flavour = ref.value_or(d4_ref.eeq);
  const int nid = mol.species_count;
  auto element = [&](int isp) { return mol.species_number(isp); };

  // Species-pair width factors from the element-pair table (elements 1..103); other elements
  // take the global width factor.
  self.kpair.allocate(nid, nid);
  for (int isp = 1; isp <= nid; ++isp)
    for (int jsp = 1; jsp <= nid; ++jsp) {
      const int zi = element(isp), zj = element(jsp);
      // Both elements must lie in the table. A pair of 104 and 8 fails the test and takes wf, 6.0
      // by default, instead of reading beyond the tabulated range.
      const bool tabulated = zi >= 1 && zi <= 103 && zj >= 1 && zj <= 103;
      self.kpair(isp, jsp) = tabulated ? com::k3_pair(zi, zj) : self.wf;
    }

  self.zeff.allocate(nid);
  self.eta.allocate(nid);
  self.en.allocate(nid);
  self.rcov.allocate(nid);
  self.r4r2.allocate(nid);
  self.ref.allocate(nid);
  for (int isp = 1; isp <= nid; ++isp) {
    const int z = element(isp);
    self.rcov(isp) = ondal_data_covrad::get_covalent_rad_num(z);
    self.en(isp) = ondal_data_en::get_electronegativity_num(z);
    self.zeff(isp) = ondal_data_zeff::get_effective_charge_num(z);
    self.eta(isp) = ondal_data_hardness::get_hardness_num(z);
    self.r4r2(isp) = ondal_data_r4r2::get_r4r2_val_num(z);
    self.ref(isp) = ondal_reference::get_nref_num(z);
    // The common column length of the reference arrays. A species with fewer references leaves the
    // end of its column unused, so loops over real data stop at ref(isp), not at mref.
    self.mref = std::max(self.mref, self.ref(isp));
  }

  const int mref = self.mref;
  self.ngw.allocate(mref, nid);
  self.cn.allocate(mref, nid);
  self.q.allocate(mref, nid);
  self.aiw.allocate(23, mref, nid);
  for (int isp = 1; isp <= nid; ++isp) {
    const int z = element(isp);
    // The views alias one species' column inside the model arrays, so the setters write in place.
    // The offsets rely on the first index running fastest: with mref = 5, species 3 starts at 10
    // in cn and at 2 * 23 * 5 = 230 in aiw.
    auto cn_col = vorn::farray_view<double, 1>(self.cn.data() + (isp - 1) * mref, {mref});
    auto ngw_col = vorn::farray_view<int, 1>(self.ngw.data() + (isp - 1) * mref, {mref});
    auto q_col = vorn::farray_view<double, 1>(self.q.data() + (isp - 1) * mref, {mref});
    auto aiw_block = vorn::farray_view<double, 2>(self.aiw.data() + (isp - 1) * 23 * mref, {23, mref});
    ondal_reference::set_refcn_num(cn_col, z);
    ondal_reference::set_refgw_num(ngw_col, z);
    // Charges and polarisabilities must come from the same flavour, so each branch sets both. ga
    // and gc are passed on here only; changing them in a finished model alters neither aiw nor c6.
    if (flavour == d4_ref.quz2) {
      ondal_reference::set_refq_quz2_num(q_col, z);
      ondal_reference::set_refalpha_quz2_num(aiw_block, self.ga, self.gc, z);
    } else if (flavour == d4_ref.vorn) {
      ondal_reference::set_refq_vorn_num(q_col, z);
      ondal_reference::set_refalpha_vorn_num(aiw_block, self.ga, self.gc, z);
    } else {
      ondal_reference::set_refq_eeq_num(q_col, z);
      ondal_reference::set_refalpha_eeq_num(aiw_block, self.ga, self.gc, z);
    }
  }

  // Reference C6: c6(i, j) = 3/pi int alpha_i(iw) alpha_j(iw) dw on the frequency grid.
  self.c6.allocate(mref, mref, nid, nid);
  std::array<double, 23> product{};
  for (int isp = 1; isp <= nid; ++isp)
    for (int jsp = 1; jsp <= isp; ++jsp)
      for (int iref = 1; iref <= self.ref(isp); ++iref)
        for (int jref = 1; jref <= self.ref(jsp); ++jref) {
          for (int k = 1; k <= 23; ++k) product[k - 1] = self.aiw(k, iref, isp) * self.aiw(k, jref, jsp);
          const double c6v = three_over_pi * trapzd(product);
          self.c6(iref, jref, isp, jsp) = c6v;
          self.c6(jref, iref, jsp, isp) = c6v;
        }
}

void d4_model::weight_references(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 1>& cn_at,
                                 const vorn::farray<double, 1>& q_at, vorn::farray<double, 2>& gwvec,
                                 vorn::farray<double, 2>* gwdcn, vorn::farray<double, 2>* gwdq) const {
  // One derivative array alone is not enough: atom_weights writes both through raw pointers.
  const bool derivatives = gwdcn && gwdq;
  // The caller supplies arrays already sized (mref, nat). Zeroing them covers atoms without
  // references as well as the unused end of each column.
  gwvec.fill(0.0);
  if (derivatives) gwdcn->fill(0.0), gwdq->fill(0.0);
  // At least one element is kept so that the scratch is not empty when no species has references.
  vorn::farray<double, 1> big_d(std::max(mref, 1)), e(std::max(mref, 1)), de(std::max(mref, 1));
  for (int iat = 1; iat <= mol.atom_count; ++iat) {
    const int s = mol.species_index(iat);
    if (ref(s) == 0) continue;
    const int z = mol.species_number(s);
    const charge_factor f(z);
    reference_charge_factors(*this, s, z, big_d.data());
    // The global width wf is used here, not kpair, so these weights hold for every partner of the
    // atom.
    atom_weights(*this, s, cn_at(iat), wf, f.value(q_at(iat)), f.derivative(q_at(iat)), big_d.data(), derivatives,
                 gwvec.ptr(1, iat), derivatives ? gwdcn->ptr(1, iat) : nullptr,
                 derivatives ? gwdq->ptr(1, iat) : nullptr, e.data(), de.data());
  }
}

void d4_model::weight_references_species(const zavo_io_structure::structure_type& mol,
                                         const vorn::farray<double, 1>& cn_at, const vorn::farray<double, 1>& q_at,
                                         vorn::farray<double, 3>& gwvec, vorn::farray<double, 3>* gwdcn,
                                         vorn::farray<double, 3>* gwdq) const {
  const bool derivatives = gwdcn && gwdq;
  const int nat = mol.atom_count, nid = mol.species_count;
  // Returns before the arrays are sized, so without any references the caller's arrays keep their
  // former shape and contents.
  if (mref == 0) return;
  // Every element is written: the references beyond the atom's own count get zero.
  auto shape = [&](vorn::farray<double, 3>& a) {
    // Arrays of the right shape are reused across calls. The old contents need no clearing because
    // the loops below overwrite each element.
    if (!a.has_extents(mref, nat, nid)) a.resize_for_overwrite(mref, nat, nid);
  };
  shape(gwvec);
  if (derivatives) shape(*gwdcn), shape(*gwdq);
  vorn::farray<double, 2> big_d(mref, nid);
  vorn::farray<double, 1> e(mref), de(mref);
  // D depends on the species but not on the atom, so it is computed once per species, ahead of the
  // atom loop.
  for (int s = 1; s <= nid; ++s) reference_charge_factors(*this, s, mol.species_number(s), big_d.ptr(1, s));
  for (int iat = 1; iat <= nat; ++iat) {
    const int s = mol.species_index(iat);
    const charge_factor f(mol.species_number(s));
    const double big_n = f.value(q_at(iat)), dn = f.derivative(q_at(iat));
    // Only the Gaussian width changes with the partner species t; the charge factors of the atom
    // are computed once outside this loop.
    for (int t = 1; t <= nid; ++t) {
      atom_weights(*this, s, cn_at(iat), kpair(s, t), big_n, dn, big_d.ptr(1, s), derivatives, gwvec.ptr(1, iat, t),
                   derivatives ? gwdcn->ptr(1, iat, t) : nullptr, derivatives ? gwdq->ptr(1, iat, t) : nullptr,
                   e.data(), de.data());
      for (int iref = ref(s) + 1; iref <= mref; ++iref) {
        gwvec(iref, iat, t) = 0.0;
        if (derivatives) (*gwdcn)(iref, iat, t) = (*gwdq)(iref, iat, t) = 0.0;
      }
    }
  }
}

void d4_model::weight_references_pair(const zavo_io_structure::structure_type& mol,
                                      const vorn::farray<double, 1>& cn_at, const vorn::farray<double, 1>& q_at,
                                      vorn::farray<double, 3>& gwvec, vorn::farray<double, 3>* gwdcn,
                                      vorn::farray<double, 3>* gwdq) const {
  const bool derivatives = gwdcn && gwdq;
  const int nat = mol.atom_count;
  if (mref == 0) return;
  // The weights of atom A towards B depend on B only through the width kpair(sA, sB): evaluate
  // them once per atom and partner species, then copy them to every partner of that species, pair
  // column by pair column in storage order.
  vorn::farray<double, 3> w, wdcn, wdq;
  // Unlike the local species arrays, gwvec and the derivative arrays are not resized in this
  // method: they must arrive with shape (mref, nat, nat).
  weight_references_species(mol, cn_at, q_at, w, derivatives ? &wdcn : nullptr, derivatives ? &wdq : nullptr);
  for (int jat = 1; jat <= nat; ++jat) {
    const int t = mol.species_index(jat);
    for (int iat = 1; iat <= nat; ++iat) {
      for (int iref = 1; iref <= mref; ++iref) gwvec(iref, iat, jat) = w(iref, iat, t);
      if (derivatives)
        for (int iref = 1; iref <= mref; ++iref) {
          (*gwdcn)(iref, iat, jat) = wdcn(iref, iat, t);
          (*gwdq)(iref, iat, jat) = wdq(iref, iat, t);
        }
    }
  }
}

void d4_model::get_atomic_c6(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& gwvec,
                             const vorn::farray<double, 2>* gwdcn, const vorn::farray<double, 2>* gwdq,
                             vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn,
                             vorn::farray<double, 2>* dc6dq) const {
  auto per_atom = [](const vorn::farray<double, 2>* w) {
    // Ignores the partner index, since per-atom weights are the same towards every partner. The
    // wrapped pointer may be null for the derivatives; contract_c6 calls those accessors only when
    // both arrays were given.
    return [w](int a, int i, int) { return (*w)(a, i); };
  };
  contract_c6(mol, per_atom(&gwvec), gwdcn && gwdq, per_atom(gwdcn), per_atom(gwdq), c6_at, dc6dcn, dc6dq);
}

void d4_model::get_atomic_c6_pair(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 3>& gwvec,
                                  const vorn::farray<double, 3>* gwdcn, const vorn::farray<double, 3>* gwdq,
                                  vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn,
                                  vorn::farray<double, 2>* dc6dq) const {
  auto per_pair = [](const vorn::farray<double, 3>* w) {
    return [w](int a, int i, int j) { return (*w)(a, i, j); };
  };
  contract_c6(mol, per_pair(&gwvec), gwdcn && gwdq, per_pair(gwdcn), per_pair(gwdq), c6_at, dc6dcn, dc6dq);
}

void d4_model::get_atomic_c6_species(const zavo_io_structure::structure_type& mol,
                                     const vorn::farray<double, 3>& gwvec, const vorn::farray<double, 3>* gwdcn,
                                     const vorn::farray<double, 3>* gwdq, vorn::farray<double, 2>& c6_at,
                                     vorn::farray<double, 2>* dc6dcn, vorn::farray<double, 2>* dc6dq) const {
  auto per_species = [&mol](const vorn::farray<double, 3>* w) {
    // Maps partner atom j to its species, so contract_c6 sees pair weights without an (mref, nat,
    // nat) array having to be stored.
    return [w, &mol](int a, int i, int j) { return (*w)(a, i, mol.species_index(j)); };
  };
  contract_c6(mol, per_species(&gwvec), gwdcn && gwdq, per_species(gwdcn), per_species(gwdq), c6_at, dc6dcn, dc6dq);
}

// Taking the weights as callables lets one loop serve three storage layouts. The template is
// private and used only in this source file, so its definition need not be in the header.
template <class W, class Wcn, class Wq>
void d4_model::contract_c6(const zavo_io_structure::structure_type& mol, W w, bool weight_derivatives, Wcn wcn, Wq wq,
                           vorn::farray<double, 2>& c6_at, vorn::farray<double, 2>* dc6dcn,
                           vorn::farray<double, 2>* dc6dq) const {
  // C6(i, j) = sum_ab w_a(i; j) w_b(j; i) c6(a, b, s_i, s_j), with w(a, i, j) the weight of
  // reference a of atom i towards partner j; derivatives by cn(i), q(i) through w(i; j).
  const bool derivatives = weight_derivatives && dc6dcn && dc6dq;
  c6_at.fill(0.0);
  if (derivatives) dc6dcn->fill(0.0), dc6dq->fill(0.0);
  for (int i = 1; i <= mol.atom_count; ++i) {
    const int s = mol.species_index(i);
    // Each atom pair is visited once and yields the derivatives for both of its atoms: dci and dqi
    // belong to atom i, dcj and dqj to atom j.
    for (int j = 1; j <= i; ++j) {
      const int t = mol.species_index(j);
      double c = 0, dci = 0, dcj = 0, dqi = 0, dqj = 0;
      for (int a = 1; a <= ref(s); ++a)
        for (int b = 1; b <= ref(t); ++b) {
          const double r = c6(a, b, s, t);
          // The partner indices are swapped in the second factor: atom i is weighted towards j,
          // and atom j towards i. With 5 and 7 references this sums 35 terms.
          c += w(a, i, j) * w(b, j, i) * r;
          if (derivatives) {
            dci += wcn(a, i, j) * w(b, j, i) * r;
            dcj += w(a, i, j) * wcn(b, j, i) * r;
            dqi += wq(a, i, j) * w(b, j, i) * r;
            dqj += w(a, i, j) * wq(b, j, i) * r;
          }
        }
      c6_at(i, j) = c6_at(j, i) = c;
      // The derivative matrices are not symmetric: the row index names the atom whose coordination
      // number or charge is varied. For i = j both assignments hit the same element, which then
      // holds the derivative with only one of the two weight factors varied.
      if (derivatives) {
        (*dc6dcn)(i, j) = dci, (*dc6dcn)(j, i) = dcj;
        (*dc6dq)(i, j) = dqi, (*dc6dq)(j, i) = dqj;
      }
    }
  }
}

void d4_model::get_polarizibilities(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& gwvec,
                                    const vorn::farray<double, 2>* gwdcn, const vorn::farray<double, 2>* gwdq,
                                    vorn::farray<double, 1>& alpha, vorn::farray<double, 1>* dadcn,
                                    vorn::farray<double, 1>* dadq) const {
  const bool derivatives = gwdcn && gwdq && dadcn && dadq;
  alpha.fill(0.0);
  if (derivatives) dadcn->fill(0.0), dadq->fill(0.0);
  for (int i = 1; i <= mol.atom_count; ++i) {
    const int s = mol.species_index(i);
    for (int a = 1; a <= ref(s); ++a) {
      // Linear in the weights, so the derivatives below use the same sum with the weight
      // derivatives in place of the weights. Only per-atom weights fit here, as no partner is
      // involved.
      alpha(i) += gwvec(a, i) * aiw(1, a, s);
      if (derivatives) {
        (*dadcn)(i) += (*gwdcn)(a, i) * aiw(1, a, s);
        (*dadq)(i) += (*gwdq)(a, i) * aiw(1, a, s);
      }
    }
  }
}

// The single-Gaussian case, g = 1, of the sum in atom_weights, before normalisation.
double weight_cn(double wf, double cn, double cnref) { return std::exp(-wf * (cn - cnref) * (cn - cnref)); }

double new_zeta(double p1, double p2, double p3, double p4, double qref, double q) {
  return ondal_reference::new_zeta(p1, p2, p3, p4, qref, q);
}

double new_dzeta(double p1, double p2, double p3, double p4, double qref, double q) {
  // Derivative by q of N(q)/N(qref): only the numerator depends on q, so the denominator stays a
  // constant divisor.
  return p2 * p3 / std::pow(std::cosh(p3 * q + p4), 2) / (p1 + p2 * std::tanh(p3 * qref + p4));
}

// The comparison catches both infinities; NaN needs its own test because every ordered comparison
// with it is false.
bool is_exceptional(double x) { return std::isnan(x) || std::abs(x) > std::numeric_limits<double>::max(); }

double zeta(double a, double c, double qref, double qmod) { return ondal_reference::zeta(a, c, qref, qmod); }

double dzeta(double a, double c, double qref, double qmod) {
  if (qmod < 0.0) return 0.0;
  // Chain rule, where qref / qmod^2 is the derivative of 1 - qref / qmod. With a = 3, c = 2 and
  // qref = qmod = 2 the exponential is 1 and the result is -6 * 2 / 4 = -3 times zeta.
  return -a * c * std::exp(c * (1.0 - qref / qmod)) * zeta(a, c, qref, qmod) * qref / (qmod * qmod);
}

}  // namespace ondal_model
