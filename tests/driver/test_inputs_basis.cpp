// The basis file and the basis dimensions of a molecule.
#include <gtest/gtest.h>

#include "driver/bas.hpp"
#include "driver/setupbas0.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using namespace vorn_test;

using basis = scratch_dir;

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// rdbas opens the file. The name b is also what the stop messages in this file begin with.
void read_basis(const std::string& text) {
  std::ofstream("b") << text;
  vorn::rdbas("b");
}

// The indices of bas_ec are value, primitive, shell and element, where value 1 is the exponent, 2
// the coefficient c0 and 3 the coefficient c1. The two shells of carbon to fluorine share their
// exponents in this basis but not their coefficients.
TEST_F(basis, fixture_holds_the_sto3g_valence_shells) {
  vorn::rdbas((fixtures / "params" / ".basisq").string());
  EXPECT_EQ(bascom::bas_nsh(1), 1);
  EXPECT_EQ(bascom::bas_npr(1, 1), 3);
  EXPECT_DOUBLE_EQ(bascom::bas_ec(1, 1, 1, 1), 3.42525091);
  EXPECT_DOUBLE_EQ(bascom::bas_ec(2, 3, 1, 1), 0.44463454);
  for (int z : {6, 7, 8, 9}) {
    EXPECT_EQ(bascom::bas_nsh(z), 2);
    EXPECT_EQ(bascom::bas_lsh(1, z), 0);
    EXPECT_EQ(bascom::bas_lsh(2, z), 1);
    EXPECT_DOUBLE_EQ(bascom::bas_ec(2, 1, 1, z), -0.09996723);  // 2s coefficient
    EXPECT_DOUBLE_EQ(bascom::bas_ec(2, 1, 2, z), 0.15591627);   // 2p coefficient
  }
  EXPECT_DOUBLE_EQ(bascom::bas_ec(1, 2, 2, 8), 1.1695961);
  EXPECT_DOUBLE_EQ(bascom::bas_par(2, 8), 0.06);
  // An element that the file does not list keeps zero shells.
  EXPECT_EQ(bascom::bas_nsh(2), 0);
}

TEST_F(basis, block_structure_header_values_and_skipped_lines) {
  // Header 6, 0.1, 0.02, 0.003; a p shell of two primitives; the third primitive-looking line
  // (three numbers) is an ordinary line of the block and skipped; comment lines are skipped.
  // Numbers after c1 on a primitive line and after the fourth header value are ignored, however many.
  read_basis("text before the first block is ignored 1\n*\n6 0.1 0.02 0.003 5 6 7 8 9 10 11 12\na comment\n2 p\n"
             "1.0 0.5 0.1 4 5 6 7 8 9 10 11 12\n"
             "2.0 0.25 0.2\n3.0 0.125 0.3\n*\n");
  EXPECT_EQ(bascom::bas_nsh(6), 1);
  EXPECT_EQ(bascom::bas_lsh(1, 6), 1);
  // The count on the shell line, 2, decides where the primitives end, so 3.0 0.125 0.3 is not
  // taken as a third one.
  EXPECT_EQ(bascom::bas_npr(1, 6), 2);
  EXPECT_DOUBLE_EQ(bascom::bas_ec(3, 2, 1, 6), 0.2);
  // The slot after the last primitive stays zero.
  EXPECT_EQ(bascom::bas_ec(1, 3, 1, 6), 0.0);
  EXPECT_DOUBLE_EQ(bascom::bas_par(1, 6), 0.1);
  EXPECT_DOUBLE_EQ(bascom::bas_par(3, 6), 0.003);

  // A d primitive over two lines; a c1 below 1e-6 becomes 0; a shell line naming s and f is f.
  read_basis("*\n8 0 0 0\n1 d\n1.5 0.2\n5e-7\n1 sf\n0.5 1.0 0.0\n*\n");
  EXPECT_EQ(bascom::bas_nsh(6), 0) << "every array is zeroed first";
  EXPECT_EQ(bascom::bas_nsh(8), 2);
  EXPECT_EQ(bascom::bas_lsh(1, 8), 2);
  EXPECT_DOUBLE_EQ(bascom::bas_ec(1, 1, 1, 8), 1.5);
  EXPECT_DOUBLE_EQ(bascom::bas_ec(2, 1, 1, 8), 0.2);
  EXPECT_EQ(bascom::bas_ec(3, 1, 1, 8), 0.0);
  EXPECT_EQ(bascom::bas_lsh(2, 8), 3);
}

