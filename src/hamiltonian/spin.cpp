// On-site spin polarisation and spin contamination.
#include "hamiltonian/spin.hpp"

#include "data/newspin.hpp"
#include "driver/bascom.hpp"
#include "driver/parcom.hpp"

namespace vorn {

namespace {

// Evaluates the on-site spin energy and its shell potential atom by atom. Two constant tables feed
// get_spin_constants, which stores scaled shell-pair constants per element in bascom::wll; it has
// to run before setospot and energy_os, which take their constants from there. spin_contamination
// stands apart and needs only the two channel matrices.
farray<double, 2> make_newspin() {
  static_assert(vorn::data::newspin_size == 10 * 103);
  farray<double, 2> a(10, 103);
  int k = 0;
  // The element runs slowest: entry (t, z) is data value 10 (z - 1) + t - 1, so (2, 3) is value
  // 21, counted from 0.
  for (int z = 1; z <= 103; ++z)
    for (int t = 1; t <= 10; ++t) a(t, z) = static_cast<double>(vorn::data::newspin[k++]);
  return a;
}

farray<int, 2> make_indx() {
  farray<int, 2> a(4, 4);
  // A p-d pair (l = 1, l' = 2) reads rows[1][2] = 6, the pd type.
  const int rows[4][4] = {{1, 2, 3, 4}, {2, 5, 6, 7}, {3, 6, 8, 9}, {4, 7, 9, 10}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) a(i, j) = rows[i - 1][j - 1];
  return a;
}

}  // namespace

const farray<double, 2> NEWSPIN = make_newspin();
const farray<int, 2> INDX = make_indx();

void get_spin_constants() {
  for (int A = 1; A <= bascom::n; ++A) {
    const int z = bascom::at(A);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k)
      for (int kk = 1; kk <= bascom::bas_nsh(z); ++kk) {
        const int l = bascom::bas_lsh(k, z), ll = bascom::bas_lsh(kk, z);
        // INDX is symmetric, so wll is too; energy_os relies on this when it visits each pair
        // once.
        bascom::wll(kk, k, z) = NEWSPIN(INDX(l + 1, ll + 1), z) * parcom::zr3_atspin(z);
      }
  }
}

void setospot(const farray<double, 1>& m, farray<double, 1>& v) {
  v.fill(0.0);
  for (int A = 1; A <= bascom::n; ++A) {
    const int z = bascom::at(A);
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
      const int i = bascom::shmap(k, A);
      for (int kk = 1; kk <= bascom::bas_nsh(z); ++kk) v(i) += bascom::wll(kk, k, z) * m(bascom::shmap(kk, A));
    }
  }
}

void energy_os(const farray<double, 1>& m, double& e) {
  e = 0.0;
  for (int A = 1; A <= bascom::n; ++A) {
    const int z = bascom::at(A);
    const int nsh = bascom::bas_nsh(z);
    for (int k = 1; k <= nsh; ++k) {
      const double mk = m(bascom::shmap(k, A));
      for (int kk = k + 1; kk <= nsh; ++kk) e += bascom::wll(k, kk, z) * mk * m(bascom::shmap(kk, A));
      // The half makes the derivative W m_k, matching the full diagonal term in setospot.
      e += 0.5 * bascom::wll(k, k, z) * mk * mk;
    }
  }
}

void spin_contamination(const farray<double, 3>& pm, double& s) {
  // tr(M1 M2) = sum_ij M1(j, i) M2(i, j)
  double tr = 0.0;
  for (int i = 1; i <= bascom::ndim; ++i)
    for (int j = 1; j <= bascom::ndim; ++j) tr += pm(j, i, 1) * pm(i, j, 2);
  s = bascom::nelb - tr;
}

}  // namespace vorn
