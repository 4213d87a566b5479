// Projector functions for the molecule of basis_fixture.hpp, for the tests of the projector
// potential and of the kept projector overlaps. Test executables only: it captures the output
// through GoogleTest, which the benchmarks that share basis_fixture.cpp do not link.
#pragma once

#include <gtest/gtest.h>

#include "driver/parcom.hpp"
#include "integrals/ebas.hpp"

namespace vorn_test {

// Projector exponents and strengths of every element: s, p, d, no f.
inline void set_projectors(double strength) {
  parcom::zr3_acp.fill(0.0);
  parcom::zr3_acpcn.fill(0.0);
  for (int z = 1; z <= 103; ++z)
    for (int ish = 1; ish <= 3; ++ish) parcom::zr3_acp(1, ish, z) = strength * ish, parcom::zr3_acp(2, ish, z) = 0.4 + 0.3 * ish;
}

// The projector basis of the molecule in bascom (its "acpsao" line discarded).
inline void build_projectors() {
  testing::internal::CaptureStdout();
  vorn::setupcbas0();
  vorn::setupcbas();
  testing::internal::GetCapturedStdout();
}

}  // namespace vorn_test
