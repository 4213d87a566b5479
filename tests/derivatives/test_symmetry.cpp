// Point-group finder, symmetry operations and the point-group driver.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "derivatives/molsym.hpp"
#include "derivatives/numgrad.hpp"
#include "derivatives/point_group_finder.hpp"
#include "derivatives/symmetry_driver.hpp"
#include "derivatives/symtrans.hpp"
#include "support/records.hpp"

using vorn::farray;

namespace {

struct atoms {
  std::vector<int> z;
  std::vector<double> x, y, w;
  void add(int t, double a, double b, double c) {
    z.push_back(t), x.push_back(a), y.push_back(b), w.push_back(c);
  }
  farray<double, 2> xyz() const {
    farray<double, 2> r(3, static_cast<int>(z.size()));
    for (std::size_t i = 0; i < z.size(); ++i) r(1, i + 1) = x[i], r(2, i + 1) = y[i], r(3, i + 1) = w[i];
    return r;
  }
  farray<int, 1> at() const {
    farray<int, 1> a(static_cast<int>(z.size()));
    for (std::size_t i = 0; i < z.size(); ++i) a(i + 1) = z[i];
    return a;
  }
};

// The program's tunables with the given final tolerance.
std::vector<double> program_params(double thr = 0.01) { return {-1, 10, 100, 0.001, 0.5, thr, 0.5, 1e-7, 1e-7, 1e-8, 5}; }

std::string find_group(const atoms& m, std::string* code = nullptr) {
  vorn::pgfind::finder f;
  const auto p = program_params();
  f.set_params(p.data());
  f.AtomsCount = static_cast<int>(m.z.size());
  for (std::size_t i = 0; i < m.z.size(); ++i) f.Atoms.push_back({m.z[i], {m.x[i], m.y[i], m.w[i]}});
  f.find_symmetry_elements();
  f.sort_symmetry_elements();
  f.summarize_symmetry_elements();
  std::ostringstream sink;
  f.report_symmetry_elements_brief();
  if (code) *code = f.SymmetryCode;
  const int row = f.identify_point_group();
  return row >= 0 ? vorn::pgfind::PointGroups[row].group_name : f.report_symmetry_elements_brief_Conly();
}

atoms water() {
  atoms m;
  m.add(1, 1.43, 0.0, -0.89);
  m.add(8, 0.0, 0.0, 0.22);
  m.add(1, -1.43, 0.0, -0.89);
  return m;
}

atoms methane() {
  atoms m;
  const double a = 1.19;
  m.add(6, 0, 0, 0);
  m.add(1, a, a, a);
  m.add(1, -a, -a, a);
  m.add(1, -a, a, -a);
  m.add(1, a, -a, -a);
  return m;
}

// A regular n-gon ring of element z at height h, radius r, turned by phase.
void ring(atoms& m, int z, int n, double r, double h, double phase) {
  for (int k = 0; k < n; ++k) {
    const double t = 2 * M_PI * k / n + phase;
    m.add(z, r * std::cos(t), r * std::sin(t), h);
  }
}

}  // namespace

