// Finite-field polarizability.
#include "derivatives/polarizability.hpp"

#include <array>
#include <string>

#include "derivatives/derivative_tasks.hpp"
#include "derivatives/displaced.hpp"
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

// Basis and integrals (cut-off 25.0) of the current geometry and the dipole matrices of the field
// term, the same for the six field SCFs.
void field_integrals() {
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
}

// Field k = 0..5: +field and -field along x, y, z in turn.
int field_direction(int k) { return k / 2 + 1; }
double field_strength(int k) { return k % 2 == 0 ? field : -field; }
std::string field_text(int k) {
  static const char* const axis[3] = {"x", "y", "z"};
  return std::string("the field of ") + (k % 2 == 0 ? "+" : "-") + "0.02 a.u. along " + axis[field_direction(k) - 1];
}

// What the task of one field SCF hands back: the dipole moment at that field.
struct field_dipole_record {
  std::array<double, 3> dipole{};
  silent_counts counts;
  template <class F>
  void fields(F&& f) {
    f(dipole);
    f(counts);
  }
};

}  // namespace

int field_polarizability(const farray<double, 2>& p, farray<double, 1>& alp) {
  farray<double, 2> alpha(3, 3);
  const int failed0 = unconverged_runs();
  calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
  field_integrals();
  // The six field SCFs are independent tasks; each leaves the field switched off.
  derivative_tasks<field_dipole_record> tasks(
      6,
      [&](int k) {
        const displacement_scope scope(field_text(k));
        farray<double, 1> dip(3);
        intcom::efielddir = field_direction(k);
        intcom::efieldstr = field_strength(k);
        farray<double, 2> work = p;
        double etot = 0.0;
        silent_scf(11, work, etot, dip);
        intcom::efieldstr = 0.0;
        return field_dipole_record{{dip(1), dip(2), dip(3)}, {}};
      },
      field_text);
  for (int k = 1; k <= 3; ++k) {
    const field_dipole_record plus = tasks.result(2 * k - 2), minus = tasks.result(2 * k - 1);
    for (int c = 1; c <= 3; ++c) alpha(k, c) = (plus.dipole[c - 1] - minus.dipole[c - 1]) / (2.0 * field);
  }
  alp(1) = alpha(1, 1);
  alp(2) = alpha(2, 2);
  alp(3) = alpha(3, 3);
  alp(4) = (alpha(2, 1) + alpha(1, 2)) / 2.0;
  alp(5) = (alpha(3, 1) + alpha(1, 3)) / 2.0;
  alp(6) = (alpha(3, 2) + alpha(2, 3)) / 2.0;
  intcom::efielddir = 3;
  intcom::efieldstr = 0.0;
  return unconverged_runs() - failed0;
}

void runenergy3(const farray<double, 2>& p, farray<double, 1>& alp) {
  const silent_tally before;
  const main_density_scope main(p);
  field_polarizability(p, alp);
  warn_unconverged(before);
}

}  // namespace vorn
