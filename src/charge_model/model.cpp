// EEQ charges: set-up and solution of the bordered linear system, the molecular Coulomb matrix of
// Gaussian charges and, for periodic structures, its Ewald sum over the nearest periodic images,
// with the position and strain derivatives of both.
#include "charge_model/model.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include "charge_model/blas.hpp"
#include "charge_model/cutoff.hpp"
#include "charge_model/ewald.hpp"
#include "charge_model/lapack.hpp"
#include "dispersion/io_math.hpp"

namespace quorvane_model {

namespace {

constexpr double sqrt_pi = 1.7724538509055159;
constexpr double sqrt_2_over_pi = 0.7978845608028654;  // the self-interaction of a Gaussian charge
constexpr double two_pi = 6.283185307179586;
constexpr double four_pi = 12.566370614359172;
constexpr double small = 1.4901161193847656e-08;  // 2^-26: the periodic sums skip shorter vectors
constexpr double cn_regulariser = 1e-14;          // keeps kcn/sqrt(cn) finite at cn = 0

bool is_periodic(const structure_type& mol) {
  for (int k = 1; k <= mol.periodic.extent(1); ++k)
    if (mol.periodic(k)) return true;
  return false;
}

template <class A, class... Ext>
void ensure_shape(A& a, Ext... ext) {
  const vorn::index_t e[] = {static_cast<vorn::index_t>(ext)...};
  bool same = a.allocated();
  for (int k = 0; k < A::rank && same; ++k) same = a.extent(k + 1) == e[k];
  if (same)
    a.fill(0.0);
  else
    a.allocate(ext...);
}

// V = |a1 . (a2 x a3)|, the columns of the lattice.
double cell_volume(const farray<double, 2>& lat) {
  const double c1 = lat(2, 2) * lat(3, 3) - lat(3, 2) * lat(2, 3);
  const double c2 = lat(3, 2) * lat(1, 3) - lat(1, 2) * lat(3, 3);
  const double c3 = lat(1, 2) * lat(2, 3) - lat(2, 2) * lat(1, 3);
  return std::abs(lat(1, 1) * c1 + lat(2, 1) * c2 + lat(3, 1) * c3);
}

void set_border(farray<double, 2>& amat, int ndim) {
  for (int j = 1; j <= ndim; ++j) {
    amat(ndim, j) = 1.0;
    amat(j, ndim) = 1.0;
  }
  amat(ndim, ndim) = 0.0;
}

vec3 column3(const farray<double, 2>& a, int j) { return {a(1, j), a(2, j), a(3, j)}; }

// xyz(:, i) - xyz(:, j) - T for the m-th nearest image T of the pair (j, i).
vec3 image_vector(const structure_type& mol, const quorvane_wignerseitz::wignerseitz_cell_type& cell, int m, int j,
                  int i) {
  const int t = cell.image_index(m, j, i);
  return {mol.xyz(1, i) - mol.xyz(1, j) - cell.translations(1, t),
          mol.xyz(2, i) - mol.xyz(2, j) - cell.translations(2, t),
          mol.xyz(3, i) - mol.xyz(3, j) - cell.translations(3, t)};
}

// gamma = 1/sqrt(rad_j^2 + rad_i^2) of the Gaussian pair interaction erf(gamma r)/r.
double pair_gamma(const qorv_model_type& self, int sj, int si) {
  return 1.0 / std::sqrt(self.rad(sj) * self.rad(sj) + self.rad(si) * self.rad(si));
}

// The first status found wins.
void flag(int& status, int code) {
  if (status == 0) status = code;
}

// Input that the solve cannot treat soundly, but computes all the same: coincident atoms and
// species without parameters.
int unsound_input(const qorv_model_type& self, const structure_type& mol, bool periodic,
                  const quorvane_wignerseitz::wignerseitz_cell_type* cell) {
  const int n = mol.atom_count;
  int status = 0;
  for (int i = 1; i <= n; ++i)
    if (!(self.rad(mol.species_index(i)) > 0.0)) flag(status, status_missing_parameters);
  for (int i = 1; i <= n && status == 0; ++i)
    for (int j = 1; j < i && status == 0; ++j) {
      const vec3 d = {mol.xyz(1, i) - mol.xyz(1, j), mol.xyz(2, i) - mol.xyz(2, j), mol.xyz(3, i) - mol.xyz(3, j)};
      if (!periodic) {
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] == 0.0) flag(status, status_coincident_atoms);
        continue;
      }
      // An image of atom j on atom i: the pair has no image at that translation.
      for (int t = 1; t <= cell->translations.extent(2); ++t) {
        double r2 = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double e = d[k] - cell->translations(k + 1, t);
          r2 += e * e;
        }
        if (r2 < small) flag(status, status_coincident_atoms);
      }
    }
  return status;
}

