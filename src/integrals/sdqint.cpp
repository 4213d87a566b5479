// Overlap, dipole and second-moment matrices of the whole molecule over the spherical AO basis,
// about the coordinate origin, renormalised so that every AO has unit self-overlap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/bascom.hpp"
#include "integrals/integral_trafo.hpp"
#include "integrals/intgrad.hpp"
#include "integrals/intgrad_detail.hpp"

namespace jov_intgrad {

namespace {

// Spherical blocks of one shell pair (leading dimension 10), made from the Cartesian ones. s and p
// shells need no transformation: the Cartesian blocks are read as they are.
struct sph_blocks {
  const double* s;
  const double* d[3];
  const double* q[6];
};

// Cartesian-layout blocks read as spherical ones (the layout of both is kj + 10 ki).
sph_blocks spherical_view(const cart_blocks& c) {
  return {c.s, {c.d[0], c.d[1], c.d[2]}, {c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5]}};
}

sph_blocks to_spherical(int lj, int li, const cart_blocks& c, cart_blocks& work) {
  if (lj <= 1 && li <= 1) return spherical_view(c);
  using lumeno_integral_trafo::transform_block;
  transform_block(lj, li, c.s, 10, work.s, 10);
  for (int k = 0; k < 3; ++k) transform_block(lj, li, c.d[k], 10, work.d[k], 10);
  for (int k = 0; k < 6; ++k) transform_block(lj, li, c.q[k], 10, work.q[k], 10);
  return spherical_view(work);
}

// The parts of a shell pair's blocks: part v takes the per-charge coefficients on the first shell
// when bit 0 of v is set, on the second when bit 1 is, the fixed ones otherwise. A part whose
// per-charge coefficients are all zero is zero and not kept.
bool part_present(const kept_pair_blocks& kept, const shell_ref& sa, const shell_ref& sb, int v) {
  return (!(v & 1) || kept.charged[static_cast<std::size_t>(sa.cao)]) &&
         (!(v & 2) || kept.charged[static_cast<std::size_t>(sb.cao)]);
}

// The ten components of the spherical blocks of shells sa and sb from the parts kept from position
// k on, combined with the effective charges qa and qb of their atoms, B0 + qa B1 + qb B2 + qa qb B3:
// put(i, j, v) for function i of sa, j of sb and their ten components v; returns the position after
// the pair's parts.
template <class Put>
std::int64_t combine_kept(const kept_pair_blocks& kept, std::int64_t k, const shell_ref& sa, const shell_ref& sb,
                          double qa, double qb, Put&& put) {
  const int na = 2 * sa.l + 1, nb = 2 * sb.l + 1, size = 10 * na * nb;
  const double* part[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int v = 0; v < 4; ++v)
    if (part_present(kept, sa, sb, v)) part[v] = kept.values.data() + k, k += size;
  const double weight[4] = {1.0, qa, qb, qa * qb};
  for (int i = 0, e = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j, e += 10) {
      double x[10];
      for (int c = 0; c < 10; ++c) x[c] = combined_parts(part, weight, static_cast<std::size_t>(e + c));
      put(i, j, x);
    }
  return k;
}

}  // namespace

bool kept_blocks_fit(const kept_pair_blocks& kept, const ao_basis& basis, double intcut,
                     const farray<double, 1>& charges) {
  return kept.intcut == intcut && kept_basis_fits(kept, basis, charges);
}

bool kept_basis_fits(const kept_pair_blocks& kept, const ao_basis& basis, const farray<double, 1>& charges) {
  if (static_cast<int>(kept.at.size()) != basis.n || kept.ndim != basis.ndim) return false;
  for (int i = 1; i <= basis.n; ++i)
    if (kept.at[static_cast<std::size_t>(i - 1)] != basis.at(i)) return false;
  return parts_fit(kept.fixed, kept.per_charge, kept.prim_atom, kept.exps, basis.prims, charges);
}

std::vector<char> unmoved_atoms(const kept_pair_blocks& kept, int n, const farray<double, 2>& xyz) {
  std::vector<char> unmoved(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    bool same = true;
    for (int c = 1; c <= 3; ++c) same = same && xyz(c, i) == kept.xyz[3 * static_cast<std::size_t>(i - 1) + (c - 1)];
    unmoved[static_cast<std::size_t>(i)] = same;
  }
  return unmoved;
}

