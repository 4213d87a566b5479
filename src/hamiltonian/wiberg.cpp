// Wiberg bond orders and their report.
#include "hamiltonian/wiberg.hpp"

#include <algorithm>
#include <string>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "driver/bascom.hpp"
#include "driver/elem.hpp"
#include "driver/packed.hpp"

namespace vorn {

namespace {

// Computes bond orders between atom pairs from density times overlap, then prints them per atom.
// wiberg forms the product PS for each spin channel and sums its elements over the AO ranges of
// two atoms. prwbo takes the finished matrix and uses wibsort on a copy to rank each atom's
// partners.
constexpr double wbo_cutoff = 25.0;                // pairs at this distance or farther get 0, Bohr
constexpr double print_threshold = double(0.05f);  // partners listed above this bond order

}  // namespace

void wiberg(const farray<double, 2>& P, const farray<double, 1>& S, farray<double, 2>& wbo) {
  const int n = bascom::n, ndim = bascom::ndim, nspin = bascom::nspin;
  wbo.fill(0.0);
  if (ndim <= 0) return;
  farray<double, 2> Sf(ndim, ndim), Pf(ndim, ndim);
  farray<double, 3> PS(ndim, ndim, nspin);
  blowsym(ndim, S, Sf);
  const double one = 1.0, zero = 0.0;
  for (int s = 1; s <= nspin; ++s) {
    blowsym(ndim, column(P, s), Pf);
    dgemm_("N", "N", &ndim, &ndim, &ndim, &one, Pf.data(), &ndim, Sf.data(), &ndim, &zero, PS.ptr(1, 1, s), &ndim,
           1, 1);
  }
  // AO range of each atom from its element's shells
  farray<int, 1> first(n), last(n);
  // Counts AOs in atom and shell order, which must match the numbering of P and S. An atom with
  // one s and one p shell takes 1 + 3 = 4 AOs, so the next starts at 5.
  int k = 0;
  for (int A = 1; A <= n; ++A) {
    const int z = bascom::at(A);
    first(A) = k + 1;
    for (int sh = 1; sh <= bascom::bas_nsh(z); ++sh) k += 2 * bascom::bas_lsh(sh, z) + 1;
    last(A) = k;
  }
  // For a closed shell each channel holds P/2 and contributes a quarter of W; the two sum to W/2,
  // and the factor 2 restores W.
  const double f = nspin == 2 ? 2.0 : 1.0;
  for (int A = 1; A <= n; ++A)
    for (int B = 1; B < A; ++B) {
      // Written as a negated test so that a distance that is not a number is skipped as well.
      if (!(bascom::rab(lin(A, B)) < wbo_cutoff)) continue;
      double w = 0.0;
      for (int s = 1; s <= nspin; ++s)
        for (int mu = first(A); mu <= last(A); ++mu)
          for (int nu = first(B); nu <= last(B); ++nu) w += PS(mu, nu, s) * PS(nu, mu, s);
      wbo(A, B) = wbo(B, A) = f * w;
    }
}

void wibsort(int n, int k, farray<int, 1>& idx, farray<double, 2>& w) {
  for (int j = 1; j <= n - 1; ++j) {
    int best = j;
    double wmax = w(j, k);
    for (int i = j + 1; i <= n; ++i)
      if (w(i, k) >= wmax) best = i, wmax = w(i, k);
    if (best != j) {
      std::swap(w(j, k), w(best, k));
      std::swap(idx(j), idx(best));
    }
  }
}

void prwbo(const farray<double, 2>& wbo) {
  const int n = bascom::n;
  // The sort reorders columns in place, so it works on a copy.
  farray<double, 2> w = wbo;
  farray<int, 1> idx(n);
  print("largest Wiberg (=(PS)*(SP)) bond orders for each atom");
  print("          total WBO             WBO to atom > 0.05 ...");
  for (int A = 1; A <= n; ++A) {
    // The previous atom's sort left idx permuted; each column needs a fresh identity to map ranks
    // back to atoms.
    for (int i = 1; i <= n; ++i) idx(i) = i;
    wibsort(n, A, idx, w);
    double total = 0.0;
    int nb = 0;
    for (int i = 1; i <= n; ++i) {
      total += w(i, A);
      if (w(i, A) > print_threshold) ++nb;
    }
    // (I6,A4,1X,F6.3,9(4X,A2,I4,F6.3)): nine partners to a line, the group repeated on the next
    std::string line = ff::I(A, 6) + ff::A(asym(bascom::at(A)), 4) + ff::X(1) + ff::F(total, 6, 3);
    // After the descending sort the nb partners above the threshold are the first nb entries.
    for (int k = 1; k <= nb; ++k) {
      // A full line is flushed before partners 10, 19 and so on, so exactly nine leave no empty
      // line behind.
      if (k > 1 && (k - 1) % 9 == 0) {
        put_line(line);
        line.clear();
      }
      line += ff::X(4) + ff::A(asym(bascom::at(idx(k))), 2) + ff::I(idx(k), 4) + ff::F(w(k, A), 6, 3);
    }
    put_line(line);
  }
}

}  // namespace vorn