TEST(PointGroupFinder, NamesTheGroupsOfTheFinderTable) {
  atoms one;
  one.add(18, 0.3, -0.2, 0.1);
  atoms n2;
  n2.add(7, 0, 0, -1.04), n2.add(7, 0, 0, 1.04);
  atoms hcn;
  hcn.add(1, 0, 0, -3.0), hcn.add(6, 0, 0, -1.0), hcn.add(7, 0, 0, 1.2);
  atoms c1;
  c1.add(6, 0, 0, 0), c1.add(1, 2.0, 0.1, 0.0), c1.add(9, -0.3, 1.9, 0.2), c1.add(17, 0.1, -0.6, 3.1),
      c1.add(35, -2.2, -1.0, -1.1);
  atoms antiprism;  // D6d: its S12 lies beyond the highest axis order sought
  ring(antiprism, 6, 6, 2.6, 1.3, 0.0);
  ring(antiprism, 6, 6, 2.6, -1.3, M_PI / 6);
  atoms benzene;
  ring(benzene, 6, 6, 2.64, 0.0, 0.0);
  ring(benzene, 1, 6, 4.69, 0.0, 0.0);
  atoms sf6;
  sf6.add(16, 0, 0, 0);
  for (int c = 0; c < 3; ++c)
    for (double s : {-2.96, 2.96}) {
      double v[3] = {0, 0, 0};
      v[c] = s;
      sf6.add(9, v[0], v[1], v[2]);
    }
  struct row {
    const char* label;
    atoms m;
    const char* group;
    const char* code;
  } rows[] = {
      {"one atom", one, "Kh", "(i) (Cinf) (sigma) "},
      {"N2", n2, "Dinfh", "(i) (Cinf) (C2) 2*(sigma) "},
      {"HCN", hcn, "Cinfv", "(Cinf) (sigma) "},
      {"water", water(), "C2v", "(C2) 2*(sigma) "},
      {"methane", methane(), "Td", "4*(C3) 3*(C2) 3*(S4) 6*(sigma) "},
      {"benzene", benzene, "D6h", "(i) (C6) (C3) 7*(C2) (S6) (S3) 7*(sigma) "},
      {"SF6", sf6, "Oh", "(i) 3*(C4) 4*(C3) 9*(C2) 4*(S6) 3*(S4) 9*(sigma) "},
      {"hexagonal antiprism", antiprism, "C6", "(C6) (C3) 7*(C2) (S4) 6*(sigma) "},
      {"no symmetry", c1, "C1", ""},
  };
  for (const auto& r : rows) {
    std::string code;
    EXPECT_EQ(find_group(r.m, &code), r.group) << r.label;
    EXPECT_EQ(code, r.code) << r.label;
  }
}

TEST(PointGroupFinder, StopsOnCoincidingAtoms) {
  atoms close;  // two carbons 1e-4 apart: no mirror plane can be built between them
  close.add(6, 0, 0, 0), close.add(6, 1e-4, 0, 0), close.add(1, 2, 0, 0);
  try {
    find_group(close);
    FAIL() << "no stop";
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.status(), 1);
    EXPECT_EQ(s.stream(), vorn::stop_stream::err);
    EXPECT_NE(s.message().find("coincide"), std::string::npos);
  }
  atoms same;  // exactly the same place: the whole-molecule plane has no ordering
  same.add(6, 0, 0, 0), same.add(8, 0, 0, 0), same.add(1, 2, 0, 0);
  try {
    find_group(same);
    FAIL() << "no stop";
  } catch (const vorn::run_stop& s) {
    EXPECT_EQ(s.status(), 1);
    EXPECT_NE(s.message().find("Catastrophe in init_ultimate_plane()"), std::string::npos);
  }
}

TEST(PointGroupFinder, DuplicateAndOrderChecks) {
  using vorn::pgfind::finder;
  using vorn::pgfind::symmetry_element;
  symmetry_element a, b;
  a.transform = b.transform = vorn::pgfind::rotate_atom;
  a.order = b.order = 3, a.nparam = b.nparam = 7;
  a.map = {1, 2, 0};
  b.map = {2, 0, 1};  // the same C3 traversed the other way
  EXPECT_EQ(finder::same_transform(a, b), 1);
  a.order = b.order = 2;
  a.map = {1, 0, 2}, b.map = {0, 2, 1};
  EXPECT_EQ(finder::same_transform(a, b), 0);
  finder f;
  f.AtomsCount = 8;
  symmetry_element s4;
  s4.transform = vorn::pgfind::rotate_reflect_atom;
  s4.order = 4;
  s4.map = {1, 2, 3, 0, 5, 4, 7, 6};  // a 4-cycle and two exchange pairs
  EXPECT_EQ(f.check_transform_order(s4), 0);
  s4.map = {1, 2, 0, 3, 4, 5, 6, 7};  // back after 3 steps
  EXPECT_EQ(f.check_transform_order(s4), -1);
}

struct group_case {
  const char* sym;
  int ops;
};