// One star opens a block and the next closes it. The text h brings both of its own, while c starts
// at its header and depends on a star put before it.
TEST_F(basis, two_blocks_need_two_openers_and_a_second_block_adds_shells) {
  const std::string h = "*\n1 0 0 0\n1 s\n1.0 1.0 0.0\n*\n";
  const std::string c = "6 0 0 0\n1 s\n2.0 1.0 0.0\n*\n";
  read_basis(h + "*\n" + c);
  EXPECT_EQ(bascom::bas_nsh(6), 1);
  read_basis(h + c);  // the closer of H is followed directly by C's header: C is skipped
  EXPECT_EQ(bascom::bas_nsh(1), 1);
  EXPECT_EQ(bascom::bas_nsh(6), 0);
  // The new p shell goes in as shell 2 behind the s shell, while the header values replace the
  // earlier ones: the first parameter goes from 0 to 0.5.
  read_basis(h + "*\n1 0.5 0 0\n1 p\n3.0 1.0 0.0\n*\n");
  EXPECT_EQ(bascom::bas_nsh(1), 2);
  EXPECT_EQ(bascom::bas_lsh(2, 1), 1);
  EXPECT_DOUBLE_EQ(bascom::bas_par(1, 1), 0.5);
  // Only the first 80 characters of a text line count: a "*" beyond them neither opens nor closes.
  const std::string far_star = std::string(80, ' ') + "*\n";
  // If the star in column 81 counted, the second far_star would close the block between header and
  // shell line, and hydrogen would end with no shell.
  read_basis(far_star + "*\n1 0 0 0\n" + far_star + "1 s\n1.0 1.0 0.0\n*\n");
  EXPECT_EQ(bascom::bas_nsh(1), 1);
  // Hydrogen had a shell from the reading before, so the zero also shows that a file without
  // blocks clears the old basis.
  read_basis("no block at all\n1 s\n");
  EXPECT_EQ(bascom::bas_nsh(1), 0);
  read_basis(h + "*\n104 0 0 0\n1 s\n1.0 1.0 0.0\n*\n" + "*\n" + c);  // Z = 104 ends the reading quietly
  EXPECT_EQ(bascom::bas_nsh(1), 1);
  EXPECT_EQ(bascom::bas_nsh(6), 0);
}

// Each message is searched for as a part of the full stop text, so a row may give just its
// beginning. The line number in it is that of the line where reading failed, counted from 1.
TEST_F(basis, limits_and_broken_files_stop_the_run) {
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"ten primitives", "*\n6 0 0 0\n10 s\n", "b, line 3: contraction > 9 (recompile -> bascom)"},
      // A shell without primitives has no function, and coefficients left out would read as zeros.
      {"no primitives", "*\n6 0 0 0\n1 s\n1 1 0\n0 d\n*\n", "b, line 5: a shell of 0 primitives (at least 1)"},
      {"negative primitives", "*\n6 0 0 0\n-2 p\n", "b, line 3: a shell of -2 primitives"},
      {"header of Z only", "*\n8\n1 s\n1 1 0\n*\n",
       "b, line 2: the block header of element 8 holds 1 of its four numbers (Z and the effective-charge "
       "coefficients b, a, c)"},
      {"header without c", "*\n8 0.1 0.2\n", "b, line 2: the block header of element 8 holds 3 of its four"},
      {"fifth shell", "*\n6 0 0 0\n1 s\n1 1 0\n1 p\n1 1 0\n1 d\n1 1 0\n1 f\n1 1 0\n1 s\n1 1 0\n*\n",
       "b, line 11: a fifth shell for element 6"},
      {"no letter", "*\n6 0 0 0\n2 x\n", "b, line 3: shell line without an angular momentum"},
      {"ends in the primitives", "*\n6 0 0 0\n3 s\n1 1 0\n2 1 0\n", "b, line 5: the file ends inside the primitives"},
      {"not a number", "*\n6 0 0 0\n1 s\n1.0 abc 0\n", "b, line 4: 'abc' is not"},
  };
  for (const auto& c : cases) {
    std::ofstream("b") << c.text;
    EXPECT_NE(stop_message([] { vorn::rdbas("b"); }).find(c.message), std::string::npos) << c.what;
  }
  testing::internal::CaptureStdout();
  // The blanks after the name are cut before the file is looked for, and both the printed line and
  // the stop text show the trimmed name.
  EXPECT_EQ(stop_message([] { vorn::rdbas("missing.basisq  "); }),
            "Provide basis file or specify location with -b option. (basis file missing.basisq)");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error: Cannot find basis set file 'missing.basisq'.\n");
}

// The molecule for setupbas0.
void molecule(const std::vector<int>& zs) { atoms_on_a_line(zs); }

