// Vibrational analysis and frequency files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/freq_files.hpp"
#include "derivatives/hessian.hpp"
#include "derivatives/vibrations.hpp"
#include "support/scratch_dir.hpp"

using vorn::farray;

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

TEST(Vibrations, WavenumbersMatchAseForAProjectedHessian) {
  std::ifstream f(std::string(VORN_FIXTURES) + "/vibrations/water_hessian.txt");
  ASSERT_TRUE(f);
  std::string line;
  std::vector<double> v;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    for (double x; s >> x;) v.push_back(x);
  }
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
  farray<double, 1> freq(6), ir(6), ram(6);
  const double nu[6] = {-0.6, 0.5, -0.5, 1000.0, 2000.0, 3000.0};
  for (int m = 1; m <= 6; ++m) freq(m) = nu[m - 1], ir(m) = 10.0 * m, modes(m, m) = 1.0;
  vorn::g98fake("g98.out", 2, at, xyz, freq, ir, ram, modes);
  const auto lines = read_lines("g98.out");
  ASSERT_EQ(lines.size(), 19u + 2 * 11u);
  EXPECT_EQ(lines[19], "                      1                      2                      3");
  EXPECT_EQ(lines[21], " Frequencies --    -0.6000              1000.0000              2000.0000");
  EXPECT_EQ(lines[30], "                      4");
  EXPECT_EQ(lines[32], " Frequencies --  3000.0000");
  EXPECT_EQ(lines[35], " IR Inten    --    60.0000");
  EXPECT_EQ(lines[38], " Atom AN      X      Y      Z        X      Y      Z        X      Y      Z");
  EXPECT_EQ(lines[39], "   1   8     0.00   0.00   0.00");
  // One atom, no mode above 0.5 cm-1: one block of bare labels.
  farray<int, 1> one(1);
  one(1) = 18;
  farray<double, 2> x1(3, 1), m1(3, 3);
  farray<double, 1> f1(3), z1(3);
  vorn::g98fake("g98.out", 1, one, x1, f1, z1, z1, m1);
  const auto empty = read_lines("g98.out");
  ASSERT_EQ(empty.size(), 18u + 10u);
  EXPECT_EQ(empty[18], "");
  EXPECT_EQ(empty[19], "");
  EXPECT_EQ(empty[20], " Frequencies --");
  EXPECT_EQ(empty[27], "   1  18");
  EXPECT_EQ(vorn::ramanspec_line(1.0, 2.0, 0.0015), "        1.0000        2.0000  0.1500000000D-02");
}