// Arrays too small for the structure, species indices outside the record, and a periodic structure
// whose lattice has no volume (its translation boxes are undefined): the solve reads nothing then.
int unusable_input(const qorv_model_type& self, const structure_type& mol, const farray<double, 1>& cn,
                   const farray<double, 3>* dcndr, const farray<double, 3>* dcndL, const farray<double, 1>* energy,
                   const farray<double, 2>* gradient, const farray<double, 2>* sigma, const farray<double, 1>* qvec,
                   const farray<double, 3>* dqdr, const farray<double, 3>* dqdL) {
  const int n = mol.atom_count;
  const vorn::index_t nspecies =
      std::min({self.rad.size(), self.chi.size(), self.eta.size(), self.kcn.size()});
  for (int i = 1; i <= n; ++i)
    if (mol.species_index(i) < 1 || mol.species_index(i) > nspecies) return status_bad_species;
  auto short3 = [](const farray<double, 3>* a, vorn::index_t e1, vorn::index_t e2, vorn::index_t e3) {
    return a && (a->extent(1) != e1 || a->extent(2) != e2 || a->extent(3) != e3);
  };
  auto short2 = [](const farray<double, 2>* a, vorn::index_t e1, vorn::index_t e2) {
    return a && (a->extent(1) != e1 || a->extent(2) != e2);
  };
  if (cn.size() < n || (energy && energy->size() < n) || (qvec && qvec->size() < n)) return status_short_array;
  // Infinities and NaN would run through the matrices into every charge.
  if (zavo_io_structure::first_atom_beyond(mol, zavo_io_structure::max_geometry_magnitude) != 0 ||
      !zavo_io_structure::lattice_within(mol, zavo_io_structure::max_geometry_magnitude))
    return status_not_finite_input;
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(cn(i))) return status_not_finite_input;
  // The derivative arrays of a complete group go to BLAS as matrices: their shapes must be exact.
  const bool grad = dcndr && dcndL && gradient && sigma;
  const bool response = dcndr && dcndL && dqdr && dqdL;
  if ((grad || response) && (short3(dcndr, 3, n, n) || short3(dcndL, 3, 3, n))) return status_short_array;
  if (grad && (short2(gradient, 3, n) || short2(sigma, 3, 3))) return status_short_array;
  if (response && (short3(dqdr, 3, n, n) || short3(dqdL, 3, 3, n))) return status_short_array;
  if (is_periodic(mol)) {
    if (mol.lattice.extent(1) != 3 || mol.lattice.extent(2) != 3) return status_singular_lattice;
    const double volume = cell_volume(mol.lattice);
    if (!(volume > 0.0) || !std::isfinite(volume)) return status_singular_lattice;
    // The nearest images are sought among the translations that cover the smallest distance the
    // solve tells from a coincidence.
    farray<int, 1> rep(3);
    int counted = 0;
    quorvane_cutoff::get_translations(mol.lattice, small, rep, &counted);
    if (counted != 0) return status_too_many_translations;
  }
  return 0;
}