TEST(SymmetryOperations, GroupsCloseWithInverses) {
  const group_case cases[] = {{"c2v ", 4}, {"c3v ", 6}, {"d6h ", 24}, {"c6v ", 12}, {"td  ", 24}, {"oh  ", 48},
                              {"ih  ", 120}, {"ci  ", 2}, {"cs  ", 2}, {"c1  ", 1}, {"S4  ", 1}, {"Kh  ", 2},
                              {"d2d ", 8}, {"th  ", 24}, {"i   ", 60}};
  for (const auto& c : cases) {
    char g = ' ', s = ' ';
    int n = 0, ngen = 0, ierr = 0, nt = 0;
    vorn::grpsmb(c.sym, g, s, n);
    farray<double, 3> gen(3, 3, 3), trans(3, 3, 120);
    farray<int, 1> invt(120), mi(120), mj(120);
    vorn::getgen(g, n, s, gen, ngen, ierr, -1);
    ASSERT_EQ(ierr, 0) << c.sym;
    vorn::group(gen, ngen, trans, nt, 120, 0.01, invt, mi, mj, ierr, -1);
    EXPECT_EQ(ierr, 0) << c.sym;
    EXPECT_EQ(nt, c.ops) << c.sym;
    // Closed under products, and every operation has its inverse in the table.
    for (int a = 1; a <= nt; ++a) {
      for (int b = 1; b <= nt; ++b) {
        double p[9];
        for (int col = 0; col < 3; ++col)
          for (int r = 0; r < 3; ++r) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += trans(r + 1, k + 1, a) * trans(k + 1, col + 1, b);
            p[r + 3 * col] = v;
          }
        bool found = false;
        for (int k = 1; k <= nt && !found; ++k) found = vorn::dif(p, &trans(1, 1, k), 9) < 1e-8;
        ASSERT_TRUE(found) << c.sym << " " << a << "*" << b;
      }
      ASSERT_GE(invt(a), 1) << c.sym;
    }
  }
}

TEST(SymmetryOperations, ZeroThresholdOverflowsAndGivesNoSymmetry) {
  const atoms m = water();
  farray<int, 2> ict(3, 120);
  farray<double, 3> trans(3, 3, 120);
  int ntrans = 0;
  vorn::symtrans("c1  ", 0.0, m.xyz(), 3, ntrans, ict, trans, m.at());
  EXPECT_EQ(ntrans, 1);
}

TEST(SymmetryOperations, AtomImagesOfWaterRespectElements) {
  // Water entered H, O, H with the oxygen at the origin.
  atoms m;
  m.add(1, 1.43, 0.0, -1.1);
  m.add(8, 0.0, 0.0, 0.0);
  m.add(1, -1.43, 0.0, -1.1);
  farray<int, 2> ict(3, 120);
  farray<double, 3> trans(3, 3, 120);
  int ntrans = 0;
  vorn::symtrans("c2v ", 0.01, m.xyz(), 3, ntrans, ict, trans, m.at());
  ASSERT_EQ(ntrans, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ict(2, k), 2);
  int swaps = 0;
  for (int k = 1; k <= 4; ++k) swaps += ict(1, k) == 3;
  EXPECT_EQ(swaps, 2);
  farray<int, 1> dgen(3);
  vorn::orbit_sizes(3, ntrans, ict, dgen);
  EXPECT_EQ(dgen(1), 2);
  EXPECT_EQ(dgen(2), 1);
  EXPECT_EQ(dgen(3), 2);
  // An atom of another element at the image position is no image.
  atoms mixed = m;
  mixed.z[2] = 9;
  vorn::symtrans("c2v ", 0.01, mixed.xyz(), 3, ntrans, ict, trans, mixed.at());
  EXPECT_EQ(ntrans, 1);
  // Rotated out of the standard orientation: no usable symmetry.
  atoms turned = m;
  for (std::size_t i = 0; i < 3; ++i) std::swap(turned.x[i], turned.y[i]), turned.x[i] += 0.3;
  vorn::symtrans("c2v ", 0.01, turned.xyz(), 3, ntrans, ict, trans, turned.at());
  EXPECT_EQ(ntrans, 1);
}

