// The diatomic-scaled overlap and the bond-frame scaling of whole AO matrices.
#include "integrals/sint_diat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas.hpp"
#include "integrals/build_integrals.hpp"
#include "integrals/diat_trafo.hpp"
#include "integrals/integral_trafo.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

namespace {

constexpr double overlap_cut = 20.0;      // primitive-pair cut-off of these overlaps
constexpr double pair_cut_r2 = 1600.0;    // atom pairs beyond 40 Bohr are left out, Bohr^2
constexpr double delta_factor = 5.0;

// Slot offset of each shell of an element in the 16-slot pair block (sum of 2l + 1 over the
// earlier shells). A basis whose shells do not fit the s, p, d, f slots would write past the block.
void slot_offsets(int z, int off[5]) {
  off[0] = 0;
  for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
    off[k] = off[k - 1] + 2 * bascom::bas_lsh(k, z) + 1;
    if (off[k] > 16)
      stop("the shells of element " + std::to_string(z) + " do not fit the s, p, d, f slots of the bond frame");
  }
}

// Spherical overlap block of shell ka of atom i with shell kb of atom j: element (b, a) at
// blk[b + 10 a], 0-based; the coefficients of atom i's primitives from cnt_i, of j's from cnt_j.
void overlap_block(int i, int ka, int j, int kb, double blk[100], const farray<double, 1>& cnt_i = bascom::prim_cnt,
                   const farray<double, 1>& cnt_j = bascom::prim_cnt) {
  static const double origin[3] = {0.0, 0.0, 0.0};
  const int za = bascom::at(i), zb = bascom::at(j);
  const int la = bascom::bas_lsh(ka, za), lb = bascom::bas_lsh(kb, zb);
  const jov_intgrad::prim_basis bi{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, cnt_i};
  const jov_intgrad::prim_basis bj{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, cnt_j};
  jov_intgrad::cart_blocks c;
  jov_intgrad::shell_pair_blocks({bascom::caoshell(ka, i), la, (la + 1) * (la + 2) / 2, &bascom::xyz(1, i)},
                                 {bascom::caoshell(kb, j), lb, (lb + 1) * (lb + 2) / 2, &bascom::xyz(1, j)}, origin,
                                 overlap_cut, bi, bj, false, c);
  lumeno_integral_trafo::transform_block(lb, la, c.s, 10, blk, 10);
}

// The pair factors of the diatomic-scaled overlap of the core Hamiltonian.
void sintm_factors(int za, int zb, double& ksig, double& kpi, double& kdel) {
  ksig = 2.0 / (1.0 / parcom::zr3_h0k(1, za) + 1.0 / parcom::zr3_h0k(1, zb));
  kpi = 2.0 / (1.0 / parcom::zr3_h0k(2, za) + 1.0 / parcom::zr3_h0k(2, zb));
  kdel = delta_factor;
}

// The atom's AO count.
int ao_count(int z) {
  int m = 0;
  for (int k = 1; k <= bascom::bas_nsh(z); ++k) m += 2 * bascom::bas_lsh(k, z) + 1;
  return m;
}

// The kept blocks (see kept_pair_blocks) when they serve the present primitives of modbas(1), with
// the atoms' coefficient charges and which atoms stand where they stood at their making.
struct kept_view {
  const jov_intgrad::kept_pair_blocks* kept = nullptr;
  std::vector<char> unmoved;
  farray<double, 1> charge;
};

