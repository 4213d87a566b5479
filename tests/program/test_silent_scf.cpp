// The silent SCF of the derivative runs on the main program's water, at the main geometry: a start
// that breaks down or lands far from the main SCF's charges goes on to the later starts, and when
// none of them gives a converged SCF near the main SCF's charges the run stops naming the
// displacement and what the last start ended with.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "derivatives/displaced.hpp"
#include "driver/parcom.hpp"
#include "scf/scf.hpp"
#include "support/main_setup.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

using water_silent_scf = bundled_water_after_main_scf;

TEST_F(water_silent_scf, a_start_that_breaks_down_goes_on_from_the_main_density) {
  ASSERT_TRUE(converged_);
  const vorn::main_density_scope main(rs_.p);
  const vorn::displacement_scope scope("atom 2 displaced by +0.0100 Bohr along y");
  vorn::farray<double, 2> p = rs_.p;
  p.fill(std::numeric_limits<double>::quiet_NaN());
  vorn::farray<double, 1> dip(3);
  double e = 0.0;
  const vorn::silent_tally before;
  ::testing::internal::CaptureStdout();
  vorn::silent_scf(2, p, e, dip);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(e, rs_.etot, 1e-7);  // the main geometry's solution
  EXPECT_EQ(vorn::silent_runs() - before.runs, 1);
  EXPECT_EQ(vorn::unconverged_runs() - before.restarted, 1);
  EXPECT_EQ(vorn::smeared_runs() - before.smeared, 0);
}

// Every start fails: the stop names the displacement, the starts and why the last one failed.
TEST_F(water_silent_scf, a_silent_scf_that_fails_from_every_start_stops_the_run_naming_the_displacement) {
  ASSERT_TRUE(converged_);
  vorn::farray<double, 2> half = rs_.p;
  for (double& v : half) v *= 0.5;
  const struct {
    const char* name;
    const vorn::farray<double, 2>* main;  // the density of the main-density scope
    double* infinite;                     // a parameter set to infinity, if any
    std::string starts, why;
  } cases[] = {
      // A "main" density with half the electrons: every converged start leaves its charges by
      // some 3 e (the oxygen's most).
      {"far from the main charges", &half, nullptr, "its start density nor from the main density",
       "(the charge of atom 1 moved by 3."},
      {"not finite", &rs_.p, &parcom::zr3_at(8), "the main density",
       "(the SCF energy is not finite at iteration 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double saved = c.infinite ? *c.infinite : 0.0;
    if (c.infinite) *c.infinite = std::numeric_limits<double>::infinity();
    const vorn::main_density_scope main(*c.main);
    const vorn::displacement_scope atom("atom 3 displaced by -0.0100 Bohr along x");
    const vorn::displacement_scope field("the field of +0.02 a.u. along z");
    vorn::farray<double, 2> p = rs_.p;
    vorn::farray<double, 1> dip(3);
    double e = 0.0;
    ::testing::internal::CaptureStdout();
    const std::string message = stop_message([&] { vorn::silent_scf(2, p, e, dip); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(message.rfind("the SCF of atom 3 displaced by -0.0100 Bohr along x, within the field of +0.02 a.u. "
                            "along z did not converge, neither from " +
                                c.starts + " nor from a Fermi-smeared solution " + c.why,
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("; the derivatives were not computed and no derivative file was written"),
              std::string::npos);
    if (c.infinite) *c.infinite = saved;
  }
}

}  // namespace
