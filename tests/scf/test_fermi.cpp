// Aufbau occupations, Fermi-Dirac smearing and pattern occupations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scf/fermi.hpp"
#include "scf_test_util.hpp"

namespace {

using scf_test::farray;

// One row of the aufbau table. Orbitals count from 1, so ihomoa and ihomob equal the number of
// occupied orbitals in their channel, and 0 means the channel is empty.
struct aufbau_case {
  int nel, nopen;
  std::vector<double> alpha, beta;  // occupations of orbitals 1..6
  int ihomoa, ihomob;
};

class aufbau : public ::testing::TestWithParam<aufbau_case> {};

TEST_P(aufbau, fills_doubly_then_singly_occupied_alpha_orbitals) {
  const auto& c = GetParam();
  farray<double, 1> fa(6), fb(6);
  fa.fill(-1.0), fb.fill(-1.0);  // every entry is written
  // Starting from -1 shows that both are set, since 0 is a valid result for a channel without
  // electrons.
  int ha = -1, hb = -1;
  vorn::occu(6, c.nel, c.nopen, ha, hb, fa.view(), fb.view());
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(fa(i), c.alpha[i - 1]) << "alpha " << i;
    EXPECT_EQ(fb(i), c.beta[i - 1]) << "beta " << i;
  }
  EXPECT_EQ(ha, c.ihomoa);
  EXPECT_EQ(hb, c.ihomob);
}

// The open shells are taken off first and the rest is paired: 7 electrons with nopen = 3 give (7 -
// 3) / 2 = 2 doubly occupied orbitals plus 3 alpha ones, hence 5 alpha and 2 beta. Where nopen has
// the wrong parity for nel, the expected row is that of a neighbouring nopen of the right parity,
// so alpha and beta still add up to nel.
INSTANTIATE_TEST_SUITE_P(
    electron_counts, aufbau,
    ::testing::Values(aufbau_case{7, 1, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 0, 0, 0}, 4, 3},
                      aufbau_case{7, 0, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 0, 0, 0}, 4, 3},  // as nopen = 1
                      aufbau_case{7, 3, {1, 1, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 0}, 5, 2},
                      aufbau_case{8, 2, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 0}, 5, 3},
                      aufbau_case{8, 3, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 0}, 5, 3},  // as nopen = 2
                      aufbau_case{6, 1, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, 3, 3},  // closed shell
                      aufbau_case{1, 1, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 0},
                      aufbau_case{2, 2, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2, 0},
                      aufbau_case{12, 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 6, 6}));

TEST(aufbau, electrons_that_do_not_fit_stop_the_run) {
  struct counts {
    int ndim, nel, nopen;
  };
  // The cases fail in different ways: {4, 9, 1} needs 4 + 1 = 5 alpha orbitals out of 4, {5, 8, 4}
  // needs 2 + 4 = 6 out of 5, and {6, 4, 6} has more open shells than electrons. The arrays hold 6
  // entries, at least ndim in each case, so the counts alone cause the stop.
  for (const auto c : {counts{0, 2, 0}, counts{4, 10, 0}, counts{4, 9, 1}, counts{6, 4, 6}, counts{5, 3, 9},
                       counts{5, 8, 4}}) {
    farray<double, 1> fa(6), fb(6);
    int ha = 0, hb = 0;
    EXPECT_EQ(scf_test::stop_message([&] { vorn::occu(c.ndim, c.nel, c.nopen, ha, hb, fa.view(), fb.view()); }),
              "internal error in occu")
        << c.ndim << " " << c.nel << " " << c.nopen;
  }
}

// Fermi smearing of nelch electrons over eig at temp.
struct smeared {
  farray<double, 1> f;
  double fod = 0, efermi = 0, ets = 0;
  bool bisected = false;
};

// The number of orbitals is the length of e. The copy shifts from the 0-based vector to the
// 1-based arrays that fermismear takes.
smeared smear(const std::vector<double>& e, int nelch, double temp, bool prt = false) {
  const int n = static_cast<int>(e.size());
  farray<double, 1> eig(n);
  for (int i = 1; i <= n; ++i) eig(i) = e[i - 1];
  smeared s;
  s.f.allocate(n);
  s.bisected = vorn::fermismear(prt, n, nelch, temp, eig.view(), s.f.view(), s.fod, s.efermi, s.ets);
  return s;
}

