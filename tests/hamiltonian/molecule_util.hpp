// Shared by the population, start-density and electrostatics tests: a molecule with a basis of
// given shells put into bascom, record resets, a reader of the psi4 reference files, and the
// scratch working directory and stop check of the reader tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/farray.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/com.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"
#include "driver/rdcoord.hpp"
#include "driver/refcom.hpp"
#include "hamiltonian/shellocc_ref.hpp"
#include "../driver/test_inputs_util.hpp"

namespace hamiltonian_test {

namespace fs = std::filesystem;
using vorn::farray;

inline const fs::path fixtures = VORN_FIXTURES;

struct atom {
  int z;
  double x, y, zc;  // Bohr
};

// The records back at their process-start state.
inline void reset_records() {
  bascom::reset(), parcom::reset(), refcom::reset(), com::reset();
  vorn::reset_qshnorm();
}

// Puts the molecule into bascom: atoms, valence charges, distances, and the AO maps of a basis in
// which element Z has the shells of angular momenta shells[Z] (in that order).
inline void put_molecule(const std::vector<atom>& atoms, const std::map<int, std::vector<int>>& shells) {
  const int n = static_cast<int>(atoms.size());
  for (const auto& [z, ls] : shells) {
    bascom::bas_nsh(z) = static_cast<int>(ls.size());
    for (std::size_t k = 0; k < ls.size(); ++k) bascom::bas_lsh(static_cast<int>(k) + 1, z) = ls[k];
  }
  bascom::n = n;
  bascom::at.allocate(n);
  bascom::xyz.allocate(3, n);
  bascom::z.allocate(n);
  bascom::rab.allocate(n * (n + 1) / 2);
  bascom::q_eeq.allocate(n);
  bascom::shmap.allocate(4, n);
  bascom::aostart.allocate(n);
  bascom::aoend.allocate(n);
  int nsh = 0, ndim = 0;
  for (int i = 1; i <= n; ++i) {
    const atom& a = atoms[static_cast<std::size_t>(i - 1)];
    bascom::at(i) = a.z;
    bascom::xyz(1, i) = a.x, bascom::xyz(2, i) = a.y, bascom::xyz(3, i) = a.zc;
    bascom::z(i) = com::valel(a.z);
    for (int k = 1; k <= bascom::bas_nsh(a.z); ++k) {
      bascom::shmap(k, i) = ++nsh;
      ndim += 2 * bascom::bas_lsh(k, a.z) + 1;
    }
  }
  bascom::nsh = nsh;
  bascom::ndim = bascom::nsao = ndim;
  bascom::aoat.allocate(ndim);
  bascom::shell2ao.allocate(ndim);
  int mu = 0;
  for (int i = 1; i <= n; ++i) {
    const int z = bascom::at(i);
    bascom::aostart(i) = mu + 1;
    for (int k = 1; k <= bascom::bas_nsh(z); ++k)
      for (int m = 0; m < 2 * bascom::bas_lsh(k, z) + 1; ++m) {
        ++mu;
        bascom::aoat(mu) = i;
        bascom::shell2ao(mu) = k;
      }
    bascom::aoend(i) = mu;
  }
  vorn::calcrab(n, bascom::at, bascom::xyz, bascom::rab);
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
  std::ifstream in(fixtures / "psi4" / (name + ".txt"));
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
          t >> index >> symbol >> a.z >> a.x >> a.y >> a.zc;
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

// Every test runs in an empty working directory with the records at their process-start state.
class scratch_dir : public inputs_test::scratch_dir {
 protected:
  void SetUp() override {
    inputs_test::scratch_dir::SetUp();
    reset_records();
  }
  void TearDown() override {
    inputs_test::scratch_dir::TearDown();
    reset_records();
  }
};

using inputs_test::stop_message;

}  // namespace hamiltonian_test