TEST(SymmetryOperations, LooseThresholdsMapAtomsOneToOne) {
  // Water in the standard orientation and an H2 on the two-fold axis, 1.4 Bohr long: with a
  // threshold of 1.5 the first hydrogen in index order lies within reach of the second one's image,
  // but the image is the nearest atom and the whole of C2v maps the atoms one to one.
  atoms pair = water();
  pair.add(1, 0.0, 0.0, 4.0);
  pair.add(1, 0.0, 0.0, 5.4);
  // Two hydrogens 0.3 Bohr apart on the +x side and one on the -x side: the two-fold axis and the
  // mirror plane yz send both onto the one; only the mirror plane xz permutes the atoms.
  atoms crowded;
  crowded.add(8, 0.0, 0.0, 0.0);
  crowded.add(1, 1.0, 0.0, 0.5);
  crowded.add(1, 1.3, 0.0, 0.5);
  crowded.add(1, -1.15, 0.0, 0.5);
  struct row {
    const char* name;
    atoms m;
    double thr;
    int ntrans;
  } rows[] = {{"water and H2", pair, 1.5, 4}, {"crowded side", crowded, 0.5, 2}};
  for (const auto& r : rows) {
    const int n = static_cast<int>(r.m.z.size());
    farray<int, 2> ict(n, 120);
    farray<double, 3> trans(3, 3, 120);
    int ntrans = 0;
    vorn::symtrans("c2v ", r.thr, r.m.xyz(), n, ntrans, ict, trans, r.m.at());
    ASSERT_EQ(ntrans, r.ntrans) << r.name;
    for (int k = 1; k <= ntrans; ++k) {
      std::vector<int> hits(static_cast<std::size_t>(n) + 1, 0);
      for (int i = 1; i <= n; ++i) {
        ASSERT_GE(ict(i, k), 1) << r.name;
        ++hits[static_cast<std::size_t>(ict(i, k))];
        EXPECT_EQ(r.m.z[static_cast<std::size_t>(ict(i, k) - 1)], r.m.z[static_cast<std::size_t>(i - 1)]);
      }
      for (int j = 1; j <= n; ++j) EXPECT_EQ(hits[static_cast<std::size_t>(j)], 1) << r.name << " op " << k;
    }
    for (int i = 1; i <= n; ++i) EXPECT_EQ(ict(i, ntrans + 1), 0) << r.name;
  }
  // The crowded case keeps the identity and the mirror plane xz, and nucex reports the collision.
  farray<int, 2> ict(4, 120);
  farray<double, 3> trans(3, 3, 120);
  int ntrans = 0;
  vorn::symtrans("c2v ", 0.5, crowded.xyz(), 4, ntrans, ict, trans, crowded.at());
  EXPECT_EQ(trans(2, 2, 2), -1.0);
  EXPECT_EQ(trans(1, 1, 2) + trans(3, 3, 2), 2.0);
  int nt = 0, ngen = 0, ierr = 0;
  farray<double, 3> gen(3, 3, 3), all(3, 3, 120);
  farray<int, 1> invt(120), mi(120), mj(120);
  vorn::getgen('c', 2, 'v', gen, ngen, ierr, -1);
  vorn::group(gen, ngen, all, nt, 120, 0.5, invt, mi, mj, ierr, -1);
  vorn::nucex(ict, 4, all, nt, 0.5, crowded.xyz(), ierr, false, crowded.at());
  EXPECT_EQ(ierr, 2);
}

TEST(PointGroupDriver, NormalisesTheFinderNames) {
  const std::pair<const char*, const char*> cases[] = {
      {" C2v", "c2v "}, {" Cs ", "cs  "}, {" D2d", "d2d "}, {" Th ", "th  "}, {" I  ", "i   "}, {" Din", "d6h "},
      {" Cin", "c6v "}, {" S4 ", "S4  "}, {" Kh ", "Kh  "}, {" C10", "c1  "}, {" T  ", "t   "}};
  for (const auto& c : cases) EXPECT_EQ(vorn::normalise_symbol(c.first), c.second) << c.first;
}

