// Overlap, dipole and second-moment matrices of the whole molecule over the spherical AO basis,
// about the coordinate origin, renormalised so that every AO has unit self-overlap.
#include <algorithm>
#include <cmath>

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

sph_blocks to_spherical(int lj, int li, const cart_blocks& c, cart_blocks& work) {
  if (lj <= 1 && li <= 1) return {c.s, {c.d[0], c.d[1], c.d[2]}, {c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5]}};
  using lumeno_integral_trafo::transform_block;
  transform_block(lj, li, c.s, 10, work.s, 10);
  for (int k = 0; k < 3; ++k) transform_block(lj, li, c.d[k], 10, work.d[k], 10);
  for (int k = 0; k < 6; ++k) transform_block(lj, li, c.q[k], 10, work.q[k], 10);
  return {work.s, {work.d[0], work.d[1], work.d[2]}, {work.q[0], work.q[1], work.q[2], work.q[3], work.q[4], work.q[5]}};
}

}  // namespace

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

  // Pairs of distinct atoms within the pair cut; the blocks come out already renormalised.
  for (int ia = 2; ia <= n; ++ia) {
    const int za = at(ia);
    const double* ra = &xyz(1, ia);
    for (int ib = 1; ib < ia; ++ib) {
      const int zb = at(ib);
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