// The line that the solve writes to standard error for a status when no status argument is given.
std::string status_line(int status, const char* failed) {
  std::string what;
  switch (status) {
    case status_coincident_atoms: what = "two atoms (or an atom and a periodic image) at one place"; break;
    case status_missing_parameters: what = "a species without parameters"; break;
    case status_singular_lattice: what = "a periodic structure whose lattice has no volume; nothing computed"; break;
    case status_bad_species: what = "a species index outside the model; nothing computed"; break;
    case status_short_array: what = "an array too small for the structure; nothing computed"; break;
    case status_ewald_unconverged:
      what = "no Ewald parameter converges the lattice sums of this cell; results not converged";
      break;
    case status_not_finite_input:
      what = "coordinates, a lattice or coordination numbers that are not finite; nothing computed";
      break;
    case status_too_many_translations:
      what = "a cell too thin to list its lattice translations; nothing computed";
      break;
    default:
      what = std::string("EEQ matrix ") + (failed ? failed : "solve") + " failed, LAPACK status " + std::to_string(status);
  }
  return "[quorvane_model] " + what;
}

// The fixed boxes of -2..2 cells of both sums: their adequacy rests on alpha, which balances the
// decay of the two.
farray<int, 1> box_repetitions() {
  farray<int, 1> rep(3);
  rep.fill(2);
  return rep;
}

}  // namespace

void new_qorv_model(qorv_model_type& self, const farray<double, 1>& chi, const farray<double, 1>& rad,
                    const farray<double, 1>& eta, const farray<double, 1>& kcn) {
  self.rad = rad;
  self.chi = chi;
  self.eta = eta;
  self.kcn = kcn;
}

