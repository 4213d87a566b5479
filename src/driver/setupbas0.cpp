#include "driver/setupbas0.hpp"

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"

namespace vorn {

double dex2(int k) {
  double f = 1.0;
  for (int i = 3; i <= k; i += 2) f *= i;
  return f;
}

void setupbas0() {
  using namespace bascom;
  int shells = 0, sph = 0, cart = 0, prims = 0;
  for (int i = 1; i <= n; ++i) {
    const int zi = at(i);
    for (int ish = 1; ish <= bas_nsh(zi); ++ish) {
      const int l = bas_lsh(ish, zi);
      shells += 1;
      sph += spherical_count(l);
      cart += cartesian_count(l);
      if (bas_npr(ish, zi) > 0) prims += cartesian_count(l) * bas_npr(ish, zi);
    }
  }
  nsh = shells, nsao = sph, ncao = cart, npr = prims;
  if (ndim != 0 && ndim != nsao) {
    print(nsao, ndim);
    stop("ndim <> nsao");
  }
  ndim = nsao;

  prim_npr.allocate(ncao);
  prim_count.allocate(ncao);
  prim_exp.allocate(npr);
  prim_cnt.allocate(npr);
  caoshell.allocate(4, n);
  aoshell.allocate(4, n);
  shmap.allocate(4, n);
  ao2sh.allocate(ncao);
  shell2ao.allocate(nsao);
  aoat.allocate(nsao);
  aostart.allocate(n);
  aoend.allocate(n);

  int s = 0;
  for (int i = 1; i <= n; ++i) {
    aostart(i) = s + 1;
    for (int ish = 1; ish <= bas_nsh(at(i)); ++ish) s += spherical_count(bas_lsh(ish, at(i)));
    aoend(i) = s;
  }
}

}  // namespace vorn
