// The projector basis (ebas) and the projector potential.
#include "integrals/ebas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas0.hpp"
#include "integrals/build_integrals.hpp"
#include "integrals/ebascom.hpp"
#include "integrals/intcom.hpp"
#include "integrals/integral_trafo.hpp"
#include "integrals/intgrad.hpp"

namespace vorn {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double overlap_cut = 20.0;    // primitive-pair cut-off of the projector overlaps
constexpr double pair_cut_r2 = 1600.0;  // AO atom and projector atom farther than 40 Bohr: no overlap

}  // namespace

void set_acp_prim(int k, double alpha, double& c) {
  const int l = k - 1;
  // c = (2 alpha/pi)^(3/4) (4 alpha)^(l/2) / sqrt((2l - 1)!!)
  c = std::pow(2.0 * alpha / pi, 0.75) * std::pow(4.0 * alpha, 0.5 * l) / std::sqrt(dex2(2 * l - 1));
}

void setupcbas0() {
  for (int z = 1; z <= 103; ++z) {
    ebascom::cbas_nsh(z) = 3;
    ebascom::cbas_lsh(1, z) = 0, ebascom::cbas_lsh(2, z) = 1, ebascom::cbas_lsh(3, z) = 2, ebascom::cbas_lsh(4, z) = 0;
    if (std::abs(parcom::zr3_acp(1, 4, z)) > 1e-6 && parcom::zr3_acp(2, 4, z) > 0.001) {
      ebascom::cbas_nsh(z) = 4;
      ebascom::cbas_lsh(4, z) = 3;
    }
  }
  // Every atom carries projector shells: corelist(k) = k.
  const int n = bascom::n;
  ebascom::cnsao = ebascom::cncao = ebascom::cnpr = 0;
  for (int k = 1; k <= n; ++k) {
    const int z = bascom::at(k);
    for (int ish = 1; ish <= ebascom::cbas_nsh(z); ++ish) {
      const int l = ebascom::cbas_lsh(ish, z);
      ebascom::cnsao += 2 * l + 1, ebascom::cncao += cartesian_count(l), ebascom::cnpr += cartesian_count(l);
    }
  }
  ebascom::allocate(n, ebascom::cncao, ebascom::cnpr);
  ebascom::ncorelist = n;
  for (int k = 1; k <= n; ++k) ebascom::corelist(k) = k;
}

void setupcbas() {
  ebascom::cnsao = ebascom::cncao = ebascom::cnpr = 0;
  int cart = 0, sph = 0;
  for (int k = 1; k <= ebascom::ncorelist; ++k) {
    const int i = ebascom::corelist(k);
    const int z = bascom::at(i);
    for (int ish = 1; ish <= ebascom::cbas_nsh(z); ++ish) {
      const int l = ebascom::cbas_lsh(ish, z);
      ebascom::caoshellc(ish, i) = cart, ebascom::aoshellc(ish, i) = sph;
      cart += cartesian_count(l), sph += 2 * l + 1;
      ebascom::cnsao += 2 * l + 1;
      const double alpha = parcom::zr3_acp(2, ish, z);
      double c = 0.0;
      set_acp_prim(l + 1, alpha, c);
      for (int j = 1; j <= cartesian_count(l); ++j) {
        ebascom::cprim_npr(ebascom::cncao + j) = 1;
        ebascom::cprim_exp(ebascom::cnpr + j) = alpha;
        ebascom::cprim_cnt(ebascom::cnpr + j) = (l == 2 && j >= 4) ? c * std::sqrt(3.0) : c;
      }
      ebascom::cncao += cartesian_count(l), ebascom::cnpr += cartesian_count(l);
    }
  }
  int off = 0;
  for (int k = 1; k <= ebascom::cncao; ++k) ebascom::cprim_count(k) = off, off += ebascom::cprim_npr(k);
  print("acpsao ", ebascom::cnsao);
}

