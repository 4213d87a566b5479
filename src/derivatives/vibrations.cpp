// Vibrational analysis: masses, inertia, projection, wavenumbers and intensities.
#include "derivatives/vibrations.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/blas_lapack.hpp"

namespace vorn {

namespace {

// Removes rigid translations and rotations from a packed Hessian, and turns mass-weighted
// eigenvalues and modes supplied by the caller into wavenumbers, intensities and displacements. On
// the projection path, rigid motions are built as six columns, orthonormalised, and passed to a
// two-sided projection that overwrites the Hessian in place. The test for rigid modes reuses the
// same columns and orthonormalisation, but with mass weights. Component c of atom i sits at
// coordinate 3(i-1)+c throughout, and matrices are handed to BLAS in column-major order.
constexpr double bohr_in_angstrom = 0.5291772484779358;
// Converts between mass-weighted quantities in amu and in electron masses; its square is about
// 1822.89.
constexpr double sqrt_amu_in_me = 42.69529816422847;
constexpr double hartree_in_wavenumbers = 219474.63067;
constexpr double ir_factor = 1777096.9;
constexpr double raman_factor = 142.9434;
// Hartree / Bohr^2 in mDyne / Angstrom (100 N/m), from the CODATA 2018 Hartree energy and Bohr radius.
constexpr double hartree_bohr2_in_mdyne_angstrom = 15.568931028218946;

}  // namespace

void axis(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, const farray<double, 1>& masses, double& r1,
          double& r2, double& r3) {
  static double t[6], evec[9], eig[3], aux[25], rot[3];
  std::vector<double> x(static_cast<std::size_t>(3 * n));
  // The tiny starting mass keeps the division by the total mass defined when there are no atoms or
  // all masses are zero.
  double com[3] = {0.0, 0.0, 0.0}, mass = 1e-20;
  for (int i = 1; i <= n; ++i) {
    const double m = masses(at(i));
    for (int c = 0; c < 3; ++c) {
      x[3 * (i - 1) + c] = xyz(c + 1, i) * bohr_in_angstrom;
      com[c] += m * x[3 * (i - 1) + c];
    }
    mass += m;
  }
  // The inertia sums start from tiny distinct values instead of zero; they are far below the
  // 0.0003 cutoff applied to the moments.
  for (int k = 0; k < 6; ++k) t[k] = (k + 1) * 1e-10;
  for (int i = 1; i <= n; ++i) {
    const double m = masses(at(i));
    const double px = x[3 * (i - 1)] - com[0] / mass, py = x[3 * (i - 1) + 1] - com[1] / mass,
                 pz = x[3 * (i - 1) + 2] - com[2] / mass;
    // t holds the upper triangle in packed order xx, xy, yy, xz, yz, zz, with the off-diagonal
    // products entering negatively.
    t[0] += m * (py * py + pz * pz);
    t[1] -= m * px * py;
    t[2] += m * (px * px + pz * pz);
    t[3] -= m * px * pz;
    t[4] -= m * py * pz;
    t[5] += m * (px * px + py * py);
  }
  evec[0] = t[0], evec[1] = t[1], evec[2] = t[3];
  evec[3] = t[1], evec[4] = t[2], evec[5] = t[4];
  evec[6] = t[3], evec[7] = t[4], evec[8] = t[5];
  const int three = 3, lwork = 25;
  int info = 0;
  // The eigenvalues come back in ascending order, so eig[2] is the largest moment and gives the
  // smallest constant, r1.
  dsyev_("V", "U", &three, evec, &three, eig, aux, &lwork, &info, 1, 1);
  for (int k = 0; k < 3; ++k) {
    // A linear molecule has a vanishing moment about its line; reporting 0 avoids dividing by it.
    // A moment of 1 amu A^2 gives 505379.69 / 29979.245, about 16.858 cm^-1.
    if (eig[k] < 0.0003) {
      eig[k] = 0.0;
      rot[k] = 0.0;
    } else {
      rot[k] = 505379.685428589 / eig[k];
    }
  }
  r1 = rot[2] / 29979.245;
  r2 = rot[1] / 29979.245;
  r3 = rot[0] / 29979.245;
}

void blckmgs(int m, int k, int ldx, double* x) {
  constexpr int block = 60;
  std::vector<double> w(static_cast<std::size_t>(block * block));
  auto col = [&](int j) { return x + static_cast<std::ptrdiff_t>(j) * ldx; };
  for (int b0 = 0; b0 < k; b0 += block) {
    const int nb = std::min(block, k - b0);
    // Remove the components along all finished blocks before orthonormalising within this one. The
    // six rigid-motion columns fit in the first block, so for them this loop does not run.
    for (int a0 = 0; a0 < b0; a0 += block) {
      const int na = std::min(block, k - a0);
      const double one = 1.0, zero = 0.0, minus = -1.0;
      dgemm_("T", "N", &na, &nb, &m, &one, col(a0), &ldx, col(b0), &ldx, &zero, w.data(), &block, 1, 1);
      dgemm_("N", "N", &m, &nb, &na, &minus, col(a0), &ldx, w.data(), &block, &one, col(b0), &ldx, 1, 1);
    }
    for (int j = b0; j < b0 + nb; ++j) {
      double* xj = col(j);
      double s = 0.0;
      for (int r = 0; r < m; ++r) s += xj[r] * xj[r];
      // s is the squared norm left after earlier columns were projected out, so a dependent column
      // ends up here with almost nothing. Scaling it up would turn rounding noise into a spurious
      // direction; as a zero column it adds nothing to a later projector.
      if (s >= 2.220446049250313e-16) {
        const double f = 1.0 / std::sqrt(s);
        for (int r = 0; r < m; ++r) xj[r] *= f;
        // Later columns are corrected as soon as xj is normalised, so each overlap is taken with
        // an already updated column.
        for (int l = j + 1; l < b0 + nb; ++l) {
          double* xl = col(l);
          double d = 0.0;
          for (int r = 0; r < m; ++r) d += xj[r] * xl[r];
          for (int r = 0; r < m; ++r) xl[r] -= d * xj[r];
        }
      } else {
        for (int r = 0; r < m; ++r) xj[r] = 0.0;
      }
    }
  }
}

void htosq(int n, double* a, const double* hp) {
  // Running backwards lets hp share a's storage: a packed element never moves to a lower index, so
  // no unread element is overwritten. For n = 3, element (3,3) moves from offset 5 to 8 and (1,2)
  // from 1 to 3.
  for (int j = n; j >= 1; --j) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(j) * (j - 1) / 2;
    for (int i = j; i >= 1; --i) a[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * n] = hp[start + i - 1];
  }
  // The lower triangle is mirrored only after the whole unpacking, because its slots may still
  // hold packed input before that.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < j; ++i)
      a[(j - 1) + static_cast<std::ptrdiff_t>(i - 1) * n] = a[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * n];
}

