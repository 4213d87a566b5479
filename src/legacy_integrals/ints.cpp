// Overlap and dipole matrix drivers of the legacy integral package.
#include "legacy_integrals/ints.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "integrals/intcom.hpp"
#include "legacy_integrals/dtrf2.hpp"
#include "legacy_integrals/intpack.hpp"

namespace vorn::intpack {

namespace {

constexpr int llao[4] = {1, 3, 6, 10};   // Cartesian functions per shell, l = 0..3
constexpr int itt[4] = {0, 1, 4, 10};    // function indices before the shell's first one
constexpr int llao2[4] = {1, 3, 5, 7};   // spherical functions per shell
// Primitive pairs with R^2 alpha beta / (alpha + beta) above this are left out.
constexpr double primitive_cut = 20.0;

// The blocks hold at most six Cartesian functions per shell and only d functions are transformed:
// an f shell would index outside the block and leave a zero self-overlap to renormalise, so it is
// refused before any matrix is touched.
void refuse_f_shells() {
  for (int i = 1; i <= bascom::n; ++i) {
    const int zi = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(zi); ++ish)
      if (bascom::bas_lsh(ish, zi) > 2) no_f_functions();
  }
}

// Walks every atom pair j <= i within sqrt(r2_max) Bohr and every shell pair of it, contracts the
// primitive pair values that pair(A, B, alpha, beta, ia, ib, value) gives into NC Cartesian blocks
// (row = function of the shell on j, column = function of the shell on i), turns the d functions
// spherical and hands each spherical element to store(c, packed position, value).
template <int NC, class Pair, class Store>
void contract_shell_pairs(double r2_max, Pair&& pair, Store&& store) {
  vorn::farray<double, 2> block[NC];
  for (auto& b : block) b.allocate(6, 6);
  double value[NC];
  for (int i = 1; i <= bascom::n; ++i) {
    const int zi = bascom::at(i);
    const double* a = bascom::xyz.ptr(1, i);
    for (int j = 1; j <= i; ++j) {
      const int zj = bascom::at(j);
      const double* b = bascom::xyz.ptr(1, j);
      const double r2 = bascom::rab(vorn::lin(i, j)) * bascom::rab(vorn::lin(i, j));
      if (r2 > r2_max) continue;
      for (int ish = 1; ish <= bascom::bas_nsh(zi); ++ish) {
        const int li = bascom::bas_lsh(ish, zi);
        const int iao = bascom::caoshell(ish, i);
        for (int jsh = 1; jsh <= bascom::bas_nsh(zj); ++jsh) {
          const int lj = bascom::bas_lsh(jsh, zj);
          const int jao = bascom::caoshell(jsh, j);
          for (auto& blk : block) blk.fill(0.0);
          // All Cartesian functions of a shell share the exponents of its first function.
          for (int ip = 1; ip <= bascom::prim_npr(iao + 1); ++ip) {
            const double alpha = bascom::prim_exp(bascom::prim_count(iao + 1) + ip);
            for (int jp = 1; jp <= bascom::prim_npr(jao + 1); ++jp) {
              const double beta = bascom::prim_exp(bascom::prim_count(jao + 1) + jp);
              if (r2 * alpha * beta / (alpha + beta) > primitive_cut) continue;
              for (int mi = 1; mi <= llao[li]; ++mi)
                for (int mj = 1; mj <= llao[lj]; ++mj) {
                  const double w = bascom::prim_cnt(bascom::prim_count(iao + mi) + ip) *
                                   bascom::prim_cnt(bascom::prim_count(jao + mj) + jp);
                  pair(a, b, alpha, beta, itt[li] + mi, itt[lj] + mj, value);
                  for (int c = 0; c < NC; ++c) block[c](mj, mi) += w * value[c];
                }
            }
          }
          for (auto& blk : block) dtrf2(blk, li, lj);
          for (int ki = 1; ki <= llao2[li]; ++ki)
            for (int kj = 1; kj <= llao2[lj]; ++kj) {
              const int mu = bascom::aoshell(ish, i) + ki, nu = bascom::aoshell(jsh, j) + kj;
              for (int c = 0; c < NC; ++c) store(c, vorn::lin(mu, nu), block[c](kj, ki));
            }
        }
      }
    }
  }
}

void overlap_pair(const double* a, const double* b, double alpha, double beta, int ia, int ib, double* value) {
  propa_s(bascom::n, bascom::xyz, a, b, alpha, beta, ia, ib, value[0]);
}

// Overlap of the unrenormalised AOs into s, atom pairs up to sqrt(r2_max) Bohr; then
// norm(mu) = 1/sqrt(S_mumu) and S_munu = norm(mu) norm(nu) S_munu.
void renormalised_overlap(double r2_max, int nao, vorn::farray<double, 1>& s, vorn::farray<double, 1>& norm) {
  for (std::int64_t k = 1; k <= vorn::packed_size(nao); ++k) s(k) = 0.0;
  contract_shell_pairs<1>(r2_max, overlap_pair, [&s](int, int k, double v) { s(k) = v; });
  for (int mu = 1; mu <= nao; ++mu) norm(mu) = 1.0 / std::sqrt(s(vorn::lin(mu, mu)));
  for (int mu = 1; mu <= nao; ++mu)
    for (int nu = 1; nu <= mu; ++nu) s(vorn::lin(mu, nu)) = norm(nu) * norm(mu) * s(vorn::lin(mu, nu));
}

}  // namespace

void stint() {
  refuse_f_shells();
  const int nsao = bascom::nsao;
  if (intcom::s.size() != vorn::packed_size(nsao)) intcom::s.allocate(vorn::packed_size(nsao));
  if (intcom::norm.size() != nsao) intcom::norm.allocate(nsao);
  renormalised_overlap(1600.0, nsao, intcom::s, intcom::norm);
}

void sintm(vorn::farray<double, 1>& s) {
  refuse_f_shells();
  const int ndim = bascom::ndim;
  if (s.size() < vorn::packed_size(ndim)) throw std::invalid_argument("sintm: the packed overlap array is too small");
  vorn::farray<double, 1> norm(ndim);
  renormalised_overlap(900.0, ndim, s, norm);
}

void dipint() {
  refuse_f_shells();
  const int nsao = bascom::nsao;
  if (intcom::norm.size() != nsao)
    throw std::invalid_argument("dipint: intcom::norm does not hold the factors of this basis; run stint first");
  const auto np = vorn::packed_size(nsao);
  if (intcom::d.extent(1) != np || intcom::d.extent(2) != 3) intcom::d.allocate(np, 3);
  intcom::d.fill(0.0);
  // The moments are taken about the coordinate origin.
  const double origin[3] = {0.0, 0.0, 0.0};
  auto dipole_pair = [&origin](const double* a, const double* b, double alpha, double beta, int ia, int ib,
                               double* value) {
    propa_dip(origin, a, b, alpha, beta, ia, ib, vorn::farray_view<double, 1>(value, {3}));
  };
  contract_shell_pairs<3>(900.0, dipole_pair, [](int c, int k, double v) { intcom::d(k, c + 1) = v; });
  for (int c = 1; c <= 3; ++c)
    for (int mu = 1; mu <= nsao; ++mu)
      for (int nu = 1; nu <= mu; ++nu) intcom::d(vorn::lin(mu, nu), c) *= intcom::norm(nu) * intcom::norm(mu);
}

}  // namespace vorn::intpack
