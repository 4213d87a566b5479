// "molden.input" read back by an independent reader: the [Atoms], [GTO] and [MO] sections parsed
// here, the shells built by libint2 in the format's standard reading (Cartesian functions, primitives
// normalised as x^l, the contraction renormalised) and the overlap computed by libint2. Orbitals that
// are orthonormal in the program's metric must be orthonormal in the file's: C^T S C = 1.
//
// The orbitals are the columns of S^-1/2 of the program's own spherical overlap, over a basis with
// d and f shells, so every function of the conversion takes part. Tolerance 1e-8: both overlaps are
// exact to rounding; the file carries 17 significant digits.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <fstream>
#include <libint2.hpp>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "basis_fixture.hpp"
#include "driver/bascom.hpp"
#include "integrals/intcom.hpp"
#include "scf/molden.hpp"
#include "support/scratch_dir.hpp"

namespace {

using vorn::farray;

// libint2's position of each function of the file's Cartesian order: p x, y, z; d xx, yy, zz, xy, xz,
// yz; f xxx, yyy, zzz, xyy, xxy, xxz, xzz, yzz, yyz, xyz. libint2 orders a shell's Cartesian
// functions x^a y^b z^c with a descending, then b descending.
const std::vector<std::vector<int>> libint_position = {
    {0}, {0, 1, 2}, {0, 3, 5, 1, 2, 4}, {0, 6, 9, 3, 1, 2, 5, 8, 7, 4}};

struct molden_orbital {
  double energy = 0, occupation = 0;
  std::string spin;
  std::vector<double> c;  // in the file's function order
};

struct molden_data {
  std::vector<std::array<double, 3>> centres;
  std::vector<int> z;
  std::vector<libint2::Shell> shells;
  std::vector<molden_orbital> orbitals;
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

molden_data read_molden(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  molden_data d;
  std::size_t k = 0;
  auto section = [&](const std::string& name) {
    while (k < lines.size() && trim(lines[k]).rfind(name, 0) != 0) ++k;
    if (k == lines.size()) throw std::runtime_error("no " + name);
    ++k;
  };
  section("[Atoms] AU");
  for (; k < lines.size() && trim(lines[k])[0] != '['; ++k) {
    std::istringstream s(lines[k]);
    std::string sym;
    int idx = 0, z = 0;
    std::array<double, 3> r{};
    s >> sym >> idx >> z >> r[0] >> r[1] >> r[2];
    d.centres.push_back(r), d.z.push_back(z);
  }
  section("[GTO]");
  const std::string letters = "spdf";
  while (k < lines.size() && trim(lines[k])[0] != '[') {
    if (trim(lines[k]).empty()) {
      ++k;
      continue;
    }
    int atom = 0, zero = 0;
    std::istringstream(lines[k++]) >> atom >> zero;
    while (k < lines.size() && !trim(lines[k]).empty()) {
      std::string letter;
      int npr = 0;
      double scale = 0;
      std::istringstream(lines[k++]) >> letter >> npr >> scale;
      const int l = static_cast<int>(letters.find(letter));
      libint2::svector<double> ex, cf;
      for (int p = 0; p < npr; ++p) {
        double a = 0, c = 0;
        std::istringstream(lines[k++]) >> a >> c;
        ex.push_back(a), cf.push_back(c);
      }
      d.shells.emplace_back(ex, libint2::svector<libint2::Shell::Contraction>{{l, false, cf}},
                            d.centres.at(static_cast<std::size_t>(atom - 1)));
    }
  }
  section("[MO]");
  while (k < lines.size()) {
    const std::string t = trim(lines[k]);
    if (t.rfind("Sym=", 0) == 0) {
      d.orbitals.emplace_back();
    } else if (t.rfind("Ene=", 0) == 0) {
      d.orbitals.back().energy = std::stod(t.substr(4));
    } else if (t.rfind("Spin=", 0) == 0) {
      d.orbitals.back().spin = trim(t.substr(5));
    } else if (t.rfind("Occup=", 0) == 0) {
      d.orbitals.back().occupation = std::stod(t.substr(6));
    } else if (!t.empty()) {
      int j = 0;
      double c = 0;
      std::istringstream(t) >> j >> c;
      auto& cs = d.orbitals.back().c;
      if (j != static_cast<int>(cs.size()) + 1) throw std::runtime_error("coefficient out of order: " + t);
      cs.push_back(c);
    }
    ++k;
  }
  return d;
}

// Overlap of the file's functions, in the file's order.
Eigen::MatrixXd libint_overlap(const std::vector<libint2::Shell>& shells) {
  int nbf = 0;
  std::vector<int> first;
  for (const auto& s : shells) first.push_back(nbf), nbf += static_cast<int>(s.size());
  libint2::Engine engine(libint2::Operator::overlap, 6, 3);
  Eigen::MatrixXd s(nbf, nbf);
  for (std::size_t a = 0; a < shells.size(); ++a)
    for (std::size_t b = 0; b < shells.size(); ++b) {
      engine.compute(shells[a], shells[b]);
      const int la = shells[a].contr[0].l, lb = shells[b].contr[0].l;
      const auto& pa = libint_position[la];
      const auto& pb = libint_position[lb];
      const int nb = static_cast<int>(shells[b].size());
      for (std::size_t i = 0; i < pa.size(); ++i)
        for (std::size_t j = 0; j < pb.size(); ++j)
          s(first[a] + static_cast<int>(i), first[b] + static_cast<int>(j)) = engine.results()[0][pa[i] * nb + pb[j]];
    }
  return s;
}

struct libint_session {
  libint_session() { libint2::initialize(); }
};

class MoldenReadBack : public vorn_test::scratch_dir {
 protected:
  void SetUp() override {
    static libint_session session;
    scratch_dir::SetUp();
    // Fe and O carry s, p, d, f shells, C s, p, d, H s only.
    vorn_test::build_molecule({{26, {0.0, 0.0, 0.0}}, {8, {0.0, 0.3, 3.4}}, {6, {2.9, -0.4, -1.2}},
                               {1, {-1.1, 2.0, -2.2}}},
                              vorn_test::spdf_basis());
    vorn_test::compute_integrals(25.0);
    nsao = bascom::nsao, ncao = bascom::ncao;
    Eigen::MatrixXd s(nsao, nsao);
    for (int i = 1; i <= nsao; ++i)
      for (int j = 1; j <= nsao; ++j) s(i - 1, j - 1) = intcom::s_at(i, j);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(s);
    s_inv_half = es.eigenvectors() * es.eigenvalues().cwiseInverse().cwiseSqrt().asDiagonal() *
                 es.eigenvectors().transpose();
  }
  // Cartesian coefficients of the spherical orbitals c.
  farray<double, 2> cartesian(const Eigen::MatrixXd& c) const {
    farray<double, 2> csph(nsao, nsao), ccart(ncao, nsao);
    for (int i = 1; i <= nsao; ++i)
      for (int j = 1; j <= nsao; ++j) csph(j, i) = c(j - 1, i - 1);
    vorn::sao2cao(nsao, csph.view(), ncao, ccart.view());
    return ccart;
  }
  // Orbitals of one spin in the file, as columns, and C^T S C - 1 over them.
  static double orthonormality_error(const molden_data& d, const std::string& spin) {
    const Eigen::MatrixXd s = libint_overlap(d.shells);
    std::vector<const molden_orbital*> mos;
    for (const auto& o : d.orbitals)
      if (o.spin == spin) mos.push_back(&o);
    Eigen::MatrixXd c(s.rows(), static_cast<Eigen::Index>(mos.size()));
    for (std::size_t i = 0; i < mos.size(); ++i) {
      EXPECT_EQ(static_cast<Eigen::Index>(mos[i]->c.size()), s.rows());
      for (Eigen::Index j = 0; j < s.rows(); ++j) c(j, static_cast<Eigen::Index>(i)) = mos[i]->c.at(static_cast<std::size_t>(j));
    }
    const Eigen::MatrixXd e = c.transpose() * s * c - Eigen::MatrixXd::Identity(c.cols(), c.cols());
    return e.cwiseAbs().maxCoeff();
  }
  static double occupation_sum(const molden_data& d) {
    double sum = 0;
    for (const auto& o : d.orbitals) sum += o.occupation;
    return sum;
  }
  farray<double, 1> energies() const {  // ascending and below the 2 Hartree cut-off: all written
    farray<double, 1> eps(nsao);
    for (int i = 1; i <= nsao; ++i) eps(i) = -1.0 + 0.02 * i;
    return eps;
  }
  farray<double, 1> occupations(int nocc, double per_orbital) const {
    farray<double, 1> occ(nsao);
    for (int i = 1; i <= nocc; ++i) occ(i) = per_orbital;
    return occ;
  }
  int nsao = 0, ncao = 0;
  Eigen::MatrixXd s_inv_half;
};

TEST_F(MoldenReadBack, closedShellOrbitalsAreOrthonormalInTheFilesBasis) {
  ASSERT_GT(ncao, nsao);  // the basis has d and f shells
  const farray<double, 2> cmo = cartesian(s_inv_half);
  const auto eps = energies();
  const int nel = 12;
  const auto occ = occupations(nel / 2, 2.0);
  vorn::printmold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, cmo.view(), eps.view(), occ.view(),
                  bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt, intcom::norm, 2.0);
  const molden_data d = read_molden("molden.input");
  ASSERT_EQ(d.centres.size(), 4u);
  EXPECT_EQ(static_cast<int>(d.orbitals.size()), nsao);
  EXPECT_LT(orthonormality_error(d, "Alpha"), 1e-8);
  EXPECT_NEAR(occupation_sum(d), nel, 1e-12);
}

TEST_F(MoldenReadBack, openShellAlphaAndBetaOrbitalsAreOrthonormalInTheFilesBasis) {
  // beta orbitals: S^-1/2 rotated by an orthogonal matrix, so the two blocks differ
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Eigen::MatrixXd r = Eigen::MatrixXd::NullaryExpr(nsao, nsao, [&] { return u(gen); });
  const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(r).householderQ();
  const farray<double, 2> cmoa = cartesian(s_inv_half), cmob = cartesian(s_inv_half * q);
  const auto eps = energies();
  const int nela = 7, nelb = 4;
  const auto occa = occupations(nela, 1.0), occb = occupations(nelb, 1.0);
  vorn::printumold(bascom::n, nsao, ncao, bascom::xyz, bascom::at, cmoa.view(), cmob.view(), eps.view(),
                   eps.view(), occa.view(), occb.view(), bascom::prim_npr, bascom::prim_exp, bascom::prim_cnt,
                   intcom::norm, 2.0);
  const molden_data d = read_molden("molden.input");
  EXPECT_EQ(static_cast<int>(d.orbitals.size()), 2 * nsao);
  EXPECT_LT(orthonormality_error(d, "Alpha"), 1e-8);
  EXPECT_LT(orthonormality_error(d, "Beta"), 1e-8);
  EXPECT_NEAR(occupation_sum(d), nela + nelb, 1e-12);
}

}  // namespace
