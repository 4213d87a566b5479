// Commutator error vector of the DIIS extrapolation.
#include "scf/fpcom.hpp"

#include "common/blas_lapack.hpp"
#include "driver/packed.hpp"

namespace vorn {

void fpcom(int ndim, int nspin, farray_view<const double, 1> S, farray_view<const double, 2> F,
           farray_view<const double, 2> P, farray_view<double, 2> E) {
  if (ndim < 1) return;
  farray<double, 2> s(ndim, ndim), f(ndim, ndim), p(ndim, ndim), c(ndim, ndim);
  blowsym(ndim, S, s);
  const char side = 'L', uplo = 'L';
  const double one = 1.0, zero = 0.0;
  for (int sp = 1; sp <= nspin; ++sp) {
    blowsym(ndim, column(F, sp), f);
    blowsym(ndim, column(P, sp), p);
    // c = P F, then f = S c = S P F (f has been read by then); symmetric factor on the left
    dsymm_(&side, &uplo, &ndim, &ndim, &one, p.data(), &ndim, f.data(), &ndim, &zero, c.data(), &ndim, 1, 1);
    dsymm_(&side, &uplo, &ndim, &ndim, &one, s.data(), &ndim, c.data(), &ndim, &zero, f.data(), &ndim, 1, 1);
    // error vector e = S P F - F P S, and (F P S)_ij = (S P F)_ji
    for (int i = 1; i <= ndim; ++i)
      for (int j = 1; j <= i; ++j) E(lin(i, j), sp) = f(i, j) - f(j, i);
  }
}

}  // namespace vorn
