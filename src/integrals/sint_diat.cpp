// The diatomic-scaled overlap and the bond-frame scaling of whole AO matrices.
#include "integrals/sint_diat.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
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

// Normalised spherical overlap block of shell ka of atom i with shell kb of atom j: element
// (b, a) at blk[b + 10 a], 0-based.
void overlap_block(int i, int ka, int j, int kb, double blk[100]) {
  static const double origin[3] = {0.0, 0.0, 0.0};
  const int za = bascom::at(i), zb = bascom::at(j);
  const int la = bascom::bas_lsh(ka, za), lb = bascom::bas_lsh(kb, zb);
  const jov_intgrad::prim_basis basis{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  jov_intgrad::cart_blocks c;
  jov_intgrad::shell_pair_blocks({bascom::caoshell(ka, i), la, (la + 1) * (la + 2) / 2, &bascom::xyz(1, i)},
                                 {bascom::caoshell(kb, j), lb, (lb + 1) * (lb + 2) / 2, &bascom::xyz(1, j)}, origin,
                                 overlap_cut, basis, basis, false, c);
  lumeno_integral_trafo::transform_block(lb, la, c.s, 10, blk, 10);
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
void scaled_overlap(farray<double, 1>& sdiat, Factors factors) {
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
  scaled_overlap(sdiat, [](int za, int zb, double& ksig, double& kpi, double& kdel) {
    ksig = 2.0 / (1.0 / parcom::zr3_h0k(1, za) + 1.0 / parcom::zr3_h0k(1, zb));
    kpi = 2.0 / (1.0 / parcom::zr3_h0k(2, za) + 1.0 / parcom::zr3_h0k(2, zb));
    kdel = delta_factor;
  });
}

void sintm2_diat(farray<double, 1>& sdiat) {
  scaled_overlap(sdiat, [](int, int, double& ksig, double& kpi, double& kdel) {
    ksig = parcom::zr3_glob(2);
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