TEST(PointGroupDriver, WaterInStandardOrientation) {
  const atoms m = water();
  farray<int, 2> ict(3, 120);
  farray<double, 3> trans(3, 3, 120);
  int ntrans = 0;
  std::ostringstream captured;
  auto* old = vorn::out().rdbuf(captured.rdbuf());
  vorn::getsymmetry2(true, 3, m.at(), m.xyz(), 0.01, ntrans, ict, trans);
  vorn::out().rdbuf(old);
  EXPECT_EQ(ntrans, 4);
  const std::string text = captured.str();
  EXPECT_NE(text.find(" PG for symtrans:c2v\n"), std::string::npos) << text;
  EXPECT_NE(text.find("c2v symmetry found (for desy threshold:  0.10E-01)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# symmetry operations :    4\n"), std::string::npos) << text;
}

TEST(PointGroupDriver, OlderDriverFlags) {
  atoms n2;
  n2.add(7, 0, 0, -1.04), n2.add(7, 0, 0, 1.04), n2.add(7, 0, 0, 3.5), n2.add(7, 0, 0, -3.5);
  std::ostringstream captured;
  auto* old = vorn::out().rdbuf(captured.rdbuf());
  int flag = 7;
  vorn::getsymmetry(false, 3, water().at(), water().xyz(), 0.01, 2, flag);
  EXPECT_EQ(flag, 0);  // more atoms than maxat: nothing run
  vorn::getsymmetry(false, 3, water().at(), water().xyz(), 0.01, 100, flag);
  EXPECT_EQ(flag, 0);
  vorn::getsymmetry(false, 5, [] {
    farray<int, 1> a(5);
    a(1) = 6;
    for (int i = 2; i <= 5; ++i) a(i) = 1;
    return a;
  }(), methane().xyz(), 0.01, 100, flag);
  EXPECT_EQ(flag, 0);  // td
  vorn::getsymmetry(false, 4, n2.at(), n2.xyz(), 0.01, 100, flag);
  EXPECT_EQ(flag, -1);  // linear
  vorn::out().rdbuf(old);
  bool keeps = false;
  farray<double, 3> trans(3, 3, 120);
  vorn::checksym(0.01, 3, 1, trans, water().xyz(), keeps);
  EXPECT_TRUE(keeps);
}

TEST(GradientSymmetrisation, SpreadsOneAtomOverItsOrbit) {
  const atoms m = water();
  farray<int, 2> ict(3, 120);
  farray<double, 3> trans(3, 3, 120);
  int ntrans = 0;
  vorn::symtrans("c2v ", 0.01, m.xyz(), 3, ntrans, ict, trans, m.at());
  farray<double, 2> g(3, 3);
  g(1, 1) = 0.02, g(2, 1) = 0.5, g(3, 1) = -0.01;  // y is not allowed by the site symmetry
  vorn::grdsym(g, 3, ntrans, ict, trans);
  // Orbit size 2 times the spread values: atom 1 keeps its allowed part, atom 3 its mirror image.
  EXPECT_NEAR(2 * g(1, 1), 0.02, 1e-15);
  EXPECT_EQ(g(2, 1), 0.0);
  EXPECT_NEAR(2 * g(3, 1), -0.01, 1e-15);
  EXPECT_NEAR(2 * g(1, 3), -0.02, 1e-15);
  EXPECT_NEAR(2 * g(3, 3), -0.01, 1e-15);
  EXPECT_EQ(g(1, 2) + g(2, 2) + g(3, 2), 0.0);
}

using SymmetryRecord = vorn_test::records_test;

TEST_F(SymmetryRecord, SizedPerAtomAndBackToNoSymmetryOnReset) {
  molsym::allocate(3);
  EXPECT_EQ(molsym::ict.extent(1), 3);
  EXPECT_EQ(molsym::ict.extent(2), 120);
  EXPECT_EQ(molsym::dgen.extent(1), 3);
  // Without usable symmetry every atom is its own orbit.
  vorn::orbit_sizes(3, molsym::ntrans, molsym::ict, molsym::dgen);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(molsym::dgen(i), 1);
  molsym::ntrans = 4;
  molsym::trans(1, 1, 2) = -1.0;
  vorn_test::reset_all_records();
  EXPECT_EQ(molsym::ntrans, 1);
  EXPECT_EQ(molsym::trans(1, 1, 2), 0.0);
  EXPECT_FALSE(molsym::ict.allocated());
  EXPECT_FALSE(molsym::dgen.allocated());
}
