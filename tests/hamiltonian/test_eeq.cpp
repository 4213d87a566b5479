// EEQ-BC charges: the bordered linear system against an independent numpy solve, the physics of
// the charges, the report, the parameter file and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/refcom.hpp"
#include "hamiltonian/eeq.hpp"
#include "hamiltonian/eeqcom.hpp"
#include "hamiltonian/vdwrad.hpp"
#include "support/molecule.hpp"
#include "support/records.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace fs = std::filesystem;

namespace {

using vorn_test::atom;

// Test parameters of H, C, N and O (xi, gam2, alp, cn1, rad, gamq, cn2, boca): plausible sizes,
// electronegativity rising from H to O.
void set_parameters() {
  eeqcom::reset();
  const struct {
    int z;
    std::array<double, 8> p;
  } rows[] = {
      {1, {1.20, 0.45, 0.90, 0.010, 1.60, 0.10, 0.08, 2.0}},
      {6, {1.35, 0.40, 1.20, 0.020, 2.80, 0.08, 0.10, 3.0}},
      {7, {1.60, 0.48, 1.10, 0.015, 2.60, 0.09, 0.09, 2.5}},
      {8, {1.90, 0.55, 1.00, 0.012, 2.50, 0.11, 0.07, 2.2}},
  };
  for (const auto& r : rows) {
    eeqcom::eeq_xi(r.z) = r.p[0], eeqcom::eeq_gam2(r.z) = r.p[1], eeqcom::eeq_alp(r.z) = r.p[2];
    eeqcom::eeq_cn1(r.z) = r.p[3], eeqcom::eeq_rad(r.z) = r.p[4], eeqcom::eeq_gamq(r.z) = r.p[5];
    eeqcom::eeq_cn2(r.z) = r.p[6], eeqcom::eeq_boca(r.z) = r.p[7];
  }
}

// The molecule (coordinates in Bohr) in the records, fragments as given (default one).
void molecule(const std::vector<atom>& atoms, double charge, std::vector<int> frag = {}) {
  vorn_test::molecule_in_bascom(atoms, charge, std::move(frag));
}

std::vector<double> charges() { return std::vector<double>(bascom::q_eeq.begin(), bascom::q_eeq.end()); }
double total(const std::vector<double>& q) { return std::accumulate(q.begin(), q.end(), 0.0); }

const std::vector<atom> water = {{8, 0.0, 0.0, 0.22}, {1, 1.43, 0.0, -0.89}, {1, -1.43, 0.0, -0.89}};
const std::vector<atom> methane = {{6, 0, 0, 0},         {1, 1.19, 1.19, 1.19},   {1, -1.19, -1.19, 1.19},
                                   {1, -1.19, 1.19, -1.19}, {1, 1.19, -1.19, -1.19}};
// A water dimer and an ammonia molecule, hydrogen-bonded, with irregular positions.
const std::vector<atom> cluster = {
    {8, 0.00, 0.00, 0.00},  {1, 1.81, 0.10, 0.05},  {1, -0.45, 1.76, -0.12}, {8, 5.45, 0.30, 0.20},
    {1, 6.10, 1.20, 1.50},  {1, 6.30, -1.40, 0.40}, {7, -1.20, 5.60, -0.40}, {1, -0.30, 6.40, -1.90},
    {1, -3.05, 5.90, -0.70}, {1, -0.90, 6.50, 1.25}};

class EeqCharges : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    data_vdwrad::set_aesr0ab(parcom::zr3_aesr0);
    set_parameters();
  }
};

