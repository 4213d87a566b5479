// Values of every Hamiltonian kernel and energy term against an independent evaluation of its
// formula (kernel_reference.py, numpy), on one molecule of four atoms with s to f shells in which
// every parameter is non-zero: the shell Coulomb, third-order and range-separated kernels, the
// first- to fourth-order electrostatics with their potentials, the repulsion energy, the damped
// multipole kernels, the atomic multipoles, the multipole potentials, energy and one-electron
// term, the exchange-type term, the energy of the one-centre term, the spin polarisation and the
// spin contamination, for one and for two spin channels. A wrong coefficient in any formula
// moves its value far beyond the tolerance of rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/reference_program.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "hamiltonian/aes_aespot.hpp"
#include "hamiltonian/electro.hpp"
#include "hamiltonian/es.hpp"
#include "hamiltonian/fock.hpp"
#include "hamiltonian/fock_indo.hpp"
#include "hamiltonian/repuls.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "hamiltonian/spin.hpp"
#include "hamiltonian/vdwrad.hpp"
#include "hamiltonian_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace {

using json = nlohmann::json;
using vorn::farray;
using vorn::lin;

// C at the origin, O, H and Ce around it at 1.9 to 3.4 Bohr: every damping function of the
// kernels sits in its transition region, none at a limit. Ce carries the shells of Fe (s, p, d,
// f); its p shell is the one flagged for the harmonic mean of the kernel strengths.
const std::vector<vorn_test::atom_def> molecule = {
    {6, {0.0, 0.0, 0.0}}, {8, {0.3, -0.2, 2.3}}, {1, {1.9, 0.4, -0.7}}, {58, {-2.8, 1.5, 1.2}}};

// Gives each constant used by these tests a distinct value that depends on the shell number k and
// the element z. A mixed-up index or a swapped pair of elements then changes the result instead of
// cancelling. It has to run before the molecule and the kernels are built in SetUp.
void set_parameters() {
  const double glob[20] = {1.75, 1.75, 1.1, 1.2, 0.8, 1.1, 1.3, 0.45, 0.9, 1.0,
                           -7.5, 0.6, 0.05, -0.02, 0.01, 1.2, 0.9, 0.5, 0.35, 1.0};
  for (int k = 1; k <= 20; ++k) parcom::zr3_glob(k) = glob[k - 1];
  for (const auto& a : molecule) {
    const int z = a.z;
    for (int k = 1; k <= 4; ++k) {
      parcom::zr3_gam2(k, z) = 1.8 + 0.1 * k + 0.002 * z;
      // The factor falls with the shell number, 0.95, 0.85, 0.75 and 0.65 for k = 1 to 4, so two
      // shells of one atom differ.
      parcom::zr3_fam(k, z) = 1.05 - 0.1 * k;
      // The slope changes sign within the set. For carbon k = 1 gives 0.0256 and k = 4 gives
      // -0.0194, so a lost sign in the charge or coordination dependence shows up.
      parcom::zr3_gam1(k, z) = 0.04 - 0.015 * k + 0.0001 * z;
    }
    parcom::zr3_g2cn(z) = 0.03 + 0.001 * z;
    parcom::zr3_e1cn(z) = 0.02 + 0.0005 * z;
    parcom::zr3_atspin(z) = 0.9;
    const double rep[6] = {1.5 - 0.002 * z, 0.2 + 0.01 * z, 1.0 + 0.5 * z, 0.05, 0.04, 0.02};
    for (int k = 1; k <= 6; ++k) parcom::zr3_rep(k, z) = rep[k - 1];
  }
  // Fills the table of radii for element pairs. reference_input reads the same table, so both
  // evaluations work with identical radii.
  data_vdwrad::set_aesr0ab(parcom::zr3_aesr0);
}

json matrix(const farray<double, 2>& a) {
  json m = json::array();
  for (int i = 1; i <= a.extent(1); ++i) {
    json row = json::array();
    for (int j = 1; j <= a.extent(2); ++j) row.push_back(a(i, j));
    m.push_back(row);
  }
  return m;
}

// Python receives the full square matrix, so the script does not depend on the packed order used
// by lin.
json packed_matrix(int n, const farray<double, 1>& p) { return matrix(vorn_test::unpack(n, p)); }

json list(const farray<double, 1>& v) {
  json a = json::array();
  for (const double x : v) a.push_back(x);
  return a;
}

