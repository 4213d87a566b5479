// Vibrational analysis and frequency files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "derivatives/freq_files.hpp"
#include "derivatives/hessian.hpp"
#include "derivatives/numgrad.hpp"
#include "derivatives/report_line.hpp"
#include "derivatives/vibrations.hpp"
#include "driver/bascom.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

using vorn::farray;
namespace fs = std::filesystem;

TEST(Vibrations, ConversionFactors) {
  const double nu = std::sqrt(1e-4) * 219474.63067 / 42.69529816422847;
  EXPECT_DOUBLE_EQ(vorn::wavenumber(1e-4), nu);
  EXPECT_DOUBLE_EQ(vorn::wavenumber(-1e-4), -nu);
  // One atom, unit modes: a dipole derivative of one electron mass^-1/2 along x.
  farray<double, 2> l(3, 3), dipd(3, 3), alpd(6, 3);
  farray<double, 1> rsqmau(3);
  for (int k = 1; k <= 3; ++k) l(k, k) = 1.0, rsqmau(k) = 0.5;
  dipd(1, 1) = 2.0;
  EXPECT_NEAR(vorn::ir_intensity(dipd, l, 1, rsqmau), 1777096.9, 1e-6);
  alpd(1, 1) = 2.0;
  EXPECT_NEAR(vorn::raman_activity(alpd, l, 1, rsqmau), 12 * 142.9434, 1e-9);
  // 42.2561 km/mol per (D/A)^2/amu, expressed per (e Bohr / Bohr)^2 per electron mass.
  const double debye_per_au = 2.541746473, amu_in_me = 42.69529816422847 * 42.69529816422847;
  const double bohr_in_angstrom = 0.529177210903;
  const double per_au = 42.2561 * std::pow(debye_per_au / bohr_in_angstrom, 2) * amu_in_me;
  EXPECT_NEAR(1777096.9 / per_au, 1.0, 1e-4);
  // Bohr^4 in A^4 times the atomic mass unit in electron masses.
  EXPECT_NEAR(142.9434 / (std::pow(bohr_in_angstrom, 4) * amu_in_me), 1.0, 1e-4);
}

TEST(Vibrations, RamanIntensityIsLinearInTheActivityAndZeroAtRest) {
  double i1 = 0.0, i2 = 0.0, i0 = 1.0;
  vorn::raman_exp_int(19435.0, 298.15, 1600.0, 3.0, i1);
  vorn::raman_exp_int(19435.0, 298.15, 1600.0, 6.0, i2);
  vorn::raman_exp_int(19435.0, 298.15, 0.0, 6.0, i0);
  EXPECT_GT(i1, 0.0);
  EXPECT_NEAR(i2 / i1, 2.0, 1e-14);
  EXPECT_EQ(i0, 0.0);
}

// The atomic masses (amu) that the method states for Z = 1..118, in order.
constexpr double stated_masses[118] = {
    1.00794075, 4.00260193, 6.9400366, 9.01218307, 10.81102805, 12.0107359,  // 1-6
    14.00670321, 15.99940492, 18.99840316, 20.18004638, 22.98976928, 24.30505162,  // 7-12
    26.98153853, 28.08549871, 30.973762, 32.06478741, 35.45293758, 39.94779856,  // 13-18
    39.09830091, 40.07802251, 44.95590828, 47.86674496, 50.94146504, 51.99613176,  // 19-24
    54.93804391, 55.84514443, 58.93319429, 58.69334711, 63.54603995, 65.37778253,  // 25-30
    69.72306607, 72.62755016, 74.92159457, 78.95938856, 79.90352778, 83.798,  // 31-36
    85.4676636, 87.61664447, 88.9058403, 91.2236416, 92.906373, 95.95978854,  // 37-42
    97.9072124, 101.06494014, 102.905498, 106.41532751, 107.86814963, 112.41155782,  // 43-48
    114.81808663, 118.71011259, 121.75978367, 127.60312648, 126.9044719, 131.29276145,  // 49-54
    132.90545196, 137.32689163, 138.90546887, 140.11573074, 140.9076576, 144.24159603,  // 55-60
    144.9127559, 150.36635571, 151.96437813, 157.25213065, 158.9253547, 162.49947282,  // 61-66
    164.9303288, 167.25908265, 168.9342179, 173.05415017, 174.96681496, 178.48497872,  // 67-72
    180.94787564, 183.84177755, 186.20670455, 190.22485963, 192.21605165, 195.08445686,  // 73-78
    196.96656879, 200.59916703, 204.38341284, 207.21690806, 208.9803991, 208.9824308,  // 79-84
    209.9871479, 222.0175782, 223.019736, 226.0254103, 227.0277523, 232.0380558,  // 85-90
    231.0358842, 238.02891046, 237.0481736, 244.0642053, 243.0613813, 247.0703541,  // 91-96
    247.0703073, 251.0795886, 252.08298, 257.0951061, 258.0984315, 259.10103,  // 97-102
    262.10961, 267.12179, 269.12791, 271.13393, 270.13336, 276.14846,  // 103-108
    276.15159, 280.16131, 282.16912, 284.17416, 284.17873, 289.19042,  // 109-114
    288.19274, 293.20449, 292.20746, 294.21392,  // 115-118
};

