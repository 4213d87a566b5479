// Spherical d functions of a shell-pair block: s -> trafo^T s trafo, keeping functions 2-6.
#include "legacy_integrals/dtrf2.hpp"

#include <stdexcept>

#include "common/blas_lapack.hpp"
#include "data/intpack_dtrafo.hpp"

namespace vorn::intpack {

const vorn::farray<double, 2> trafo = [] {
  static_assert(vorn::data::intpack_dtrafo_size == 36);
  vorn::farray<double, 2> t(6, 6);
  for (int k = 0; k < 36; ++k) t.data()[k] = vorn::data::intpack_dtrafo[k];
  return t;
}();

void dtrf2(vorn::farray<double, 2>& s, int li, int lj) {
  if (s.extent(1) != 6 || s.extent(2) != 6) throw std::invalid_argument("dtrf2: the block must be 6 x 6");
  if (li <= 1 && lj <= 1) return;
  double h[6];
  if (li == 0 || li == 1) {
    // Ket d, bra s or p: each bra column c becomes trafo^T c, functions 2-6 in rows 1-5.
    for (int col = 1; col <= (li == 0 ? 1 : 3); ++col) {
      for (int p = 2; p <= 6; ++p) {
        h[p - 1] = 0.0;
        for (int q = 1; q <= 6; ++q) h[p - 1] += trafo(q, p) * s(q, col);
      }
      for (int p = 2; p <= 6; ++p) s(p - 1, col) = h[p - 1];
    }
    return;
  }
  if (lj == 0 || lj == 1) {
    // Bra d, ket s or p: each ket row r becomes r trafo, functions 2-6 in columns 1-5.
    for (int row = 1; row <= (lj == 0 ? 1 : 3); ++row) {
      for (int p = 2; p <= 6; ++p) {
        h[p - 1] = 0.0;
        for (int q = 1; q <= 6; ++q) h[p - 1] += s(row, q) * trafo(q, p);
      }
      for (int p = 2; p <= 6; ++p) s(row, p - 1) = h[p - 1];
    }
    return;
  }
  // Both d: W = s^T trafo, S2 = W^T trafo = trafo^T s trafo.
  double w[36], s2_store[36];
  const vorn::farray_view<double, 2> s2(s2_store, {6, 6});
  const int six = 6;
  const double one = 1.0, zero = 0.0;
  dgemm_("T", "N", &six, &six, &six, &one, s.data(), &six, trafo.data(), &six, &zero, w, &six, 1, 1);
  dgemm_("T", "N", &six, &six, &six, &one, w, &six, trafo.data(), &six, &zero, s2_store, &six, 1, 1);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) s(i, j) = s2(i + 1, j + 1);
}

}  // namespace vorn::intpack
