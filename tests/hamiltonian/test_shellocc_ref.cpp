// Reference occupations of the valence shells: the telling elements, the interpolated f-block
// sets, the free-atom configurations, the molecule's reference populations and the rescaled
// populations written for the fitting work.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "molecule_util.hpp"

namespace {

using hamiltonian_test::farray;
using vorn::shellocc_atom;
using vorn::shellocc_ref;

std::vector<double> ref_occ(int z, int nsh) {
  bascom::bas_nsh(z) = nsh;
  farray<double, 1> occ(4);
  occ.fill(-99.0);
  shellocc_ref(z, z, occ);
  return {occ(1), occ(2), occ(3), occ(4)};
}

class reference_occupations : public vorn_test::scratch_dir {};

TEST_F(reference_occupations, telling_elements_match_their_stated_values) {
  // The single-precision table values are compared to six decimals, as they are stated.
  const struct {
    int z;
    std::vector<double> occ;
  } cases[] = {
      {6, {1.035394, 2.964606, -99.0, -99.0}},        // two shells: the rest of occ untouched
      {58, {0.990284, 0.321805, 1.687911, 1.0}},      // Ce
      {64, {1.048072, 0.404829, 1.547100, 7.0}},      // Gd
      {71, {1.115491, 0.501689, 1.382821, 14.0}},     // Lu
      {89, {0.5695949, 0.17315832, 1.8196621, 0.43758467}},  // Ac: the first actinide set
      {103, {1.1142588, 0.62039894, 1.486646, 13.778696}},   // Lr: the last one
      {92, {0.686309, 0.268996, 1.748302, 3.296394}},        // U: shell 4 not a whole number
  };
  for (const auto& c : cases) {
    const auto occ = ref_occ(c.z, c.z == 6 ? 2 : 4);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(occ[k], c.occ[k], 2e-6) << "Z " << c.z << " shell " << k + 1;
  }
}

TEST_F(reference_occupations, lanthanides_put_whole_f_electrons_and_keep_the_valence_count) {
  for (int z = 58; z <= 71; ++z) {
    const auto occ = ref_occ(z, 4);
    EXPECT_DOUBLE_EQ(occ[3], z - 57) << z;
    EXPECT_NEAR(occ[0] + occ[1] + occ[2] + occ[3], com::valel(z), 1e-5) << z;
  }
}

TEST_F(reference_occupations, every_table_row_sums_to_the_valence_count) {
  // A typo in any stated row shows up in its sum; Sr and Ba, Y and La share their rows.
  for (int z = 1; z <= 88; ++z) {
    if (z >= 58 && z <= 71) continue;
    const auto occ = ref_occ(z, 3);
    EXPECT_NEAR(occ[0] + occ[1] + occ[2], com::valel(z), 1e-6) << z;
  }
  EXPECT_EQ(ref_occ(38, 3), ref_occ(56, 3));
  EXPECT_EQ(ref_occ(39, 3), ref_occ(57, 3));
  // A fourth basis shell of a table element holds nothing.
  EXPECT_EQ(ref_occ(26, 4)[3], 0.0);
}

TEST_F(reference_occupations, stored_as_single_precision_constants) {
  EXPECT_EQ(ref_occ(8, 2)[0], double(1.6730304f));
  EXPECT_EQ(ref_occ(18, 3)[2], double(0.039465357f));
}

TEST_F(reference_occupations, free_atom_configurations_hold_the_valence_electrons) {
  for (int z = 1; z <= 103; ++z) {
    bascom::bas_nsh(z) = 4;
    farray<double, 1> occ(4);
    shellocc_atom(z, z, occ);
    EXPECT_EQ(occ(1) + occ(2) + occ(3) + occ(4), com::valel(z)) << z;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(occ(k), std::round(occ(k))) << z;
  }
  const struct {
    int z;
    std::vector<double> occ;
  } cases[] = {{1, {1, 0, 0, 0}},  {2, {2, 0, 0, 0}},  {8, {2, 4, 0, 0}},  {30, {2, 0, 0, 0}},
               {21, {2, 0, 1, 0}}, {26, {2, 0, 6, 0}}, {79, {2, 0, 9, 0}}, {82, {2, 2, 0, 0}},
               {64, {2, 0, 1, 7}}, {89, {2, 0, 1, 0}}, {92, {2, 0, 1, 3}}};
  for (const auto& c : cases) {
    farray<double, 1> occ(4);
    shellocc_atom(0, c.z, occ);
    EXPECT_EQ((std::vector<double>{occ(1), occ(2), occ(3), occ(4)}), c.occ) << c.z;
  }
}

TEST_F(reference_occupations, reference_populations_are_measured_from_the_neutral_atom_shells) {
  // Methane with C (s, p) and H (s): C gives (1.035394 - 2, 2.964606 - 2), H 1 - 1.
  hamiltonian_test::put_molecule({{6, {0, 0, 0}}, {1, {2, 0, 0}}, {1, {-2, 0, 0}}, {1, {0, 2, 0}}, {1, {0, -2, 0}}},
                                 {{6, {0, 1}}, {1, {0}}});
  farray<double, 1> refpop(bascom::nsh);
  vorn::set_ref_pop(refpop);
  ASSERT_EQ(bascom::nsh, 6);
  EXPECT_NEAR(refpop(1), -0.964606, 1e-6);
  EXPECT_NEAR(refpop(2), 0.964606, 1e-6);
  for (int j = 3; j <= 6; ++j) EXPECT_EQ(refpop(j), 0.0);
}

TEST_F(reference_occupations, an_element_with_fewer_basis_shells_drops_the_rest_of_its_row) {
  // Mg holds 0.3468 electrons in its third reference shell; with an s, p basis they are lost.
  const auto occ = ref_occ(12, 2);
  EXPECT_EQ(occ[2], -99.0);
  EXPECT_NEAR(occ[0] + occ[1], com::valel(12) - 0.34683335, 1e-6);
}

TEST_F(reference_occupations, rescaled_populations_go_to_fort99_and_later_calls_append) {
  write("fort.99", "left over from an earlier run\n");
  farray<double, 1> psh(2);
  psh(1) = 1.0, psh(2) = 1.0;
  vorn::qshnorm(6, 4.0, 2, psh);
  psh(1) = 0.5, psh(2) = 1.5;
  vorn::qshnorm(8, 6.0, 2, psh);
  farray<double, 1> zero(1);
  vorn::qshnorm(1, 1.0, 1, zero);
  EXPECT_EQ(read("fort.99"),
            "   6   1    2.00000000000000 ##\n"
            "   6   2    2.00000000000000 ##\n"
            "   8   1    1.50000000000000 ##\n"
            "   8   2    4.50000000000000 ##\n"
            "   1   1    0.00000000000000 ##\n");
}

}  // namespace