TEST(Vibrations, MassTableHoldsEveryStatedValue) {
  const auto& m = vorn::ams();
  ASSERT_EQ(m.size(), 118);
  for (int z = 1; z <= 118; ++z) EXPECT_EQ(m(z), stated_masses[z - 1]) << "Z = " << z;
}

TEST(Vibrations, InertiaDecidesLinearity) {
  const auto& m = vorn::ams();
  EXPECT_EQ(m.size(), 118);
  EXPECT_EQ(m(1), 1.00794075);
  EXPECT_EQ(m(8), 15.99940492);
  EXPECT_EQ(m(118), 294.21392);
  struct row {
    std::vector<int> z;
    std::vector<double> xyz;
    bool linear;
  } rows[] = {{{18}, {0.3, 0.2, 0.1}, true},
              {{7, 7}, {0, 0, 0, 0.5, 0.7, 1.9}, true},
              {{8, 1, 1}, {0, 0, 0.22, 1.43, 0, -0.89, -1.43, 0, -0.89}, false}};
  for (const auto& r : rows) {
    const int n = static_cast<int>(r.z.size());
    farray<int, 1> at(n);
    farray<double, 2> xyz(3, n);
    for (int i = 1; i <= n; ++i) {
      at(i) = r.z[i - 1];
      for (int c = 1; c <= 3; ++c) xyz(c, i) = r.xyz[3 * (i - 1) + c - 1];
    }
    double r1 = -1, r2 = -1, r3 = -1;
    vorn::axis(n, at, xyz, m, r1, r2, r3);
    EXPECT_EQ(r3 < 1e-8, r.linear) << n;
  }
}

TEST(Vibrations, ProjectionRemovesRigidMotions) {
  // Three atoms, a symmetric matrix with an arbitrary pattern.
  const int n = 3, n3 = 9;
  farray<double, 2> xyz(3, n);
  const double c[9] = {0.1, -0.2, 0.3, 1.5, 0.4, -0.7, -1.2, 0.9, 0.5};
  for (int k = 0; k < 9; ++k) xyz(k % 3 + 1, k / 3 + 1) = c[k];
  farray<double, 1> h(n3 * (n3 + 1) / 2);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= j; ++i) h(j * (j - 1) / 2 + i) = std::sin(i * 1.3 + j * 0.7) + (i == j ? 3.0 : 0.0);
  vorn::gtrprojm(n, n3, xyz, h);
  std::vector<double> full(n3 * n3);
  vorn::htosq(n3, full.data(), h.data());
  // Translation along y and rotation about z of every atom.
  for (int v = 0; v < 2; ++v) {
    std::vector<double> u(n3, 0.0), hu(n3, 0.0);
    for (int i = 0; i < n; ++i) {
      if (v == 0) u[3 * i + 1] = 1.0;
      if (v == 1) u[3 * i] = -xyz(2, i + 1), u[3 * i + 1] = xyz(1, i + 1);
    }
    for (int r = 0; r < n3; ++r)
      for (int s = 0; s < n3; ++s) hu[r] += full[r + n3 * s] * u[s];
    for (double x : hu) EXPECT_NEAR(x, 0.0, 1e-12);
  }
  // A repeated column orthonormalises to zero.
  std::vector<double> x = {1, 2, 2, 1, 2, 2};
  vorn::blckmgs(3, 2, 3, x.data());
  EXPECT_NEAR(x[0], 1.0 / 3.0, 1e-15);
  EXPECT_EQ(x[3] + x[4] + x[5], 0.0);
  double one = 0.0;
  const double packed = 4.5;
  vorn::htosq(1, &one, &packed);
  EXPECT_EQ(one, 4.5);
}