void qorv_model_type::solve(const structure_type& mol, const farray<double, 1>& cn, const farray<double, 3>* dcndr,
                            const farray<double, 3>* dcndL, farray<double, 1>* energy, farray<double, 2>* gradient,
                            farray<double, 2>* sigma, farray<double, 1>* qvec, farray<double, 3>* dqdr,
                            farray<double, 3>* dqdL, int* status) const {
  int stat = unusable_input(*this, mol, cn, dcndr, dcndL, energy, gradient, sigma, qvec, dqdr, dqdL);
  if (stat != 0) {
    if (status)
      *status = stat;
    else
      std::cerr << status_line(stat, nullptr) << std::endl;
    return;
  }
  const int n = mol.atom_count, ndim = n + 1;

  // Periodic set-up: the nearest images of every pair and the Ewald splitting parameter.
  const bool periodic = is_periodic(mol);
  quorvane_wignerseitz::wignerseitz_cell_type cell;
  double alpha = 0.0;
  bool alpha_found = true;
  if (periodic) {
    quorvane_wignerseitz::new_wignerseitz_cell(cell, mol);
    quorvane_ewald::get_alpha(mol.lattice, alpha, &alpha_found);
  }
  stat = unsound_input(*this, mol, periodic, periodic ? &cell : nullptr);
  if (!alpha_found) flag(stat, status_ewald_unconverged);

  const bool grad = dcndr && dcndL && gradient && sigma;
  const bool response = dcndr && dcndL && dqdr && dqdL;

  farray<double, 2> amat;
  farray<double, 1> xvec, dxdcn;
  farray<int, 1> ipiv(ndim);
  get_vrhs(*this, mol, cn, xvec, grad || response ? &dxdcn : nullptr);
  if (periodic)
    get_amat_3d(*this, mol, cell, alpha, amat);
  else
    get_amat_0d(*this, mol, amat);

  // Bunch-Kaufman factorisation from the lower triangle; with a response request the whole inverse
  // serves the charges and their derivatives, otherwise a triangular solve gives the charges.
  farray<double, 1> vrhs = xvec;
  farray<double, 2> ainv = amat;
  int info = 0;
  const char* failed = nullptr;
  quorvane_lapack::qorv_dsytrf(ainv, ipiv, 'l', &info);
  if (info != 0) {
    failed = "factorisation";
  } else if (response) {
    quorvane_lapack::qorv_dsytri(ainv, ipiv, 'l', &info);
    if (info != 0) {
      failed = "inversion";
    } else {
      quorvane_blas::qorv_dsymv(ainv, xvec, vrhs, 'l');
      for (int j = 2; j <= ndim; ++j)
        for (int i = 1; i < j; ++i) ainv(i, j) = ainv(j, i);
    }
  } else {
    quorvane_lapack::qorv_dsytrs1(ainv, vrhs, ipiv, 'l', &info);
    if (info != 0) failed = "solve";
  }
  if (failed) flag(stat, info);
  if (status)
    *status = stat;
  else if (stat != 0)
    std::cerr << status_line(stat, failed) << std::endl;

  if (qvec)
    for (int i = 1; i <= n; ++i) (*qvec)(i) = vrhs(i);

  // E_i = q_i (1/2 (A q)_i + 1/2 lambda - x_i), which is -1/2 x_i q_i at the solution.
  if (energy) {
    quorvane_blas::qorv_dsymv(amat, vrhs, xvec, 'l', 0.5, -1.0);
    for (int i = 1; i <= n; ++i) (*energy)(i) += vrhs(i) * xvec(i);
  }

  if (!grad && !response) return;
  farray<double, 3> dadr, dadL;
  farray<double, 2> atrace;
  if (periodic)
    get_damat_3d(*this, mol, cell, alpha, vrhs, dadr, dadL, atrace);
  else
    get_damat_0d(*this, mol, vrhs, dadr, dadL, atrace);
  // dE/dcn_i = -q_i dx_i/dcn_i
  for (int i = 1; i <= ndim; ++i) xvec(i) = -dxdcn(i) * vrhs(i);
  const vorn::farray_view<const double, 1> dedcn(xvec.data(), {n});

  if (grad) {
    // dE/dx(a) = sum_b q_b d(A q)_b/dx(a) + sum_b dE/dcn_b dcn_b/dx(a); the virial alike, with the
    // factor 1/2 on the matrix term that both atoms of a pair carry.
    quorvane_blas::qorv_dgemv312(dadr, vrhs, *gradient, 1.0, 1.0);
    quorvane_blas::qorv_dgemv312(*dcndr, dedcn, *gradient, 1.0, 1.0);
    quorvane_blas::qorv_dgemv312(dadL, vrhs, *sigma, 0.5, 1.0);
    quorvane_blas::qorv_dgemv312(*dcndL, dedcn, *sigma, 1.0, 1.0);
  }

  if (response) {
    // dq = A^-1 (dx - dA q), with dx = dx/dcn dcn.
    for (int a = 1; a <= n; ++a) {
      for (int k = 1; k <= 3; ++k) dadr(k, a, a) += atrace(k, a);
      for (int b = 1; b <= n; ++b)
        for (int k = 1; k <= 3; ++k) dadr(k, b, a) -= dxdcn(a) * (*dcndr)(k, b, a);
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) dadL(k, l, a) -= dxdcn(a) * (*dcndL)(k, l, a);
    }
    const auto inverse = vorn::block(ainv, 1, ndim, 1, n);
    quorvane_blas::qorv_dgemm323(dadr, inverse, *dqdr, 'n', 'n', -1.0);
    quorvane_blas::qorv_dgemm323(dadL, inverse, *dqdL, 'n', 'n', -1.0);
  }
}

void get_vrhs(const qorv_model_type& self, const structure_type& mol, const farray<double, 1>& cn,
              farray<double, 1>& xvec, farray<double, 1>* dxdcn) {
  const int n = mol.atom_count, ndim = n + 1;
  ensure_shape(xvec, ndim);
  if (dxdcn) ensure_shape(*dxdcn, ndim);
  // x_i = kcn_i sqrt(cn_i) - chi_i, written as cn t with t = kcn/sqrt(cn + 1e-14)
  for (int i = 1; i <= n; ++i) {
    const int s = mol.species_index(i);
    const double t = self.kcn(s) / std::sqrt(cn(i) + cn_regulariser);
    xvec(i) = cn(i) * t - self.chi(s);
    if (dxdcn) (*dxdcn)(i) = 0.5 * t;
  }
  xvec(ndim) = mol.charge;
  if (dxdcn) (*dxdcn)(ndim) = 0.0;
}

