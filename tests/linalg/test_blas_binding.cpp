// The program binds OpenBLAS (with its LAPACK) through the Fortran interface: which library the
// symbols come from, and the gfortran conventions for function results and hidden string lengths.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <string>
#include <utility>

#include "common/blas_lapack.hpp"

extern "C" char* openblas_get_config();

namespace {

std::string library_of(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "(unknown)";
  return info.dli_fname;
}

TEST(BlasBinding, RoutinesComeFromOpenBlas) {
  // openblas_get_config exists only in OpenBLAS: linking it at all rules out the reference BLAS.
  EXPECT_NE(std::string(openblas_get_config()), "");
  // Every routine the program declares, BLAS and LAPACK alike, resolves into that library and not
  // into the reference libblas or liblapack that the machine also has.
  const std::pair<const char*, const void*> routines[] = {
      {"dgemm", reinterpret_cast<const void*>(&dgemm_)},   {"zgemm", reinterpret_cast<const void*>(&zgemm_)},
      {"sdot", reinterpret_cast<const void*>(&sdot_)},     {"zdotc", reinterpret_cast<const void*>(&zdotc_)},
      {"drotg", reinterpret_cast<const void*>(&drotg_)},   {"crotg", reinterpret_cast<const void*>(&crotg_)},
      {"srotmg", reinterpret_cast<const void*>(&srotmg_)}, {"dcabs1", reinterpret_cast<const void*>(&dcabs1_)},
      {"dsysv", reinterpret_cast<const void*>(&dsysv_)},   {"dsytrf", reinterpret_cast<const void*>(&dsytrf_)},
      {"dsytrs", reinterpret_cast<const void*>(&dsytrs_)}, {"dsytri", reinterpret_cast<const void*>(&dsytri_)},
      {"ssytrf", reinterpret_cast<const void*>(&ssytrf_)}, {"ssytrs", reinterpret_cast<const void*>(&ssytrs_)},
      {"ssytri", reinterpret_cast<const void*>(&ssytri_)}, {"dgesv", reinterpret_cast<const void*>(&dgesv_)},
      {"dpotrf", reinterpret_cast<const void*>(&dpotrf_)}, {"spotrf", reinterpret_cast<const void*>(&spotrf_)},
      {"dsygst", reinterpret_cast<const void*>(&dsygst_)}, {"ssygst", reinterpret_cast<const void*>(&ssygst_)},
      {"dsyev", reinterpret_cast<const void*>(&dsyev_)},   {"dsyevd", reinterpret_cast<const void*>(&dsyevd_)},
      {"dsyevr", reinterpret_cast<const void*>(&dsyevr_)}, {"ssyevr", reinterpret_cast<const void*>(&ssyevr_)},
      {"dsygvd", reinterpret_cast<const void*>(&dsygvd_)}, {"ssygvd", reinterpret_cast<const void*>(&ssygvd_)},
      {"dsygvx", reinterpret_cast<const void*>(&dsygvx_)}, {"ssygvx", reinterpret_cast<const void*>(&ssygvx_)},
      {"ilaenv", reinterpret_cast<const void*>(&ilaenv_)}, {"dlamch", reinterpret_cast<const void*>(&dlamch_)},
      {"slamch", reinterpret_cast<const void*>(&slamch_)},
  };
  for (const auto& [name, address] : routines)
    EXPECT_NE(library_of(address).find("openblas"), std::string::npos) << name << " comes from " << library_of(address);
}

TEST(BlasBinding, FunctionResultsFollowGfortran) {
  const int n = 3, one = 1;
  // SDOT is a REAL function: a float result, not a double in disguise.
  const float xs[] = {1.5f, -2.0f, 0.25f}, ys[] = {2.0f, 0.5f, 4.0f};
  const float sdot = sdot_(&n, xs, &one, ys, &one);
  EXPECT_EQ(sdot, 3.0f);
  EXPECT_EQ(snrm2_(&one, xs, &one), 1.5f);
  EXPECT_EQ(dsdot_(&n, xs, &one, ys, &one), 3.0);
  // CDOTC and ZDOTC return the complex value itself: sum conj(x_i) y_i.
  const std::complex<float> cx[] = {{1, 2}, {0, -1}}, cy[] = {{3, -1}, {2, 2}};
  const int two = 2;
  const std::complex<float> cdotc = cdotc_(&two, cx, &one, cy, &one);
  EXPECT_EQ(cdotc, std::conj(cx[0]) * cy[0] + std::conj(cx[1]) * cy[1]);
  const std::complex<double> zx[] = {{1, 2}, {0, -1}}, zy[] = {{3, -1}, {2, 2}};
  const std::complex<double> zdotc = zdotc_(&two, zx, &one, zy, &one);
  EXPECT_EQ(zdotc, std::complex<double>(-1, -5));
  EXPECT_EQ(zdotu_(&two, zx, &one, zy, &one), zx[0] * zy[0] + zx[1] * zy[1]);
}

TEST(BlasBinding, LapackTakesHiddenStringLengths) {
  // relative machine precision: "P" is eps * base = DBL_EPSILON, "E" is half of it
  EXPECT_EQ(dlamch_("P", 1), DBL_EPSILON);
  EXPECT_EQ(slamch_("P", 1), FLT_EPSILON);
  // optimal block size of the tridiagonal reduction: a positive number
  const int block_size = 1, order = 100, unused = -1;
  EXPECT_GT(ilaenv_(&block_size, "DSYTRD", "U", &order, &unused, &unused, &unused, 6, 1), 0);
  // eigenvalues of [[2, 1], [1, 2]] are 1 and 3; the eigenvectors (jobz "V") overwrite a
  double a[] = {2, 1, 1, 2}, w[2], work[64];
  const int n = 2, lwork = 64;
  int info = -1;
  dsyev_("V", "L", &n, a, &n, w, work, &lwork, &info, 1, 1);
  ASSERT_EQ(info, 0);
  EXPECT_NEAR(w[0], 1.0, 1e-15);
  EXPECT_NEAR(w[1], 3.0, 1e-15);
  EXPECT_NEAR(std::abs(a[0]), std::sqrt(0.5), 1e-15);
}

}  // namespace