namespace {

// The water Hessian of the fixture (81 values, row by row) and its nine ASE wavenumbers.
std::vector<double> fixture_water_hessian() {
  std::ifstream f(std::string(VORN_FIXTURES) + "/vibrations/water_hessian.txt");
  std::string line;
  std::vector<double> v;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    for (double x; s >> x;) v.push_back(x);
  }
  return v;
}

}  // namespace

TEST(Vibrations, WavenumbersMatchAseForAProjectedHessian) {
  const std::vector<double> v = fixture_water_hessian();
  ASSERT_EQ(v.size(), 90u);
  farray<int, 1> at(3);
  at(1) = 8, at(2) = 1, at(3) = 1;
  farray<double, 1> hpack(45), freq(9);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= i; ++j) hpack(i * (i - 1) / 2 + j) = v[(i - 1) * 9 + (j - 1)];
  farray<double, 2> modes(9, 9);
  ASSERT_EQ(vorn::mass_weighted_modes(3, at, hpack, modes, freq), 0);
  for (int m = 4; m <= 9; ++m) EXPECT_NEAR(freq(m), v[81 + m - 1], 0.01) << m;
  for (int m = 1; m <= 6; ++m) EXPECT_LT(std::fabs(freq(m)), 1.0) << m;
}

namespace {

std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream f(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

}  // namespace

class FrequencyFiles : public vorn_test::scratch_dir {};

TEST_F(FrequencyFiles, BlocksOfThreeModesAndTheEmptyCase) {
  farray<int, 1> at(2);
  at(1) = 8, at(2) = 1;
  farray<double, 2> xyz(3, 2), modes(6, 6);
  farray<double, 1> freq(6), ir(6), ram(6), mu(6), k(6);
  const double nu[6] = {-0.6, 0.5, -0.5, 1000.0, 2000.0, 3000.0};
  for (int m = 1; m <= 6; ++m) freq(m) = nu[m - 1], ir(m) = 10.0 * m, modes(m, m) = 1.0, mu(m) = 0.5 * m, k(m) = -m;
  vorn::g98fake("g98.out", 2, at, xyz, freq, ir, ram, mu, k, modes);
  const auto lines = read_lines("g98.out");
  ASSERT_EQ(lines.size(), 19u + 2 * 11u + 1u);
  EXPECT_EQ(lines.back(), " Normal termination of Gaussian 98.");
  EXPECT_EQ(lines[19], "                      1                      2                      3");
  EXPECT_EQ(lines[21], " Frequencies --    -0.6000              1000.0000              2000.0000");
  EXPECT_EQ(lines[30], "                      4");
  EXPECT_EQ(lines[22], " Red. masses --     0.5000                 2.0000                 2.5000");
  EXPECT_EQ(lines[23], " Frc consts  --    -1.0000                -4.0000                -5.0000");
  EXPECT_EQ(lines[32], " Frequencies --  3000.0000");
  EXPECT_EQ(lines[35], " IR Inten    --    60.0000");
  EXPECT_EQ(lines[38], " Atom AN      X      Y      Z        X      Y      Z        X      Y      Z");
  EXPECT_EQ(lines[39], "   1   8     0.00   0.00   0.00");
  // One atom, no mode above 0.5 cm-1: one block of bare labels.
  farray<int, 1> one(1);
  one(1) = 18;
  farray<double, 2> x1(3, 1), m1(3, 3);
  farray<double, 1> f1(3), z1(3);
  vorn::g98fake("g98.out", 1, one, x1, f1, z1, z1, z1, z1, m1);
  const auto empty = read_lines("g98.out");
  ASSERT_EQ(empty.size(), 18u + 10u + 1u);
  EXPECT_EQ(empty.back(), " Normal termination of Gaussian 98.");
  EXPECT_EQ(empty[18], "");
  EXPECT_EQ(empty[19], "");
  EXPECT_EQ(empty[20], " Frequencies --");
  EXPECT_EQ(empty[27], "   1  18");
  EXPECT_EQ(vorn::ramanspec_line(1.0, 2.0, 0.0015), "        1.0000        2.0000  0.1500000000D-02");
}

TEST(Vibrations, SpringOfADiatomicGivesItsReducedMassAndForceConstant) {
  // O at the origin, H 1.8 Bohr up z, a spring of 0.5 Hartree/Bohr^2 between them.
  const double k = 0.5, mo = vorn::ams()(8), mh = vorn::ams()(1);
  farray<int, 1> at(2);
  at(1) = 8, at(2) = 1;
  farray<double, 1> hpack(21), freq(6), mu(6), frc(6);
  hpack(3 * 2 / 2 + 3) = k;     // (z1, z1)
  hpack(6 * 5 / 2 + 6) = k;     // (z2, z2)
  hpack(6 * 5 / 2 + 3) = -k;    // (z2, z1)
  farray<double, 2> modes(6, 6), disp(6, 6);
  ASSERT_EQ(vorn::mass_weighted_modes(2, at, hpack, modes, freq), 0);
  vorn::cartesian_modes(2, at, modes, freq, disp, mu, frc);
  // The stretch moves O by -mh t and H by mo t. Its wavenumber belongs to the classical reduced mass;
  // the mode's reduced mass and force constant are those of the normalised Cartesian displacement:
  // the mass sum m x^2 / x^2 and the curvature of the energy k (x_H - x_O)^2 / 2 along it, times 2.
  EXPECT_NEAR(freq(6), vorn::wavenumber(k * (mo + mh) / (mo * mh)), 1e-9);
  const double x2 = mo * mo + mh * mh;
  EXPECT_NEAR(mu(6), (mo * mh * mh + mh * mo * mo) / x2, 1e-12);
  EXPECT_NEAR(frc(6), k * (mo + mh) * (mo + mh) / x2 * 15.568931028218946, 1e-10);  // Hartree/Bohr^2 in mDyne/A
  // The displacement moves the atoms along the bond, oppositely, in inverse proportion to their
  // masses (the centre of mass stays), and is normalised.
  EXPECT_NEAR(disp(6, 6) / disp(3, 6), -mo / mh, 1e-10);
  EXPECT_NEAR(disp(3, 6) * disp(3, 6) + disp(6, 6) * disp(6, 6), 1.0, 1e-14);
  for (int r : {1, 2, 4, 5}) EXPECT_EQ(disp(r, 6), 0.0);
}

TEST(Vibrations, LinearMoleculeLosesExactlyFiveRigidMotions) {
  // Acetylene on a tilted line through the origin and a symmetric matrix with no null vector.
  const double e[3] = {0.48, -0.6, 0.64};  // unit axis
  const double pos[4] = {-3.0, -1.1, 1.1, 3.0};
  const int n = 4, n3 = 12;
  farray<int, 1> at(n);
  farray<double, 2> xyz(3, n);
  for (int i = 1; i <= n; ++i) {
    at(i) = i == 1 || i == 4 ? 1 : 6;
    for (int c = 1; c <= 3; ++c) xyz(c, i) = pos[i - 1] * e[c - 1];
  }
  farray<double, 1> h(n3 * (n3 + 1) / 2);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= j; ++i) h(j * (j - 1) / 2 + i) = 0.1 * std::sin(i * 1.3 + j * 0.7) + (i == j ? 0.5 : 0.0);
  vorn::project_rigid_motions(n, xyz, true, h);
  std::vector<double> full(n3 * n3);
  vorn::htosq(n3, full.data(), h.data());
  // The translations and the rotations about two axes across the line are null vectors.
  const double across[2][3] = {{0.8, 0.6, 0.0}, {-0.384, 0.512, 0.768}};
  for (int v = 0; v < 5; ++v) {
    std::vector<double> u(n3, 0.0);
    for (int i = 0; i < n; ++i) {
      const double r[3] = {xyz(1, i + 1), xyz(2, i + 1), xyz(3, i + 1)};
      if (v < 3) {
        u[3 * i + v] = 1.0;
      } else {
        const double* a = across[v - 3];
        u[3 * i] = a[1] * r[2] - a[2] * r[1];
        u[3 * i + 1] = a[2] * r[0] - a[0] * r[2];
        u[3 * i + 2] = a[0] * r[1] - a[1] * r[0];
      }
    }
    for (int r = 0; r < n3; ++r) {
      double hu = 0.0;
      for (int c = 0; c < n3; ++c) hu += full[r + n3 * c] * u[c];
      EXPECT_NEAR(hu, 0.0, 1e-12) << v;
    }
  }
  // Five zero modes, seven real ones, and the five are the ones taken for rigid motions.
  farray<double, 2> modes(n3, n3);
  farray<double, 1> freq(n3);
  ASSERT_EQ(vorn::mass_weighted_modes(n, at, h, modes, freq), 0);
  const auto rigid = vorn::rigid_body_modes(n, at, xyz, true, modes);
  int zero = 0;
  for (int m = 1; m <= n3; ++m) {
    const bool small = std::fabs(freq(m)) < 1e-3;
    zero += small;
    EXPECT_EQ(small, rigid[static_cast<std::size_t>(m - 1)] != 0) << m << " " << freq(m);
  }
  EXPECT_EQ(zero, 5);
}

