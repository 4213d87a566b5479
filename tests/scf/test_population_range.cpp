// Shell populations outside 0 .. 2(2l+1): the shell furthest outside is named, populations within
// the tolerance of a bound (empty and filled shells) are not.
#include <gtest/gtest.h>

#include "driver/bascom.hpp"
#include "scf/population_range.hpp"
#include "support/molecule.hpp"
#include "support/records.hpp"

namespace {

using population_range = vorn_test::records_test;

TEST_F(population_range, the_shell_furthest_outside_its_range_is_named) {
  // N (s, p, d), C (s, p) and H (s): six shells, populations in molecule order.
  vorn_test::molecule_in_bascom({{7, {0.0, 0.0, 0.0}}, {6, {0.0, 0.0, 2.6}}, {1, {0.0, 0.0, 4.6}}});
  bascom::bas_nsh(7) = 3, bascom::bas_nsh(6) = 2, bascom::bas_nsh(1) = 1;
  for (int k = 1; k <= 3; ++k) bascom::bas_lsh(k, 7) = k - 1;
  bascom::bas_lsh(1, 6) = 0, bascom::bas_lsh(2, 6) = 1, bascom::bas_lsh(1, 1) = 0;
  const double tol = vorn::population_tolerance(0), tol_d = vorn::population_tolerance(2);
  struct row {
    const char* name;
    double pops[6];  // N s, p, d; C s, p; H s
    int atom, shell;  // 0: none outside
    const char* text;
  };
  const row rows[] = {
      {"ordinary", {1.6, 3.7, 0.05, 1.2, 2.8, 0.9}, 0, 0, ""},
      {"filled and empty shells at the bounds", {2.0 + 0.5 * tol, 6.0, 0.0, 2.0, -0.5 * tol, 2.0 - 1e-9}, 0, 0, ""},
      {"a nearly empty d shell a little below 0", {1.6, 3.7, -0.5 * tol_d, 1.2, 2.8, 0.9}, 0, 0, ""},
      {"a d shell beyond its margin", {1.6, 3.7, -1.5 * tol_d, 1.2, 2.8, 0.9}, 1, 3, ""},
      {"a negative hydrogen", {1.6, 3.7, 0.05, 1.2, 2.8, -0.2241}, 3, 1, "atom 3 (H), s shell population -0.2241 below 0"},
      {"a carbon s shell above 2", {1.6, 3.7, 0.05, 2.095, 5.97, 0.4}, 2, 1,
       "atom 2 (C), s shell population 2.0950 above its capacity 2"},
      {"the worst of two", {1.6, 3.7, 0.05, 2.095, 5.97, -0.03}, 2, 1, ""},
      {"a d shell above 10", {1.6, 3.7, 10.5, 1.2, 2.8, 0.9}, 1, 3, "atom 1 (N), d shell population 10.5000 above its capacity 10"},
      {"just beyond the tolerance", {1.6, 6.0 + 1.5 * tol, 0.05, 1.2, 2.8, 0.9}, 1, 2, ""},
  };
  vorn::farray<double, 2> psh(6, 1);
  for (const auto& r : rows) {
    for (int i = 1; i <= 6; ++i) psh(i, 1) = r.pops[i - 1];
    const auto out = vorn::shell_outside(psh);
    ASSERT_EQ(out.has_value(), r.atom != 0) << r.name;
    if (!out) continue;
    EXPECT_EQ(out->atom, r.atom) << r.name;
    EXPECT_EQ(out->shell, r.shell) << r.name;
    if (*r.text) {
      EXPECT_EQ(vorn::shell_outside_text(*out), r.text) << r.name;
    }
  }
}

}  // namespace
