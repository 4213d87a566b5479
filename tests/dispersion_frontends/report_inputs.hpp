// A methane-like structure with a hand-made D4 model record and result arrays, so the reports'
// numbers are known without running the model.
#pragma once

#include "common/farray.hpp"
#include "dispersion/model.hpp"
#include "dispersion/molecules.hpp"

namespace frontend_test {

// C, H, H, H, H: two species.
inline zavo_io_structure::structure_type methane() { return dispersion_test::molecule(dispersion_test::methane()); }

// Carbon with 7 reference systems, hydrogen with 2.
inline ondal_model::d4_model hand_made_model() {
  ondal_model::d4_model m;
  m.mref = 7;
  m.rcov = dispersion_test::values({2.0, 1.0});
  m.r4r2 = dispersion_test::values({3.0, 2.0});
  m.eta = dispersion_test::values({0.5, 0.75});
  m.en = dispersion_test::values({2.55, 2.2});
  m.zeff = dispersion_test::values({6.0, 1.0});
  m.ref.allocate(2);
  m.ref(1) = 7, m.ref(2) = 2;
  m.cn.allocate(7, 2), m.q.allocate(7, 2), m.c6.allocate(7, 7, 2, 2);
  for (int r = 1; r <= 7; ++r) {
    m.cn(r, 1) = 0.5 * (r - 1);
    m.q(r, 1) = -0.01 * r;
    m.c6(r, r, 1, 1) = 40.0 + r;
  }
  m.cn(1, 2) = 0.0, m.cn(2, 2) = 0.9712;
  m.q(1, 2) = 0.0, m.q(2, 2) = 0.05;
  m.c6(1, 1, 2, 2) = 6.5, m.c6(2, 2, 2, 2) = 3.0931;
  return m;
}

}  // namespace frontend_test