TEST(fermi_smearing, occupations_hold_the_electrons_and_give_the_free_energy_entropy) {
  const std::vector<double> e{-0.52, -0.31, -0.30, -0.22, -0.20, 0.02, 0.04, 0.31, 100.0};
  for (double temp : {2000.0, 5000.0, 20000.0}) {
    const auto s = smear(e, 4, temp);
    double n = 0.0;
    for (int i = 1; i <= 9; ++i) n += s.f(i);
    EXPECT_NEAR(n, 4.0, 1e-9) << temp;
    EXPECT_EQ(s.f(9), 0.0) << "an orbital that was not computed stays empty";
    EXPECT_FALSE(s.bisected);

    // -T S = A - E with the free energy A = mu N - kT sum ln(1 + exp(-(e - mu)/kT)) and E = sum f e,
    // at the chemical potential mu of the occupations, from the fractional occupation of orbital 5.
    const double kt = vorn::k_boltzmann_hartree * temp;
    // This inverts f = 1 / (exp((e - mu)/kT) + 1). It needs an occupation strictly between 0 and
    // 1; orbital 5 (e[4]) lies just above the four lowest levels and stays fractional at all three
    // temperatures.
    const double mu = e[4] - kt * std::log(1.0 / s.f(5) - 1.0);
    double a = 4.0 * mu, energy = 0.0;
    // Orbital 9 is left out because at 100 Hartree it adds nothing: even at 20000 K, kT is about
    // 0.063 Hartree and its exponential, near exp(-1580), underflows to zero.
    for (int i = 1; i <= 8; ++i) a -= kt * std::log1p(std::exp(-(e[i - 1] - mu) / kt)), energy += s.f(i) * e[i - 1];
    EXPECT_NEAR(s.ets, a - energy, 1e-9 * kt) << temp;
    EXPECT_LT(s.ets, 0.0);

    // fod counts the holes below and the electrons above the Fermi level
    double fod = 0.0;
    // An occupation of 0.9 below the Fermi level and one of 0.1 above it both add 0.1.
    for (int i = 1; i <= 9; ++i) fod += e[i - 1] < s.efermi ? 1.0 - s.f(i) : s.f(i);
    EXPECT_DOUBLE_EQ(s.fod, fod);
    EXPECT_GT(s.fod, 0.0);
  }
}

// Levels placed symmetrically about zero satisfy f(e) + f(-e) = 1 when mu = 0, so two electrons in
// four orbitals fix the Fermi level there. With kT near 0.0095 Hartree, orbital 2 holds about
// 0.74.
TEST(fermi_smearing, a_symmetric_gap_puts_the_fermi_level_in_its_middle) {
  const auto s = smear({-0.3, -0.01, 0.01, 0.3}, 2, 3000.0);
  EXPECT_NEAR(s.efermi, 0.0, 1e-12);
  EXPECT_NEAR(s.f(2) + s.f(3), 1.0, 1e-12);
  EXPECT_NEAR(s.f(2), 1.0 / (std::exp(-0.01 / (vorn::k_boltzmann_hartree * 3000.0)) + 1.0), 1e-12);
}

// At 10 K, kT is about 3e-5 Hartree against a gap of 0.3, so the exponentials underflow and exact
// comparison is justified. The entropy must come out as 0 and not as the NaN that 0 * log(0) would
// give.
TEST(fermi_smearing, a_low_temperature_gives_integer_occupations_and_no_entropy) {
  const auto s = smear({-0.5, -0.4, -0.1, 0.2, 0.3}, 2, 10.0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.f(i), i <= 2 ? 1.0 : 0.0) << i;
  EXPECT_EQ(s.fod, 0.0);
  EXPECT_EQ(s.ets, 0.0);
}