// Integrals with the component first: (c, ndim, ndim) as nested lists.
json components(const vorn::packed_components& a, int ndim) {
  // The component runs from 1 to components() and becomes the outermost list, so the script
  // indexes [k][i][j] from zero where the code has (k, i, j) from one.
  json c = json::array();
  for (int k = 1; k <= a.components(); ++k) {
    json m = json::array();
    for (int i = 1; i <= ndim; ++i) {
      json row = json::array();
      for (int j = 1; j <= ndim; ++j) row.push_back(a(k, i, j));
      m.push_back(row);
    }
    c.push_back(m);
  }
  return c;
}

// Holds one set of inputs that goes both to the kernels under test and, through reference_input,
// to the Python script. Because the script gets the actual values and not a recipe for them,
// inputs can be changed here without touching the script, as long as they are set before
// reference() is called.
class kernel_values : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    // The base class goes first, because reference() later writes its files by relative names into
    // the current directory.
    scratch_dir::SetUp();
    set_parameters();
    // Fills the bascom records and the integrals. The sizes n, nsh and ndim on the next line are
    // valid from here on.
    vorn_test::molecule_with_integrals(molecule);
    const int n = bascom::n, nsh = bascom::nsh, ndim = bascom::ndim;
    // Guards the premise that the second shell of Ce is flagged. Without it the harmonic-mean
    // branch would go untested while the comparisons still passed. A fatal failure in SetUp also
    // keeps the test body from running.
    ASSERT_EQ(bascom::bas_pol(58, 2), 1);
    cn.allocate(n), qsh.allocate(nsh), refpop.allocate(nsh), x.allocate(nsh), c4.allocate(nsh), mag.allocate(nsh);
    qat.allocate(n);
    for (int a = 1; a <= n; ++a) {
      cn(a) = std::sqrt(0.7 + 0.9 * a);  // the SCF passes the square roots
      // Gives 0.14, -0.03, -0.20 and -0.37 for the four atoms, so terms odd and even in the charge
      // are tested with both signs.
      bascom::q_eeq(a) = 0.31 - 0.17 * a;
    }
    // The fixed seed makes a failure repeatable. All later draws share this generator, so adding
    // or moving a draw changes the numbers after it, but not the agreement with the reference,
    // which is computed from the same numbers.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    vorn::set_ref_pop(refpop);
    // j counts shells through the whole molecule, atom by atom, while k restarts at 1 for each
    // atom. The per-shell arrays rely on this order, and reference_input lists the shells in the
    // same one.
    int j = 0;
    for (int a = 1; a <= n; ++a)
      for (int k = 1; k <= bascom::bas_nsh(bascom::at(a)); ++k) {
        ++j;
        qsh(j) = u(rng), mag(j) = u(rng);
        // This parameter belongs to the element, so all shells of an atom receive the same value.
        x(j) = parcom::zr3_gam3(bascom::at(a));
        c4(j) = 0.021;
        // Keeps the atomic charge equal to the sum of its shell charges, which the energy terms
        // taking both arrays need. The sum starts from the zeros of the fresh array.
        qat(a) += qsh(j);
      }
    // np counts pairs of AOs, ndim (ndim + 1) / 2. The tests read gab and gab3 by pairs of shells,
    // which fit in this length because a shell has at least one AO.
    const int np = static_cast<int>(vorn::packed_size(ndim));
    gab.allocate(np), gab3.allocate(np), lrao.allocate(ndim, ndim);
    // Needs cn, the geometry and the parameters in place. The three kernels are built once here
    // and then shared by the tests as fixed input.
    vorn::setgab_lrao(cn, gab, gab3, lrao);
    h0 = vorn_test::random_packed(ndim, rng, 0.4, -0.6);
    densities.allocate(np, 2);
    for (int s = 1; s <= 2; ++s) {
      const farray<double, 1> p = vorn_test::random_packed(ndim, rng, 0.15, 0.3);
      for (int k = 1; k <= np; ++k) densities(k, s) = p(k);
    }
  }

  // The densities of `nspin` channels: the two random ones, or their sum as the total density.
  farray<double, 2> density(int nspin) const {
    const int np = static_cast<int>(densities.extent(1));
    farray<double, 2> p(np, nspin);
    // For one channel both columns are added into column 1; for two channels each keeps its own.
    // The one-channel result is therefore the total density of the same two spin densities, summed
    // onto the zeros of a new array.
    for (int k = 1; k <= np; ++k)
      for (int s = 1; s <= 2; ++s) p(k, nspin == 1 ? 1 : s) += densities(k, s);
    return p;
  }

  // The input of kernel_reference.py for the current records and `nspin` channels.
  json reference_input(int nspin) const {
    const int n = bascom::n, ndim = bascom::ndim;
    json in;
    in["nspin"] = nspin;
    // Read from the global record at the time of the call, as are the parameters and spin
    // constants below. A test that changes one of them has to do so before asking for the
    // reference.
    in["nelb"] = bascom::nelb;
    in["gmunu_scale"] = 1.0;  // the tests see the unscaled constants
    in["glob"] = list(parcom::zr3_glob);
    json at = json::array(), xyz = json::array(), atoms = json::array(), shells = json::array();
    for (int a = 1; a <= n; ++a) {
      const int z = bascom::at(a);
      at.push_back(z);
      xyz.push_back({bascom::xyz(1, a), bascom::xyz(2, a), bascom::xyz(3, a)});
      json e;
      e["gam"] = com::gam(z), e["g2cn"] = parcom::zr3_g2cn(z), e["e1cn"] = parcom::zr3_e1cn(z);
      e["ipse"] = com::ipse(z), e["atspin"] = parcom::zr3_atspin(z), e["gam3"] = parcom::zr3_gam3(z);
      // push_back on a missing key turns the null value into an array, so no empty list has to be
      // created first.
      for (int k = 1; k <= 6; ++k) e["rep"].push_back(parcom::zr3_rep(k, z));
      for (int k = 1; k <= 9; ++k) e["gmunu"].push_back(com::gmunu(k, z));
      for (int k = 1; k <= 10; ++k) e["newspin"].push_back(vorn::NEWSPIN(k, z));
      atoms.push_back(e);
      for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
        const int l = bascom::bas_lsh(k, z);
        // aoshell holds the number of AOs before the shell, so adding one gives the first AO
        // counted from 1. A p shell (l = 1) after a single s function has offset 1 and covers AOs
        // 2 to 4, which is first + 2l.
        const int first = bascom::aoshell(k, a) + 1;
        json s;
        s["atom"] = a, s["k"] = k, s["l"] = l, s["pol"] = bascom::bas_pol(z, k);
        s["first"] = first, s["last"] = first + 2 * l;
        s["gam2"] = parcom::zr3_gam2(k, z), s["fam"] = parcom::zr3_fam(k, z), s["gam1"] = parcom::zr3_gam1(k, z);
        shells.push_back(s);
      }
    }
    in["at"] = at, in["xyz"] = xyz, in["atoms"] = atoms, in["shells"] = shells;
    // The stored table is indexed by element, but the script gets one entry per pair of atoms and
    // needs no element lookup.
    farray<double, 2> r0(n, n);
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b) r0(a, b) = parcom::zr3_aesr0(bascom::at(a), bascom::at(b));
    in["aesr0"] = matrix(r0);
    in["cn"] = list(cn), in["q_eeq"] = list(bascom::q_eeq);
    in["qsh"] = list(qsh), in["qat"] = list(qat), in["refpop"] = list(refpop);
    in["x"] = list(x), in["c4"] = list(c4), in["magnetisation"] = list(mag);
    in["S"] = matrix(intcom::s_at), in["D"] = components(intcom::d_at, bascom::ndim), in["Q"] = components(intcom::qint_at, bascom::ndim);
    const farray<double, 2> p = density(nspin);
    for (int s = 1; s <= nspin; ++s) {
      // packed_matrix takes a single packed vector, so each channel is copied out of its column
      // first.
      farray<double, 1> ps(p.extent(1));
      for (int k = 1; k <= ps.size(); ++k) ps(k) = p(k, s);
      in["P"].push_back(packed_matrix(ndim, ps));
    }
    in["H0"] = packed_matrix(ndim, h0);
    return in;
  }

  json reference(int nspin) const {
    // Absolute paths keep the names valid whatever directory the script runs in. The names are
    // fixed, so a second call within a test overwrites the files of the first.
    const std::filesystem::path in = std::filesystem::absolute("kernels.json");
    const std::filesystem::path out = std::filesystem::absolute("reference.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(in) << reference_input(nspin).dump();
    vorn::testing::run_reference(VORN_SYSTEM_PYTHON,
                                 {std::string(VORN_TEST_SOURCE_DIR) + "/kernel_reference.py", in.string(), out.string()},
                                 {}, std::filesystem::absolute("reference.log"));
    std::ifstream f(out);
    json r;
    if (f) f >> r;
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing result is
    // recorded as a plain failure.
    EXPECT_FALSE(r.is_null()) << "no reference values";
    return r;
  }

  farray<double, 1> cn, qsh, qat, refpop, x, c4, mag, gab, gab3, h0;
  farray<double, 2> lrao, densities;
};