// Writes the current molecule and its parameters for eeq_reference.py and returns its output.
std::vector<double> numpy_reference() {
  // In the test's own working directory (vorn_test::scratch_dir).
  const fs::path in = fs::absolute("system.txt"), out = fs::absolute("result.txt");
  {
    std::ofstream f(in);
    f.precision(17);
    const int n = bascom::n;
    f << n << ' ' << bascom::chrg << '\n';
    for (int i = 1; i <= n; ++i)
      f << bascom::at(i) << ' ' << bascom::xyz(1, i) << ' ' << bascom::xyz(2, i) << ' ' << bascom::xyz(3, i) << '\n';
    for (int i = 1; i <= n; ++i) {
      const int z = bascom::at(i);
      for (const auto* p : {&eeqcom::eeq_xi, &eeqcom::eeq_gam2, &eeqcom::eeq_alp, &eeqcom::eeq_cn1, &eeqcom::eeq_rad,
                            &eeqcom::eeq_gamq, &eeqcom::eeq_cn2, &eeqcom::eeq_boca})
        f << (*p)(z) << ' ';
      f << com::pen(z) << ' ' << com::cnav(z) << '\n';
    }
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) f << parcom::zr3_aesr0(bascom::at(i), bascom::at(j)) << ' ';
      f << '\n';
    }
  }
  const std::string cmd = std::string(VORN_SYSTEM_PYTHON) + " " + VORN_TEST_SOURCE_DIR + "/eeq_reference.py " +
                          in.string() + " > " + out.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream r(out);
  std::vector<double> v;
  for (double x; r >> x;) v.push_back(x);
  return v;
}

}  // namespace

TEST_F(EeqCharges, SolutionAgreesWithAnIndependentNumpySolve) {
  // Solved with Bunch-Kaufman here and by LU in numpy; both well conditioned, so 1e-10 is ample.
  for (const auto& [atoms, charge] : {std::pair{water, 0.0}, std::pair{cluster, 1.0}, std::pair{methane, -1.0}}) {
    molecule(atoms, charge);
    vorn::eeq_bc(false);
    const auto ref = numpy_reference();
    const int n = bascom::n;
    ASSERT_EQ(ref.size(), 2u * n);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(bascom::q_eeq(i), ref[i - 1], 1e-10) << "atom " << i << " of " << n;
      EXPECT_NEAR(bascom::cn_eeq(i), ref[n + i - 1], 1e-12) << "atom " << i << " of " << n;
    }
  }
}

TEST_F(EeqCharges, ChargesSumToTheTotalChargeAndFollowElectronegativity) {
  for (const double Q : {0.0, -1.0, 2.0}) {
    molecule(cluster, Q, {1, 1, 1, 2, 2, 2, 3, 3, 3, 3});
    vorn::eeq_bc(false);
    const auto q = charges();
    EXPECT_NEAR(total(q), Q, 1e-10);
    double frag_total = 0.0;
    for (int m = 1; m <= bascom::nmol; ++m) frag_total += bascom::fragc(m);
    EXPECT_NEAR(frag_total, Q, 1e-10);
    EXPECT_NEAR(bascom::fragc(1), q[0] + q[1] + q[2], 1e-14);
    EXPECT_EQ(refcom::fragc_ref(1), 0.0);
  }
  molecule(water, 0.0);
  vorn::eeq_bc(false);
  EXPECT_LT(bascom::q_eeq(1), 0.0);  // oxygen
  EXPECT_GT(bascom::q_eeq(2), 0.0);
  EXPECT_DOUBLE_EQ(bascom::q_eeq(2), bascom::q_eeq(3));  // mirror images

  molecule(methane, 0.0);
  vorn::eeq_bc(false);
  for (int i = 3; i <= 5; ++i) EXPECT_NEAR(bascom::q_eeq(i), bascom::q_eeq(2), 1e-14);
}

TEST_F(EeqCharges, RenumberingTheAtomsPermutesTheCharges) {
  molecule(cluster, 1.0);
  vorn::eeq_bc(false);
  const auto q = charges();
  std::vector<atom> reversed(cluster.rbegin(), cluster.rend());
  molecule(reversed, 1.0);
  vorn::eeq_bc(false);
  const auto qr = charges();
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(qr[q.size() - 1 - i], q[i], 1e-12);
}

