// Finite-field polarizability.
#include "derivatives/polarizability.hpp"

#include "derivatives/numgrad.hpp"
#include "driver/bascom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/setupbas.hpp"
#include "integrals/build_integrals.hpp"
#include "integrals/intcom.hpp"
#include "integrals/sint_diat.hpp"
#include "scf/scf.hpp"

namespace vorn {

namespace {

constexpr double field = 0.02;

// Basis, integrals (cut-off 25.0), the field dipole matrices and one field SCF; its dipole into dip.
bool field_scf(const farray<double, 2>& p, farray<double, 1>& dip) {
  farray<double, 2> work = p;
  setupbas(false);
  build_integrals(25.0);
  const int nd = bascom::ndim;
  if (!intcom::d_diat.has_extents(3, nd, nd)) intcom::d_diat.resize_for_overwrite(3, nd, nd);  // filled below
  farray<double, 2> a(nd, nd), b(nd, nd);
  for (int c = 1; c <= 3; ++c) {
    for (int j = 1; j <= nd; ++j)
      for (int i = 1; i <= nd; ++i) a(i, j) = intcom::d_at(c, i, j);
    diat_scale_matrix(a.view(), 1.0, 1.0, 1.0, b.view(), 1.0, 1.0);
    for (int j = 1; j <= nd; ++j)
      for (int i = 1; i <= nd; ++i) intcom::d_diat(c, i, j) = b(i, j);
  }
  double etot = 0.0;
  ++silent_runs();
  return scf(false, 11, work, etot, dip, false, false, 0, 0);
}

}  // namespace

int field_polarizability(const farray<double, 2>& p, farray<double, 1>& alp) {
  static farray<double, 1> dip1(3), dip2(3);
  static farray<double, 2> alpha(3, 3);
  int failed = 0;
  calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  for (int k = 1; k <= 3; ++k) {
    intcom::efielddir = k;
    intcom::efieldstr = field;
    if (!field_scf(p, dip1)) ++failed;
    intcom::efieldstr = -field;
    if (!field_scf(p, dip2)) ++failed;
    for (int c = 1; c <= 3; ++c) alpha(k, c) = (dip1(c) - dip2(c)) / (2.0 * field);
  }
  alp(1) = alpha(1, 1);
  alp(2) = alpha(2, 2);
  alp(3) = alpha(3, 3);
  alp(4) = (alpha(2, 1) + alpha(1, 2)) / 2.0;
  alp(5) = (alpha(3, 1) + alpha(1, 3)) / 2.0;
  alp(6) = (alpha(3, 2) + alpha(2, 3)) / 2.0;
  intcom::efieldstr = 0.0;
  unconverged_runs() += failed;
  return failed;
}

void runenergy3(const farray<double, 2>& p, farray<double, 1>& alp) {
  warn_unconverged(field_polarizability(p, alp), 6);
}

}  // namespace vorn
