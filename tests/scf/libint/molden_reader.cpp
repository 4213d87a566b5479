// The Molden reader and the libint2 overlap of its shells. The one translation unit that includes
// libint2, which compiles slowly.
#include "molden_reader.hpp"

#include <Eigen/Dense>
#include <fstream>
#include <libint2.hpp>
#include <sstream>
#include <stdexcept>

namespace vorn_test {

namespace {

// libint2's position of each function of the file's Cartesian order: p x, y, z; d xx, yy, zz, xy, xz,
// yz; f xxx, yyy, zzz, xyy, xxy, xxz, xzz, yzz, yyz, xyz. libint2 orders a shell's Cartesian
// functions x^a y^b z^c with a descending, then b descending.
const std::vector<std::vector<int>> libint_position = {
    {0}, {0, 1, 2}, {0, 3, 5, 1, 2, 4}, {0, 6, 9, 3, 1, 2, 5, 8, 7, 4}};

// A carriage return is removed only at the end, for files with CRLF lines. For a line of just
// "\r", b is 0 and e is npos, so the length wraps to 0 and the result is empty.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool starts_section(const std::string& line) {
  const std::string t = trim(line);
  return !t.empty() && t[0] == '[';
}

// Overlap of the file's functions, in the file's order.
Eigen::MatrixXd libint_overlap(const molden_data& d) {
  // A static local runs the initialisation once per process, before the first engine is built.
  static const bool initialised = [] {
    libint2::initialize();
    return true;
  }();
  (void)initialised;
  std::vector<libint2::Shell> shells;
  // The `false` asks for Cartesian functions, which the position table assumes. Atoms count from 1
  // in the file and from 0 in `centres`; a number outside the list throws through at().
  for (const auto& s : d.shells)
    shells.emplace_back(libint2::svector<double>(s.exponents.begin(), s.exponents.end()),
                        libint2::svector<libint2::Shell::Contraction>{
                            {s.l, false, libint2::svector<double>(s.coefficients.begin(), s.coefficients.end())}},
                        d.centres.at(static_cast<std::size_t>(s.atom - 1)));
  // first[i] is the matrix index of shell i's first function. Shells s, p, d have 1, 3 and 6
  // functions, giving 0, 1, 4 and nbf = 10.
  int nbf = 0;
  std::vector<int> first;
  for (const auto& s : shells) first.push_back(nbf), nbf += static_cast<int>(s.size());
  // The engine is sized for at most 6 primitives per shell and l up to 3. A basis with longer
  // contractions or higher l needs larger limits here, and higher l also needs a new row in
  // libint_position.
  libint2::Engine engine(libint2::Operator::overlap, 6, 3);
  Eigen::MatrixXd s(nbf, nbf);
  for (std::size_t a = 0; a < shells.size(); ++a)
    for (std::size_t b = 0; b < shells.size(); ++b) {
      // The result buffer belongs to the engine and is reused by the next compute, so the block is
      // copied out before going on.
      engine.compute(shells[a], shells[b]);
      const auto& pa = libint_position.at(static_cast<std::size_t>(shells[a].contr[0].l));
      const auto& pb = libint_position.at(static_cast<std::size_t>(shells[b].contr[0].l));
      const int nb = static_cast<int>(shells[b].size());
      // The block is stored row by row, nb values per function of shell a. For d xy (i = 3,
      // position 1) with p z (j = 2, position 2) and nb = 3, the element is 1 * 3 + 2 = 5.
      for (std::size_t i = 0; i < pa.size(); ++i)
        for (std::size_t j = 0; j < pb.size(); ++j)
          s(first[a] + static_cast<int>(i), first[b] + static_cast<int>(j)) = engine.results()[0][pa[i] * nb + pb[j]];
    }
  return s;
}

}  // namespace

