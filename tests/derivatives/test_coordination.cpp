// The diagnostic coordination numbers on the parameter-file radii and their neighbour vectors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/ncoord_xyz.hpp"
#include "driver/bascom.hpp"
#include "driver/parcom.hpp"
#include "support/molecule.hpp"
#include "support/records.hpp"
#include "support/stop.hpp"

namespace {

class coordination : public vorn_test::records_test {
 protected:
  // The printed lines of ncoord_xyz with steepness k for the molecule in bascom; the run must end
  // normally (status 0, no message).
  static std::vector<std::string> lines(double k) {
    std::ostringstream captured;
    auto* old = vorn::out().rdbuf(captured.rdbuf());
    const auto s = vorn_test::caught_stop([&] { vorn::ncoord_xyz(bascom::n, bascom::at, k, bascom::rab); });
    vorn::out().rdbuf(old);
    if (s) {
      EXPECT_EQ(s->status(), 0);
      EXPECT_EQ(s->message(), "");
    }
    std::vector<std::string> v;
    std::istringstream in(captured.str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

}  // namespace

TEST_F(coordination, OneAtomHasNoNeighbours) {
  parcom::zr3_rad(8) = 1.2;
  vorn_test::molecule_in_bascom({{8, {0.3, -0.1, 0.2}}});
  EXPECT_EQ(lines(-2.0), std::vector<std::string>{"   1    0.00     0.000     0.000     0.000"});
}

TEST_F(coordination, PairsAtTheMeanRadiusCountOneHalf) {
  // H-C-H on the x axis, 2 Bohr bonds; radii H 1.5 and C 2.5 put the C-H pairs exactly at R0 = 2,
  // so each gains 0.5 whatever the steepness; the H-H pair (4 Bohr, R0 1.5) counts about 0
  // for a negative steepness and about 1 for a positive one.
  parcom::zr3_rad(1) = 1.5, parcom::zr3_rad(6) = 2.5;
  vorn_test::molecule_in_bascom({{1, {-2.0, 0.0, 0.0}}, {6, {0.0, 0.0, 0.0}}, {1, {2.0, 0.0, 0.0}}});
  // The carbon atom sits at the centre of a symmetric arrangement: its vector sum vanishes.
  EXPECT_EQ(lines(-3.0), (std::vector<std::string>{"   1    0.50     1.000     0.000     0.000",
                                                   "   2    1.00     0.000     0.000     0.000",
                                                   "   3    0.50    -1.000     0.000     0.000"}));
  EXPECT_EQ(lines(3.0), (std::vector<std::string>{"   1    1.50     5.000     0.000     0.000",
                                                  "   2    1.00     0.000     0.000     0.000",
                                                  "   3    1.50    -5.000     0.000     0.000"}));
}