bool parts_fit(const farray<double, 1>& fixed, const farray<double, 1>& per_charge, const farray<int, 1>& atom,
               const std::vector<double>& exps, const prim_basis& prims, const farray<double, 1>& charges) {
  const vorn::index_t npr = fixed.size();
  if (prims.exps.size() < npr || prims.cnt.size() < npr || static_cast<vorn::index_t>(exps.size()) != npr) return false;
  for (vorn::index_t p = 1; p <= npr; ++p) {
    if (exps[static_cast<std::size_t>(p - 1)] != prims.exps(p)) return false;
    // The coefficients must be the kept parts combined with the present charges.
    const double part = charges(atom(p)) * per_charge(p);
    if (!(std::fabs(fixed(p) + part - prims.cnt(p)) <= 1e-12 * (std::fabs(fixed(p)) + std::fabs(part)))) return false;
  }
  return true;
}

bool keep_pair_blocks(const ao_basis& basis, double intcut, const farray<double, 1>& fixed,
                      const farray<double, 1>& per_charge, const farray<int, 1>& prim_atom, std::int64_t limit,
                      kept_pair_blocks& kept) {
  const int n = basis.n;
  kept = kept_pair_blocks{};
  kept.intcut = intcut;
  kept.ndim = basis.ndim;
  kept.fixed = fixed, kept.per_charge = per_charge, kept.prim_atom = prim_atom;
  // A shell's per-charge part is present when one of its primitives has a non-zero per-charge
  // coefficient; indexed by the shell's first Cartesian function.
  kept.charged.assign(static_cast<std::size_t>(basis.prims.npr.size()) + 1, 0);
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= basis.nsh(basis.at(i)); ++a) {
      const shell_ref sa = basis.shell(a, i);
      bool any = false;
      for (int f = 0; f < sa.ncart; ++f) {
        const int first = basis.prims.count(sa.cao + f + 1);
        for (int p = 1; p <= basis.prims.npr(sa.cao + f + 1); ++p) any = any || per_charge(first + p) != 0.0;
      }
      kept.charged[static_cast<std::size_t>(sa.cao)] = any;
    }
  // The room the parts take, pair by pair: nothing is kept when it exceeds limit.
  kept.start.assign(static_cast<std::size_t>(atom_pair_index(n + 1, 1)), -1);
  std::int64_t total = 0;
  auto within_cut = [&](int ia, int ib) {
    double r2 = 0.0;
    for (int c = 1; c <= 3; ++c) r2 += (basis.xyz(c, ia) - basis.xyz(c, ib)) * (basis.xyz(c, ia) - basis.xyz(c, ib));
    return !(r2 > detail::pair_cut_r2);
  };
  for (int ia = 2; ia <= n; ++ia)
    for (int ib = 1; ib < ia; ++ib) {
      if (!within_cut(ia, ib)) continue;
      kept.start[static_cast<std::size_t>(atom_pair_index(ia, ib))] = total;
      for (int a = 1; a <= basis.nsh(basis.at(ia)); ++a)
        for (int b = 1; b <= basis.nsh(basis.at(ib)); ++b) {
          const shell_ref sa = basis.shell(a, ia), sb = basis.shell(b, ib);
          for (int v = 0; v < 4; ++v)
            if (part_present(kept, sa, sb, v)) total += 10 * (2 * sa.l + 1) * (2 * sb.l + 1);
        }
    }
  if (total * static_cast<std::int64_t>(sizeof(double)) > limit) {
    kept = kept_pair_blocks{};
    return false;
  }
  kept.values.resize(static_cast<std::size_t>(total));
  const prim_basis parts[2] = {{basis.prims.npr, basis.prims.count, basis.prims.exps, fixed},
                               {basis.prims.npr, basis.prims.count, basis.prims.exps, per_charge}};
  const double origin[3] = {0.0, 0.0, 0.0};
  cart_blocks cart, work;
  for (int ia = 2; ia <= n; ++ia)
    for (int ib = 1; ib < ia; ++ib) {
      std::int64_t k = kept.start[static_cast<std::size_t>(atom_pair_index(ia, ib))];
      if (k < 0) continue;
      for (int a = 1; a <= basis.nsh(basis.at(ia)); ++a)
        for (int b = 1; b <= basis.nsh(basis.at(ib)); ++b) {
          const shell_ref sa = basis.shell(a, ia), sb = basis.shell(b, ib);
          const int na = 2 * sa.l + 1, nb = 2 * sb.l + 1, size = na * nb;
          for (int v = 0; v < 4; ++v) {
            if (!part_present(kept, sa, sb, v)) continue;
            shell_pair_blocks(sa, sb, origin, intcut, parts[v & 1], parts[(v >> 1) & 1], true, cart);
            const sph_blocks blk = to_spherical(sb.l, sa.l, cart, work);
            const double* in[10] = {blk.s, blk.d[0], blk.d[1], blk.d[2], blk.q[0],
                                    blk.q[1], blk.q[2], blk.q[3], blk.q[4], blk.q[5]};
            double* out = kept.values.data() + k;
            for (int i = 0; i < na; ++i)
              for (int j = 0; j < nb; ++j)
                for (int comp = 0; comp < 10; ++comp) out[10 * (i * nb + j) + comp] = in[comp][j + 10 * i];
            k += 10 * size;
          }
        }
    }
  kept.at.resize(static_cast<std::size_t>(n));
  kept.xyz.resize(3 * static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    kept.at[static_cast<std::size_t>(i - 1)] = basis.at(i);
    for (int c = 1; c <= 3; ++c) kept.xyz[3 * static_cast<std::size_t>(i - 1) + (c - 1)] = basis.xyz(c, i);
  }
  kept.exps.assign(basis.prims.exps.begin(), basis.prims.exps.begin() + fixed.size());
  return true;
}

