// The integral record of a displaced geometry from the pair blocks kept at a reference geometry:
// the same matrices as computed afresh, whichever atoms moved and however the charges changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "basis_fixture.hpp"
#include "projector_fixture.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/setupbas.hpp"
#include "driver/setupbas0.hpp"
#include "integrals/build_integrals.hpp"
#include "integrals/ebas.hpp"
#include "integrals/sint_diat.hpp"
#include "support/records.hpp"

namespace {

using vorn::farray;
using vorn_test::atom_def;

using kept_integrals = vorn_test::records_test;

// Four atoms with s, p, d and f shells, off the origin so that the moments are not small.
std::vector<atom_def> molecule() {
  return {{8, {0.3, -0.2, 0.5}}, {1, {2.1, 0.1, 0.4}}, {26, {-0.4, 3.1, 0.2}}, {6, {0.9, -2.6, -1.7}}};
}

// The fixture's basis with coefficients c0 + c1 q: c1 on every shell but the hydrogen's, and the
// effective charges q (one per atom); the primitives follow as setupbas makes them.
void charge_adaptive(const std::vector<double>& q) {
  for (int z : {6, 8, 26})
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish)
      for (int p = 1; p <= bascom::bas_npr(ish, z); ++p)
        bascom::bas_ec(3, p, ish, z) = 0.05 * ish - 0.3 * bascom::bas_ec(2, p, ish, z);
  for (int i = 1; i <= bascom::n; ++i) bascom::qeff(i) = q[static_cast<std::size_t>(i - 1)];
  int prim = 0;
  for (int i = 1; i <= bascom::n; ++i) {
    const int z = bascom::at(i);
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) {
      const int l = bascom::bas_lsh(ish, z);
      for (int j = 1; j <= vorn::cartesian_count(l); ++j)
        for (int p = 1; p <= bascom::bas_npr(ish, z); ++p) {
          ++prim;
          bascom::prim_cnt(prim) = vorn::primitive_coefficient(bascom::bas_ec(2, p, ish, z), bascom::bas_ec(3, p, ish, z),
                                                               bascom::qeff(i), bascom::prim_exp(prim), l, j);
        }
    }
  }
}

struct record {
  farray<double, 2> s;
  vorn::packed_components d, q;
  farray<double, 1> norm;
};

record integrals_now(double intcut) {
  vorn::build_integrals(intcut);
  return {intcom::s_at, intcom::d_at, intcom::qint_at, intcom::norm};
}

record afresh(double intcut) {
  record r{intcom::s_at, intcom::d_at, intcom::qint_at, intcom::norm};
  jov_intgrad::sdqint3(jov_intgrad::bascom_basis(), intcut, r.s, r.d, r.q, r.norm);
  return r;
}

// Largest difference of two arrays of one shape, relative to the largest element of b.
template <class A>
double relative_difference(const A& a, const A& b) {
  double diff = 0.0, size = 0.0;
  for (vorn::index_t k = 0; k < b.size(); ++k) {
    diff = std::max(diff, std::fabs(a.data()[k] - b.data()[k]));
    size = std::max(size, std::fabs(b.data()[k]));
  }
  return diff / size;
}