molden_data read_molden(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  molden_data d;
  std::size_t k = 0;
  // Moves k just past the header that starts with `name`. The search only goes forward, so the
  // sections have to come in the order they are asked for; one placed earlier is reported as
  // missing.
  auto section = [&](const std::string& name) {
    while (k < lines.size() && trim(lines[k]).rfind(name, 0) != 0) ++k;
    if (k == lines.size()) throw std::runtime_error("no " + name);
    ++k;
  };
  section("[Atoms] AU");
  for (; k < lines.size() && !starts_section(lines[k]); ++k) {
    std::istringstream s(lines[k]);
    std::string sym;
    int idx = 0, z = 0;
    std::array<double, 3> r{};
    // The index in the file is read but not used: an atom's number is its place in the list, and
    // shells refer to it by that.
    s >> sym >> idx >> z >> r[0] >> r[1] >> r[2];
    d.centres.push_back(r), d.z.push_back(z);
  }
  section("[GTO]");
  const std::string letters = "spdf";
  while (k < lines.size() && !starts_section(lines[k])) {
    // Blank lines separate the atoms' blocks; the inner loop below stops at one.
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
      molden_shell shell;
      shell.l = static_cast<int>(letters.find(letter));
      shell.atom = atom;
      // An unknown letter gives npos, which becomes -1 as an int. The length test is needed as
      // well, since "sp" would be found at 0 and pass for an s shell.
      if (shell.l < 0 || letter.size() != 1) throw std::runtime_error("unknown shell letter " + letter);
      for (int p = 0; p < npr; ++p) {
        double a = 0, c = 0;
        // at() throws when the file ends before all npr primitives are read.
        std::istringstream(lines.at(k++)) >> a >> c;
        shell.exponents.push_back(a), shell.coefficients.push_back(c);
      }
      d.shells.push_back(std::move(shell));
    }
  }
  section("[MO]");
  for (; k < lines.size(); ++k) {
    const std::string t = trim(lines[k]);
    // "Sym=" opens a new orbital, so it has to be the first line of each; lines before the first
    // one are skipped.
    if (t.rfind("Sym=", 0) == 0) {
      d.orbitals.emplace_back();
    } else if (d.orbitals.empty() || t.empty()) {
      continue;
    } else if (t.rfind("Ene=", 0) == 0) {
      d.orbitals.back().energy = std::stod(t.substr(4));
    } else if (t.rfind("Spin=", 0) == 0) {
      d.orbitals.back().spin = trim(t.substr(5));
    } else if (t.rfind("Occup=", 0) == 0) {
      d.orbitals.back().occupation = std::stod(t.substr(6));
    } else {
      int j = 0;
      double c = 0;
      std::istringstream(t) >> j >> c;
      auto& cs = d.orbitals.back().c;
      // Coefficients have to be numbered 1, 2, 3 without gaps: after two of them only number 3 is
      // accepted. A file that leaves out zeros is therefore refused, not read with shifted values.
      if (j != static_cast<int>(cs.size()) + 1) throw std::runtime_error("coefficient out of order: " + t);
      cs.push_back(c);
    }
  }
  return d;
}

double orthonormality_error(const molden_data& d, const std::string& spin) {
  const Eigen::MatrixXd s = libint_overlap(d);
  std::vector<const molden_orbital*> mos;
  for (const auto& o : d.orbitals)
    if (o.spin == spin) mos.push_back(&o);
  // Without this check the maximum below would be taken over an empty matrix.
  if (mos.empty()) throw std::runtime_error("no " + spin + " orbitals");
  Eigen::MatrixXd c(s.rows(), static_cast<Eigen::Index>(mos.size()));
  for (std::size_t i = 0; i < mos.size(); ++i) {
    if (static_cast<Eigen::Index>(mos[i]->c.size()) != s.rows())
      throw std::runtime_error("orbital " + std::to_string(i + 1) + " has " + std::to_string(mos[i]->c.size()) +
                               " coefficients for " + std::to_string(s.rows()) + " functions");
    for (Eigen::Index j = 0; j < s.rows(); ++j)
      c(j, static_cast<Eigen::Index>(i)) = mos[i]->c[static_cast<std::size_t>(j)];
  }
  // The diagonal of the difference shows errors of the norms, the rest the overlaps between
  // different orbitals; the largest magnitude covers both.
  const Eigen::MatrixXd e = c.transpose() * s * c - Eigen::MatrixXd::Identity(c.cols(), c.cols());
  return e.cwiseAbs().maxCoeff();
}

double occupation_sum(const molden_data& d) {
  double sum = 0;
  // Both spins are added as written, so a closed-shell orbital brings up to 2 and an open-shell
  // one up to 1.
  for (const auto& o : d.orbitals) sum += o.occupation;
  return sum;
}

}  // namespace vorn_test
