// Folding fractional coordinates and wrapping atoms into the central cell.
#include <gtest/gtest.h>

#include <cmath>

#include "dispersion_frontends/utils.hpp"
#include "systems.hpp"

namespace {

using vorn::farray;

TEST(ShiftBack, FoldsFractionalCoordinatesIntoTheUnitInterval) {
  struct fold {
    double in, out;
  };
  for (const auto& f : {fold{-0.3, 0.7}, fold{2.5, 0.5}, fold{-2.0, 0.0}, fold{2.0, 0.0}, fold{1.0, 0.0},
                        fold{0.5, 0.5}, fold{-5e-15, -5e-15}, fold{-2e-14, 1.0 - 2e-14}, fold{0.0, 0.0}})
    EXPECT_NEAR(ondal_utils::shift_back_abc(f.in), f.out, 1e-15) << f.in;
  // far beyond the range of a 32-bit cell count
  EXPECT_NEAR(ondal_utils::shift_back_abc(3.0e10 + 0.25), 0.25, 1e-5);
  EXPECT_NEAR(ondal_utils::shift_back_abc(-3.0e10 + 0.25), 0.25, 1e-5);
}

TEST(WrapToCentralCell, MovesAtomsIntoTheCellAndLeavesMoleculesAlone) {
  const auto lattice = frontend_test::skewed_lattice();
  farray<double, 2> xyz(3, 2);
  // atom 1 inside; atom 2 = inside point + 2 a1 - a3
  const double inside[3] = {1.0, 2.0, 1.5};
  for (int c = 1; c <= 3; ++c) {
    xyz(c, 1) = inside[c - 1];
    xyz(c, 2) = inside[c - 1] + 2.0 * lattice(c, 1) - lattice(c, 3);
  }
  const farray<double, 2> before = xyz;

  farray<int, 1> none(3);
  EXPECT_TRUE(ondal_utils::wrap_to_central_cell(xyz, lattice, none));
  for (vorn::index_t k = 0; k < xyz.size(); ++k) EXPECT_EQ(xyz.data()[k], before.data()[k]);

  farray<int, 1> one_direction(3);
  one_direction(2) = 1;  // any flag folds all three directions
  EXPECT_TRUE(ondal_utils::wrap_to_central_cell(xyz, lattice, one_direction));
  for (int a = 1; a <= 2; ++a)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(xyz(c, a), inside[c - 1], 1e-13);

  // a cell without volume: coordinates kept, failure reported
  auto flat = lattice;
  for (int c = 1; c <= 3; ++c) flat(c, 3) = flat(c, 1) - flat(c, 2);
  xyz = before;
  EXPECT_FALSE(ondal_utils::wrap_to_central_cell(xyz, flat, one_direction));
  for (vorn::index_t k = 0; k < xyz.size(); ++k) EXPECT_EQ(xyz.data()[k], before.data()[k]);
}

}  // namespace