namespace {

// Water of the fixture Hessian in bascom (O at 0, 0, 0.22; H at +-1.43, 0, -0.89 Bohr), the raw
// Hessian, point-charge dipole derivatives (O -0.8, H +0.4) and polarizability derivatives that do
// not vanish along rigid rotations.
class water_analysis : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    vorn_test::molecule_in_bascom({{8, {0.0, 0.0, 0.22}}, {1, {1.43, 0.0, -0.89}}, {1, {-1.43, 0.0, -0.89}}});
    const std::vector<double> v = fixture_water_hessian();
    for (int i = 1; i <= 9; ++i)
      for (int j = 1; j <= 9; ++j) hraw(i, j) = v[static_cast<std::size_t>((i - 1) * 9 + j - 1)];
    const double q[3] = {-0.8, 0.4, 0.4};
    for (int i = 1; i <= 3; ++i)
      for (int c = 1; c <= 3; ++c) dipd(c, 3 * (i - 1) + c) = q[i - 1];
    for (int q6 = 1; q6 <= 6; ++q6)
      for (int k = 1; k <= 9; ++k) alpd(q6, k) = 0.3 * std::cos(q6 * 0.9 + k * 1.7);
  }
  // Runs the analysis with the report stream captured.
  void analyse() {
    std::ostringstream captured;
    auto* old = vorn::out().rdbuf(captured.rdbuf());
    try {
      vorn::vibrational_analysis(false, hraw, dipd, alpd, true, hess);
    } catch (...) {
      vorn::out().rdbuf(old);
      throw;
    }
    vorn::out().rdbuf(old);
  }
  farray<double, 2> hraw{9, 9}, dipd{3, 9}, alpd{6, 9}, hess{9, 9};
};

