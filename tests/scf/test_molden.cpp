// Molden file writer: the spherical-to-Cartesian conversion, its refusals, the file layout and the
// geometry as Open Babel reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "common/fortran_format.hpp"
#include "driver/bascom.hpp"
#include "integrals/integral_trafo.hpp"
#include "scf/molden.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace {

using vorn::farray;

// shell2ao of one atom with shells at the given positions (1..4) and angular momenta.
void atom_shells(const std::vector<std::array<int, 2>>& shells) {  // {position, l}
  int nsao = 0;
  for (auto [pos, l] : shells) nsao += 2 * l + 1;
  bascom::shell2ao.allocate(nsao);
  int k = 0;
  for (auto [pos, l] : shells)
    for (int m = 0; m < 2 * l + 1; ++m) bascom::shell2ao(++k) = pos;
}

using Sao2cao = vorn_test::records_test;

// Each spherical d or f function becomes the Cartesian combination of the integral code's own
// transformation (phi_m = sum_a T(m, a) chi_a), in the file's order, with sqrt(3) on xy, xz, yz of a
// d shell, whose file functions share the normalisation of xx.
TEST_F(Sao2cao, unitSphericalFunctionsGiveTheIntegralTransformationInFileOrder) {
  atom_shells({{1, 0}, {2, 1}, {3, 2}, {4, 3}});  // s, p, d, f: 16 spherical, 20 Cartesian
  const int nsao = 16, ncao = 20;
  farray<double, 2> csph(nsao, nsao), ccart(ncao, nsao);
  for (int i = 1; i <= nsao; ++i) csph(i, i) = 1.0;
  vorn::sao2cao(nsao, csph.view(), ncao, ccart.view());

  for (int i = 1; i <= 4; ++i)  // s and p are copied
    for (int j = 1; j <= ncao; ++j) EXPECT_EQ(ccart(j, i), i == j ? 1.0 : 0.0) << i << " " << j;
  const double d_scale[6] = {1, 1, 1, std::sqrt(3.0), std::sqrt(3.0), std::sqrt(3.0)};
  for (int m = 1; m <= 5; ++m)
    for (int a = 1; a <= 6; ++a)
      EXPECT_NEAR(ccart(4 + a, 4 + m), lumeno_integral_trafo::dtrafo(m, a) * d_scale[a - 1], 1e-15) << m << " " << a;
  // file order xxx, yyy, zzz, xyy, xxy, xxz, xzz, yzz, yyz, xyz as positions in the basis's order
  // xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz
  const int basis_pos[10] = {1, 2, 3, 6, 4, 5, 8, 9, 7, 10};
  for (int m = 1; m <= 7; ++m)
    for (int a = 1; a <= 10; ++a)
      EXPECT_NEAR(ccart(10 + a, 9 + m), lumeno_integral_trafo::ftrafo(m, basis_pos[a - 1]), 1e-15) << m << " " << a;
  for (int i = 1; i <= 9; ++i)  // no spill into the f block, nor from it
    for (int j = 11; j <= 20; ++j) EXPECT_EQ(ccart(j, i), 0.0);
}

TEST_F(Sao2cao, aBasisThatDoesNotFitStopsWithStatus128OnStandardError) {
  struct bad_case {
    std::vector<std::array<int, 2>> shells;
    int nsao, ncao;
    const char* message;
  };
  const std::vector<bad_case> cases = {
      // a d block cut off by the end of the AO list
      {{{1, 0}, {3, 1}}, 4, 6, "sao2cao: truncated d shell at end of AO list"},
      {{{1, 0}, {4, 2}}, 6, 9, "sao2cao: truncated f shell at end of AO list"},
      // a Cartesian count that is not nsao + nd + 3 nf
      {{{1, 0}, {3, 2}}, 6, 6, "sao2cao: ncao - nbf must equal nd*1 + nf*3 (d adds 1, f adds 3)"},
      {{{1, 0}, {4, 3}}, 8, 10, "sao2cao: ncao - nbf must equal nd*1 + nf*3 (d adds 1, f adds 3)"},
  };
  for (const auto& c : cases) {
    atom_shells(c.shells);
    farray<double, 2> csph(c.nsao, c.nsao), ccart(c.ncao, c.nsao);
    vorn_test::expect_stop([&] { vorn::sao2cao(c.nsao, csph.view(), c.ncao, ccart.view()); }, c.message, 128,
                           vorn::stop_stream::err);
  }
}

