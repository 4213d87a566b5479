// DIIS of one real vector.
#include "scf/diis.hpp"

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"

namespace vorn {

int try_solveax_b(farray_view<double, 2> A, farray_view<double, 1> b, int n) {
  // LAPACK rejects a leading dimension below 1 even for an empty system, so n = 0 still passes 1;
  // the same value serves as the leading dimension of b.
  const int nrhs = 1, lda = n > 1 ? n : 1;
  farray<int, 1> ipiv(n > 0 ? n : 0);
  int info = 0;
  dgesv_(&n, &nrhs, A.data(), &lda, ipiv.data(), b.data(), &lda, &info);
  return info;
}

void solveax_b(farray_view<double, 2> A, farray_view<double, 1> b, int n) {
  const int info = try_solveax_b(A, b, n);
  if (info != 0) {
    print("Error in DIIS matrix equation solver!");
    print("Error code", info);
    stop("");  // the run ends with no further text, as a failure
  }
}

void diis(int n, int iter, int maxgen, double damp, int istart, farray_view<double, 1> x,
          farray_view<const double, 1> r, farray_view<double, 2> xhist, farray_view<double, 2> rhist) {
  if (iter < istart) {
    for (int l = 1; l <= n; ++l) x(l) += damp * r(l);
    return;
  }
  const int k = (iter - istart) % maxgen + 1;
  for (int l = 1; l <= n; ++l) xhist(k, l) = x(l), rhist(k, l) = r(l);
  // With istart = 3 and maxgen = 4, iterations 3 to 6 fill slots 1 to 4 with m = k; iteration 7
  // overwrites slot 1, the oldest, and m stays 4.
  const int m = iter >= istart + maxgen ? maxgen : k;

  // B_ij = <r_i|r_j>, bordered by -1; c = (0, ..., 0, -1)
  farray<double, 2> b(m + 1, m + 1);
  farray<double, 1> c(m + 1);
  // A generation is a row, so its consecutive elements lie one column stride apart.
  const int inc = static_cast<int>(rhist.stride(2));
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= i; ++j) b(i, j) = b(j, i) = n > 0 ? ddot_(&n, &rhist(i, 1), &inc, &rhist(j, 1), &inc) : 0.0;
    b(m + 1, i) = b(i, m + 1) = -1.0;
  }
  c(m + 1) = -1.0;
  // c returns the coefficients in 1..m and the constraint's multiplier in m + 1, which the sum
  // below leaves out. With m = 1, c(1) = 1 and x becomes x + r, undamped.
  solveax_b(b.view(), c.view(), m + 1);

  for (int l = 1; l <= n; ++l) {
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) sum += c(i) * (xhist(i, l) + rhist(i, l));
    x(l) = sum;
  }
}

}  // namespace vorn