// Expands (1 - P) h (1 - P) into h - hP - Ph + PhP with P = X X^T, which costs products with the
// thin X instead of full n x n projectors.
void dsyprj(int ldx, int k, const double* x, int n, double* h) {
  std::vector<double> sq(static_cast<std::size_t>(n) * n), f(sq.size()), w(static_cast<std::size_t>(n) * k);
  htosq(n, sq.data(), h);
  const double one = 1.0, zero = 0.0;
  dsymm_("L", "U", &n, &k, &one, sq.data(), &n, x, &ldx, &zero, w.data(), &n, 1, 1);
  // f is now hP. Since h is symmetric, Ph is its transpose, so the loop below subtracts F(i, j)
  // and F(j, i) together.
  dgemm_("N", "T", &n, &n, &k, &one, w.data(), &n, x, &ldx, &zero, f.data(), &n, 1, 1);
  auto F = [&](int i, int j) { return f[(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) h[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1] -= F(j, i) + F(i, j);
  // w becomes f^T X = P h X, and the next product X w^T gives PhP. This must follow the
  // subtraction above, because f is overwritten.
  dgemm_("T", "N", &n, &k, &n, &one, f.data(), &n, x, &ldx, &zero, w.data(), &n, 1, 1);
  dgemm_("N", "T", &n, &n, &k, &one, x, &ldx, w.data(), &n, &zero, f.data(), &n, 1, 1);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) h[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1] += F(j, i);
}

void rigid_body_vectors(int n, const farray<double, 2>& xyz, bool linear, farray<double, 2>& v) {
  // Only the entries of actual motions are written below; unused rotation columns depend on the
  // allocated array being zero.
  v.allocate(3 * n, 6);
  // Rotation axes: x, y and z; for a linear molecule the two axes perpendicular to its line, which
  // runs from the origin to the atom farthest from it (the rotation about the line moves nothing).
  double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int nrot = 3;
  if (linear) {
    nrot = 0;
    // If every atom is at the origin, as for a single centred atom, far stays 0, no rotation is
    // added and only the translations remain.
    double e[3] = {0.0, 0.0, 0.0}, far = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double r2 = xyz(1, i) * xyz(1, i) + xyz(2, i) * xyz(2, i) + xyz(3, i) * xyz(3, i);
      if (r2 > far) {
        far = r2;
        for (int c = 0; c < 3; ++c) e[c] = xyz(c + 1, i) / std::sqrt(r2);
      }
    }
    if (far > 0.0) {
      // u: e times the Cartesian axis least aligned with e; w = e x u.
      int least = 0;
      // The least aligned axis keeps the cross product well away from zero length. For e = (0, 0,
      // 1) the tie keeps x, giving u = (0, 1, 0) and w = (-1, 0, 0).
      for (int c = 1; c < 3; ++c)
        if (std::fabs(e[c]) < std::fabs(e[least])) least = c;
      double a[3] = {0.0, 0.0, 0.0};
      a[least] = 1.0;
      double u[3] = {e[1] * a[2] - e[2] * a[1], e[2] * a[0] - e[0] * a[2], e[0] * a[1] - e[1] * a[0]};
      const double un = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (double& x : u) x /= un;
      const double w[3] = {e[1] * u[2] - e[2] * u[1], e[2] * u[0] - e[0] * u[2], e[0] * u[1] - e[1] * u[0]};
      for (int c = 0; c < 3; ++c) axes[0][c] = u[c], axes[1][c] = w[c];
      nrot = 2;
    }
  }
  for (int i = 1; i <= n; ++i) {
    const double r[3] = {xyz(1, i), xyz(2, i), xyz(3, i)};
    const int row = 3 * (i - 1);
    for (int c = 1; c <= 3; ++c) v(row + c, c) = 1.0;
    // Rotation about axis a: a x r.
    for (int k = 0; k < nrot; ++k) {
      const double* a = axes[k];
      v(row + 1, 4 + k) = a[1] * r[2] - a[2] * r[1];
      v(row + 2, 4 + k) = a[2] * r[0] - a[0] * r[2];
      v(row + 3, 4 + k) = a[0] * r[1] - a[1] * r[0];
    }
  }
}

