// Mulliken populations: the gross population of AO mu is q_mu = sum_nu P(mu, nu) S(mu, nu).
// R. S. Mulliken, J. Chem. Phys. 23, 1833 (1955).
#include "hamiltonian/pop.hpp"

#include "driver/bascom.hpp"
#include "hamiltonian/shellocc_ref.hpp"

namespace vorn {

namespace {

// Runs over the packed triangles of one density channel P and of S row by row (mu = 1..ndim,
// nu = 1..mu) and hands every product P(mu, nu) S(mu, nu) to add(mu, ps), and for nu < mu also to
// add(nu, ps): each off-diagonal product counts once for both AOs, each diagonal product once.
template <class V, class Add>
void mulliken_products(const V& P, const farray<double, 1>& S, Add add) {
  int k = 0;
  for (int mu = 1; mu <= bascom::ndim; ++mu) {
    for (int nu = 1; nu < mu; ++nu) {
      ++k;
      const double ps = P(k) * S(k);
      add(mu, ps);
      add(nu, ps);
    }
    ++k;
    add(mu, P(k) * S(k));
  }
}

// Shell populations pa(k, A) (k the shell within atom A) of one density channel.
template <class V>
void shell_populations(const V& P, const farray<double, 1>& S, farray<double, 2>& pa) {
  pa.fill(0.0);
  mulliken_products(P, S, [&pa](int mu, double ps) { pa(bascom::shell2ao(mu), bascom::aoat(mu)) += ps; });
}

}  // namespace

void mpop2(const farray<double, 2>& P, const farray<double, 1>& S, farray<double, 2>& psh) {
  farray<double, 2> pa(4, bascom::n);
  for (int s = 1; s <= bascom::nspin; ++s) {
    shell_populations(column(P, s), S, pa);
    int j = 0;
    for (int a = 1; a <= bascom::n; ++a)
      for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) psh(++j, s) = pa(k, a);
  }
  if (bascom::nspin == 2) {
    // (alpha, beta) -> (alpha + beta, alpha - beta)
    for (int j = 1; j <= bascom::nsh; ++j) {
      psh(j, 1) += psh(j, 2);
      psh(j, 2) = psh(j, 1) - 2.0 * psh(j, 2);
    }
  }
}

void mcharge(const farray<double, 2>& psh, farray<double, 1>& qsh, farray<double, 1>& qat) {
  qat.fill(0.0);
  qsh.fill(0.0);
  for_each_reference_shell([&](int a, int, int, int j, double occ) {
    qsh(j) = occ - psh(j, 1);
    qat(a) += qsh(j);
  });
}

void mpop(const farray<double, 1>& P, const farray<double, 1>& S, farray<double, 2>& pa) {
  shell_populations(P, S, pa);
}

void mpopao(const farray<double, 1>& P, const farray<double, 1>& S, farray<double, 1>& pao) {
  pao.fill(0.0);
  mulliken_products(P, S, [&pao](int mu, double ps) { pao(mu) += ps; });
}

void updown_to_magnet(farray<double, 2>& x) {
  for (int i = x.lbound(1); i < x.lbound(1) + x.extent(1); ++i) {
    x(i, 1) += x(i, 2);
    x(i, 2) = x(i, 1) - 2.0 * x(i, 2);
  }
}

}  // namespace vorn