TEST(fermi_smearing, a_level_the_newton_iteration_cannot_resolve_is_bisected) {
  // three degenerate orbitals at 1 Hartree and 0.001 K: one unit in the last place of the Fermi level
  // moves the electron count by more than the tolerance
  const auto s = smear({-0.5, 1.0, 1.0, 1.0, 2.0}, 2, 0.001);
  EXPECT_TRUE(s.bisected);
  EXPECT_EQ(s.f(1), 1.0);
  // Orbital 1 takes one of the two electrons and the three degenerate orbitals share the other.
  // The tolerance is loose because the spacing of doubles near 1 Hartree is already several 1e-8
  // of kT here.
  for (int i = 2; i <= 4; ++i) EXPECT_NEAR(s.f(i), 1.0 / 3.0, 1e-7) << i;
  EXPECT_EQ(s.f(5), 0.0);
  const double third = 1.0 / 3.0;
  const double kt = vorn::k_boltzmann_hartree * 0.001;
  // Only the three fractional orbitals contribute, together about -1.91 kT.
  EXPECT_NEAR(s.ets, 3.0 * kt * (third * std::log(third) + (1 - third) * std::log(1 - third)), 1e-6 * kt);
}

TEST(fermi_smearing, prints_temperature_fermi_level_and_fractional_count_on_request) {
  testing::internal::CaptureStdout();
  // The levels lie symmetrically about zero, so the Fermi level prints as 0.000; at 300 K the
  // fractional count is far too small for six decimals.
  smear({-0.1, 0.1}, 1, 300.0, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " T,E(Fermi),NFOD :    300.000     0.000  0.000000\n");
}

TEST(fermi_smearing, counts_outside_the_orbital_set_stop_the_run) {
  // Three orbitals accept 1 or 2 electrons. An empty or completely filled set has no finite Fermi
  // level that gives its count exactly.
  for (int nelch : {0, 3})
    EXPECT_EQ(scf_test::stop_message([&] { smear({-0.1, 0.0, 0.1}, nelch, 300.0); }), "internal error in fermismear");
  // The electron count is valid here, so the zero temperature alone causes the stop.
  EXPECT_EQ(scf_test::stop_message([&] { smear({-0.1, 0.0, 0.1}, 1, 0.0); }), "internal error in fermismear");
}

TEST(pattern_occupations, fill_below_the_window_and_copy_the_pattern_into_it) {
  farray<double, 1> pocc(8);
  for (int i = 1; i <= 8; ++i) pocc(i) = 0.1 * i;  // alpha 0.1..0.4, beta 0.5..0.8
  farray<double, 2> f(8, 2);
  // The window holds nwin / 2 = 2 orbitals up to nh and 2 above it. The 5 - 2 = 3 orbitals below
  // it are filled in both channels, and orbital 8 above it stays empty.
  vorn::get_perm_occ(8, 10, 4, pocc.view(), f.view());  // nh = 5, window orbitals 4..7
  const double alpha[] = {1, 1, 1, 0.1, 0.2, 0.3, 0.4, 0}, beta[] = {1, 1, 1, 0.5, 0.6, 0.7, 0.8, 0};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_DOUBLE_EQ(f(i, 1), alpha[i - 1]) << i;
    EXPECT_DOUBLE_EQ(f(i, 2), beta[i - 1]) << i;
  }
  // f still holds the previous pattern, so the zeros and ones expected here also show that old
  // entries are overwritten.
  for (int nwin : {0, 1}) {  // no window: nh = (9 + 1) / 2 doubly occupied orbitals
    vorn::get_perm_occ(8, 9, nwin, pocc.view(), f.view());
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(f(i, 1) + f(i, 2), i <= 5 ? 2.0 : 0.0) << nwin << " " << i;
  }
  // a window reaching beyond the orbitals or beyond the pattern
  EXPECT_EQ(scf_test::stop_message([&] { vorn::get_perm_occ(8, 4, 6, pocc.view(), f.view()); }),
            "internal error in get_perm_occ");
  // The window is again 4..7, but only 6 orbitals exist.
  EXPECT_EQ(scf_test::stop_message([&] { vorn::get_perm_occ(6, 10, 4, pocc.view(), f.view()); }),
            "internal error in get_perm_occ");
  // The window 3..8 fits the 8 orbitals, but two channels of 6 need 12 pattern entries and pocc
  // has 8.
  EXPECT_EQ(scf_test::stop_message([&] { vorn::get_perm_occ(8, 10, 6, pocc.view(), f.view()); }),
            "internal error in get_perm_occ");
}

}  // namespace