// Relative agreement to rounding: the two evaluations sum the same terms in other orders.
void expect_value(double got, double want, const std::string& what, double scale = 0.0) {
  // The scale lets small elements be judged against the largest of their array. A value of 1e-9 in
  // a list whose maximum is 0.5 gets about 5e-12, not 1e-20, because cancellation leaves errors of
  // the size of the summands. The last term keeps the bound above zero when the expected value is
  // exactly zero.
  const double tol = 1e-11 * std::max(std::fabs(want), scale) + 1e-15;
  EXPECT_NEAR(got, want, tol) << what;
}

void expect_list(const farray<double, 1>& got, const json& want, const std::string& what) {
  ASSERT_EQ(static_cast<std::size_t>(got.size()), want.size()) << what;
  double scale = 0.0;
  for (const auto& w : want) scale = std::max(scale, std::fabs(w.get<double>()));
  for (int i = 1; i <= got.size(); ++i) expect_value(got(i), want[i - 1], what + "(" + std::to_string(i) + ")", scale);
}

// A matrix of the reference against got(i, j) for all i, j.
template <class F>
void expect_matrix(int rows, int cols, F got, const json& want, const std::string& what) {
  double scale = 0.0;
  for (const auto& row : want)
    for (const auto& w : row) scale = std::max(scale, std::fabs(w.get<double>()));
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j)
      expect_value(got(i, j), want[i - 1][j - 1], what + "(" + std::to_string(i) + "," + std::to_string(j) + ")", scale);
}

