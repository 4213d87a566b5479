// Shared by the population, start-density and electrostatics tests: a molecule in bascom with the
// AO maps of a basis of given shells, and a reader of the psi4 reference files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "support/molecule.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop.hpp"

namespace hamiltonian_test {

using vorn::farray;
using vorn_test::atom;

// The molecule in bascom (vorn_test::molecule_in_bascom) and the AO maps of a basis in which
// element Z has the shells of angular momenta shells[Z], in that order.
inline void put_molecule(const std::vector<atom>& atoms, const std::map<int, std::vector<int>>& shells) {
  vorn_test::molecule_in_bascom(atoms);
  for (const auto& [z, ls] : shells) {
    bascom::bas_nsh(z) = static_cast<int>(ls.size());
    for (std::size_t k = 0; k < ls.size(); ++k) bascom::bas_lsh(static_cast<int>(k) + 1, z) = ls[k];
  }
  const int n = bascom::n;
  int nsh = 0, ndim = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= bascom::bas_nsh(bascom::at(i)); ++k) ++nsh, ndim += 2 * bascom::bas_lsh(k, bascom::at(i)) + 1;
  bascom::nsh = nsh;
  bascom::ndim = bascom::nsao = ndim;
  bascom::allocate_basis(n, ndim, ndim, 0);
  int sh = 0, mu = 0;
  for (int i = 1; i <= n; ++i) {
    const int z = bascom::at(i);
    bascom::aostart(i) = mu + 1;
    for (int k = 1; k <= bascom::bas_nsh(z); ++k) {
      bascom::shmap(k, i) = ++sh;
      for (int m = 0; m < 2 * bascom::bas_lsh(k, z) + 1; ++m) {
        ++mu;
        bascom::aoat(mu) = i;
        bascom::shell2ao(mu) = k;
      }
    }
    bascom::aoend(i) = mu;
  }
}

// A psi4 reference file of tests/fixtures/psi4: molecule, AO layout and matrices.
struct psi4_reference {
  std::string name, reference;
  int nalpha = 0, nbeta = 0;
  std::vector<atom> atoms;
  std::vector<int> ao_atom, ao_shell, ao_l;  // per AO (0-based vectors of 1-based numbers)
  std::map<std::string, std::vector<std::vector<double>>> matrix;
};

inline psi4_reference read_psi4_reference(const std::string& name) {
  psi4_reference r;
  std::ifstream in(vorn_test::fixtures / "psi4" / (name + ".txt"));
  if (!in) ADD_FAILURE() << "missing psi4 fixture " << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "molecule") s >> r.name;
    else if (key == "reference") s >> r.reference;
    else if (key == "nalpha") s >> r.nalpha;
    else if (key == "nbeta") s >> r.nbeta;
    else if (key == "atoms" || key == "aos") {
      int count = 0;
      s >> count;
      for (int i = 0; i < count;) {
        std::getline(in, line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream t(line);
        int index = 0;
        if (key == "atoms") {
          std::string symbol;
          atom a{};
          t >> index >> symbol >> a.z >> a.r[0] >> a.r[1] >> a.r[2];
          r.atoms.push_back(a);
        } else {
          int at = 0, sh = 0, l = 0;
          t >> index >> at >> sh >> l;
          r.ao_atom.push_back(at), r.ao_shell.push_back(sh), r.ao_l.push_back(l);
        }
        ++i;
      }
    } else {
      int rows = 0, cols = 0;
      if (!(s >> rows >> cols)) continue;
      auto& m = r.matrix[key];
      m.assign(static_cast<std::size_t>(rows), std::vector<double>(static_cast<std::size_t>(cols)));
      for (auto& row : m)
        for (auto& v : row) in >> v;
      std::getline(in, line);
    }
  }
  return r;
}

// Packed lower triangle of a full symmetric matrix, into column `col` of p.
inline void pack_into(const std::vector<std::vector<double>>& a, farray<double, 2>& p, int col) {
  const int n = static_cast<int>(a.size());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) p(vorn::lin(i, j), col) = a[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
}

}  // namespace hamiltonian_test