ao_basis bascom_basis() {
  const prim_basis prims{bascom::prim_npr, bascom::prim_count, bascom::prim_exp, bascom::prim_cnt};
  return {bascom::n, bascom::at, bascom::xyz, bascom::bas_nsh, bascom::bas_lsh, bascom::caoshell, bascom::aoshell,
          bascom::ndim, prims};
}

void sdqint3(const farray<int, 1>& bas_nsh, const farray<int, 2>& bas_lsh, int n, const farray<int, 1>& at,
             int ndim, const farray<double, 2>& xyz, double intcut, const farray<int, 2>& caoshell,
             const farray<int, 2>& aoshell, const farray<int, 1>& prim_npr, const farray<int, 1>& prim_count,
             const farray<double, 1>& prim_exp, const farray<double, 1>& prim_cnt, farray<double, 2>& s,
             vorn::packed_components& d, vorn::packed_components& q, farray<double, 1>& norm) {
  sdqint3({n, at, xyz, bas_nsh, bas_lsh, caoshell, aoshell, ndim, {prim_npr, prim_count, prim_exp, prim_cnt}}, intcut,
          s, d, q, norm);
}

void sdqint3(const ao_basis& basis, double intcut, farray<double, 2>& s, vorn::packed_components& d,
             vorn::packed_components& q, farray<double, 1>& norm) {
  sdqint3(basis, intcut, s, d, q, norm, nullptr, nullptr);
}