TEST_F(kernel_values, shell_kernels_isotropic_electrostatics_and_repulsion) {
  const int n = bascom::n, nsh = bascom::nsh, ndim = bascom::ndim;
  const json ref = reference(1);
  // All ordered pairs are compared, so each off-diagonal packed element is checked against both
  // triangles of the reference.
  expect_matrix(nsh, nsh, [&](int i, int j) { return gab(lin(i, j)); }, ref["gab"], "gab");
  expect_matrix(nsh, nsh, [&](int i, int j) { return gab3(lin(i, j)); }, ref["gab3rd"], "gab3rd");
  expect_matrix(ndim, ndim, [&](int i, int j) { return lrao(i, j); }, ref["lrao"], "lrao");

  farray<double, 1> pot1(nsh), w(n), pot2(nsh), pot3(nsh);
  vorn::set1espot(gab, refpop, qsh, qat, cn, pot1, w);
  vorn::setespot(gab, qsh, pot2);
  vorn::set3espot(gab3, x, qsh, pot3);
  expect_list(pot1, ref["pot1"], "pot1");
  expect_list(w, ref["w"], "w");
  expect_list(pot2, ref["pot2"], "pot2");
  expect_list(pot3, ref["pot3"], "pot3");

  double es23 = 0.0, es1 = 0.0, eel = 0.0;
  // electro adds up the energies from the same charges and kernels that gave the potentials above,
  // so a failure here with correct potentials points to the energy sums.
  vorn::electro(h0, density(1), qsh, qat, refpop, cn, x, c4, gab, gab3, es23, es1, eel);
  expect_value(es1, ref["es1"], "es1");
  expect_value(es23, ref["es23"], "es23");
  expect_value(eel, ref["eel"], "eel");

  double erep = 0.0;
  vorn::repuls(cn, erep);
  expect_value(erep, ref["erep"], "repulsion");
}

