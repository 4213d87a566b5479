// "molden.input" of the writer read back by the independent reader of molden_reader.hpp (libint2
// shells and overlap). Orbitals that are orthonormal in the program's metric must be orthonormal in
// the file's: C^T S C = 1.
//
// The orbitals are the columns of S^-1/2 of the program's own spherical overlap, over a basis with
// d and f shells, so every function of the conversion takes part. Tolerance 1e-8: both overlaps are
// exact to rounding; the file carries 17 significant digits.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>

#include "basis_fixture.hpp"
#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"
#include "molden_reader.hpp"
#include "scf/molden.hpp"
#include "support/scratch_dir.hpp"

namespace {

using vorn::farray;
using vorn_test::molden_data;
using vorn_test::occupation_sum;
using vorn_test::orthonormality_error;
using vorn_test::read_molden;

class MoldenReadBack : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    // Fe and O carry s, p, d, f shells, C s, p, d, H s only.
    vorn_test::build_molecule({{26, {0.0, 0.0, 0.0}}, {8, {0.0, 0.3, 3.4}}, {6, {2.9, -0.4, -1.2}},
                               {1, {-1.1, 2.0, -2.2}}},
                              vorn_test::spdf_basis());
    vorn_test::compute_integrals(25.0);
    nsao = bascom::nsao, ncao = bascom::ncao;
    Eigen::MatrixXd s(nsao, nsao);
    for (int i = 1; i <= nsao; ++i)
      for (int j = 1; j <= nsao; ++j) s(i - 1, j - 1) = intcom::s_at(i, j);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(s);
    s_inv_half = es.eigenvectors() * es.eigenvalues().cwiseInverse().cwiseSqrt().asDiagonal() *
                 es.eigenvectors().transpose();
  }
  // Cartesian coefficients of the spherical orbitals c.
  farray<double, 2> cartesian(const Eigen::MatrixXd& c) const {
    farray<double, 2> csph(nsao, nsao), ccart(ncao, nsao);
    for (int i = 1; i <= nsao; ++i)
      for (int j = 1; j <= nsao; ++j) csph(j, i) = c(j - 1, i - 1);
    vorn::sao2cao(nsao, csph.view(), ncao, ccart.view());
    return ccart;
  }
  farray<double, 1> energies() const {  // ascending and below the 2 Hartree cut-off: all written
    farray<double, 1> eps(nsao);
    for (int i = 1; i <= nsao; ++i) eps(i) = -1.0 + 0.02 * i;
    return eps;
  }
  farray<double, 1> occupations(int nocc, double per_orbital) const {
    farray<double, 1> occ(nsao);
    for (int i = 1; i <= nocc; ++i) occ(i) = per_orbital;
    return occ;
  }
  int nsao = 0, ncao = 0;
  Eigen::MatrixXd s_inv_half;
};

TEST_F(MoldenReadBack, closedShellOrbitalsAreOrthonormalInTheFilesBasis) {
  ASSERT_GT(ncao, nsao);  // the basis has d and f shells
  const farray<double, 2> cmo = cartesian(s_inv_half);
  const auto eps = energies();
  const int nel = 12;
  const auto occ = occupations(nel / 2, 2.0);
  vorn::printmold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, cmo.view(), eps.view(), occ.view(),
                  bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt, intcom::norm, 2.0);
  const molden_data d = read_molden("molden.input");
  ASSERT_EQ(d.centres.size(), 4u);
  EXPECT_EQ(static_cast<int>(d.orbitals.size()), nsao);
  EXPECT_LT(orthonormality_error(d, "Alpha"), 1e-8);
  EXPECT_NEAR(occupation_sum(d), nel, 1e-12);
}

TEST_F(MoldenReadBack, openShellAlphaAndBetaOrbitalsAreOrthonormalInTheFilesBasis) {
  // beta orbitals: S^-1/2 rotated by an orthogonal matrix, so the two blocks differ
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Eigen::MatrixXd r = Eigen::MatrixXd::NullaryExpr(nsao, nsao, [&] { return u(gen); });
  const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(r).householderQ();
  const farray<double, 2> cmoa = cartesian(s_inv_half), cmob = cartesian(s_inv_half * q);
  const auto eps = energies();
  const int nela = 7, nelb = 4;
  const auto occa = occupations(nela, 1.0), occb = occupations(nelb, 1.0);
  vorn::printumold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, cmoa.view(), cmob.view(), eps.view(),
                   eps.view(), occa.view(), occb.view(), bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt,
                   intcom::norm, 2.0);
  const molden_data d = read_molden("molden.input");
  EXPECT_EQ(static_cast<int>(d.orbitals.size()), 2 * nsao);
  EXPECT_LT(orthonormality_error(d, "Alpha"), 1e-8);
  EXPECT_LT(orthonormality_error(d, "Beta"), 1e-8);
  EXPECT_NEAR(occupation_sum(d), nela + nelb, 1e-12);
}

}  // namespace
