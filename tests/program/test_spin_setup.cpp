// The set-up loads the spin constants of the molecule's elements for open shells only.
#include <gtest/gtest.h>

#include "driver/bascom.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/spin.hpp"
#include "program/program.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace vorn_test;

class spin_setup : public scratch_dir {
 protected:
  // Set-up and charges of a fixture molecule, with the test parameter set.
  void set_up(const char* molecule) {
    reset_all_records();
    vorn::run_settings rs;
    rs.pname = (fixtures / "params" / ".vorn").string();
    rs.bname = (fixtures / "params" / ".basisq").string();
    rs.hname = (fixtures / "params" / ".eeq").string();
    rs.cname = (fixtures / "molecules" / molecule).string();
    testing::internal::CaptureStdout();
    try {
      vorn::read_and_set_up(rs);
      vorn::charges_and_basis(rs);
    } catch (...) {
      testing::internal::GetCapturedStdout();
      throw;
    }
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(spin_setup, an_open_shell_gets_the_constants_of_its_elements_and_a_closed_shell_none) {
  set_up("hydroxide.coord");  // the neutral OH radical: one unpaired electron
  ASSERT_EQ(bascom::nopen, 1);
  // O has an s and a p shell, H an s shell (test basis).
  EXPECT_EQ(bascom::wll(1, 1, 8), vorn::NEWSPIN(1, 8) * parcom::zr3_atspin(8));
  EXPECT_EQ(bascom::wll(2, 1, 8), vorn::NEWSPIN(2, 8) * parcom::zr3_atspin(8));
  EXPECT_EQ(bascom::wll(2, 2, 8), vorn::NEWSPIN(5, 8) * parcom::zr3_atspin(8));
  EXPECT_EQ(bascom::wll(1, 1, 1), vorn::NEWSPIN(1, 1) * parcom::zr3_atspin(1));
  EXPECT_NE(bascom::wll(1, 1, 8), 0.0);

  set_up("water.coord");
  ASSERT_EQ(bascom::nopen, 0);
  for (double w : bascom::wll) EXPECT_EQ(w, 0.0);
}

}  // namespace