namespace {

// Whether atoms ia and ib lie within the cut-off of the projector overlaps.
bool within_reach(int ia, int ib) {
  const double r = bascom::rab(lin(ia, ib));
  return r * r <= pair_cut_r2;
}

// The most diffuse primitive of each atom: of its AOs (ao) and of its projector functions (pr).
struct diffuse_exponents {
  std::vector<double> ao, pr;
};

diffuse_exponents smallest_exponents() {
  const jov_intgrad::prim_basis ao{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  const jov_intgrad::prim_basis pr{ebascom::cprim_npr, ebascom::cprim_count, ebascom::cprim_exp, ebascom::cprim_cnt};
  return {jov_intgrad::smallest_exponents(ao, bascom::n, bascom::at, bascom::bas_nsh, bascom::bas_lsh, bascom::caoshell),
          jov_intgrad::smallest_exponents(pr, bascom::n, bascom::at, ebascom::cbas_nsh, ebascom::cbas_lsh,
                                          ebascom::caoshellc)};
}

// Whether some primitive pair of atom ia's AOs and atom ib's projector functions passes the
// primitive-pair cut-off of the overlaps; atoms with none have only zero overlaps and are left out.
bool overlaps_reach(const diffuse_exponents& d, int ia, int ib) {
  return within_reach(ia, ib) &&
         !jov_intgrad::beyond_pair_cut(d.ao[ia], d.pr[ib], &bascom::xyz(1, ia), &bascom::xyz(1, ib), overlap_cut);
}

// The overlaps of projector shell jsh of atom ib with AO shell ish of atom ia (coefficients cnt),
// spherical, before the AOs' normalisation: sph[(jj - 1) + 10 (ii - 1)] for AO ii and projector
// function jj of the shells.
void shell_overlaps(int ia, int ish, int ib, int jsh, const farray<double, 1>& cnt, double* sph) {
  static const double origin[3] = {0.0, 0.0, 0.0};
  const jov_intgrad::prim_basis ao{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, cnt};
  const jov_intgrad::prim_basis pr{ebascom::cprim_npr, ebascom::cprim_count, ebascom::cprim_exp, ebascom::cprim_cnt};
  jov_intgrad::cart_blocks c;
  const int la = bascom::bas_lsh(ish, bascom::at(ia)), lb = ebascom::cbas_lsh(jsh, bascom::at(ib));
  jov_intgrad::shell_pair_blocks({bascom::caoshell(ish, ia), la, cartesian_count(la), &bascom::xyz(1, ia)},
                                 {ebascom::caoshellc(jsh, ib), lb, cartesian_count(lb), &bascom::xyz(1, ib)}, origin,
                                 overlap_cut, ao, pr, false, c);
  lumeno_integral_trafo::transform_block(lb, la, c.s, 10, sph, 10);
}

// The kept overlaps (see kept_pair_blocks) that serve the present basis and charges, with the
// atoms that stand where they stood at their making.
struct kept_view {
  const jov_intgrad::kept_pair_blocks* kept = nullptr;
  std::vector<char> unmoved;
};

kept_view kept_overlaps() {
  kept_view v;
  v.kept = kept_projector_overlaps();
  if (!v.kept || !jov_intgrad::kept_basis_fits(*v.kept, jov_intgrad::bascom_basis(), bascom::qeff)) return {};
  v.unmoved = jov_intgrad::unmoved_atoms(*v.kept, bascom::n, bascom::xyz);
  return v;
}

// The overlaps of the projector functions of atom ib with the AOs of atom ia within the cut-off,
// shell pair by shell pair: put(row, mu, value) for every projector function row (1..cnsao) and AO
// mu of the pair; nothing for atoms farther apart than the cut-off. Pairs of atoms that have not
// moved from the geometry of the kept overlaps (when given) take them, combined with the AO atom's
// effective charge.
template <class Put>
void projector_overlaps(int ia, int ib, Put&& put, const kept_view* kept = nullptr) {
  if (!within_reach(ia, ib)) return;
  const bool from_kept = kept && kept->kept && kept->unmoved[static_cast<std::size_t>(ia)] &&
                         kept->unmoved[static_cast<std::size_t>(ib)];
  std::int64_t k = from_kept ? kept->kept->projector_start[static_cast<std::size_t>(ia - 1 + bascom::n * (ib - 1))] : 0;
  if (k < 0) return;
  const double qa = bascom::qeff(ia);
  double sph[100];
  const int za = bascom::at(ia), zb = bascom::at(ib);
  for (int ish = 1; ish <= bascom::bas_nsh(za); ++ish) {
    const int la = bascom::bas_lsh(ish, za);
    for (int jsh = 1; jsh <= ebascom::cbas_nsh(zb); ++jsh) {
      const int lb = ebascom::cbas_lsh(jsh, zb);
      const int na = 2 * la + 1, nb = 2 * lb + 1;
      if (from_kept) {
        const double* fixed = kept->kept->projector_values.data() + k;
        const bool charged = kept->kept->charged[static_cast<std::size_t>(bascom::caoshell(ish, ia))];
        for (int ii = 0; ii < na; ++ii)
          for (int jj = 0; jj < nb; ++jj)
            sph[jj + 10 * ii] = charged ? fixed[ii * nb + jj] + qa * fixed[na * nb + ii * nb + jj] : fixed[ii * nb + jj];
        k += (charged ? 2 : 1) * na * nb;
      } else {
        shell_overlaps(ia, ish, ib, jsh, bascom::prim_cnt, sph);
      }
      for (int ii = 1; ii <= na; ++ii) {
        const int mu = bascom::aoshell(ish, ia) + ii;
        for (int jj = 1; jj <= nb; ++jj)
          put(ebascom::aoshellc(jsh, ib) + jj, mu, sph[(jj - 1) + 10 * (ii - 1)] * intcom::norm(mu));
      }
    }
  }
}

}  // namespace

void csint(int ndim, farray<double, 2>& s) {
  s.allocate(ebascom::cnsao, ndim);
  for (int ia = 1; ia <= bascom::n; ++ia)
    for (int k = 1; k <= ebascom::ncorelist; ++k)
      projector_overlaps(ia, ebascom::corelist(k), [&](int row, int mu, double v) { s(row, mu) = v; });
}

void calcvacp(int ndim, const farray<double, 1>& cn, farray<double, 1>& h) {
  if (ndim < 1 || ebascom::cnsao < 1) return;
  // V = S^T diag(c) S as a sum over projector atoms B of S_B^T diag(c_B) S_B, S_B the overlaps of
  // B's projector functions with the AOs of the atoms within the cut-offs of the atom distance and
  // of the primitive pairs (all others are zero): in a large molecule each atom's projectors reach
  // a small part of the AOs, and the whole S is never stored.
  // c_k = (cn(B) zr3_acpcn(Z) + 1) zr3_acp(1, jsh, Z) for function k of shell jsh.
  std::vector<int> col_of(ndim + 1);  // column of an AO in S_B
  std::vector<int> cols;              // the AOs of S_B's columns
  std::vector<int> near;              // the atoms whose AOs they are
  const diffuse_exponents diffuse = smallest_exponents();
  const kept_view kept = kept_overlaps();
  farray<double, 2> g, b, v;
  for (int kk = 1; kk <= ebascom::ncorelist; ++kk) {
    const int ib = ebascom::corelist(kk);
    const int z = bascom::at(ib);
    const int first = ebascom::aoshellc(1, ib);  // S_B's rows: projector functions first+1 .. first+rows
    int rows = 0;
    for (int jsh = 1; jsh <= ebascom::cbas_nsh(z); ++jsh) rows += 2 * ebascom::cbas_lsh(jsh, z) + 1;
    cols.clear(), near.clear();
    for (int ia = 1; ia <= bascom::n; ++ia) {
      if (!overlaps_reach(diffuse, ia, ib)) continue;
      near.push_back(ia);
      const int za = bascom::at(ia);
      for (int ish = 1; ish <= bascom::bas_nsh(za); ++ish)
        for (int ii = 1; ii <= 2 * bascom::bas_lsh(ish, za) + 1; ++ii) cols.push_back(bascom::aoshell(ish, ia) + ii);
    }
    const int m = static_cast<int>(cols.size());
    if (rows == 0 || m == 0) continue;
    std::sort(cols.begin(), cols.end());
    for (int j = 1; j <= m; ++j) col_of[cols[j - 1]] = j;
    g.allocate(rows, m);
    for (const int ia : near)
      projector_overlaps(ia, ib, [&](int row, int mu, double val) { g(row - first, col_of[mu]) = val; }, &kept);
    // V = G^T diag(c) G = A+^T A+ - A-^T A-, with the rows sqrt(|c_k|) G(k, :) of the functions with
    // c_k > 0 first in b (np of them), the others after them: two symmetric rank-k updates of
    // V's upper triangle, half the work of the general product.
    b.resize_for_overwrite(rows, m), v.resize_for_overwrite(m, m);
    int np = 0, nm = 0, k = 0;
    for (int pass = 0; pass < 2; ++pass) {
      k = 0;
      for (int jsh = 1; jsh <= ebascom::cbas_nsh(z); ++jsh) {
        const double c = (cn(ib) * parcom::zr3_acpcn(z) + 1.0) * parcom::zr3_acp(1, jsh, z);
        for (int mm = 1; mm <= 2 * ebascom::cbas_lsh(jsh, z) + 1; ++mm) {
          ++k;
          // Zero rows are left out; a value that is not a number goes with the negative ones.
          if (pass == 0 ? !(c > 0.0) : (c > 0.0 || c == 0.0)) continue;
          const int r = pass == 0 ? ++np : np + ++nm;
          const double f = std::sqrt(std::fabs(c));
          for (int j = 1; j <= m; ++j) b(r, j) = f * g(k, j);
        }
      }
    }
    if (np + nm == 0) continue;
    const double one = 1.0, minus_one = -1.0, zero = 0.0;
    if (np > 0) dsyrk_("U", "T", &m, &np, &one, b.data(), &rows, &zero, v.data(), &m, 1, 1);
    if (nm > 0) dsyrk_("U", "T", &m, &nm, &minus_one, &b(np + 1, 1), &rows, np > 0 ? &one : &zero, v.data(), &m, 1, 1);
    // The columns are ascending, so cols[j] <= cols[i] for j <= i: each row of V adds to one row of
    // the packed triangle.
    double* hp = h.data();
    for (int i = 1; i <= m; ++i) {
      const std::ptrdiff_t before = lin(cols[i - 1], 1) - 2;  // h(lin(ci, cj)) is hp[before + cj]
      const double* vi = &v(1, i);
      for (int j = 0; j < i; ++j) hp[before + cols[j]] += vi[j];
    }
  }
}

bool keep_projector_overlaps(jov_intgrad::kept_pair_blocks& kept, std::int64_t limit) {
  kept.projector_start.clear(), kept.projector_values.clear();
  const int n = bascom::n;
  if (ebascom::cnsao < 1 || ebascom::ncorelist != n) return false;
  // The room they take, atom pair by atom pair: nothing is kept beyond limit bytes.
  std::vector<std::int64_t> start(static_cast<std::size_t>(n) * n, -1);
  std::int64_t total = 0;
  for (int ib = 1; ib <= n; ++ib)
    for (int ia = 1; ia <= n; ++ia) {
      if (!within_reach(ia, ib)) continue;
      start[static_cast<std::size_t>(ia - 1 + n * (ib - 1))] = total;
      const int za = bascom::at(ia), zb = bascom::at(ib);
      for (int ish = 1; ish <= bascom::bas_nsh(za); ++ish)
        for (int jsh = 1; jsh <= ebascom::cbas_nsh(zb); ++jsh)
          total += (kept.charged[static_cast<std::size_t>(bascom::caoshell(ish, ia))] ? 2 : 1) *
                   (2 * bascom::bas_lsh(ish, za) + 1) * (2 * ebascom::cbas_lsh(jsh, zb) + 1);
    }
  if (total * static_cast<std::int64_t>(sizeof(double)) > limit) return false;
  std::vector<double> values(static_cast<std::size_t>(total));
  double sph[100];
  for (int ib = 1; ib <= n; ++ib)
    for (int ia = 1; ia <= n; ++ia) {
      std::int64_t k = start[static_cast<std::size_t>(ia - 1 + n * (ib - 1))];
      if (k < 0) continue;
      const int za = bascom::at(ia), zb = bascom::at(ib);
      for (int ish = 1; ish <= bascom::bas_nsh(za); ++ish)
        for (int jsh = 1; jsh <= ebascom::cbas_nsh(zb); ++jsh) {
          const int na = 2 * bascom::bas_lsh(ish, za) + 1, nb = 2 * ebascom::cbas_lsh(jsh, zb) + 1;
          const bool charged = kept.charged[static_cast<std::size_t>(bascom::caoshell(ish, ia))];
          for (int part = 0; part < (charged ? 2 : 1); ++part) {
            shell_overlaps(ia, ish, ib, jsh, part == 0 ? kept.fixed : kept.per_charge, sph);
            for (int ii = 0; ii < na; ++ii)
              for (int jj = 0; jj < nb; ++jj) values[static_cast<std::size_t>(k + ii * nb + jj)] = sph[jj + 10 * ii];
            k += na * nb;
          }
        }
    }
  kept.projector_start = std::move(start);
  kept.projector_values = std::move(values);
  return true;
}

}  // namespace vorn
