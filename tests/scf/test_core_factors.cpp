// The distance factor of the core Hamiltonian (rfactor) and the SCF's coordination numbers
// (ncoord_scf) against hand evaluations of their formulas, with the covalent radii written out in
// Angstrom as the element table states them; the program's three error-function coordination numbers
// against the one counting sum with their steepness and radii.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/bascom.hpp"
#include "driver/erf_coordination.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/setupbas.hpp"
#include "hamiltonian/ncoord_d3erf.hpp"
#include "scf/scf.hpp"
#include "support/molecule.hpp"
#include "support/records.hpp"

namespace {

using vorn::farray;
using vorn::lin;

constexpr double bohr_per_angstrom = 1.889725949;

using core_factors = vorn_test::records_test;

TEST_F(core_factors, the_distance_factor_scales_each_atom_by_its_polynomial_and_shell_factor) {
  // C, H and O; rab from the positions (Bohr).
  vorn_test::molecule_in_bascom({{6, {0.0, 0.0, 0.0}}, {1, {0.0, 1.2, 1.7}}, {8, {2.3, 0.0, -0.4}}});
  parcom::zr3_poly(6) = 0.01, parcom::zr3_poly(1) = 0.03, parcom::zr3_poly(8) = -0.02;
  const double rcov[9] = {0, 0.418, 0, 0, 0, 0, 0.75, 0, 0.63};  // Angstrom, by atomic number
  const struct {
    int i, j;
    double fi, fj;
  } cases[] = {{1, 2, 1.0, 1.0}, {1, 2, 2.2, 1.0}, {2, 1, 1.0, 2.2}, {1, 3, 2.0, 2.85}, {2, 3, 1.0, 2.2}, {3, 3, 1.0, 1.0}};
  for (const auto& c : cases) {
    const int zi = bascom::at(c.i), zj = bascom::at(c.j);
    const double r = bascom::rab(lin(c.i, c.j));
    const double x = r / (0.5 * (rcov[zi] + rcov[zj]) * bohr_per_angstrom);
    const double want = (1.0 + parcom::zr3_poly(zi) * c.fi * x) * (1.0 + parcom::zr3_poly(zj) * c.fj * x);
    EXPECT_NEAR(vorn::rfactor(c.i, c.j, zi, zj, c.fi, c.fj), want, 1e-14) << c.i << "-" << c.j << " " << c.fi << " " << c.fj;
  }
  // On one atom the distance is the stored 1e-12: the factor is 1 to rounding.
  EXPECT_NEAR(vorn::rfactor(3, 3, 8, 8, 2.0, 2.0), 1.0, 1e-12);
}

TEST_F(core_factors, coordination_numbers_count_every_pair_with_the_mean_radius) {
  // Four atoms on a line; the pair radii are the means of the elements' radii zr3_rad.
  vorn_test::molecule_in_bascom({{6, {0.0, 0.0, 0.0}}, {1, {0.0, 0.0, 2.1}}, {8, {0.0, 0.0, -2.8}}, {1, {0.0, 0.0, 4.4}}});
  parcom::zr3_glob(11) = -7.5;
  parcom::zr3_rad(6) = 2.9, parcom::zr3_rad(1) = 1.6, parcom::zr3_rad(8) = 2.4;
  farray<double, 1> cn(4);
  cn.fill(-1.0);
  vorn::ncoord_scf(4, bascom::at, bascom::rab, cn);
  const auto f = [](double r, double ra, double rb) {
    const double r0 = 0.5 * (ra + rb);
    return 0.5 * (1.0 + std::erf(-7.5 * (r - r0) / r0));
  };
  const double ch = f(2.1, 2.9, 1.6), co = f(2.8, 2.9, 2.4), ch2 = f(4.4, 2.9, 1.6), ho = f(4.9, 1.6, 2.4),
               hh = f(2.3, 1.6, 1.6), oh2 = f(7.2, 2.4, 1.6);
  EXPECT_NEAR(cn(1), ch + co + ch2, 1e-15);
  EXPECT_NEAR(cn(2), ch + ho + hh, 1e-15);
  EXPECT_NEAR(cn(3), co + ho + oh2, 1e-15);
  EXPECT_NEAR(cn(4), ch2 + hh + oh2, 1e-15);
  for (const double v : {ch, co}) {  // bonds in the switching region, not at a limit
    EXPECT_GT(v, 0.01);
    EXPECT_LT(v, 0.99);
  }
  // A single atom counts nothing.
  vorn_test::molecule_in_bascom({{8, {0.0, 0.0, 0.0}}});
  cn.fill(-1.0);
  vorn::ncoord_scf(1, bascom::at, bascom::rab, cn);
  EXPECT_EQ(cn(1), 0.0);
}

TEST_F(core_factors, each_named_coordination_number_is_the_one_counting_sum_with_its_constants) {
  // Five atoms of four elements at bond-like and longer distances, so every weight lies between the
  // limits for some pair; the results must agree to the last bit.
  vorn_test::molecule_in_bascom({{6, {0.0, 0.0, 0.0}},
                                 {1, {0.0, 1.3, 1.6}},
                                 {8, {2.2, 0.0, -0.5}},
                                 {17, {-2.9, -1.1, 0.4}},
                                 {1, {3.4, 1.5, -1.2}}});
  parcom::zr3_glob(parcom::glob::cn_steepness) = -6.25;
  parcom::zr3_rad(1) = 1.7, parcom::zr3_rad(6) = 2.8, parcom::zr3_rad(8) = 2.5, parcom::zr3_rad(17) = 3.6;
  using routine = void (*)(int, const farray<int, 1>&, const farray<double, 1>&, farray<double, 1>&);
  const struct {
    const char* name;
    routine named;
    double k, s;  // steepness, pair-radius factor
    double (*radius)(int);
  } cases[] = {
      {"ncoord_scf", vorn::ncoord_scf, parcom::zr3_glob(parcom::glob::cn_steepness), 0.5,
       [](int z) { return parcom::zr3_rad(z); }},
      {"ncoord_basq", vorn::ncoord_basq, -3.75, 1.0, vorn::rcov_basq},
      {"ncoord_d3erf", vorn::ncoord_d3erf, -7.5, 1.0, vorn::rcov_d3erf},
  };
  const int n = bascom::n;
  for (const auto& c : cases) {
    farray<double, 1> named(n), shared(n);
    named.fill(-1.0);
    c.named(n, bascom::at, bascom::rab, named);
    vorn::erf_coordination(n, bascom::at, bascom::rab, c.k, c.s, c.radius, shared);
    for (int a = 1; a <= n; ++a) EXPECT_EQ(named(a), shared(a)) << c.name << " atom " << a;
    double total = 0.0;
    for (int a = 1; a <= n; ++a) total += named(a);
    EXPECT_GT(total, 0.5) << c.name;  // the molecule is bonded under every set of radii
  }
}

}  // namespace