TEST_F(kernel_values, multipole_kernels_moments_potentials_energy_and_one_electron_term) {
  const int n = bascom::n, ndim = bascom::ndim;
  const json ref = reference(2);
  // This packed length is over atoms, 10 for four atoms, unlike the AO pair length in SetUp.
  const auto np = vorn::packed_size(n);
  farray<double, 1> g3(np), g5(np), g7(np), g9(np);
  jov_aespot::mmomgaberf(n, bascom::at, bascom::xyz, 0.45, 1.05, 0, g3, g5, g7, g9);
  expect_matrix(n, n, [&](int i, int j) { return g3(lin(i, j)); }, ref["gab3m"], "gab3");
  expect_matrix(n, n, [&](int i, int j) { return g5(lin(i, j)); }, ref["gab5m"], "gab5");
  expect_matrix(n, n, [&](int i, int j) { return g7(lin(i, j)); }, ref["gab7m"], "gab7");
  expect_matrix(n, n, [&](int i, int j) { return g9(lin(i, j)); }, ref["gab9m"], "gab9");

  farray<double, 2> dipm(3, n), qp(6, n);
  // The moments computed here are the input of the potentials and the energy below, and the
  // potentials in turn feed the one-electron term. The first failing comparison is therefore the
  // one to look at.
  jov_aespot::mmompop(n, ndim, 2, bascom::aoat, bascom::xyz, density(2), intcom::s_at, intcom::d_at, intcom::qint_at,
                      dipm, qp);
  // The code stores the component first and the reference the atom first, so the lambda swaps the
  // indices.
  expect_matrix(n, 3, [&](int a, int k) { return dipm(k, a); }, ref["dipm"], "dipole");
  expect_matrix(n, 6, [&](int a, int k) { return qp(k, a); }, ref["qp"], "quadrupole");

  farray<double, 1> vs(n);
  farray<double, 2> vd(3, n), vq(6, n);
  jov_aespot::setvsdq(n, bascom::at, bascom::xyz, qat, dipm, qp, g3, g5, vs, vd, vq);
  expect_list(vs, ref["vs"], "vs");
  expect_matrix(n, 3, [&](int a, int k) { return vd(k, a); }, ref["vd"], "vd");
  expect_matrix(n, 6, [&](int a, int k) { return vq(k, a); }, ref["vq"], "vq");

  double e = 0.0;
  jov_aespot::aniso_electro(n, bascom::at, bascom::xyz, qat, dipm, qp, g3, g5, g7, g9, e);
  expect_value(e, ref["eaes"], "anisotropic energy");

  const farray<double, 1> h1 = vorn_test::one_electron_term_of_all_pairs(vs, vd, vq);
  expect_matrix(ndim, ndim, [&](int i, int j) { return h1(lin(i, j)); }, ref["h1"], "one-electron term");
}

TEST_F(kernel_values, exchange_one_centre_and_spin_terms_for_one_and_two_spin_channels) {
  const int ndim = bascom::ndim, nsh = bascom::nsh;
  // Set before reference() so that the script sees the same number of beta electrons as the spin
  // contamination.
  bascom::nelb = 7;
  vorn::get_spin_constants();
  for (const int nspin : {1, 2}) {
    SCOPED_TRACE(nspin);
    // Sets the channel count in the global record to match the number of columns in p, sp and fx.
    bascom::nspin = nspin;
    const json ref = reference(nspin);
    const farray<double, 2> p = density(nspin);
    farray<double, 3> sp(ndim, ndim, nspin);
    farray<double, 2> fx(p.extent(1), nspin);
    double ex = 0.0, eindo = 0.0;
    // Has to come before setfock_indo and spin_contamination, which are handed the sp array passed
    // in fresh here. fx is compared before setfock_indo receives the same array.
    vorn::setfock_mat(lrao, intcom::s, p, sp, fx, ex);
    for (int s = 1; s <= nspin; ++s)
      expect_matrix(ndim, ndim, [&](int i, int j) { return fx(lin(i, j), s); }, ref["Fx"][s - 1],
                          "exchange Fock term, channel " + std::to_string(s));
    expect_value(ex, ref["ex"], "exchange energy");
    vorn::setfock_indo(intcom::s, sp, p, fx, eindo);
    expect_value(eindo, ref["eindo"], "one-centre energy");
    // Two zeros would agree without testing anything, so the term must really contribute for this
    // molecule.
    EXPECT_NE(eindo, 0.0);

    farray<double, 1> v(nsh);
    double es = 0.0;
    vorn::setospot(mag, v);
    vorn::energy_os(mag, es);
    expect_list(v, ref["vspin"], "spin potential");
    expect_value(es, ref["espin"], "spin energy");
    // Needs separate alpha and beta parts, which the summed density of the one-channel case no
    // longer has.
    if (nspin == 2) {
      double sc = 0.0;
      vorn::spin_contamination(sp, sc);
      expect_value(sc, ref["spin_contamination"], "spin contamination");
    }
  }
}

}  // namespace
