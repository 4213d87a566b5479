// The main program's check that the EEQ-BC charges add up to the total charge.
#include <gtest/gtest.h>

#include <cmath>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "program/program.hpp"
#include "support/records.hpp"
#include "support/stop.hpp"

namespace {

// The first two charges add to -0.25, which the 0.25 in the third cancels, so the sum is
// total_charge + miss: for -1.0 and 5e-7 the third is -0.7499995 and the sum -0.9999995.
void charges_summing_to(double total_charge, double miss) {
  vorn_test::reset_all_records();
  bascom::n = 3;
  bascom::chrg = total_charge;
  bascom::q_eeq.allocate(3);
  bascom::q_eeq(1) = -0.75;
  bascom::q_eeq(2) = 0.5;
  bascom::q_eeq(3) = total_charge + 0.25 + miss;
}

}  // namespace

TEST(TotalChargeCheck, ToleratesRoundingAndStopsBeyondOneMillionth) {
  for (const double miss : {0.0, 5e-7, -5e-7}) {
    charges_summing_to(-1.0, miss);
    EXPECT_NO_THROW(vorn::check_total_charge()) << miss;
  }
  // Both signs are tried because a test of the signed difference alone would let -2e-6 through.
  for (const double miss : {2e-6, -2e-6, std::nan("")}) {  // a NaN charge never passes
    charges_summing_to(1.0, miss);
    testing::internal::CaptureStdout();
    vorn_test::expect_stop([] { vorn::check_total_charge(); }, "EEQ - Vorn total charge inconsistency");
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching back from position 0 matches only at the very start of the output.
    EXPECT_EQ(out.rfind("  EEQ BC ", 0), 0u) << out;
    EXPECT_NE(out.find(" Vorn "), std::string::npos) << out;
  }
  vorn_test::reset_all_records();
}