void sdqint3(const ao_basis& basis, double intcut, farray<double, 2>& s, vorn::packed_components& d,
             vorn::packed_components& q, farray<double, 1>& norm, const kept_pair_blocks* kept,
             const farray<double, 1>* charges) {
  const int n = basis.n, ndim = basis.ndim;
  const auto& at = basis.at;
  const auto& xyz = basis.xyz;
  const auto& aoshell = basis.aoshell;
  const vorn::index_t npk = vorn::packed_size(std::max(ndim, 0));
  if (d.components() != 3 || d.size() < 3 * npk) d.resize_for_overwrite(3, std::max(ndim, 0));
  if (q.components() != 6 || q.size() < 6 * npk) q.resize_for_overwrite(6, std::max(ndim, 0));
  s.fill(0.0), d.fill(0.0), q.fill(0.0);
  if (n < 1 || ndim < 1) return;
#ifdef VORN_BOUNDS_CHECK
  if (s.size() < static_cast<vorn::index_t>(ndim) * ndim || norm.size() < ndim)
    throw std::out_of_range("sdqint3: integral arrays smaller than ndim");
#endif
  const vorn::index_t nd = ndim;
  double* sm = s.data();
  double* dm = d.data();
  double* qm = q.data();
  double* nm = norm.data();
  const double origin[3] = {0.0, 0.0, 0.0};
  cart_blocks cart, work;
  // 0-based packed position of the 0-based AO pair (a, b).
  const auto packed0 = [](vorn::index_t a, vorn::index_t b) {
    return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a;
  };

  // Writes the spherical block of shells (a of atom ia, b of atom ib) at rows of b and columns of
  // a and mirrored, times the AO normalisation factors; `lower_only` takes from a diagonal
  // block only the elements with q <= p.
  auto scatter = [&](const sph_blocks& blk, int la, int lb, int offa, int offb, bool lower_only, bool scale) {
    for (int i = 0; i < 2 * la + 1; ++i) {
      const vorn::index_t p = offa + i;  // 0-based AO
      for (int j = 0; j < 2 * lb + 1; ++j) {
        const vorn::index_t qq = offb + j;
        if (lower_only && qq > p) continue;
        const int o = j + 10 * i;
        const double f = scale ? nm[p] * nm[qq] : 1.0;
        sm[p + nd * qq] = blk.s[o] * f;
        sm[qq + nd * p] = blk.s[o] * f;
        const vorn::index_t pk = packed0(p, qq);
        for (int k = 0; k < 3; ++k) dm[k + 3 * pk] = blk.d[k][o] * f;
        for (int k = 0; k < 6; ++k) qm[k + 6 * pk] = blk.q[k][o] * f;
      }
    }
  };

  // Blocks on one atom (never screened, R = 0), then the renormalisation factors of the atom's AOs
  // from the diagonal, applied to the atom's block in place.
  for (int ia = 1; ia <= n; ++ia) {
    const int za = at(ia);
    const int nsh = basis.nsh(za);
    if (nsh < 1) continue;
    for (int a = 1; a <= nsh; ++a) {
      const shell_ref sa = basis.shell(a, ia);
      for (int b = 1; b <= a; ++b) {
        const shell_ref sb = basis.shell(b, ia);
        shell_pair_blocks(sa, sb, origin, intcut, basis.prims, basis.prims, true, cart);
        scatter(to_spherical(sb.l, sa.l, cart, work), sa.l, sb.l, aoshell(a, ia), aoshell(b, ia), a == b, false);
      }
    }
    const int first = aoshell(1, ia);
    const int last = aoshell(nsh, ia) + 2 * basis.lsh(nsh, za) + 1;  // one past, 0-based
    for (int p = first; p < last; ++p) nm[p] = 1.0 / std::sqrt(sm[p + nd * p]);
    for (vorn::index_t c = first; c < last; ++c)
      for (vorn::index_t r = first; r < last; ++r) {
        const double f = nm[r] * nm[c];
        sm[r + nd * c] *= f;
        if (r < c) continue;  // the packed moments hold (r, c) and (c, r) once
        const vorn::index_t pk = packed0(r, c);
        for (int k = 0; k < 3; ++k) dm[k + 3 * pk] *= f;
        for (int k = 0; k < 6; ++k) qm[k + 6 * pk] *= f;
      }
  }

  // Atoms that stand where they stood in the kept reference geometry (none without one): their
  // pairs' blocks are those kept, combined with the atoms' present charges.
  const std::vector<char> kept_atom = kept && charges && kept_blocks_fit(*kept, basis, intcut, *charges)
                                          ? unmoved_atoms(*kept, n, xyz)
                                          : std::vector<char>(static_cast<std::size_t>(n) + 1, 0);

  // Pairs of distinct atoms within the pair cut; the blocks come out already renormalised.
  for (int ia = 2; ia <= n; ++ia) {
    const int za = at(ia);
    const double* ra = &xyz(1, ia);
    for (int ib = 1; ib < ia; ++ib) {
      const int zb = at(ib);
      if (kept_atom[static_cast<std::size_t>(ia)] && kept_atom[static_cast<std::size_t>(ib)]) {
        std::int64_t k = kept->start[static_cast<std::size_t>(atom_pair_index(ia, ib))];
        if (k < 0) continue;  // beyond the pair cut
        for (int a = 1; a <= basis.nsh(za); ++a) {
          const shell_ref sa = basis.shell(a, ia);
          for (int b = 1; b <= basis.nsh(zb); ++b) {
            const shell_ref sb = basis.shell(b, ib);
            const int offa = aoshell(a, ia), offb = aoshell(b, ib);
            k = combine_kept(*kept, k, sa, sb, (*charges)(ia), (*charges)(ib), [&](int i, int j, const double* x) {
              const vorn::index_t p = offa + i, qq = offb + j;  // 0-based AOs
              const double f = nm[p] * nm[qq];
              sm[p + nd * qq] = sm[qq + nd * p] = x[0] * f;
              const vorn::index_t pk = packed0(p, qq);
              for (int c = 0; c < 3; ++c) dm[c + 3 * pk] = x[1 + c] * f;
              for (int c = 0; c < 6; ++c) qm[c + 6 * pk] = x[4 + c] * f;
            });
          }
        }
        continue;
      }
      const double* rb = &xyz(1, ib);
      const double r2 = (ra[0] - rb[0]) * (ra[0] - rb[0]) + (ra[1] - rb[1]) * (ra[1] - rb[1]) +
                        (ra[2] - rb[2]) * (ra[2] - rb[2]);
      if (r2 > detail::pair_cut_r2) continue;
      for (int a = 1; a <= basis.nsh(za); ++a) {
        const shell_ref sa = basis.shell(a, ia);
        for (int b = 1; b <= basis.nsh(zb); ++b) {
          const shell_ref sb = basis.shell(b, ib);
          shell_pair_blocks(sa, sb, origin, intcut, basis.prims, basis.prims, true, cart);
          scatter(to_spherical(sb.l, sa.l, cart, work), sa.l, sb.l, aoshell(a, ia), aoshell(b, ib), false, true);
        }
      }
    }
  }
}

}  // namespace jov_intgrad
