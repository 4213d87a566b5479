// Coordination numbers of the charge model and their smooth cap.
#include "charge_model/ncoord.hpp"

#include <cmath>

#include "dispersion/ncoord.hpp"

namespace quorvane_ncoord {

namespace {

// The counting takes an electronegativity per species that it does not use.
farray<double, 1> unused_en(const farray<double, 1>& rcov) { return farray<double, 1>(rcov.size()); }

}  // namespace

// Works in two stages on the caller's arrays: the dispersion library counts neighbours into cn,
// with or without derivatives, and the optional cap then rewrites those results in place. The
// radii and the cutoff matter only to the first stage, so the cap can also be applied on its own
// to numbers counted earlier.
void get_coordination_number(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                             const farray<double, 1>& rcov, farray<double, 1>& cn, farray<double, 3>* dcndr,
                             farray<double, 3>* dcndL, const double* cn_max) {
  if (dcndr && dcndL)
    ncoord_derf(mol, translations, cutoff, rcov, cn, *dcndr, *dcndL);
  else
    ncoord_erf(mol, translations, cutoff, rcov, cn);
  if (cn_max) cut_coordination_number(*cn_max, cn, dcndr, dcndL);
}

void ncoord_erf(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                const farray<double, 1>& rcov, farray<double, 1>& cn) {
  ondal_ncoord::ncoord_erf(mol, translations, cutoff, rcov, unused_en(rcov), cn);
}

void ncoord_derf(const structure_type& mol, const farray<double, 2>& translations, double cutoff,
                 const farray<double, 1>& rcov, farray<double, 1>& cn, farray<double, 3>& dcndr,
                 farray<double, 3>& dcndL) {
  ondal_ncoord::ncoord_derf(mol, translations, cutoff, rcov, unused_en(rcov), cn, dcndr, dcndL);
}

void cut_coordination_number(double cn_max, farray<double, 1>& cn, farray<double, 3>* dcndr,
                             farray<double, 3>* dcndL) {
  const auto n = cn.size();
  // The chain-rule factor comes from the uncapped numbers, so the scaling precedes the cap.
  auto scale = [&](farray<double, 3>& d) {
    // The last index of both derivative arrays names the atom whose number is differentiated, so
    // one factor serves a whole block. The second extent is n for dcndr and 3 for dcndL, which is
    // why it is read from the array.
    for (vorn::index_t a = 1; a <= n; ++a) {
      const double f = dlog_cn_cut(cn(a), cn_max);
      for (vorn::index_t j = 1; j <= d.extent(2); ++j)
        for (vorn::index_t k = 1; k <= d.extent(1); ++k) d(k, j, a) *= f;
    }
  };
  if (dcndL) scale(*dcndL);
  if (dcndr) scale(*dcndr);
  for (vorn::index_t a = 1; a <= n; ++a) cn(a) = log_cn_cut(cn(a), cn_max);
}

double erf_count(double k, double r, double r0) { return ondal_ncoord::erf_count(k, r, r0); }

double derf_count(double k, double r, double r0) { return ondal_ncoord::derf_count(k, r, r0); }

// Zero maps exactly to zero, and large cn levels off at ln(1 + e^cn_max), just above cn_max. With
// cn = cn_max = 8 the result is 8.0003 - 0.6931 = 7.3072.
double log_cn_cut(double cn, double cn_max) {
  return std::log(1.0 + std::exp(cn_max)) - std::log(1.0 + std::exp(cn_max - cn));
}

// The factor is near 1 for cn far below cn_max, exactly 0.5 at cn = cn_max, and falls towards 0
// above it.
double dlog_cn_cut(double cn, double cn_max) { return std::exp(cn_max) / (std::exp(cn) + std::exp(cn_max)); }

}  // namespace quorvane_ncoord