void get_amat_0d(const qorv_model_type& self, const structure_type& mol, farray<double, 2>& amat) {
  const int n = mol.atom_count, ndim = n + 1;
  ensure_shape(amat, ndim, ndim);
  for (int i = 1; i <= n; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j < i; ++j) {
      const int sj = mol.species_index(j);
      // A_ij = erf(r / sqrt(rad_i^2 + rad_j^2)) / r
      double r2 = 0.0;
      for (int k = 1; k <= 3; ++k) {
        const double d = mol.xyz(k, j) - mol.xyz(k, i);
        r2 += d * d;
      }
      const double gam2 = self.rad(sj) * self.rad(sj) + self.rad(si) * self.rad(si);
      const double a = std::erf(std::sqrt(r2 / gam2)) / std::sqrt(r2);
      amat(j, i) += a;
      amat(i, j) += a;
    }
    // A_ii = eta_i + sqrt(2/pi)/rad_i
    amat(i, i) += sqrt_2_over_pi / self.rad(si) + self.eta(si);
  }
  set_border(amat, ndim);
}

void get_damat_0d(const qorv_model_type& self, const structure_type& mol, const farray<double, 1>& qvec,
                  farray<double, 3>& dadr, farray<double, 3>& dadL, farray<double, 2>& atrace) {
  const int n = mol.atom_count, ndim = n + 1;
  ensure_shape(dadr, 3, n, ndim);
  ensure_shape(dadL, 3, 3, ndim);
  ensure_shape(atrace, 3, n);
  for (int i = 1; i <= n; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j < i; ++j) {
      const int sj = mol.species_index(j);
      const vec3 v = {mol.xyz(1, i) - mol.xyz(1, j), mol.xyz(2, i) - mol.xyz(2, j), mol.xyz(3, i) - mol.xyz(3, j)};
      const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      const double r = std::sqrt(r2);
      const double gam = 1.0 / std::sqrt(self.rad(sj) * self.rad(sj) + self.rad(si) * self.rad(si));
      const double a = gam * gam * r2;
      // d(erf(gam r)/r)/dr / r = 2 gam exp(-gam^2 r^2)/(sqrt(pi) r^2) - erf(gam r)/r^3
      const double d = 2.0 * gam * std::exp(-a) / (sqrt_pi * r2) - std::erf(std::sqrt(a)) / (r2 * r);
      for (int k = 1; k <= 3; ++k) {
        const double dg = d * v[k - 1];
        atrace(k, i) += dg * qvec(j);
        atrace(k, j) -= dg * qvec(i);
        dadr(k, i, j) = dg * qvec(i);
        dadr(k, j, i) = -dg * qvec(j);
        for (int l = 1; l <= 3; ++l) {
          const double ds = v[l - 1] * dg;  // dS(l, k) = v(l) dG(k)
          dadL(l, k, j) += ds * qvec(i);
          dadL(l, k, i) += ds * qvec(j);
        }
      }
    }
  }
}

void get_dir_trans(const farray<double, 2>& lattice, farray<double, 2>& trans) {
  quorvane_cutoff::get_lattice_points_rep_3d(lattice, box_repetitions(), true, trans);
}

void get_rec_trans(const farray<double, 2>& lattice, farray<double, 2>& trans) {
  const auto inverse = zavo_io_math::matinv_3x3(lattice);
  farray<double, 2> rec_lat(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) rec_lat(i, j) = two_pi * inverse(j, i);
  quorvane_cutoff::get_lattice_points_rep_3d(rec_lat, box_repetitions(), false, trans);
}

void get_amat_dir_3d(const vec3& r, double gam, double alpha, const farray<double, 2>& trans, double& amat) {
  amat = 0.0;
  for (int t = 1; t <= trans.extent(2); ++t) {
    const double d0 = r[0] + trans(1, t), d1 = r[1] + trans(2, t), d2 = r[2] + trans(3, t);
    const double l = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
    if (l < small) continue;
    // erf(gam l)/l - erf(alpha l)/l: the Gaussian pair minus the Ewald screening charge
    amat += std::erf(gam * l) / l - std::erf(alpha * l) / l;
  }
}