kept_view kept_scaled_blocks() {
  kept_view v;
  v.kept = kept_scaled_overlaps();
  if (!v.kept || static_cast<int>(v.kept->at.size()) != bascom::n) return {};
  v.charge.allocate(bascom::n);
  for (int i = 1; i <= bascom::n; ++i) {
    if (v.kept->at[static_cast<std::size_t>(i - 1)] != bascom::at(i)) return {};
    v.charge(i) = coefficient_charge(1, i);
  }
  const jov_intgrad::prim_basis prims{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  if (!jov_intgrad::parts_fit(v.kept->scaled_fixed, v.kept->scaled_per_charge, v.kept->scaled_atom, v.kept->scaled_exps,
                              prims, v.charge))
    return {};
  v.unmoved = jov_intgrad::unmoved_atoms(*v.kept, bascom::n, bascom::xyz);
  return v;
}

// Calls f(i, j, oa, ob) for every pair of atoms i < j that both have shells, with the slot
// offsets oa and ob of their shells in the pair block.
template <class F>
void each_atom_pair(F f) {
  for (int i = 1; i < bascom::n; ++i) {
    int oa[5];
    slot_offsets(bascom::at(i), oa);
    for (int j = i + 1; j <= bascom::n; ++j) {
      if (bascom::bas_nsh(bascom::at(i)) < 1 || bascom::bas_nsh(bascom::at(j)) < 1) continue;  // no AOs, no block
      int ob[5];
      slot_offsets(bascom::at(j), ob);
      f(i, j, oa, ob);
    }
  }
}

// Turns the pair block of atoms i < j (distance r) into their bond frame, scales it and turns it back.
void scale_in_bond_frame(int i, int j, double r, farray<double, 2>& pair, double ksig, double kpi, double kdel,
                         std::optional<double> ksigpi = std::nullopt, std::optional<double> kpidel = std::nullopt) {
  const double vec[3] = {bascom::xyz(1, j) - bascom::xyz(1, i), bascom::xyz(2, j) - bascom::xyz(2, i),
                         bascom::xyz(3, j) - bascom::xyz(3, i)};
  double evec[3];
  lumeno_integral_diat_trafo::relvec(vec, r, evec);
  const int maxl = std::max(bascom::bas_nsh(bascom::at(i)), bascom::bas_nsh(bascom::at(j))) - 1;
  lumeno_integral_diat_trafo::diat_trafo(pair, evec, ksig, kpi, kdel, maxl, ksigpi, kpidel);
}

// The diatomic-scaled overlap with the pair factors given by `factors(za, zb, ksig, kpi, kdel)`.
template <class Factors>
void scaled_overlap(farray<double, 1>& sdiat, Factors factors, const kept_view* kept = nullptr) {
  const int n = bascom::n;
  const int nao = bascom::nsao;
  for (vorn::index_t k = 1; k <= packed_size(nao); ++k) sdiat(k) = 0.0;
  if (n < 1) return;
  // Normalisation of every AO in the current primitives.
  farray<double, 1> fac(bascom::ndim);
  double blk[100];
  for (int i = 1; i <= n; ++i) {
    const int z = bascom::at(i);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
      overlap_block(i, k, i, k, blk);
      for (int m = 0; m < 2 * bascom::bas_lsh(k, z) + 1; ++m)
        fac(bascom::aoshell(k, i) + m + 1) = 1.0 / std::sqrt(blk[m + 10 * m]);
    }
  }
  // The most diffuse primitive of each atom: a pair beyond the primitive-pair cut-off even for those
  // has a zero block, which stays zero in the bond frame.
  const jov_intgrad::prim_basis basis{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  const std::vector<double> diffuse =
      jov_intgrad::smallest_exponents(basis, n, bascom::at, bascom::bas_nsh, bascom::bas_lsh, bascom::caoshell);
  farray<double, 2> pair(16, 16);
  each_atom_pair([&](int i, int j, const int* oa, const int* ob) {
    const int za = bascom::at(i), zb = bascom::at(j);
    if (kept && kept->kept && kept->unmoved[static_cast<std::size_t>(i)] && kept->unmoved[static_cast<std::size_t>(j)]) {
      // The kept parts combined with the atoms' charges, then normalised.
      std::int64_t k = kept->kept->scaled_start[static_cast<std::size_t>(jov_intgrad::atom_pair_index(j, i))];
      if (k < 0) return;
      const int na = ao_count(za), nb = ao_count(zb), size = na * nb;
      const double qi = kept->charge(i), qj = kept->charge(j);
      const bool ci = kept->kept->scaled_charged[static_cast<std::size_t>(i)];
      const bool cj = kept->kept->scaled_charged[static_cast<std::size_t>(j)];
      const double* part[4] = {kept->kept->scaled_values.data() + k, nullptr, nullptr, nullptr};
      int next = size;
      if (ci) part[1] = part[0] + next, next += size;
      if (cj) part[2] = part[0] + next, next += size;
      if (ci && cj) part[3] = part[0] + next;
      const double weight[4] = {1.0, qi, qj, qi * qj};
      const int fi = bascom::aostart(i), fj = bascom::aostart(j);
      for (int a = 0; a < na; ++a)
        for (int b = 0; b < nb; ++b) {
          const double x = jov_intgrad::combined_parts(part, weight, static_cast<std::size_t>(a * nb + b));
          sdiat(lin(fj + b, fi + a)) = x * fac(fi + a) * fac(fj + b);
        }
      return;
    }
    const double r = bascom::rab(lin(i, j));
    if (r * r > pair_cut_r2) return;
    if (jov_intgrad::beyond_pair_cut(diffuse[i], diffuse[j], &bascom::xyz(1, i), &bascom::xyz(1, j), overlap_cut)) return;
    double ksig, kpi, kdel;
    factors(za, zb, ksig, kpi, kdel);
    pair.fill(0.0);
    for (int ka = 1; ka <= bascom::bas_nsh(za); ++ka)
      for (int kb = 1; kb <= bascom::bas_nsh(zb); ++kb) {
        overlap_block(i, ka, j, kb, blk);
        const int na = 2 * bascom::bas_lsh(ka, za) + 1, nb = 2 * bascom::bas_lsh(kb, zb) + 1;
        for (int a = 1; a <= na; ++a)
          for (int b = 1; b <= nb; ++b)
            pair(ob[kb - 1] + b, oa[ka - 1] + a) = blk[(b - 1) + 10 * (a - 1)] * fac(bascom::aoshell(ka, i) + a) *
                                                   fac(bascom::aoshell(kb, j) + b);
      }
    scale_in_bond_frame(i, j, r, pair, ksig, kpi, kdel);
    // The AOs of atom j come after those of atom i: these are lower-triangle elements.
    for (int ka = 1; ka <= bascom::bas_nsh(za); ++ka)
      for (int kb = 1; kb <= bascom::bas_nsh(zb); ++kb) {
        const int na = 2 * bascom::bas_lsh(ka, za) + 1, nb = 2 * bascom::bas_lsh(kb, zb) + 1;
        for (int a = 1; a <= na; ++a)
          for (int b = 1; b <= nb; ++b)
            sdiat(lin(bascom::aoshell(kb, j) + b, bascom::aoshell(ka, i) + a)) = pair(ob[kb - 1] + b, oa[ka - 1] + a);
      }
  });
  for (int p = 1; p <= nao; ++p) sdiat(lin(p, p)) = 1.0;
}

}  // namespace