// Sets the angular momentum and the number of primitives of an element's shells directly, without
// a basis file. Exponents and coefficients are not touched, as the dimensions tested below depend
// on the counts alone. Shells are numbered from 1, hence the increment before the first store.
void shells(int z, std::initializer_list<std::pair<int, int>> l_and_nprim) {
  int ish = 0;
  for (auto [l, np] : l_and_nprim) ++ish, bascom::bas_lsh(ish, z) = l, bascom::bas_npr(ish, z) = np;
  bascom::bas_nsh(z) = ish;
}

// Oxygen has 1 + 1 + 3 = 5 functions and each hydrogen 1, which gives 7. A primitive counts once
// per component of its shell: 4 + 3 + 2 * 3 = 13 for oxygen and 3 for each hydrogen make 19.
TEST_F(basis, dimensions_of_water_with_two_oxygen_s_shells) {
  shells(1, {{0, 3}});
  shells(8, {{0, 4}, {0, 3}, {1, 2}});
  molecule({8, 1, 1});
  vorn::setupbas0();
  EXPECT_EQ(bascom::nsh, 5);
  EXPECT_EQ(bascom::nsao, 7);
  EXPECT_EQ(bascom::ncao, 7);
  EXPECT_EQ(bascom::npr, 19);
  EXPECT_EQ(bascom::ndim, 7);
  EXPECT_EQ((std::vector{bascom::aostart(1), bascom::aostart(2), bascom::aostart(3)}), (std::vector{1, 6, 7}));
  EXPECT_EQ((std::vector{bascom::aoend(1), bascom::aoend(2), bascom::aoend(3)}), (std::vector{5, 6, 7}));
  EXPECT_EQ(bascom::prim_exp.size(), 19);
  EXPECT_EQ(bascom::aoat.size(), 7);
  EXPECT_EQ(bascom::prim_npr.size(), 7);
  // The first extent is the most shells an element may have, 4, and not the three that oxygen uses
  // here; the second is the number of atoms.
  EXPECT_EQ(bascom::shmap.extent(1), 4);
  EXPECT_EQ(bascom::shmap.extent(2), 3);
}

TEST_F(basis, d_and_f_shells_and_an_atom_without_basis) {
  shells(26, {{0, 2}, {1, 1}, {2, 3}});
  shells(58, {{0, 1}, {1, 1}, {2, 1}, {3, 2}});
  molecule({26, 2, 58});  // helium has no shells
  vorn::setupbas0();
  EXPECT_EQ(bascom::nsh, 7);
  // Spherical functions: 1 + 3 + 5 = 9 for the first atom and 1 + 3 + 5 + 7 = 16 for the third.
  // The Cartesian count takes 6 for a d shell and 10 for an f shell instead.
  EXPECT_EQ(bascom::nsao, 9 + 16);
  EXPECT_EQ(bascom::ncao, 10 + 20);
  // Primitives are counted per Cartesian component, so three d primitives give 3 * 6 = 18 and two
  // f primitives 2 * 10 = 20.
  EXPECT_EQ(bascom::npr, 2 + 3 + 18 + 1 + 3 + 6 + 20);
  EXPECT_EQ(bascom::aoend(1), 9);
  // The atom without shells gets an empty range, start 10 and end 9, so a loop from start to end
  // does nothing and the next atom starts at 10 as well.
  EXPECT_EQ(bascom::aostart(2), 10);
  EXPECT_EQ(bascom::aoend(2), 9);
  EXPECT_EQ(bascom::aostart(3), 10);
  EXPECT_EQ(bascom::aoend(3), 25);
}

TEST_F(basis, a_basis_size_that_changed_stops_the_run) {
  shells(1, {{0, 3}});
  molecule({1, 1});
  // Two hydrogens with one s shell need 2 functions, which disagrees with the 3 set here. Both
  // numbers are printed, the new one first, in fields of twelve characters.
  bascom::ndim = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(stop_message([] { vorn::setupbas0(); }), "ndim <> nsao");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(11, ' ') + "2" + std::string(11, ' ') + "3\n");
}

TEST(double_factorial, odd_double_factorial_of_the_largest_odd_number_not_above_k) {
  const std::pair<int, double> cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 15}, {7, 105}, {9, 945}};
  // An even k falls back to the odd number below it, so 4 gives 3!! = 3; 7 gives 7 * 5 * 3 = 105.
  // Exact comparison is fine because whole numbers of this size have no rounding error in a
  // double.
  for (auto [k, v] : cases) EXPECT_EQ(vorn::dex2(k), v) << k;
}

}  // namespace
