// The method parameters: the built-in third-order coefficients and the return to the
// process-start state (every parameter zero).
#include "driver/parcom.hpp"

#include "data/zr3_gam3.hpp"

namespace parcom {

namespace {

// Held in single precision: the double widening of each stored float.
farray<double, 1> make_gam3() {
  static_assert(vorn::data::zr3_gam3_size == 103);
  farray<double, 1> a(103);
  for (int z = 1; z <= 103; ++z) a(z) = static_cast<double>(vorn::data::zr3_gam3[z - 1]);
  return a;
}

}  // namespace

const farray<double, 1> zr3_gam3 = make_gam3();

void reset() {
  for (auto* a : {&zr3_lev, &zr3_lev_cn, &zr3_pln, &zr3_fam, &zr3_gam2, &zr3_gam1, &zr3_rep, &zr3_h0k, &zr3_kqdryl,
                  &zr3_aesr0})
    a->fill(0.0);
  for (auto* a : {&zr3_glob, &zr3_rad, &zr3_g2cn, &zr3_poly, &zr3_e1cn, &zr3_atspin, &zr3_at, &zr3_acpcn})
    a->fill(0.0);
  zr3_acp.fill(0.0);
  omega_fx = 0.0;
  alpha_fx = 0.0;
}

}  // namespace parcom