void project_rigid_motions(int n, const farray<double, 2>& xyz, bool linear, farray<double, 1>& h) {
  const int n3 = 3 * n;
  farray<double, 2> trrot;
  rigid_body_vectors(n, xyz, linear, trrot);
  // dsyprj needs orthonormal columns. Passing all six is fine for a linear molecule, since a zero
  // column leaves P unchanged.
  blckmgs(n3, 6, n3, trrot.data());
  dsyprj(n3, 6, trrot.data(), n3, h.data());
}

void gtrprojm(int n, int, const farray<double, 2>& xyz, farray<double, 1>& h) {
  // All three axes are used whatever the shape; for atoms on the z axis the z rotation column is
  // zero and stays so through the orthonormalisation.
  project_rigid_motions(n, xyz, false, h);
}

void trproj(int n, int n3, const farray<double, 2>& xyz, farray<double, 1>& h) {
  // The shift is applied to a copy, so the caller's coordinates stay as they are.
  farray<double, 2> c = xyz;
  for (int k = 1; k <= 3; ++k) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += xyz(k, i);
    for (int i = 1; i <= n; ++i) c(k, i) -= s / n;
  }
  gtrprojm(n, n3, c, h);
}

void raman_exp_int(double nu0, double t, double nu, double s, double& intensity) {
  // At zero wavenumber both nu and 1 - e vanish in the denominator below.
  if (nu == 0.0) {
    intensity = 0.0;
    return;
  }
  constexpr double h = 6.62607015e-34, c = 299792458.0, kb = 1.380649e-23;
  // Ratio of vibrational quantum to thermal energy, with 100 turning cm^-1 into m^-1. For nu =
  // 1000 and t = 298.15 it is about 4.83, so e is about 0.008.
  const double x = h * c * (100.0 * nu) / (kb * t);
  const double e = std::exp(-x);
  // Wavenumber of the scattered light in m^-1, which enters to the fourth power: nu0 = 20000 and
  // nu = 1000 give 1.9e6.
  const double d = 100.0 * nu0 - 100.0 * nu;
  intensity = h / ((100.0 * nu) * c * (1.0 - e)) * 0.43864908449286033 * std::pow(d, 4) * (s / 16605390045184.0) * 1e20;
}

