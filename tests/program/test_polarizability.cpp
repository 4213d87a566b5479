// The finite-field polarizability of the main program's water against the energies of the same
// field SCFs: the energy of a converged SCF in a field F along k is E0 - mu_k F - alpha_kk F^2 / 2 +
// O(F^4), so its second difference gives the diagonal of the tensor that the dipole differences give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

#include "derivatives/polarizability.hpp"
#include "integrals/intcom.hpp"
#include "scf/scf.hpp"
#include "support/main_setup.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vorn_test;

class water_in_a_field : public bundled_water_after_main_scf {
 protected:
  // A silent field SCF (the field run mode) from the main density: energy and dipole.
  std::pair<double, std::array<double, 3>> field_scf(int direction, double strength) {
    intcom::efielddir = direction;
    intcom::efieldstr = strength;
    vorn::farray<double, 2> p = rs_.p;
    vorn::farray<double, 1> dip(3);
    double e = 0.0;
    EXPECT_TRUE(vorn::scf(false, 11, p, e, dip, false, false, 0, 0));
    intcom::efieldstr = 0.0;
    return {e, {dip(1), dip(2), dip(3)}};
  }
};

TEST_F(water_in_a_field, second_energy_difference_gives_the_diagonal_of_the_tensor) {
  ASSERT_TRUE(converged_);
  vorn::farray<double, 1> alp(6);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(vorn::field_polarizability(rs_.p, alp), 0);
  ::testing::internal::GetCapturedStdout();
  const double f = 0.02;
  const double e0 = field_scf(3, 0.0).first;
  for (int k = 1; k <= 3; ++k) {
    const auto [ep, dp] = field_scf(k, f);
    const auto [em, dm] = field_scf(k, -f);
    // The same SCFs: their dipole difference is the tensor's diagonal element.
    EXPECT_NEAR((dp[k - 1] - dm[k - 1]) / (2 * f), alp(k), 1e-6) << k;
    // The two estimates differ by gamma F^2 / 4 (the energy's fourth-order and the dipole's
    // third-order term), here some 0.2% of alpha: 1%. The SCFs stop at energy changes below 1e-8
    // Hartree, which F^2 = 4e-4 turns into 1e-4 Bohr^3 or so: 1e-3 absolute for the small
    // out-of-plane element.
    const double alpha_e = -(ep + em - 2.0 * e0) / (f * f);
    EXPECT_NEAR(alpha_e, alp(k), 0.01 * alp(k) + 1e-3) << k;
    EXPECT_GT(alpha_e, 0.0) << k;
  }
}

}  // namespace