std::vector<std::vector<double>> table(const std::string& name) {
  std::vector<std::vector<double>> rows;
  for (const auto& l : read_lines(name)) {
    std::istringstream s(l);
    std::vector<double> row;
    for (std::string w; s >> w;) {
      for (char& ch : w)
        if (ch == 'D') ch = 'E';
      row.push_back(std::stod(w));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST_F(water_analysis, rigid_body_modes_carry_no_intensity) {
  analyse();
  const auto vib = table("vibspec"), raman = table("ramanspec");
  ASSERT_EQ(vib.size(), 9u);
  ASSERT_EQ(raman.size(), 9u);
  // The rotating dipole of the point charges would give the rotations an intensity of their own.
  farray<double, 1> rsqmau(9);
  for (int k = 1; k <= 9; ++k) rsqmau(k) = 1.0 / std::sqrt(vorn::ams()(bascom::at((k + 2) / 3))) / 42.69529816422847;
  double rigid_ir = 0.0;
  for (int m = 1; m <= 6; ++m) rigid_ir += vorn::ir_intensity(dipd, hraw, m, rsqmau);
  EXPECT_GT(rigid_ir, 1.0);
  for (int m = 0; m < 9; ++m) {
    const bool rigid = m < 6;
    EXPECT_EQ(rigid, std::fabs(vib[m][0]) < 1.0) << m;
    if (rigid) {
      EXPECT_EQ(vib[m][1], 0.0) << m;
      EXPECT_EQ(raman[m][1], 0.0) << m;
      EXPECT_EQ(raman[m][2], 0.0) << m;
    } else {
      EXPECT_GT(vib[m][1], 0.0) << m;
      EXPECT_GT(raman[m][1], 0.0) << m;
    }
  }
  EXPECT_TRUE(fs::exists("g98.out"));
}

TEST_F(water_analysis, a_derivative_that_is_not_finite_stops_before_any_file) {
  struct row {
    double* value;
    const char* message;
  } rows[] = {{&hraw(2, 5), "the numerical Hessian is not finite: element 2, 5"},
              {&dipd(3, 7), "the dipole derivative is not finite: component, coordinate 3, 7"},
              {&alpd(6, 1), "the polarizability derivative is not finite: component, coordinate 6, 1"}};
  for (const auto& r : rows) {
    const double keep = *r.value;
    *r.value = std::nan("");
    vorn_test::expect_stop([&] { analyse(); }, r.message);
    *r.value = keep;
    for (const char* name : {"vibspec", "ramanspec", "g98.out"}) EXPECT_FALSE(fs::exists(name)) << name;
  }
  // A displaced atom is named before atom 1, which takes minus the sum of the others.
  bascom::grad(2, 3) = std::numeric_limits<double>::infinity();
  bascom::grad(2, 1) = -bascom::grad(2, 3);
  vorn_test::expect_stop([] { vorn::stop_unless_finite_gradient(); },
                         "the numerical gradient is not finite: atom 3, direction y (from the energies of displaced "
                         "geometries)");
}

TEST_F(water_analysis, a_hessian_asymmetric_beyond_its_noise_stops_with_its_own_status_before_any_file) {
  const double bound = vorn::largest_asymmetry(hraw, false).bound;
  EXPECT_GT(bound, vorn::asymmetry_floor(false));
  const farray<double, 2> symmetric = hraw;
  // The SCFs of two spin channels settle only to 4e-7 Hartree, and their displaced energies make
  // Hessians asymmetric by up to some 4e-3 Hartree/Bohr^2: beyond the bound of one channel, within
  // that of two.
  const struct {
    double shift;  // added to H(5, 2)
    int nspin;
    bool stops;
  } rows[] = {{0.5 * bound, 1, false}, {2.0 * bound, 1, true}, {0.25, 1, true},
              {3.5e-3, 1, true},       {3.5e-3, 2, false},     {0.25, 2, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.shift << " with " << r.nspin << " spin channels");
    hraw = symmetric;
    bascom::nspin = r.nspin;
    for (const char* name : {"vibspec", "ramanspec", "g98.out"}) fs::remove(name);
    hraw(5, 2) += r.shift;
    const vorn::hessian_asymmetry a = vorn::largest_asymmetry(hraw, r.nspin == 2);
    EXPECT_EQ(a.i, 5);
    EXPECT_EQ(a.j, 2);
    EXPECT_NEAR(a.size, std::fabs(symmetric(5, 2) - symmetric(2, 5) + r.shift), 1e-15);
    if (!r.stops) {
      analyse();
      EXPECT_TRUE(fs::exists("vibspec"));
      continue;
    }
    const std::string expected = "the numerical Hessian is not symmetric: H(5, 2) = " + vorn::fixed_text(hraw(5, 2), 4) +
                                 " and H(2, 5) = " + vorn::fixed_text(hraw(2, 5), 4) + " Hartree/Bohr^2 differ by " +
                                 vorn::fixed_text(a.size, 4) + ", beyond the noise of its displacements (" +
                                 vorn::fixed_text(a.bound, 4) + "); 3 of 120 of its silent SCF runs needed another " +
                                 "start; no frequencies were computed and no frequency file was written";
    std::ostringstream captured;
    auto* old = vorn::out().rdbuf(captured.rdbuf());
    const std::string message = vorn_test::stop_message(
        [&] { vorn::vibrational_analysis(false, hraw, dipd, alpd, true, hess, {120, 3, 1}); },
        vorn::exit_hessian_not_symmetric);
    vorn::out().rdbuf(old);
    EXPECT_EQ(message, expected);
    for (const char* name : {"vibspec", "ramanspec", "g98.out"}) EXPECT_FALSE(fs::exists(name)) << name;
  }
  bascom::nspin = 1;
}