double wavenumber(double eigenvalue) {
  // The root is taken of the magnitude and the sign put back afterwards, so an imaginary mode
  // shows as negative: 0.04 gives about 1028.1 and -0.04 gives about -1028.1.
  const double v = std::sqrt(std::fabs(eigenvalue)) * hartree_in_wavenumbers / sqrt_amu_in_me;
  return eigenvalue < 0.0 ? -v : v;
}

double ir_intensity(const farray<double, 2>& dipd, const farray<double, 2>& l, int m, const farray<double, 1>& rsqmau) {
  // Chain rule from Cartesian to normal coordinate: each dipole derivative is weighted by the mode
  // component and the inverse root mass. Squaring makes the result independent of the mode's
  // arbitrary sign.
  double trdip[3] = {0.0, 0.0, 0.0};
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= l.extent(1); ++k) trdip[a - 1] += dipd(a, k) * l(k, m) * rsqmau(k);
  return (trdip[0] * trdip[0] + trdip[1] * trdip[1] + trdip[2] * trdip[2]) * ir_factor;
}

double raman_activity_of(const double d[6]) {
  const double xx = d[0], xy = d[1], yy = d[2], xz = d[3], yz = d[4], zz = d[5];
  // Combines 45 times the squared mean (tr / 3) with 7 times the squared anisotropy, whose factor
  // 1/2 gives the 3.5. Before raman_factor, a unit isotropic tensor yields 45 and a lone xy = 1
  // yields 21.
  const double tr = xx + yy + zz;
  return (45.0 * tr * tr / 9.0 +
          3.5 * ((xx - yy) * (xx - yy) + (yy - zz) * (yy - zz) + (zz - xx) * (zz - xx) +
                 6.0 * (xy * xy + yz * yz + xz * xz))) *
         raman_factor;
}

