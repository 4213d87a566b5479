// Start shell populations and start density: the scaled reference occupations, their spin split,
// the electron count, and the shell-by-shell occupations of the file ".zr3_shell_occ".
#include <gtest/gtest.h>

#include <string>

#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "hamiltonian/guess.hpp"
#include "hamiltonian/pop.hpp"
#include "molecule_util.hpp"

namespace {

using hamiltonian_test::farray;
using vorn::lin;

class start_density : public vorn_test::scratch_dir {
 protected:
  // Methane-like carbon with s and p shells next to one hydrogen.
  void carbon_hydrogen(int nspin) {
    hamiltonian_test::put_molecule({{6, {0, 0, 0}}, {1, {0, 0, 2.05}}}, {{6, {0, 1}}, {1, {0}}});
    bascom::nspin = nspin;
    q.allocate(2);
    q(1) = -0.2, q(2) = 0.2;
    P.allocate(bascom::ndim * (bascom::ndim + 1) / 2, nspin);
  }
  farray<double, 1> q;
  farray<double, 2> P;
};

TEST_F(start_density, spreads_the_scaled_reference_occupations_over_each_shell) {
  carbon_hydrogen(1);
  vorn::guess_p(1.0, q, P);
  // u = (4 + 0.2) / 4 x (1.035394, 2.964606): s 1.087164, each p 1.037612
  EXPECT_NEAR(P(lin(1, 1), 1), 1.087164, 1e-6);
  for (int mu = 2; mu <= 4; ++mu) EXPECT_NEAR(P(lin(mu, mu), 1), 1.037612, 1e-6);
  EXPECT_NEAR(P(lin(5, 5), 1), 0.8, 1e-15);
  double off = 0.0;
  for (int mu = 1; mu <= bascom::ndim; ++mu)
    for (int nu = 1; nu < mu; ++nu) off += std::abs(P(lin(mu, nu), 1));
  EXPECT_EQ(off, 0.0);

  farray<double, 2> psh(bascom::nsh, 1);
  vorn::guess_psh(1.0, q, psh);
  EXPECT_NEAR(psh(1, 1), 1.087164, 1e-6);
  EXPECT_NEAR(psh(2, 1), 3 * 1.037612, 2e-6);
  EXPECT_NEAR(psh(3, 1), 0.8, 1e-15);
}

TEST_F(start_density, two_spin_channels_each_take_half) {
  carbon_hydrogen(1);
  vorn::guess_p(1.0, q, P);
  farray<double, 2> psh1(bascom::nsh, 1);
  vorn::guess_psh(1.0, q, psh1);
  const farray<double, 2> closed = P;
  carbon_hydrogen(2);
  vorn::guess_p(1.0, q, P);
  farray<double, 2> psh2(bascom::nsh, 2);
  vorn::guess_psh(1.0, q, psh2);
  for (int k = 1; k <= P.extent(1); ++k)
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(P(k, s), 0.5 * closed(k, 1));
  for (int j = 1; j <= bascom::nsh; ++j)
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(psh2(j, s), 0.5 * psh1(j, 1));
}

TEST_F(start_density, trace_with_the_overlap_is_the_electron_count) {
  // Formaldehyde with C, O (s, p) and H (s), charges summing to zero: Tr(P S) = 12 valence electrons,
  // the overlap having a unit diagonal; the reference occupations are single precision.
  hamiltonian_test::put_molecule({{6, {0, 0, -1.0}}, {8, {0, 0, 1.28}}, {1, {0, 1.77, -2.1}}, {1, {0, -1.77, -2.1}}},
                                 {{6, {0, 1}}, {8, {0, 1}}, {1, {0}}});
  farray<double, 1> charge(4);
  charge(1) = 0.31, charge(2) = -0.45, charge(3) = 0.07, charge(4) = 0.07;
  for (const int nspin : {1, 2}) {
    bascom::nspin = nspin;
    farray<double, 2> p(bascom::ndim * (bascom::ndim + 1) / 2, nspin);
    vorn::guess_p(1.0, charge, p);
    double trace = 0.0;
    for (int s = 1; s <= nspin; ++s)
      for (int mu = 1; mu <= bascom::ndim; ++mu) trace += p(lin(mu, mu), s);
    EXPECT_NEAR(trace, 12.0, 1e-6) << nspin;
  }
  // fac scales the charges: fac = 0 gives the neutral reference occupations.
  bascom::nspin = 1;
  farray<double, 2> psh(bascom::nsh, 1);
  vorn::guess_psh(0.0, charge, psh);
  EXPECT_NEAR(psh(3, 1) + psh(4, 1), 6.0, 1e-6);
}

TEST_F(start_density, populations_of_the_start_density_give_back_its_charges) {
  // Mulliken analysis of the diagonal start density in a basis whose overlap has a unit diagonal
  // returns the start shell populations, and the charges it was built from.
  carbon_hydrogen(2);
  const int np = bascom::ndim * (bascom::ndim + 1) / 2;
  farray<double, 1> s(np);
  for (int mu = 1; mu <= bascom::ndim; ++mu)
    for (int nu = 1; nu <= mu; ++nu) s(lin(mu, nu)) = mu == nu ? 1.0 : 0.4 / (mu - nu + 1);
  vorn::guess_p(1.0, q, P);
  farray<double, 2> psh(bascom::nsh, 2), start(bascom::nsh, 2);
  vorn::mpop2(P, s, psh);
  vorn::guess_psh(1.0, q, start);
  farray<double, 1> qsh(bascom::nsh), qat(bascom::n);
  vorn::mcharge(psh, qsh, qat);
  for (int j = 1; j <= bascom::nsh; ++j) {
    EXPECT_NEAR(psh(j, 1), start(j, 1) + start(j, 2), 1e-15);
    EXPECT_EQ(psh(j, 2), 0.0);
  }
  EXPECT_NEAR(qat(1), q(1), 1e-6);  // single-precision reference occupations
  EXPECT_NEAR(qat(2), q(2), 1e-15);
}

TEST_F(start_density, occupation_file_fills_whole_orbitals_shell_by_shell) {
  // C s, C p, H s; 5 valence electrons. The second record spans two lines; the rest of a line
  // after two numbers is dropped.
  carbon_hydrogen(2);
  bascom::nel = 5;
  // Two channels, one electron per function and channel: C s 1 and 1; C p 1.5 (the first two p
  // functions) and 0.5 (the first); H s 0 and 1.
  write(".zr3_shell_occ", "1.0 1.0 comment\n1.5\n0.5\n0 1 9\nnot read\n");
  vorn::guess_p(1.0, q, P);
  const double two_channels[5][2] = {{1, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}};
  for (int mu = 1; mu <= 5; ++mu)
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(P(lin(mu, mu), s), two_channels[mu - 1][s - 1]) << mu << " " << s;

  // One channel, the total density: each shell's p_1 + p_2 fills its functions in order with up
  // to two electrons (C s 2; C p 2.5 as 2, 0.5, 0; H s 0.5).
  carbon_hydrogen(1);
  write(".zr3_shell_occ", "1 1\n2 0.5\n0.25 0.25\n");
  vorn::guess_p(1.0, q, P);
  const double one_channel[5] = {2.0, 2.0, 0.5, 0.0, 0.5};
  for (int mu = 1; mu <= 5; ++mu) EXPECT_EQ(P(lin(mu, mu), 1), one_channel[mu - 1]) << mu;
}

TEST_F(start_density, a_closed_shell_atom_gets_its_valence_electrons_from_the_occupation_file) {
  // The neutral O atom with one channel: records "1 1" (s) and "2 2" (p) give 2 + 4 = 6 electrons,
  // the p shell as 2, 2, 0.
  hamiltonian_test::put_molecule({{8, {0, 0, 0}}}, {{8, {0, 1}}});
  bascom::nspin = 1, bascom::nel = 6;
  q.allocate(1);
  P.allocate(10, 1);
  write(".zr3_shell_occ", "1 1\n2 2\n");
  vorn::guess_p(1.0, q, P);
  double trace = 0.0;
  for (int mu = 1; mu <= 4; ++mu) trace += P(lin(mu, mu), 1);
  EXPECT_EQ(trace, 6.0);
  EXPECT_EQ(P(lin(4, 4), 1), 0.0);
}

TEST_F(start_density, an_occupation_file_that_does_not_fit_the_molecule_stops_naming_it) {
  struct bad_file {
    int nspin;
    const char* text;
    const char* message;
  };
  const bad_file cases[] = {
      // Records end early, or hold no number.
      {1, "1 1\n2 0\n", "record 3 (atom 2 H, shell 1): the file ends before the record holds two numbers"},
      {1, "1 1\n2 x\n1 0\n", "record 2 (atom 1 C, shell 2), line 2: 'x' is not a number"},
      // Populations that add up to another electron count than the molecule's 5.
      {1, "1 1\n2 2\n0.5 0.5\n", "its populations add up to 7 electrons, but the molecule has 5"},
      {2, "1 0\n1 1\n1 0\n", "its populations add up to 4 electrons, but the molecule has 5"},
      // More than the shell holds (H s: 2 in all with one channel, 1 per channel with two), or
      // a negative population.
      {1, "1 0\n1 0\n3 0\n", "record 3 (atom 2 H, shell 1), line 3: populations 3 and 0 do not fit a shell of 1 functions (0 to 2 electrons in all)"},
      {2, "1 1\n1 0\n0 2\n", "line 3: populations 0 and 2 do not fit a shell of 1 functions (0 to 1 in each spin channel)"},
      {1, "1 1\n3 -1\n1 0\n", "record 2 (atom 1 C, shell 2), line 2: populations 3 and -1 do not fit"},
  };
  for (const auto& c : cases) {
    carbon_hydrogen(c.nspin);
    bascom::nel = 5;
    write(".zr3_shell_occ", c.text);
    const std::string msg = vorn_test::stop_message([&] { vorn::guess_p(1.0, q, P); });
    EXPECT_NE(msg.find("occupation file .zr3_shell_occ"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << "\n" << msg;
  }
}

}  // namespace