template <class A>
bool identical(const A& a, const A& b) {
  return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

TEST_F(kept_integrals, displaced_geometries_and_new_charges_give_the_matrices_computed_afresh) {
  const std::vector<double> q0 = {-0.4, 0.2, 0.5, -0.1};
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  charge_adaptive(q0);
  const vorn::kept_pair_integrals kept(35.0);
  const struct {
    const char* name;
    std::vector<int> moved;  // atoms i displaced by 0.01 i, 0.02 i and 0.03 i Bohr along x, y and z
    std::vector<double> q;
  } cases[] = {
      {"the reference itself", {}, q0},
      {"new charges only", {}, {-0.38, 0.19, 0.53, -0.12}},
      {"the first atom moved", {1}, {-0.41, 0.21, 0.49, -0.1}},
      {"the last atom moved", {4}, {-0.4, 0.2, 0.5, -0.09}},
      {"two atoms moved", {2, 3}, {-0.39, 0.18, 0.52, -0.1}},
      {"every atom moved", {1, 2, 3, 4}, {-0.4, 0.22, 0.48, -0.11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto atoms = molecule();
    for (int i : c.moved)
      for (int k = 0; k < 3; ++k) atoms[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(k)] += 0.01 * (k + 1) * i;
    for (int i = 1; i <= bascom::n; ++i)
      for (int k = 1; k <= 3; ++k) bascom::xyz(k, i) = atoms[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(k - 1)];
    charge_adaptive(c.q);
    ASSERT_TRUE(jov_intgrad::kept_blocks_fit(*kept.blocks(35.0), jov_intgrad::bascom_basis(), 35.0, bascom::qeff));
    const record got = integrals_now(35.0), want = afresh(35.0);
    EXPECT_LT(relative_difference(got.s, want.s), 1e-14);
    EXPECT_LT(relative_difference(got.d, want.d), 1e-14);
    EXPECT_LT(relative_difference(got.q, want.q), 1e-14);
    EXPECT_TRUE(identical(got.norm, want.norm));  // from the blocks on each atom, always computed afresh
    // The matrices are those of this geometry: moving an atom changes them beyond rounding.
    if (!c.moved.empty()) {
      const auto reference = molecule();
      for (int i = 1; i <= bascom::n; ++i)
        for (int k = 1; k <= 3; ++k)
          bascom::xyz(k, i) = reference[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(k - 1)];
      EXPECT_GT(relative_difference(afresh(35.0).s, want.s), 1e-5);
    }
  }
}

// Records the kept blocks do not serve are computed afresh, bit for bit as without them: another
// cut-off, another basis, coefficients that are not the kept parts with the present charges.
TEST_F(kept_integrals, records_the_kept_blocks_do_not_serve_are_computed_afresh) {
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  charge_adaptive({-0.4, 0.2, 0.5, -0.1});
  const vorn::kept_pair_integrals kept(35.0);
  bascom::xyz(1, 2) += 0.01;
  {
    SCOPED_TRACE("another cut-off");
    EXPECT_EQ(kept.blocks(25.0), nullptr);
    const record got = integrals_now(25.0), want = afresh(25.0);
    EXPECT_TRUE(identical(got.s, want.s) && identical(got.d, want.d) && identical(got.q, want.q));
  }
  {
    SCOPED_TRACE("a coefficient that is not made of the kept parts");
    bascom::prim_cnt(1) *= 1.0001;
    EXPECT_FALSE(jov_intgrad::kept_blocks_fit(*kept.blocks(35.0), jov_intgrad::bascom_basis(), 35.0, bascom::qeff));
    const record got = integrals_now(35.0), want = afresh(35.0);
    EXPECT_TRUE(identical(got.s, want.s) && identical(got.d, want.d) && identical(got.q, want.q));
    bascom::prim_cnt(1) /= 1.0001;
  }
  {
    SCOPED_TRACE("another exponent");
    bascom::prim_exp(2) *= 1.01;
    EXPECT_FALSE(jov_intgrad::kept_blocks_fit(*kept.blocks(35.0), jov_intgrad::bascom_basis(), 35.0, bascom::qeff));
    bascom::prim_exp(2) /= 1.01;
  }
}

// The projector potential from the kept overlaps of the projector functions with the AOs equals the
// one computed afresh at a displaced geometry with new charges.
TEST_F(kept_integrals, the_projector_potential_of_a_displaced_geometry_is_the_one_computed_afresh) {
  const std::vector<double> q0 = {-0.4, 0.2, 0.5, -0.1};
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  vorn_test::set_projectors(0.2);
  parcom::zr3_acpcn.fill(0.3);
  vorn_test::build_projectors();
  farray<double, 1> cn(bascom::n);
  for (int i = 1; i <= bascom::n; ++i) cn(i) = 0.5 * i;
  auto potential = [&] {
    farray<double, 1> h(vorn::packed_size(bascom::ndim));
    vorn::calcvacp(bascom::ndim, cn, h);
    return h;
  };
  const struct {
    const char* name;
    int moved;  // 0: none
    std::vector<double> q;
  } cases[] = {{"new charges only", 0, {-0.38, 0.19, 0.53, -0.12}}, {"the iron atom moved", 3, {-0.41, 0.21, 0.49, -0.1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reference = molecule();
    for (int i = 1; i <= bascom::n; ++i)
      for (int k = 1; k <= 3; ++k) bascom::xyz(k, i) = reference[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(k - 1)];
    vorn::calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
    charge_adaptive(q0);
    farray<double, 1> got;
    {
      const vorn::kept_pair_integrals kept(35.0);
      ASSERT_NE(vorn::kept_projector_overlaps(), nullptr);
      if (c.moved > 0) bascom::xyz(2, c.moved) += 0.05;
      vorn::calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
      charge_adaptive(c.q);
      vorn::build_integrals(35.0);
      got = potential();
    }
    ASSERT_EQ(vorn::kept_projector_overlaps(), nullptr);
    vorn::build_integrals(35.0);
    const farray<double, 1> want = potential();
    EXPECT_LT(relative_difference(got, want), 1e-14);
  }
}

// The diatomic-scaled overlap of the rescaled basis (modbas(1)) from the kept bond-frame blocks
// equals the one computed afresh; here the charges come as the program makes them, from the EEQ
// charges and coordination numbers through setupbas.
TEST_F(kept_integrals, the_scaled_overlap_of_a_displaced_geometry_is_the_one_computed_afresh) {
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  charge_adaptive({0.0, 0.0, 0.0, 0.0});  // the per-charge coefficients
  for (int z : {1, 6, 8, 26}) {
    bascom::bas_par(1, z) = 0.04, bascom::bas_par(2, z) = 0.08, bascom::bas_par(3, z) = 0.01;
    for (int k = 1; k <= 3; ++k) parcom::zr3_kqdryl(k, z) = 0.9 + 0.1 * k;
    for (int ish = 1; ish <= bascom::bas_nsh(z); ++ish) parcom::zr3_pln(ish, z) = 1.0 + 0.05 * ish;
    parcom::zr3_h0k(1, z) = 1.2, parcom::zr3_h0k(2, z) = 0.8;
  }
  auto set_up = [](const std::vector<double>& q) {
    vorn::calcrab(bascom::n, bascom::at, bascom::xyz, bascom::rab);
    for (int i = 1; i <= bascom::n; ++i) bascom::q_eeq(i) = q[static_cast<std::size_t>(i - 1)], bascom::cn_eeq(i) = 0.7 * i;
    vorn::setupbas(false);
  };
  auto scaled = [] {
    farray<double, 1> sdiat(vorn::packed_size(bascom::ndim)), cn(bascom::n);
    vorn::modbas(1);
    vorn::sintm_diat(cn, sdiat);
    vorn::modbas(0);
    return sdiat;
  };
  set_up({-0.4, 0.2, 0.5, -0.1});
  farray<double, 1> got;
  {
    const vorn::kept_pair_integrals kept(35.0);
    ASSERT_NE(vorn::kept_scaled_overlaps(), nullptr);
    bascom::xyz(3, 2) += 0.05;
    set_up({-0.41, 0.22, 0.48, -0.1});
    got = scaled();
  }
  ASSERT_EQ(vorn::kept_scaled_overlaps(), nullptr);
  const farray<double, 1> want = scaled();
  EXPECT_LT(relative_difference(got, want), 1e-14);
}

// The innermost scope of a cut-off serves, and an ended scope serves no more.
TEST_F(kept_integrals, scopes_nest_by_cut_off) {
  vorn_test::build_molecule(molecule(), vorn_test::spdf_basis());
  charge_adaptive({-0.4, 0.2, 0.5, -0.1});
  const vorn::kept_pair_integrals outer(25.0);
  {
    const vorn::kept_pair_integrals inner(35.0);
    EXPECT_NE(inner.blocks(35.0), nullptr);
    EXPECT_EQ(inner.blocks(25.0), nullptr);
    EXPECT_EQ(inner.previous(), &outer);
  }
  bascom::xyz(2, 3) -= 0.02;
  const record got = integrals_now(35.0), want = afresh(35.0);
  EXPECT_TRUE(identical(got.s, want.s) && identical(got.d, want.d) && identical(got.q, want.q));
  EXPECT_LT(relative_difference(integrals_now(25.0).s, afresh(25.0).s), 1e-14);
}

}  // namespace