TEST_F(EeqCharges, LimitingCases) {
  // Neutral homonuclear diatomic: both charges zero.
  molecule({{7, 0, 0, 0}, {7, 0, 0, 2.07}}, 0.0);
  vorn::eeq_bc(false);
  EXPECT_NEAR(bascom::q_eeq(1), 0.0, 1e-14);
  EXPECT_NEAR(bascom::q_eeq(2), 0.0, 1e-14);

  // Far apart, no bond capacity: the charge is shared equally.
  molecule({{8, 0, 0, 0}, {1, 0, 0, 400.0}}, -1.0);
  vorn::eeq_bc(false);
  EXPECT_NEAR(bascom::q_eeq(1), -0.5, 1e-12);
  EXPECT_NEAR(bascom::q_eeq(2), -0.5, 1e-12);

  // One atom: its charge is the total charge, CN 0, nothing printed even with the report on.
  molecule({{8, 1, 2, 3}}, -2.0);
  bascom::cn_eeq(1) = 5.0;
  testing::internal::CaptureStdout();
  vorn::eeq_bc(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(bascom::q_eeq(1), -2.0);
  EXPECT_EQ(bascom::cn_eeq(1), 0.0);
}

TEST_F(EeqCharges, ReportLayout) {
  // Twelve hydrogen fragments far apart: ten fragment charges to a line, each line labelled.
  std::vector<atom> atoms;
  std::vector<int> frag;
  for (int i = 0; i < 12; ++i) atoms.push_back({1, 50.0 * i, 0, 0}), frag.push_back(i + 1);
  molecule(atoms, 1.2, frag);
  testing::internal::CaptureStdout();
  vorn::eeq_bc(true);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::istringstream s(out);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u + 2 + 1 + 2 + 12 + 1 + 2 + 1);
  const std::string dashes = std::string(22, ' ') + std::string(31, '-');
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              testing::ElementsAre("", dashes, "                          E E Q (BC)  c h a r g e s",
                                   "                        Sun Dec 15 12:18:58 CET 2024", dashes));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "dipole moment  X         Y          Z");
  // q = 0.1 on every atom: D_x = 0.1 (0 + 50 + ... + 550) = 330 au
  EXPECT_EQ(lines[7], "      330.000000        0.000000        0.000000  total     (au/Debye)      :   330.0000   838.7940");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "           CN       q_CN    CN(basis)   q");
  EXPECT_EQ(lines[10], "    1 H    0.0000   0.1000   0.0000   0.1000");
  EXPECT_EQ(lines[21], "   12 H    0.0000   0.1000   0.0000   0.1000");
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "fragment charges       :   0.100   0.100   0.100   0.100   0.100   0.100   0.100   0.100   0.100   0.100");
  EXPECT_EQ(lines[24], "fragment charges       :   0.100   0.100");
  EXPECT_EQ(lines[25], "");
}

TEST_F(EeqCharges, SingularSystemStops) {
  // Two hydrogens whose rows of the system are identical: c_12 = 1/2 at R = R0 = 8, erf = 1,
  // CN = 0, alpha = sqrt(2/pi), gamma = -3.125, so M_11 = M_12 = -1/16 exactly.
  eeqcom::eeq_alp(1) = 0.797884560802866;
  eeqcom::eeq_gam2(1) = -3.125;
  eeqcom::eeq_gamq(1) = 0.0;
  eeqcom::eeq_rad(1) = 0.1;
  eeqcom::eeq_boca(1) = 1.0;
  parcom::zr3_aesr0(1, 1) = 8.0;
  molecule({{1, 0, 0, 0}, {1, 8.0, 0, 0}}, 0.0);
  vorn_test::expect_stop([] { vorn::eeq_bc(false); }, "EEQ BC *SYSV failed");
}