void sintm_diat(const farray<double, 1>& cn, farray<double, 1>& sdiat) {
  (void)cn;
  const kept_view kept = kept_scaled_blocks();
  scaled_overlap(sdiat, sintm_factors, &kept);
}

bool keep_scaled_overlap(jov_intgrad::kept_pair_blocks& kept, std::int64_t limit) {
  kept.scaled_start.clear(), kept.scaled_values.clear();
  const int n = bascom::n;
  if (n < 2) return false;
  modbas(1);
  struct back_to_ordinary {
    ~back_to_ordinary() { modbas(0); }
  } restore;
  coefficient_parts(1, kept.scaled_fixed, kept.scaled_per_charge, kept.scaled_atom);
  kept.scaled_exps.assign(bascom::prim_exp.begin(), bascom::prim_exp.begin() + kept.scaled_fixed.size());
  kept.scaled_charged.assign(static_cast<std::size_t>(n) + 1, 0);
  for (vorn::index_t p = 1; p <= kept.scaled_per_charge.size(); ++p)
    if (kept.scaled_per_charge(p) != 0.0) kept.scaled_charged[static_cast<std::size_t>(kept.scaled_atom(p))] = 1;
  // The pairs with a block (as scaled_overlap finds them) and the room their parts take.
  const jov_intgrad::prim_basis basis{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  const std::vector<double> diffuse =
      jov_intgrad::smallest_exponents(basis, n, bascom::at, bascom::bas_nsh, bascom::bas_lsh, bascom::caoshell);
  std::vector<std::int64_t> start(static_cast<std::size_t>(jov_intgrad::atom_pair_index(n + 1, n)), -1);
  std::int64_t total = 0;
  auto parts = [&](int i, int j) {
    return 1 + kept.scaled_charged[static_cast<std::size_t>(i)] + kept.scaled_charged[static_cast<std::size_t>(j)] +
           (kept.scaled_charged[static_cast<std::size_t>(i)] && kept.scaled_charged[static_cast<std::size_t>(j)]);
  };
  each_atom_pair([&](int i, int j, const int*, const int*) {
    const double r = bascom::rab(lin(i, j));
    if (r * r > pair_cut_r2) return;
    if (jov_intgrad::beyond_pair_cut(diffuse[i], diffuse[j], &bascom::xyz(1, i), &bascom::xyz(1, j), overlap_cut)) return;
    start[static_cast<std::size_t>(jov_intgrad::atom_pair_index(j, i))] = total;
    total += parts(i, j) * ao_count(bascom::at(i)) * ao_count(bascom::at(j));
  });
  if (total * static_cast<std::int64_t>(sizeof(double)) > limit) return false;
  std::vector<double> values(static_cast<std::size_t>(total));
  farray<double, 2> pair(16, 16);
  double blk[100];
  each_atom_pair([&](int i, int j, const int* oa, const int* ob) {
    std::int64_t k = start[static_cast<std::size_t>(jov_intgrad::atom_pair_index(j, i))];
    if (k < 0) return;
    const int za = bascom::at(i), zb = bascom::at(j), na = ao_count(za), nb = ao_count(zb);
    double ksig, kpi, kdel;
    sintm_factors(za, zb, ksig, kpi, kdel);
    for (int v = 0; v < 4; ++v) {
      const bool on_i = v & 1, on_j = v & 2;
      if ((on_i && !kept.scaled_charged[static_cast<std::size_t>(i)]) ||
          (on_j && !kept.scaled_charged[static_cast<std::size_t>(j)]))
        continue;
      pair.fill(0.0);
      for (int ka = 1; ka <= bascom::bas_nsh(za); ++ka)
        for (int kb = 1; kb <= bascom::bas_nsh(zb); ++kb) {
          overlap_block(i, ka, j, kb, blk, on_i ? kept.scaled_per_charge : kept.scaled_fixed,
                        on_j ? kept.scaled_per_charge : kept.scaled_fixed);
          const int la = 2 * bascom::bas_lsh(ka, za) + 1, lb = 2 * bascom::bas_lsh(kb, zb) + 1;
          for (int a = 1; a <= la; ++a)
            for (int b = 1; b <= lb; ++b) pair(ob[kb - 1] + b, oa[ka - 1] + a) = blk[(b - 1) + 10 * (a - 1)];
        }
      scale_in_bond_frame(i, j, bascom::rab(lin(i, j)), pair, ksig, kpi, kdel);
      for (int a = 1; a <= na; ++a)
        for (int b = 1; b <= nb; ++b) values[static_cast<std::size_t>(k + (a - 1) * nb + (b - 1))] = pair(b, a);
      k += na * nb;
    }
  });
  kept.scaled_start = std::move(start);
  kept.scaled_values = std::move(values);
  return true;
}

void sintm2_diat(farray<double, 1>& sdiat) {
  scaled_overlap(sdiat, [](int, int, double& ksig, double& kpi, double& kdel) {
    ksig = parcom::zr3_glob(parcom::glob::kll_p);
    kpi = 1.0;
    kdel = 1.0;
  });
}

void diat_scale_matrix(farray_view<const double, 2> a, double ksig, double kpi, double kdel, farray_view<double, 2> b,
                       double ksigpi, double kpidel) {
  const int n = bascom::n;
  farray<double, 2> pair(16, 16);
  each_atom_pair([&](int i, int j, const int* oa, const int* ob) {
    const int za = bascom::at(i), zb = bascom::at(j);
    pair.fill(0.0);
    for (int ka = 1; ka <= bascom::bas_nsh(za); ++ka)
      for (int kb = 1; kb <= bascom::bas_nsh(zb); ++kb)
        for (int x = 1; x <= 2 * bascom::bas_lsh(ka, za) + 1; ++x)
          for (int y = 1; y <= 2 * bascom::bas_lsh(kb, zb) + 1; ++y)
            pair(oa[ka - 1] + x, ob[kb - 1] + y) = a(bascom::aoshell(ka, i) + x, bascom::aoshell(kb, j) + y);
    scale_in_bond_frame(i, j, bascom::rab(lin(i, j)), pair, ksig, kpi, kdel, ksigpi, kpidel);
    for (int ka = 1; ka <= bascom::bas_nsh(za); ++ka)
      for (int kb = 1; kb <= bascom::bas_nsh(zb); ++kb)
        for (int x = 1; x <= 2 * bascom::bas_lsh(ka, za) + 1; ++x)
          for (int y = 1; y <= 2 * bascom::bas_lsh(kb, zb) + 1; ++y) {
            const int p = bascom::aoshell(ka, i) + x, q = bascom::aoshell(kb, j) + y;
            b(p, q) = b(q, p) = pair(oa[ka - 1] + x, ob[kb - 1] + y);
          }
  });
  for (int i = 1; i <= n; ++i) {
    const int z = bascom::at(i);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k)
      for (int k2 = 1; k2 <= bascom::bas_nsh(z); ++k2)
        for (int x = 1; x <= 2 * bascom::bas_lsh(k, z) + 1; ++x)
          for (int y = 1; y <= 2 * bascom::bas_lsh(k2, z) + 1; ++y) {
            const int p = bascom::aoshell(k2, i) + y, q = bascom::aoshell(k, i) + x;
            b(p, q) = a(p, q);
          }
  }
}

}  // namespace vorn
