// Pairwise repulsion energy: screened effective nuclear charges with a charge- and
// coordination-dependent exponent.
#include "hamiltonian/repuls.hpp"

#include <array>
#include <cmath>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"

namespace vorn {

namespace {

// The factors of the pair term that depend on one atom alone, so that the pair loop only has to
// combine two of them.
struct repulsion_atom {
  double zeff;  // rep3 (1 - rep5 q - rep6 q^2)
  double x;     // 1 / ((1 + rep4 cn) rep1)
  double k;     // row prefactor of the element's period
  double rep2;
};

repulsion_atom repulsion_site(int a, const farray<double, 1>& cn, const std::array<double, 6>& kk) {
  const int z = bascom::at(a);
  const double q = bascom::q_eeq(a);
  repulsion_atom s{};
  s.zeff = parcom::zr3_rep(3, z) * (1.0 - parcom::zr3_rep(5, z) * q - parcom::zr3_rep(6, z) * q * q);
  s.x = 1.0 / ((1.0 + parcom::zr3_rep(4, z) * cn(a)) * parcom::zr3_rep(1, z));
  // The period from com::ipse counts from 1 and must lie in 1..6, as kk has six entries and the
  // index is not checked.
  s.k = kk[static_cast<std::size_t>(com::ipse(z) - 1)];
  s.rep2 = parcom::zr3_rep(2, z);
  return s;
}

}  // namespace

void repuls(const farray<double, 1>& cn, double& erep) {
  erep = 0.0;
  const double k1 = parcom::zr3_glob(parcom::glob::rep_row_first);
  const double k2 = parcom::zr3_glob(parcom::glob::rep_row_heavy);
  const std::array<double, 6> kk = {k1, k2, k2, k2, k2, k2};
  const double c2 = parcom::zr3_glob(parcom::glob::rep_r2), c3 = parcom::zr3_glob(parcom::glob::rep_r3),
               c4 = parcom::zr3_glob(parcom::glob::rep_r4);
  // Each pair is visited once, with a < b; a single atom leaves erep at zero.
  for (int a = 1; a < bascom::n; ++a) {
    const repulsion_atom sa = repulsion_site(a, cn, kk);
    for (int b = a + 1; b <= bascom::n; ++b) {
      const repulsion_atom sb = repulsion_site(b, cn, kk);
      const double r = bascom::rab(lin(a, b));
      // Because x is a reciprocal, this is the harmonic mean of the two atomic exponents: 1 and 3
      // give 2 / (1 + 1/3) = 1.5.
      const double alpha = 2.0 / (sa.x + sb.x);
      // The product of the two rep2 must not be negative; for two atoms of one element the shift
      // is the magnitude of rep2.
      const double d = r + std::sqrt(sa.rep2 * sb.rep2);
      const double r2 = r * r;
      // sqrt(d) * d is d^1.5; the bracket divides by r, so r must not be zero.
      erep += std::exp(-alpha * std::sqrt(d) * d) * sa.zeff * sb.zeff *
              (1.0 + 0.5 * (sa.k + sb.k) / r + c2 / r2 + c3 / (r2 * r) + c4 / (r2 * r2));
    }
  }
}

}  // namespace vorn