double raman_activity(const farray<double, 2>& alpd, const farray<double, 2>& l, int m,
                      const farray<double, 1>& rsqmau) {
  double d[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  // q follows the packed order xx, xy, yy, xz, yz, zz that raman_activity_of expects.
  for (int q = 1; q <= 6; ++q)
    for (int k = 1; k <= l.extent(1); ++k) d[q - 1] += alpd(q, k) * l(k, m) * rsqmau(k);
  return raman_activity_of(d);
}

std::vector<char> rigid_body_modes(int n, const farray<int, 1>& at, const farray<double, 2>& xyz, bool linear,
                                   const farray<double, 2>& l) {
  const int n3 = 3 * n;
  // The rigid motions in mass-weighted coordinates (each row times the square root of its mass),
  // orthonormalised: their span is the null space that the projection leaves in the mass-weighted
  // Hessian.
  farray<double, 2> x;
  rigid_body_vectors(n, xyz, linear, x);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c)
      for (int k = 1; k <= 6; ++k) x(3 * (i - 1) + c, k) *= std::sqrt(ams()(at(i)));
  blckmgs(n3, 6, n3, x.data());
  int rank = 0;
  for (int k = 1; k <= 6; ++k) {
    double s = 0.0;
    for (int r = 1; r <= n3; ++r) s += x(r, k) * x(r, k);
    // After orthonormalisation a column has squared norm near 1 or exactly 0, so 0.5 separates
    // them and rank counts the independent motions.
    if (s > 0.5) ++rank;
  }
  // The rank modes with the largest weight in that span.
  std::vector<double> weight(static_cast<std::size_t>(n3), 0.0);
  // The summed squared overlaps give the share of a normalised mode lying in the rigid span: near
  // 1 for a rigid motion, near 0 for a vibration. This works even when a soft vibration has a
  // wavenumber close to zero.
  for (int m = 1; m <= n3; ++m)
    for (int k = 1; k <= 6; ++k) {
      double d = 0.0;
      for (int r = 1; r <= n3; ++r) d += x(r, k) * l(r, m);
      weight[static_cast<std::size_t>(m - 1)] += d * d;
    }
  std::vector<int> order(static_cast<std::size_t>(n3));
  for (int m = 0; m < n3; ++m) order[static_cast<std::size_t>(m)] = m;
  // Indices are sorted instead of modes, and equal weights keep their original mode order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return weight[static_cast<std::size_t>(a)] > weight[static_cast<std::size_t>(b)];
  });
  std::vector<char> rigid(static_cast<std::size_t>(n3), 0);
  for (int k = 0; k < rank && k < n3; ++k) rigid[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = 1;
  return rigid;
}

void cartesian_modes(int n, const farray<int, 1>& at, const farray<double, 2>& l, const farray<double, 1>& freq,
                     farray<double, 2>& disp, farray<double, 1>& redmass, farray<double, 1>& frc) {
  const int n3 = 3 * n;
  for (int m = 1; m <= n3; ++m) {
    // d = M^-1/2 L_m; reduced mass 1 / |d|^2 (amu); force constant lambda mu.
    double s = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) {
        const int k = 3 * (i - 1) + c;
        disp(k, m) = l(k, m) / std::sqrt(ams()(at(i)));
        s += disp(k, m) * disp(k, m);
      }
    // This must be taken before disp is rescaled. With two atoms of mass 2 and L = (1, -1) /
    // sqrt(2) along the bond, d is (1/2, -1/2), s is 1/2 and the reduced mass is 2.
    redmass(m) = s > 0.0 ? 1.0 / s : 0.0;
    const double scale = s > 0.0 ? 1.0 / std::sqrt(s) : 0.0;
    for (int k = 1; k <= n3; ++k) disp(k, m) *= scale;
    // Inverts wavenumber(): 1028.1 cm^-1 gives a root of about 0.2 and lambda of about 0.04.
    // Squaring loses the sign, so the next line restores it.
    const double root = freq(m) * sqrt_amu_in_me / hartree_in_wavenumbers;  // signed sqrt of lambda
    const double lambda = freq(m) < 0.0 ? -root * root : root * root;
    frc(m) = lambda * redmass(m) * hartree_bohr2_in_mdyne_angstrom;
  }
}

}  // namespace vorn
