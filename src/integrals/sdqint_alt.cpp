// The alternative builder of the overlap, dipole and second-moment matrices (sdqint_gpu: despite the
// name it runs on the CPU, like the other drivers): blocks of two atoms
// summed over lattice translations, no screening between atoms, a d-only spherical transformation
// (its z2 function has the opposite sign), unit one-centre overlap and no renormalisation.
#include <cmath>
#include <string>

#include "common/blas_lapack.hpp"
#include "common/stop.hpp"
#include "integrals/intgrad.hpp"
#include "integrals/intgrad_detail.hpp"

namespace jov_intgrad {

// Accumulates spherical AO matrices in two passes for each atom i: first its blocks with every
// lower-numbered atom j at each translation, then the blocks among its own shells. In the first
// pass olapp and build_sdq_ints_gpu give primitive integrals, which are contracted into 6 x 6
// Cartesian blocks; the second takes its blocks from get_multiints. In both, dtrf2 must turn a
// block spherical in place before add_block adds it and its mirror image. Blocks hold shell b (of
// atom j, or s2) in rows and shell a in columns, and this fixes the argument order of dtrf2.
double olapp(int m, double p) {
  // Odd powers cancel by symmetry about the Gaussian's centre. An even m uses m / 2 both as
  // exponent and as table index: m = 4 with p = 2 gives 0.25^2 = 0.0625 times dftr0[2].
  if (m % 2) return 0.0;
  return std::pow(0.5 / p, m / 2) * detail::dftr0[m / 2];
}

// ip and jp are positions in the lx, ly, lz power tables, not AO numbers. The moments are taken
// about the coordinate origin, and f multiplies all ten results: r[0] overlap, r[1] to r[3]
// dipole, r[4] to r[9] second moments.
void build_sdq_ints_gpu(const double a[3], const double b[3], int, int, int, int ip, int jp, double f,
                        const double* t, const double p[3], const farray<int, 1>& lx_, const farray<int, 1>& ly_,
                        const farray<int, 1>& lz_, double r[10]) {
  static const double origin[3] = {0.0, 0.0, 0.0};
  const int li[3] = {lx_(ip), ly_(ip), lz_(ip)}, lj[3] = {lx_(jp), ly_(jp), lz_(jp)};
  multipole_3d(a, b, origin, p, 0.0, 0.0, li, lj, t, r);
  for (int k = 0; k < 10; ++k) r[k] *= f;
}

// l1 belongs to the rows and l2 to the columns. Any value other than 0 or 1 is treated as d, so
// callers must keep l at 2 or below. Function 1 of the six is dropped and 2 to 6 move to places 1
// to 5; place 6 keeps its old Cartesian value and must not be read afterwards.
void dtrf2(farray_view<double, 2> s, int l2, int l1) {
  if (l1 <= 1 && l2 <= 1) return;
  const double* u = detail::dtrafo6;  // U(a, m) at u[a + 6 m], 0-based
  auto U = [u](int a, int m) { return u[(a - 1) + 6 * (m - 1)]; };
  // Results are collected here first, because each output element needs all six old values of its
  // row or column, which writing straight into s would overwrite.
  double w[6][6];
  if (l2 == 0 || l2 == 1) {  // only the first index is a d shell: U^T s, rows 2..6
    const int nb = l2 == 0 ? 1 : 3;
    for (int b = 1; b <= nb; ++b)
      for (int m = 1; m <= 6; ++m) {
        double v = 0.0;
        for (int a = 1; a <= 6; ++a) v += U(a, m) * s(a, b);
        w[m - 1][b - 1] = v;
      }
    for (int b = 1; b <= nb; ++b)
      for (int m = 2; m <= 6; ++m) s(m - 1, b) = w[m - 1][b - 1];
    return;
  }
  if (l1 == 0 || l1 == 1) {  // only the second index: s U, columns 2..6
    const int na = l1 == 0 ? 1 : 3;
    for (int a = 1; a <= na; ++a)
      for (int m = 1; m <= 6; ++m) {
        double v = 0.0;
        for (int b = 1; b <= 6; ++b) v += s(a, b) * U(b, m);
        w[a - 1][m - 1] = v;
      }
    for (int a = 1; a <= na; ++a)
      for (int m = 2; m <= 6; ++m) s(a, m - 1) = w[a - 1][m - 1];
    return;
  }
  // W = U^T s U as X = s^T U, then W = X^T U.
  double sc[36], x[36], wm[36];
  for (int b = 1; b <= 6; ++b)
    for (int a = 1; a <= 6; ++a) sc[(a - 1) + 6 * (b - 1)] = s(a, b);
  const int six = 6;
  const double one = 1.0, zero = 0.0;
  // The first product transposes s and the second transposes back, so rows still belong to l1 and
  // columns to l2 in wm. The copy in sc gives dgemm a contiguous column-major block with leading
  // dimension 6.
  dgemm_("T", "N", &six, &six, &six, &one, sc, &six, u, &six, &zero, x, &six, 1, 1);
  dgemm_("T", "N", &six, &six, &six, &one, x, &six, u, &six, &zero, wm, &six, 1, 1);
  for (int b = 2; b <= 6; ++b)
    for (int a = 2; a <= 6; ++a) s(a - 1, b - 1) = wm[(a - 1) + 6 * (b - 1)];
}

void sdqint_gpu(const farray<int, 1>& nshell, const farray<int, 2>& angshell, int n, const farray<int, 1>& at,
                int unused5, int unused6, const farray<double, 2>& xyz, const farray<double, 2>& trans,
                double intcut, const farray<int, 2>& caoshell, const farray<int, 2>& saoshell,
                const farray<int, 1>& primcount_npr, const farray<int, 1>& primcount, const farray<double, 1>& alp,
                const farray<double, 1>& cont, farray<double, 2>& sint, farray<double, 3>& dpint,
                farray<double, 3>& qpint) {
  (void)unused5, (void)unused6;  // two counts of the interface that the driver does not read
  // The number of spherical AOs is taken from the first extent of sint, so the caller must have
  // sized the matrices beforehand.
  sdqint_gpu({n,
              at,
              xyz,
              nshell,
              angshell,
              caoshell,
              saoshell,
              static_cast<int>(sint.extent(1)),
              {primcount_npr, primcount, alp, cont}},
             trans, intcut, sint, dpint, qpint);
}

void sdqint_gpu(const ao_basis& basis, const farray<double, 2>& trans, double intcut, farray<double, 2>& sint,
                farray<double, 3>& dpint, farray<double, 3>& qpint) {
  const int n = basis.n;
  const auto& at = basis.at;
  const auto& xyz = basis.xyz;
  const auto& nshell = basis.nsh;
  const auto& angshell = basis.lsh;
  const auto& caoshell = basis.caoshell;
  const auto& saoshell = basis.aoshell;
  const auto& primcount_npr = basis.prims.npr;
  const auto& primcount = basis.prims.count;
  const auto& alp = basis.prims.exps;
  const auto& cont = basis.prims.cnt;
  // The 6 x 6 working blocks and the d-only transformation reach up to d shells.
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= nshell(at(i)); ++k)
      if (angshell(k, at(i)) > 2)
        vorn::stop("sdqint_gpu: shell " + std::to_string(k) + " of atom " + std::to_string(i) +
                   " is an f shell; this integral driver handles s, p and d shells only");
  // Everything below adds into the matrices, so they have to start from zero.
  sint.fill(0.0), dpint.fill(0.0), qpint.fill(0.0);
  const int nt = static_cast<int>(trans.extent(2));
  farray<double, 2> sb(6, 6);
  farray<double, 3> db(3, 6, 6), qb(6, 6, 6);
  farray<double, 2> comp(6, 6);

