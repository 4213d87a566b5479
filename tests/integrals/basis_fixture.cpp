/*
 * Feeds a test molecule through the integral and projector set-up, with all results left in the
 * global state of intcom, parcom and ebascom. A test calls build_molecule first, since it fills
 * the basis and allocates the integral arrays; projector parameters must be set before
 * build_projectors reads them.
 */
#include "basis_fixture.hpp"

#include <gtest/gtest.h>

#include "driver/parcom.hpp"
#include "integrals/ebas.hpp"
#include "integrals/intgrad.hpp"

namespace vorn_test {

void compute_integrals(double intcut) {
  jov_intgrad::sdqint3(jov_intgrad::bascom_basis(), intcut, intcom::s_at, intcom::d_at, intcom::qint_at, intcom::norm);
}

void set_projectors(double strength) {
  parcom::zr3_acp.fill(0.0);
  parcom::zr3_acpcn.fill(0.0);
  // Shell 2, for example, gets strength 2 * strength and exponent 0.4 + 0.6 = 1.0.
  for (int z = 1; z <= 103; ++z)
    for (int ish = 1; ish <= 3; ++ish) parcom::zr3_acp(1, ish, z) = strength * ish, parcom::zr3_acp(2, ish, z) = 0.4 + 0.3 * ish;
}

void build_projectors() {
  // The set-up printout is captured and dropped; googletest allows one stdout capture at a time,
  // so callers must not hold their own.
  testing::internal::CaptureStdout();
  vorn::setupcbas0();
  vorn::setupcbas();
  testing::internal::GetCapturedStdout();
}

element_basis spdf_basis() {
  return {
      {1, {{0, {3.42525091, 0.62391373, 0.16885540}, {0.15432897, 0.53532814, 0.44463454}}}},
      {6,
       {{0, {2.9412494, 0.6834831, 0.2222899}, {-0.09996723, 0.39951283, 0.70011547}},
        {1, {2.9412494, 0.6834831, 0.2222899}, {0.15591627, 0.60768372, 0.39195739}},
        {2, {0.8, 0.25}, {0.6, 0.5}}}},
      {8,
       {{0, {5.0331513, 1.1695961, 0.3803890}, {-0.09996723, 0.39951283, 0.70011547}},
        {1, {5.0331513, 1.1695961, 0.3803890}, {0.15591627, 0.60768372, 0.39195739}},
        {2, {1.2}, {1.0}},
        {3, {0.9, 0.3}, {0.7, 0.4}}}},
      {26,
       {{0, {1.1, 0.25}, {0.3, 0.8}},
        {1, {0.9, 0.2}, {0.4, 0.7}},
        {2, {4.0, 1.2, 0.35}, {0.3, 0.5, 0.4}},
        {3, {1.5}, {1.0}}}},
  };
}

}  // namespace vorn_test
