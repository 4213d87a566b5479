// Repulsion energy and the coordination numbers printed after the SCF: pair sums, the row
// prefactors, the charge dependence and the limits of one atom, a bond at the radius sum and far
// apart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/ncoord_d3erf.hpp"
#include "hamiltonian/repuls.hpp"
#include "molecule_util.hpp"

namespace {

using hamiltonian_test::atom;
using hamiltonian_test::farray;

class repulsion : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    vorn_test::scratch_dir::SetUp();
    for (const int z : {1, 6}) {
      const double r[6] = {0.9 + 0.05 * z, 0.1 * z, 0.8 + 0.1 * z, 0.03, 0.2, 0.05};
      for (int k = 1; k <= 6; ++k) parcom::zr3_rep(k, z) = r[k - 1];
    }
    parcom::zr3_glob(9) = 0.7, parcom::zr3_glob(4) = 1.9;
  }
  double energy(const std::vector<atom>& atoms, const std::vector<double>& q, const std::vector<double>& cn) {
    hamiltonian_test::put_molecule(atoms, {{1, {0}}, {6, {0, 1}}});
    farray<double, 1> c(bascom::n);
    for (int a = 1; a <= bascom::n; ++a) bascom::q_eeq(a) = q[a - 1], c(a) = cn[a - 1];
    double e = -1.0;
    vorn::repuls(c, e);
    return e;
  }
};

TEST_F(repulsion, one_atom_has_none_and_the_pairs_add_up) {
  EXPECT_EQ(energy({{6, {0, 0, 0}}}, {0.1}, {1.0}), 0.0);
  parcom::zr3_glob(13) = 0.3, parcom::zr3_glob(14) = -0.1, parcom::zr3_glob(15) = 0.02;
  const atom c{6, {0, 0, 0}}, h1{1, {0, 0, 2.0}}, h2{1, {1.9, 0, -0.6}};
  const double all = energy({c, h1, h2}, {-0.3, 0.1, 0.2}, {2.0, 1.0, 1.1});
  const double sum = energy({c, h1}, {-0.3, 0.1}, {2.0, 1.0}) + energy({c, h2}, {-0.3, 0.2}, {2.0, 1.1}) +
                     energy({h1, h2}, {0.1, 0.2}, {1.0, 1.1});
  EXPECT_NEAR(all, sum, 1e-15);
  EXPECT_GT(all, 0.0);
}

TEST_F(repulsion, a_pair_takes_the_row_prefactors_and_the_charge_dependent_effective_charges) {
  // Only the 1/R term: E = exp(-alpha d^1.5) Zeff_A Zeff_B (1 + (k_A + k_B) / (2R)).
  const double r = 2.1;
  const struct {
    int za, zb;
    double k;
  } cases[] = {{1, 1, 0.7}, {1, 6, 0.5 * (0.7 + 1.9)}, {6, 6, 1.9}};
  for (const auto& c : cases) {
    const double qa = 0.12, qb = -0.2, cna = 0.8, cnb = 1.7;
    const auto zeff = [](int z, double q) {
      return parcom::zr3_rep(3, z) * (1.0 - parcom::zr3_rep(5, z) * q - parcom::zr3_rep(6, z) * q * q);
    };
    const auto x = [](int z, double cn) { return 1.0 / ((1.0 + parcom::zr3_rep(4, z) * cn) * parcom::zr3_rep(1, z)); };
    const double alpha = 2.0 / (x(c.za, cna) + x(c.zb, cnb));
    const double d = r + std::sqrt(parcom::zr3_rep(2, c.za) * parcom::zr3_rep(2, c.zb));
    const double want = std::exp(-alpha * std::pow(d, 1.5)) * zeff(c.za, qa) * zeff(c.zb, qb) * (1.0 + c.k / r);
    EXPECT_NEAR(energy({{c.za, {0, 0, 0}}, {c.zb, {0, 0, r}}}, {qa, qb}, {cna, cnb}), want, 1e-14 * want)
        << c.za << "-" << c.zb;
  }
}

TEST(coordination_numbers, count_bonds_with_the_covalent_radii_of_their_own_table) {
  EXPECT_EQ(vorn::rcov_d3erf(1), 0.8062830956024414);
  EXPECT_EQ(vorn::rcov_d3erf(6), 1.8897260053182219);
  // The same single-bond radii as the charge model's table except H and F (stored there in Bohr
  // with 1.889725949 Bohr per Angstrom): a check of every entry.
  for (int z = 1; z <= 118; ++z) {
    if (z == 1 || z == 9) continue;
    EXPECT_NEAR(vorn::rcov_d3erf(z) / 2.519634673757629, com::rcov(z) / 1.889725949, 1e-12) << z;
  }
  EXPECT_NEAR(vorn::rcov_d3erf(9) / 2.519634673757629, 0.64, 1e-15);

  farray<int, 1> at(3);
  farray<double, 1> cn(3), rab(6);
  at(1) = 6, at(2) = 1, at(3) = 8;
  cn.fill(-1.0);
  vorn::ncoord_d3erf(1, at, rab, cn);
  EXPECT_EQ(cn(1), 0.0);  // one atom

  // C-H at the radius sum: 0.5 for both; C-O at twice the sum: practically 0; H-O short: almost 1.
  const double r0_ch = vorn::rcov_d3erf(6) + vorn::rcov_d3erf(1);
  const double r0_co = vorn::rcov_d3erf(6) + vorn::rcov_d3erf(8);
  const double r0_ho = vorn::rcov_d3erf(1) + vorn::rcov_d3erf(8);
  rab(vorn::lin(1, 2)) = r0_ch;
  rab(vorn::lin(1, 3)) = 2.0 * r0_co;
  rab(vorn::lin(2, 3)) = 0.5 * r0_ho;
  vorn::ncoord_d3erf(3, at, rab, cn);
  const double far = 0.5 * (1.0 + std::erf(-7.5));
  const double near = 0.5 * (1.0 + std::erf(3.75));
  EXPECT_NEAR(cn(1), 0.5 + far, 1e-15);
  EXPECT_NEAR(cn(2), 0.5 + near, 1e-15);
  EXPECT_NEAR(cn(3), far + near, 1e-15);
  EXPECT_LT(far, 1e-20);
}

}  // namespace