TEST_F(EeqCharges, CoordinationChargesWithOtherSteepness) {
  molecule(water, 0.5);
  vorn::farray<double, 1> cn(3), qcn(3);
  cn.fill(9.0), qcn.fill(9.0);
  vorn::ncoord_eeq(3, bascom::at, 0.5, -3.0, 1.0, bascom::rab, cn, qcn);
  // f_AB = 0.5 (1 + erf(-3 (R - r0) / r0)); q_CN sums f (EN_B - EN_A) / 3.98 plus Q / n.
  const double r_oh = bascom::rab(vorn::lin(2, 1)), r_hh = bascom::rab(vorn::lin(3, 2));
  const double r0_oh = 0.5 * (2.50 + 1.60), r0_hh = 1.60;
  const double f_oh = 0.5 * (1 + std::erf(-3.0 * (r_oh - r0_oh) / r0_oh));
  const double f_hh = 0.5 * (1 + std::erf(-3.0 * (r_hh - r0_hh) / r0_hh));
  EXPECT_NEAR(cn(1), 2 * f_oh, 1e-15);
  EXPECT_NEAR(cn(2), f_oh + f_hh, 1e-15);
  EXPECT_NEAR(qcn(1), 2 * f_oh * (2.2 - 3.44) / 3.98 + 0.5 / 3, 1e-15);
  EXPECT_NEAR(qcn(2), f_oh * (3.44 - 2.2) / 3.98 + 0.5 / 3, 1e-15);
}

// The parameter file: 103 records of eight values, one line each.
class EeqParameterFile : public EeqCharges {
 protected:
  const fs::path path = "eeq_params";  // in the test's own working directory
  void write(const std::string& text) { std::ofstream(path) << text; }
  std::string stop_message() {
    testing::internal::CaptureStdout();
    const std::string m = vorn_test::stop_message([&] { vorn::rdpar_eeq(path.string() + "   "); });
    testing::internal::GetCapturedStdout();
    return m;
  }
};

TEST_F(EeqParameterFile, ReadsOneRecordPerElement) {
  std::string text;
  for (int z = 1; z <= 103; ++z) {
    if (z == 2) {
      text += "\n2.1, 2.2 2.3 2.4 2.5D0 2.6 2.7 2.8 this rest is ignored\n";  // after a blank line
      continue;
    }
    for (int k = 1; k <= 8; ++k) text += std::to_string(z) + "." + std::to_string(k) + (k < 8 ? " " : "");
    text += z == 1 ? " 99 99\n" : "\n";
  }
  text += "1 2 3 4 5 6 7 8\n";  // beyond element 103: not read
  write(text);
  eeqcom::reset();
  testing::internal::CaptureStdout();
  vorn::rdpar_eeq(path.string() + "      ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " reading EEQ BC parameter file " + path.string() + "\n");
  EXPECT_EQ(eeqcom::eeq_xi(1), 1.1);
  EXPECT_EQ(eeqcom::eeq_boca(1), 1.8);
  EXPECT_EQ(eeqcom::eeq_xi(2), 2.1);
  EXPECT_EQ(eeqcom::eeq_rad(2), 2.5);
  EXPECT_EQ(eeqcom::eeq_boca(2), 2.8);
  EXPECT_EQ(eeqcom::eeq_xi(3), 3.1);
  EXPECT_EQ(eeqcom::eeq_gam2(103), 103.2);
  EXPECT_EQ(eeqcom::eeq_cn2(103), 103.7);
}

TEST_F(EeqParameterFile, MissingShortOrBadFilesStopNamingFileAndRecord) {
  EXPECT_EQ(stop_message(), "cannot open EEQ BC parameter file " + path.string());
  std::string text;
  for (int z = 1; z <= 56; ++z) text += "1 2 3 4 5 6 7 8\n";
  const std::string rest = [] {
    std::string r;
    for (int z = 58; z <= 103; ++z) r += "1 2 3 4 5 6 7 8\n";
    return r;
  }();
  const std::string file = "EEQ BC parameter file " + path.string();
  // A short record is named itself, not completed from the line after it (which would shift every
  // later element and show only at the last one).
  const std::pair<std::string, std::string> rows[] = {
      {text + "1 2 3\n", file + ", record 57 (La), line 57: fewer than the eight values of a record"},
      {text + "1 2\n" + rest, file + ", record 57 (La), line 57: fewer than the eight values of a record"},
      {text + "1 2 x 4 5 6 7 8\n", file + ", record 57 (La), line 57: 'x' is not a number"},
      {text + rest, file + ": the file ends after 102 records; it needs one line of eight values for each element H to Lr (103)"},
  };
  for (const auto& [content, message] : rows) {
    write(content);
    EXPECT_EQ(stop_message(), message);
  }
}
