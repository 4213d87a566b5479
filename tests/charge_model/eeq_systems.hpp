// Small structures for the charge-model tests and one evaluation of the whole caller's path:
// coordination numbers with derivatives, then the solve with every output.
#pragma once

#include <random>
#include <vector>

#include "charge_model/cutoff.hpp"
#include "charge_model/data_covrad.hpp"
#include "charge_model/ewald.hpp"
#include "charge_model/model.hpp"
#include "charge_model/ncoord.hpp"
#include "charge_model/param.hpp"
#include "dispersion/structure.hpp"

namespace eeq_test {

using vorn::farray;
using zavo_io_structure::structure_type;

inline structure_type molecule(const std::vector<int>& numbers, const std::vector<double>& xyz, double charge = 0.0,
                               const farray<double, 2>* lattice = nullptr) {
  const int n = static_cast<int>(numbers.size());
  farray<int, 1> num(n);
  farray<double, 2> pos(3, n);
  for (int i = 1; i <= n; ++i) {
    num(i) = numbers[i - 1];
    for (int k = 1; k <= 3; ++k) pos(k, i) = xyz[3 * (i - 1) + k - 1];
  }
  structure_type mol;
  zavo_io_structure::new_structure_num(mol, num, pos, charge, std::nullopt, lattice);
  return mol;
}

inline farray<double, 2> lattice_of(const std::vector<double>& columns) {
  farray<double, 2> lat(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) lat(i, j) = columns[3 * (j - 1) + i - 1];
  return lat;
}

// n atoms drawn from H, C, N, O, F, Cl at random places in a cube, no two closer than 1.8 Bohr.
inline structure_type random_molecule(int n, unsigned seed, double charge = 0.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 2.2 * std::cbrt(double(n)) + 2.0);
  const int elements[] = {1, 6, 7, 8, 9, 17};
  std::vector<int> num;
  std::vector<double> xyz;
  while (static_cast<int>(num.size()) < n) {
    const double p[3] = {u(gen), u(gen), u(gen)};
    bool ok = true;
    for (std::size_t j = 0; j < num.size() && ok; ++j) {
      double r2 = 0;
      for (int k = 0; k < 3; ++k) r2 += (p[k] - xyz[3 * j + k]) * (p[k] - xyz[3 * j + k]);
      ok = r2 > 1.8 * 1.8;
    }
    if (!ok) continue;
    num.push_back(elements[gen() % 6]);
    xyz.insert(xyz.end(), p, p + 3);
  }
  return molecule(num, xyz, charge);
}

// Covalent radii of the species for the coordination numbers.
inline farray<double, 1> species_radii(const structure_type& mol) {
  farray<double, 1> rcov(mol.species_count);
  for (int s = 1; s <= mol.species_count; ++s)
    rcov(s) = quorvane_data_covrad::get_covalent_rad_num(mol.species_number(s));
  return rcov;
}

// The Ewald-summed bordered matrix of a periodic structure, with its own cell and alpha.
inline farray<double, 2> periodic_matrix(const quorvane_model::qorv_model_type& model, const structure_type& mol) {
  quorvane_wignerseitz::wignerseitz_cell_type cell;
  quorvane_wignerseitz::new_wignerseitz_cell(cell, mol);
  double alpha = 0;
  quorvane_ewald::get_alpha(mol.lattice, alpha);
  farray<double, 2> amat;
  quorvane_model::get_amat_3d(model, mol, cell, alpha, amat);
  return amat;
}

// Everything one caller's pass gives.
struct result {
  farray<double, 1> cn, energy, q;
  farray<double, 3> dcndr, dcndL, dqdr, dqdL;
  farray<double, 2> gradient, sigma;
  int status = -1;
  // 1/2 q^T A q - x^T q at the solved charges: the functional whose derivatives solve returns.
  double functional = 0.0;
};

// The caller's path: translations within 25 Bohr, coordination numbers with the covalent radii,
// cutoff 25 and cap 8, then the solve with every output.
inline result evaluate(const structure_type& mol, const quorvane_model::qorv_model_type& model) {
  const int n = mol.atom_count;
  result r;
  farray<double, 2> trans;
  quorvane_cutoff::get_lattice_points_cutoff(mol.periodic, mol.lattice, 25.0, trans);
  r.cn.allocate(n);
  r.dcndr.allocate(3, n, n);
  r.dcndL.allocate(3, 3, n);
  const double cap = 8.0;
  quorvane_ncoord::get_coordination_number(mol, trans, 25.0, species_radii(mol), r.cn, &r.dcndr, &r.dcndL, &cap);
  r.energy.allocate(n);
  r.q.allocate(n);
  r.gradient.allocate(3, n);
  r.sigma.allocate(3, 3);
  r.dqdr.allocate(3, n, n);
  r.dqdL.allocate(3, 3, n);
  model.solve(mol, r.cn, &r.dcndr, &r.dcndL, &r.energy, &r.gradient, &r.sigma, &r.q, &r.dqdr, &r.dqdL, &r.status);
  // The functional from the model's own matrix and right-hand side.
  farray<double, 2> amat;
  farray<double, 1> xvec;
  quorvane_model::get_vrhs(model, mol, r.cn, xvec);
  bool periodic = false;
  for (int flag : mol.periodic) periodic = periodic || flag;
  if (periodic) {
    amat = periodic_matrix(model, mol);
  } else {
    quorvane_model::get_amat_0d(model, mol, amat);
  }
  for (int i = 1; i <= n; ++i) {
    double aq = 0;
    for (int j = 1; j <= n; ++j) aq += amat(i, j) * r.q(j);
    r.functional += r.q(i) * (0.5 * aq - xvec(i));
  }
  return r;
}

inline quorvane_model::qorv_model_type eeq2019(const structure_type& mol) {
  quorvane_model::qorv_model_type model;
  quorvane_param::new_eeq2019_model(mol, model);
  return model;
}

// Copies with atom a moved by h along k, and with every position (and the lattice) strained by
// x_l += h x_k.
inline structure_type displaced(structure_type mol, int a, int k, double h) {
  mol.xyz(k, a) += h;
  return mol;
}
inline structure_type strained(structure_type mol, int k, int l, double h) {
  for (int i = 1; i <= mol.atom_count; ++i) mol.xyz(l, i) += h * mol.xyz(k, i);
  if (mol.lattice.size() == 9)
    for (int j = 1; j <= 3; ++j) mol.lattice(l, j) += h * mol.lattice(k, j);
  return mol;
}

}  // namespace eeq_test