void get_amat_rec_3d(const vec3& r, double volume, double alpha, const farray<double, 2>& trans, double& amat) {
  const double f = four_pi / volume;
  const double neg_alpha2 = -(alpha * alpha);
  amat = 0.0;
  for (int t = 1; t <= trans.extent(2); ++t) {
    const double g0 = trans(1, t), g1 = trans(2, t), g2 = trans(3, t);
    const double gg = g0 * g0 + g1 * g1 + g2 * g2;
    if (gg < small) continue;
    // cos(g.r) 4 pi/V exp(-g^2/(4 alpha^2))/g^2
    amat += std::cos(g0 * r[0] + g1 * r[1] + g2 * r[2]) * f * std::exp(0.25 * gg / neg_alpha2) / gg;
  }
}

void get_damat_dir_3d(const vec3& r, double gam, double alpha, const farray<double, 2>& trans, vec3& dg, mat3& ds) {
  dg = {0.0, 0.0, 0.0};
  ds = {};
  const double gam2 = gam * gam, alpha2 = alpha * alpha;
  for (int t = 1; t <= trans.extent(2); ++t) {
    const vec3 d = {r[0] + trans(1, t), r[1] + trans(2, t), r[2] + trans(3, t)};
    const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double l = std::sqrt(l2);
    if (l < small) continue;
    // radial derivatives divided by l of erf(gam l)/l and of -erf(alpha l)/l
    const double c = (2.0 * gam * std::exp(-gam2 * l2) / (sqrt_pi * l2) - std::erf(gam * l) / (l2 * l)) +
                     (std::erf(alpha * l) / (l2 * l) - 2.0 * alpha * std::exp(-alpha2 * l2) / (sqrt_pi * l2));
    for (int k = 0; k < 3; ++k) {
      dg[k] += c * d[k];
      for (int m = 0; m < 3; ++m) ds[k][m] += c * d[k] * d[m];
    }
  }
}

void get_damat_rec_3d(const vec3& r, double volume, double alpha, const farray<double, 2>& trans, vec3& dg,
                      mat3& ds) {
  dg = {0.0, 0.0, 0.0};
  ds = {};
  const double f = four_pi / volume;
  const double neg_alpha2 = -(alpha * alpha);
  const double half_inv_alpha2 = 0.5 / (alpha * alpha);
  for (int t = 1; t <= trans.extent(2); ++t) {
    const vec3 g = {trans(1, t), trans(2, t), trans(3, t)};
    const double gg = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    if (gg < small) continue;
    const double e = f * std::exp(0.25 * gg / neg_alpha2) / gg;
    const double gr = g[0] * r[0] + g[1] * r[1] + g[2] * r[2];
    const double s = std::sin(gr), c = std::cos(gr);
    const double h = 2.0 / gg + half_inv_alpha2;
    for (int k = 0; k < 3; ++k) {
      dg[k] += -s * e * g[k];
      for (int m = 0; m < 3; ++m) ds[k][m] += c * e * (h * g[k] * g[m] - (k == m ? 1.0 : 0.0));
    }
  }
}

// Ewald summation of the periodic Coulomb interaction: Ann. Phys. (Leipzig) 369, 253 (1921).
void get_amat_3d(const qorv_model_type& self, const structure_type& mol,
                 const quorvane_wignerseitz::wignerseitz_cell_type& cell, double alpha, farray<double, 2>& amat) {
  const int n = mol.atom_count, ndim = n + 1;
  ensure_shape(amat, ndim, ndim);
  const double volume = cell_volume(mol.lattice);
  farray<double, 2> dtrans, rtrans;
  get_dir_trans(mol.lattice, dtrans);
  get_rec_trans(mol.lattice, rtrans);
  for (int i = 1; i <= n; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j < i; ++j) {
      const int count = cell.image_count(j, i);
      if (count == 0) continue;
      const double gam = pair_gamma(self, mol.species_index(j), si);
      const double w = 1.0 / count;
      for (int m = 1; m <= count; ++m) {
        const vec3 v = image_vector(mol, cell, m, j, i);
        double dir = 0.0, rec = 0.0;
        get_amat_dir_3d(v, gam, alpha, dtrans, dir);
        get_amat_rec_3d(v, volume, alpha, rtrans, rec);
        const double a = (dir + rec) * w;
        amat(j, i) += a;
        amat(i, j) += a;
      }
    }
    // The atom with its own images.
    const int count = cell.image_count(i, i);
    if (count > 0) {
      const double gam = 1.0 / std::sqrt(2.0 * self.rad(si) * self.rad(si));
      const double w = 1.0 / count;
      for (int m = 1; m <= count; ++m) {
        const vec3 v = column3(cell.translations, cell.image_index(m, i, i));
        double dir = 0.0, rec = 0.0;
        get_amat_dir_3d(v, gam, alpha, dtrans, dir);
        get_amat_rec_3d(v, volume, alpha, rtrans, rec);
        amat(i, i) += (dir + rec) * w;
      }
    }
    // hardness, Ewald self term -2 alpha/sqrt(pi) and the Gaussian self term sqrt(2/pi)/rad
    amat(i, i) += self.eta(si) - 2.0 * alpha / sqrt_pi + sqrt_2_over_pi / self.rad(si);
  }
  set_border(amat, ndim);
}