  // Adds the spherical block of component view `blk` (first index: shell b's functions) at rows of
  // shell b and columns of shell a, and mirrored.
  auto add_block = [](farray_view<double, 2> blk, int na, int nb, int offa, int offb, bool lower, auto&& target) {
    for (int ka = 1; ka <= na; ++ka)
      for (int kb = 1; kb <= nb; ++kb) {
        // For a shell paired with itself the mirrored write supplies the other half. A p shell
        // visits 6 of its 9 elements, and the 3 off-diagonal ones are written twice, once on each
        // side; without this skip they would be counted double.
        if (lower && kb > ka) continue;
        target(offb + kb, offa + ka, blk(kb, ka));
        // A diagonal element is its own mirror image and must be added once only.
        if (offb + kb != offa + ka) target(offa + ka, offb + kb, blk(kb, ka));
      }
  };
  // The returned view refers to the shared comp, so each component has to be transformed and added
  // before the next call overwrites it.
  auto slice = [&comp](auto& stack, int c) {
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) comp(i, j) = stack(c, i, j);
    return comp.view();
  };
  auto nsph = [](int l) { return 2 * l + 1; };

  for (int i = 1; i <= n; ++i) {
    const double* ra = &xyz(1, i);
    // Each pair of different atoms is visited once; add_block fills the opposite triangle.
    for (int j = 1; j < i; ++j)
      for (int si = 1; si <= nshell(at(i)); ++si) {
        const int li = angshell(si, at(i));
        const int icao = caoshell(si, i), nci = (li + 1) * (li + 2) / 2;
        for (int sj = 1; sj <= nshell(at(j)); ++sj) {
          const int lj = angshell(sj, at(j));
          const int jcao = caoshell(sj, j), ncj = (lj + 1) * (lj + 2) / 2;
          for (int t = 1; t <= nt; ++t) {
            const double rb[3] = {xyz(1, j) + trans(1, t), xyz(2, j) + trans(2, t), xyz(3, j) + trans(3, t)};
            double r2 = 0.0;
            for (int k = 0; k < 3; ++k) r2 += (rb[k] - ra[k]) * (rb[k] - ra[k]);
            // dtrf2 overwrites the block with spherical values, so every translation needs a fresh
            // Cartesian sum and is transformed and added separately.
            sb.fill(0.0), db.fill(0.0), qb.fill(0.0);
            for (int ip = 1; ip <= primcount_npr(icao + 1); ++ip) {
              // Exponents and primitive counts are read from the shell's first Cartesian function
              // and serve all its functions; only the contraction coefficients are looked up for
              // each function.
              const double a = alp(primcount(icao + 1) + ip);
              for (int jp = 1; jp <= primcount_npr(jcao + 1); ++jp) {
                const double b = alp(primcount(jcao + 1) + jp);
                double p[3], mom[9];
                for (int k = 0; k < 3; ++k) p[k] = (a * ra[k] + b * rb[k]) / (a + b);
                // Two d functions times a second moment have degree at most 2 + 2 + 2 = 6, within
                // the moments 0 to 8 prepared here.
                for (int m = 0; m <= 8; ++m) mom[m] = olapp(m, a + b);
                // The product of two Gaussians is one Gaussian at p with exponent a + b, damped by
                // the distance: a = b = 1 and r2 = 4 pass 2 and 2.
                const double f = detail::gauss_prefactor(a * b * r2 / (a + b), a + b);
                for (int ki = 1; ki <= nci; ++ki)
                  for (int kj = 1; kj <= ncj; ++kj) {
                    double r[10];
                    build_sdq_ints_gpu(ra, rb, 0, 0, 0, detail::itt0[li] + ki, detail::itt0[lj] + kj, f, mom, p, lx, ly,
                                       lz, r);
                    const double w = cont(primcount(icao + ki) + ip) * cont(primcount(jcao + kj) + jp);
                    sb(kj, ki) += w * r[0];
                    for (int c = 1; c <= 3; ++c) db(c, kj, ki) += w * r[c];
                    for (int c = 1; c <= 6; ++c) qb(c, kj, ki) += w * r[3 + c];
                  }
              }
            }
            // These offsets count the AOs before the shell, so its first function is at offset +
            // 1.
            const int oa = saoshell(si, i), ob = saoshell(sj, j);
            dtrf2(sb.view(), li, lj);
            add_block(sb.view(), nsph(li), nsph(lj), oa, ob, false, [&](int r, int c, double v) { sint(r, c) += v; });
            for (int c = 1; c <= 3; ++c) {
              auto blk = slice(db, c);
              dtrf2(blk, li, lj);
              add_block(blk, nsph(li), nsph(lj), oa, ob, false, [&](int r, int cc, double v) { dpint(c, r, cc) += v; });
            }
            for (int c = 1; c <= 6; ++c) {
              auto blk = slice(qb, c);
              dtrf2(blk, li, lj);
              add_block(blk, nsph(li), nsph(lj), oa, ob, false, [&](int r, int cc, double v) { qpint(c, r, cc) += v; });
            }
          }
        }
      }
    // One atom: unit overlap, the dipole and second-moment blocks of its shell pairs.
    for (int s1 = 1; s1 <= nshell(at(i)); ++s1)
      for (int m = 1; m <= nsph(angshell(s1, at(i))); ++m) sint(saoshell(s1, i) + m, saoshell(s1, i) + m) += 1.0;
    static const double origin[3] = {0.0, 0.0, 0.0};
    for (int s1 = 1; s1 <= nshell(at(i)); ++s1) {
      const int l1 = angshell(s1, at(i));
      // Shell pairs with s2 above s1 come from the mirrored writes.
      for (int s2 = 1; s2 <= s1; ++s2) {
        const int l2 = angshell(s2, at(i));
        // The overlap returned in sb is left unread, since the unit diagonal set above already
        // stands for the one-atom overlap. intcut acts only here; the two-atom sums evaluate every
        // primitive pair.
        get_multiints(basis.shell(s1, i), basis.shell(s2, i), origin, intcut, basis.prims, sb.view(), db.view(),
                      qb.view());
        const int oa = saoshell(s1, i), ob = saoshell(s2, i);
        for (int c = 1; c <= 3; ++c) {
          auto blk = slice(db, c);
          dtrf2(blk, l1, l2);
          add_block(blk, nsph(l1), nsph(l2), oa, ob, s1 == s2, [&](int r, int cc, double v) { dpint(c, r, cc) += v; });
        }
        for (int c = 1; c <= 6; ++c) {
          auto blk = slice(qb, c);
          dtrf2(blk, l1, l2);
          add_block(blk, nsph(l1), nsph(l2), oa, ob, s1 == s2, [&](int r, int cc, double v) { qpint(c, r, cc) += v; });
        }
      }
    }
  }
}

}  // namespace jov_intgrad
