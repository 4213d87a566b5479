// Reference-system tables of the dispersion model (data/d4_ref_*.dat, data/d4_sec_*.dat) and the
// per-element setters the model constructor calls.
#include "dispersion/reference.hpp"

#include <algorithm>
#include <cmath>

#include "data/d4_ref_alphaiw.hpp"
#include "data/d4_ref_ascale.hpp"
#include "data/d4_ref_clsh.hpp"
#include "data/d4_ref_clsq.hpp"
#include "data/d4_ref_hcount.hpp"
#include "data/d4_ref_refcn.hpp"
#include "data/d4_ref_refcovcn.hpp"
#include "data/d4_ref_refh.hpp"
#include "data/d4_ref_refn.hpp"
#include "data/d4_ref_refq.hpp"
#include "data/d4_ref_refsys.hpp"
#include "data/d4_ref_vornh.hpp"
#include "data/d4_ref_vornq.hpp"
#include "data/d4_sec_alphaiw.hpp"
#include "data/d4_sec_sscale.hpp"
#include "dispersion/data_tanh.hpp"
#include "dispersion/symbols.hpp"

namespace ondal_reference {

namespace {

// Copies exactly as many values as the extents multiply to, so the extents must match the
// generated array: 7 by 118 reads 826 values. The first index runs fastest, so element (2, 6)
// comes from values[36], that is 1 + 7 * 5.
template <class T, int Rank, class V, class... Ext>
vorn::farray<T, Rank> table(const V* values, Ext... extents) {
  vorn::farray<T, Rank> t(extents...);
  std::copy(values, values + t.size(), t.data());
  return t;
}

// Guards each lookup by element, since the tables have columns for 1 to 118 only.
bool in_table(int num) { return num >= 1 && num <= 118; }

using charge_table = const vorn::farray<double, 2>&;

// The caller selects the charge set through source. The view needs room for at least refn(num)
// entries; longer views keep zeros at the end.
void set_refq(vorn::farray_view<double, 1> q, int num, charge_table source) {
  for (vorn::index_t i = 1; i <= q.extent(1); ++i) q(i) = 0.0;
  // Tested after the reset, so number 0 from an unknown symbol yields a zeroed output and never
  // indexes refn.
  if (!in_table(num)) return;
  for (int ir = 1; ir <= refn(num); ++ir) q(ir) = source(ir, num);
}

// The charge set of the secondary system is the sole difference between the three flavours; the
// other tables are shared. The view needs 23 rows and at least refn(num) columns.
void set_refalpha(vorn::farray_view<double, 2> alpha, int num, charge_table secondary_charge) {
  for (vorn::index_t j = 1; j <= alpha.extent(2); ++j)
    for (vorn::index_t k = 1; k <= alpha.extent(1); ++k) alpha(k, j) = 0.0;
  if (!in_table(num)) return;
  double aiw_sec[23];
  for (int ir = 1; ir <= refn(num); ++ir) {
    const int is = refsys(ir, num);
    // Index 0 has no column in secaiw or sscale. The skip leaves this reference's column of alpha
    // at zero, whatever alphaiw holds for it.
    if (is == 0) continue;
    // secondary polarisability scaled by the partner's charge factor at its charge h
    const double h = secondary_charge(ir, num);
    double p1, p2, p3, p4;
    ondal_data_tanh::get_tanh_params(is, p1, p2, p3, p4);
    // With a reference charge of 0 the factor is exactly 1 at h = 0, leaving the plain sscale
    // value; other charges scale it up or down.
    const double s = sscale(is) * new_zeta(p1, p2, p3, p4, 0.0, h);
    // The scaling is done before the subtraction, so hcount multiplies charge-corrected values.
    // With ascale 1, alphaiw 5, hcount 2 and a scaled value of 3, the difference 5 - 6 = -1 is
    // stored as 0.
    for (int k = 1; k <= 23; ++k) aiw_sec[k - 1] = s * secaiw(k, is);
    // alpha = max(ascale (alpha_ref - hcount alpha_sec), 0)
    for (int k = 1; k <= 23; ++k)
      alpha(k, ir) = std::max(ascale(ir, num) * (alphaiw(k, ir, num) - hcount(ir, num) * aiw_sec[k - 1]), 0.0);
  }
}

// Gives 0 for an unknown symbol, which in_table then rejects. The symbols D and T give 1 and so
// share hydrogen's references.
int number(std::string_view sym) {
  int num = 0;
  zavo_io_symbols::symbol_to_number(num, sym);
  return num;
}

}  // namespace

// A const object at namespace scope has internal linkage by default; the extern declarations in
// the header are what make these tables visible to other sources.
const vorn::farray<int, 1> refn = table<int, 1>(vorn::data::d4_ref_refn, 118);
const vorn::farray<int, 2> refsys = table<int, 2>(vorn::data::d4_ref_refsys, 7, 118);
const vorn::farray<double, 2> refcn = table<double, 2>(vorn::data::d4_ref_refcn, 7, 118);
const vorn::farray<double, 2> refcovcn = table<double, 2>(vorn::data::d4_ref_refcovcn, 7, 118);
const vorn::farray<double, 2> ascale = table<double, 2>(vorn::data::d4_ref_ascale, 7, 118);
const vorn::farray<double, 2> hcount = table<double, 2>(vorn::data::d4_ref_hcount, 7, 118);
const vorn::farray<double, 2> clsq = table<double, 2>(vorn::data::d4_ref_clsq, 7, 118);
const vorn::farray<double, 2> clsh = table<double, 2>(vorn::data::d4_ref_clsh, 7, 118);
const vorn::farray<double, 2> refq = table<double, 2>(vorn::data::d4_ref_refq, 7, 118);
const vorn::farray<double, 2> refh = table<double, 2>(vorn::data::d4_ref_refh, 7, 118);
const vorn::farray<double, 2> vornq = table<double, 2>(vorn::data::d4_ref_vornq, 7, 118);
const vorn::farray<double, 2> vornh = table<double, 2>(vorn::data::d4_ref_vornh, 7, 118);
const vorn::farray<double, 3> alphaiw = table<double, 3>(vorn::data::d4_ref_alphaiw, 23, 7, 118);
const vorn::farray<double, 2> secaiw = table<double, 2>(vorn::data::d4_sec_alphaiw, 23, 17);
const vorn::farray<double, 1> sscale = table<double, 1>(vorn::data::d4_sec_sscale, 17);

int get_nref_num(int num) { return in_table(num) ? refn(num) : 0; }
int get_nref_sym(std::string_view sym) { return get_nref_num(number(sym)); }

// Reads refcovcn, while set_refgw_num groups by refcn; the two tables are not interchangeable.
void set_refcn_num(vorn::farray_view<double, 1> cn, int num) {
  for (vorn::index_t i = 1; i <= cn.extent(1); ++i) cn(i) = 0.0;
  if (!in_table(num)) return;
  for (int ir = 1; ir <= refn(num); ++ir) cn(ir) = refcovcn(ir, num);
}
void set_refcn_sym(vorn::farray_view<double, 1> cn, std::string_view sym) { set_refcn_num(cn, number(sym)); }

// For example, refcn values 0.0, 0.9, 1.1 and 2.0 fall into buckets 0, 1, 1 and 2 with final
// counts 2, 2 and 1, giving ngw = 3, 3, 3, 1.
void set_refgw_num(vorn::farray_view<int, 1> ngw, int num) {
  for (vorn::index_t i = 1; i <= ngw.extent(1); ++i) ngw(i) = 1;
  if (!in_table(num)) return;
  // The initialiser sets only element 0 to 1 and the rest to 0, so a single reference in bucket 0
  // ends with n = 2 and 3 weights.
  int count[20] = {1};
  // Halves round away from zero, so 0.5 goes to bucket 1. The cap keeps the index inside count:
  // values from 18.5 upwards share bucket 19.
  auto bucket = [&](int ir) { return std::min<int>(static_cast<int>(std::lround(refcn(ir, num))), 19); };
  // Counting needs its own pass, because a weight depends on the full size of its bucket,
  // including references that come later.
  for (int ir = 1; ir <= refn(num); ++ir) ++count[bucket(ir)];
  for (int ir = 1; ir <= refn(num); ++ir) {
    const int n = count[bucket(ir)];
    ngw(ir) = n * (n + 1) / 2;
  }
}
void set_refgw_sym(vorn::farray_view<int, 1> ngw, std::string_view sym) { set_refgw_num(ngw, number(sym)); }

// The charge sets come in pairs: clsq with clsh, refq with refh, vornq with vornh. Charges and
// polarisabilities of one model should use the same flavour.
void set_refq_eeq_num(vorn::farray_view<double, 1> q, int num) { set_refq(q, num, clsq); }
void set_refq_quz2_num(vorn::farray_view<double, 1> q, int num) { set_refq(q, num, refq); }
void set_refq_vorn_num(vorn::farray_view<double, 1> q, int num) { set_refq(q, num, vornq); }
void set_refq_eeq_sym(vorn::farray_view<double, 1> q, std::string_view sym) { set_refq(q, number(sym), clsq); }
void set_refq_quz2_sym(vorn::farray_view<double, 1> q, std::string_view sym) { set_refq(q, number(sym), refq); }
void set_refq_vorn_sym(vorn::farray_view<double, 1> q, std::string_view sym) { set_refq(q, number(sym), vornq); }

void set_refalpha_eeq_num(vorn::farray_view<double, 2> alpha, double, double, int num) {
  set_refalpha(alpha, num, clsh);
}
void set_refalpha_quz2_num(vorn::farray_view<double, 2> alpha, double, double, int num) {
  set_refalpha(alpha, num, refh);
}
void set_refalpha_vorn_num(vorn::farray_view<double, 2> alpha, double, double, int num) {
  set_refalpha(alpha, num, vornh);
}
void set_refalpha_eeq_sym(vorn::farray_view<double, 2> alpha, double, double, std::string_view sym) {
  set_refalpha(alpha, number(sym), clsh);
}
void set_refalpha_quz2_sym(vorn::farray_view<double, 2> alpha, double, double, std::string_view sym) {
  set_refalpha(alpha, number(sym), refh);
}
void set_refalpha_vorn_sym(vorn::farray_view<double, 2> alpha, double, double, std::string_view sym) {
  set_refalpha(alpha, number(sym), vornh);
}

// Equals 1 when qmod equals qref. For positive c and qref, the inner exponential vanishes as qmod
// falls towards 0, so the result approaches exp(a), the value the negative branch returns.
double zeta(double a, double c, double qref, double qmod) {
  if (qmod < 0.0) return std::exp(a);
  return std::exp(a * (1.0 - std::exp(c * (1.0 - qref / qmod))));
}

// A ratio to the value at qref, hence 1 at q = qref. With p1 = 2, p2 = 1, p3 = 1, p4 = 0 and qref
// = 0, a large positive q approaches 3 / 2 = 1.5.
double new_zeta(double p1, double p2, double p3, double p4, double qref, double q) {
  return (p1 + p2 * std::tanh(p3 * q + p4)) / (p1 + p2 * std::tanh(p3 * qref + p4));
}

}  // namespace ondal_reference
