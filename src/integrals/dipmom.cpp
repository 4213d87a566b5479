// The molecular dipole moment of a density matrix.
#include "integrals/dipmom.hpp"

#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"

namespace vorn {

namespace {

// Electronic moment 2 sum_{j<i} P_ij M(i, j) + sum_i P_ii M(i, i), walking the packed triangle; the
// diagonal enters with 0.5 before the doubling.
template <class M>
double packed_moment(const double* p, int nao, M m, double sign) {
  double e = 0.0;
  int ij = 0;
  for (int i = 1; i <= nao; ++i) {
    for (int j = 1; j < i; ++j) e += sign * p[ij++] * m(i, j);
    e += sign * 0.5 * p[ij++] * m(i, i);
  }
  return 2.0 * e;
}

double nuclear_moment(int k) {
  double s = 0.0;
  for (int a = 1; a <= bascom::n; ++a) s += bascom::z(a) * bascom::xyz(k, a);
  return s;
}

}  // namespace

void dipmom_at(const double* p, double dip[3]) {
  for (int k = 1; k <= 3; ++k) {
    const double e = packed_moment(p, bascom::nsao, [k](int i, int j) { return intcom::d_at(k, i, j); }, -1.0);
    dip[k - 1] = e + nuclear_moment(k);
  }
}

void dipmom(const double* p, double dip[3]) {
  for (int k = 1; k <= 3; ++k) {
    const double e =
        packed_moment(p, bascom::nsao, [k](int i, int j) { return intcom::d(i * (i - 1) / 2 + j, k); }, 1.0);
    dip[k - 1] = e + nuclear_moment(k);  // about the reference point (0, 0, 0)
  }
}

}  // namespace vorn