void get_damat_3d(const qorv_model_type& self, const structure_type& mol,
                  const quorvane_wignerseitz::wignerseitz_cell_type& cell, double alpha, const farray<double, 1>& qvec,
                  farray<double, 3>& dadr, farray<double, 3>& dadL, farray<double, 2>& atrace) {
  const int n = mol.atom_count, ndim = n + 1;
  ensure_shape(dadr, 3, n, ndim);
  ensure_shape(dadL, 3, 3, ndim);
  ensure_shape(atrace, 3, n);
  const double volume = cell_volume(mol.lattice);
  farray<double, 2> dtrans, rtrans;
  get_dir_trans(mol.lattice, dtrans);
  get_rec_trans(mol.lattice, rtrans);
  vec3 dg_dir, dg_rec;
  mat3 ds_dir, ds_rec;
  for (int i = 1; i <= n; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j < i; ++j) {
      const int count = cell.image_count(j, i);
      if (count == 0) continue;
      const double gam = pair_gamma(self, mol.species_index(j), si);
      const double w = 1.0 / count;
      vec3 dG = {0.0, 0.0, 0.0};
      mat3 dS = {};
      for (int m = 1; m <= count; ++m) {
        const vec3 v = image_vector(mol, cell, m, j, i);
        get_damat_dir_3d(v, gam, alpha, dtrans, dg_dir, ds_dir);
        get_damat_rec_3d(v, volume, alpha, rtrans, dg_rec, ds_rec);
        for (int k = 0; k < 3; ++k) {
          dG[k] += w * (dg_dir[k] + dg_rec[k]);
          for (int l = 0; l < 3; ++l) dS[k][l] += w * (ds_dir[k][l] + ds_rec[k][l]);
        }
      }
      for (int k = 1; k <= 3; ++k) {
        atrace(k, i) += dG[k - 1] * qvec(j);
        atrace(k, j) -= dG[k - 1] * qvec(i);
        dadr(k, i, j) += dG[k - 1] * qvec(i);
        dadr(k, j, i) -= dG[k - 1] * qvec(j);
        for (int l = 1; l <= 3; ++l) {
          dadL(k, l, j) += dS[k - 1][l - 1] * qvec(i);
          dadL(k, l, i) += dS[k - 1][l - 1] * qvec(j);
        }
      }
    }
    // Own images: only their strain derivative, the position derivative cancels.
    const int count = cell.image_count(i, i);
    if (count == 0) continue;
    const double gam = 1.0 / std::sqrt(2.0 * self.rad(si) * self.rad(si));
    const double w = 1.0 / count;
    mat3 dS = {};
    for (int m = 1; m <= count; ++m) {
      const vec3 v = column3(cell.translations, cell.image_index(m, i, i));
      get_damat_dir_3d(v, gam, alpha, dtrans, dg_dir, ds_dir);
      get_damat_rec_3d(v, volume, alpha, rtrans, dg_rec, ds_rec);
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) dS[k][l] += w * (ds_dir[k][l] + ds_rec[k][l]);
    }
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) dadL(k, l, i) += dS[k - 1][l - 1] * qvec(i);
  }
}

}  // namespace quorvane_model