TEST(MoldenHelpers, shellLettersAndDigitCounts) {
  const std::array<std::pair<int, char>, 6> letters = {{{0, 's'}, {1, 'p'}, {2, 'd'}, {3, 'f'}, {4, '#'}, {-1, '#'}}};
  for (auto [l, want] : letters) {
    char c = '#';
    vorn::ang2chr(l, c);
    EXPECT_EQ(c, want) << l;
  }
  const std::array<std::pair<int, int>, 8> digits = {{{-5, 1}, {0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {12345, 5}, {2147483647, 10}}};
  for (auto [k, want] : digits) {
    int d = 0;
    vorn::lenint(k, d);
    EXPECT_EQ(d, want) << k;
  }
}

// H at the origin and O on z, an s shell on H and s, p on O; orbitals with chosen energies.
class MoldenFile : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    vorn_test::molecule_in_bascom({{1, {0.0, 0.0, 0.0}}, {8, {0.1, -0.2, 1.8}}});
    bascom::bas_nsh(1) = 1, bascom::bas_lsh(1, 1) = 0;
    bascom::bas_nsh(8) = 2, bascom::bas_lsh(1, 8) = 0, bascom::bas_lsh(2, 8) = 1;
    bascom::allocate_basis(2, nsao, nsao, 1 + 2 + 3 * 2);
    bascom::aoshell(1, 1) = 0, bascom::caoshell(1, 1) = 0;
    bascom::aoshell(1, 2) = 1, bascom::caoshell(1, 2) = 1;
    bascom::aoshell(2, 2) = 2, bascom::caoshell(2, 2) = 2;
    const int npr[nsao] = {1, 2, 2, 2, 2};
    for (int k = 1; k <= nsao; ++k) bascom::prim_npr(k) = npr[k - 1];
    const double ex[9] = {1.5, 5.0, 0.5, 3.0, 0.7, 3.0, 0.7, 3.0, 0.7};
    for (int p = 1; p <= 9; ++p) bascom::prim_exp(p) = ex[p - 1], bascom::prim_cnt(p) = 0.1 * p;
    norm.allocate(nsao);
    for (int k = 1; k <= nsao; ++k) norm(k) = 1.0 + 0.5 * k;
    cmo.allocate(nsao, nsao), cmob.allocate(nsao, nsao);
    for (int i = 1; i <= nsao; ++i)
      for (int j = 1; j <= nsao; ++j) cmo(j, i) = 10 * i + j, cmob(j, i) = -(10 * i + j);
  }
  void write(const std::vector<double>& epsa, const std::vector<double>& epsb, bool open) {
    farray<double, 1> ea(nsao), eb(nsao), oa(nsao), ob(nsao);
    for (int i = 1; i <= nsao; ++i) ea(i) = epsa[i - 1], eb(i) = open ? epsb[i - 1] : 0.0, oa(i) = i <= 2 ? 1.0 : 0.0, ob(i) = i == 1;
    if (open)
      vorn::printumold(bascom::n, nsao, nsao, bascom::xyz, bascom::at, cmo.view(), cmob.view(), ea.view(),
                       eb.view(), oa.view(), ob.view(), bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt,
                       norm, 2.0);
    else
      vorn::printmold(bascom::n, nsao, nsao, bascom::xyz, bascom::at, cmo.view(), ea.view(), oa.view(),
                      bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt, norm, 2.0);
  }
  std::vector<std::string> lines() {
    std::istringstream in(read("molden.input"));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  static int count(const std::vector<std::string>& ls, const std::string& prefix) {
    int k = 0;
    for (const auto& l : ls) k += l.rfind(prefix, 0) == 0;
    return k;
  }
  static constexpr int nsao = 5;
  farray<double, 1> norm;
  farray<double, 2> cmo, cmob;
};

TEST_F(MoldenFile, closedShellLayoutFromHeaderToOrbitals) {
  write({-1.0, -0.5, 0.3, 2.5, 1.0}, {}, false);  // orbital 4 is the first above 2 Hartree: 3 written
  const auto ls = lines();
  ASSERT_GE(ls.size(), 6u);
  EXPECT_EQ(ls[0], "[Molden Format]");
  EXPECT_EQ(ls[1], "[Title]");
  EXPECT_EQ(ls[2], "[Atoms] AU");
  EXPECT_EQ(ls[3], "H      1     1  0.00000000000000E+00  0.00000000000000E+00  0.00000000000000E+00");
  EXPECT_EQ(ls[4], "O      2     8  0.10000000000000E+00 -0.20000000000000E+00  0.18000000000000E+01");
  EXPECT_EQ(ls[5], "[GTO]");
  // the atom line, then the H s shell: exponent, and c = prim_cnt / N_0(a) times the AO renormalisation
  std::istringstream atom(ls[6]), shell(ls[7]), prim(ls[8]);
  int idx = 0, zero = -1, npr = 0;
  std::string letter;
  double scale = 0, a = 0, c = 0;
  atom >> idx >> zero, shell >> letter >> npr >> scale, prim >> a >> c;
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(letter, "s");
  EXPECT_EQ(npr, 1);
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(a, 1.5);
  EXPECT_NEAR(c, 0.1 * 1.5 / std::pow(2.0 * 1.5 / 3.141592653589793, 0.75), 1e-15);
  EXPECT_EQ(ls[9], "");
  // the O p shell takes the primitives of its first Cartesian function (4, 5) and the renormalisation
  // of its first AO (norm(3) = 2.5)
  const auto p_line = std::find(ls.begin(), ls.end(), vorn::ff::list("p", 2, vorn::ff::single{1.0f}));
  ASSERT_NE(p_line, ls.end());
  std::istringstream(*(p_line + 2)) >> a >> c;
  EXPECT_EQ(a, 0.7);
  EXPECT_NEAR(c, 0.5 * 2.5 / (std::pow(1.4 / 3.141592653589793, 0.75) * std::sqrt(2.8)), 1e-15);

  EXPECT_EQ(count(ls, "Sym="), 3);
  EXPECT_EQ(count(ls, "Sym=     1a"), 1);
  EXPECT_EQ(count(ls, "Spin= Alpha"), 3);
  EXPECT_EQ(count(ls, "Spin= Beta"), 0);
  EXPECT_EQ(count(ls, "Occup=     1.00000000"), 2);
  const auto mo3 = std::find(ls.begin(), ls.end(), "Sym=     3a");
  ASSERT_NE(mo3, ls.end());
  std::istringstream(*(mo3 + 1)) >> letter >> c;
  EXPECT_EQ(c, 0.3);
  int j = 0;
  std::istringstream(*(mo3 + 8)) >> j >> c;  // fifth coefficient of orbital 3
  EXPECT_EQ(j, 5);
  EXPECT_EQ(c, 35.0);
  EXPECT_EQ(mo3 + 9, ls.end());
}

TEST_F(MoldenFile, orbitalCountFollowsTheCutOffFromTheSecondOrbitalOn) {
  struct cut_case {
    std::vector<double> eps;
    int written;
  };
  const std::vector<cut_case> cases = {
      {{3.0, -0.5, 0.3, 1.0, 2.0}, 5},  // the first orbital is not tested, 2.0 is not above
      {{-1.0, 2.1, 0.3, 1.0, 1.5}, 1},
      {{-1.0, -0.5, 0.3, 1.0, 2.5}, 4},
  };
  for (const auto& c : cases) {
    write(c.eps, {}, false);
    EXPECT_EQ(count(lines(), "Sym="), c.written);
  }
}

TEST_F(MoldenFile, openShellWritesAlphaThenBetaCountedFromAlphaEnergies) {
  write({-1.0, -0.5, 2.5, 3.0, 3.5}, {-0.9, 5.0, 6.0, 7.0, 8.0}, true);
  const auto ls = lines();
  EXPECT_EQ(count(ls, "Sym="), 4);
  EXPECT_EQ(count(ls, "Sym=     1a"), 2);
  EXPECT_EQ(count(ls, "Spin= Alpha"), 2);
  EXPECT_EQ(count(ls, "Spin= Beta"), 2);
  const auto beta = std::find(ls.begin(), ls.end(), "Spin= Beta");
  ASSERT_NE(beta, ls.end());
  int j = 0;
  double c = 0;
  std::istringstream(*(beta + 2)) >> j >> c;
  EXPECT_EQ(j, 1);
  EXPECT_EQ(c, -11.0);
  const auto beta2 = std::find(beta + 1, ls.end(), "Spin= Beta");
  ASSERT_NE(beta2, ls.end());
  std::string label;
  std::istringstream(*(beta2 - 1)) >> label >> c;
  EXPECT_EQ(c, 5.0);  // the second beta orbital is written although above the cut-off
}

// Open Babel reads the geometry back; it prints Angstrom with five decimals.
TEST_F(MoldenFile, openBabelReadsTheGeometry) {
  write({-1.0, -0.5, 0.3, 1.0, 1.5}, {}, false);
  FILE* p = popen("obabel -imolden molden.input -oxyz 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ASSERT_EQ(pclose(p), 0) << text;
  std::istringstream in(text);
  int natoms = 0;
  in >> natoms;
  ASSERT_EQ(natoms, 2) << text;
  std::string rest;
  std::getline(in, rest), std::getline(in, rest);  // end of the count line, title line
  const char* symbols[2] = {"H", "O"};
  const double bohr = 0.52917721092;  // Angstrom; Open Babel's conversion
  for (int i = 1; i <= 2; ++i) {
    std::string sym;
    double x[3];
    in >> sym >> x[0] >> x[1] >> x[2];
    EXPECT_EQ(sym, symbols[i - 1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], bascom::xyz(k + 1, i) * bohr, 1e-5) << i << " " << k;
  }
}

}  // namespace
