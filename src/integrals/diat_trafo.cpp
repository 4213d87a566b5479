// Bond-frame rotation of atom-pair blocks with sigma, pi and delta scaling.
#include "integrals/diat_trafo.hpp"

#include <cmath>

#include "common/blas_lapack.hpp"
#include "common/fortran_format.hpp"
#include "common/stop.hpp"
#include "driver/bascom.hpp"

namespace lumeno_integral_diat_trafo {

namespace {

constexpr double snap = 4e-8;      // a direction this close to an axis or plane is put onto it
constexpr double tiny = 1e-12;     // components this small are left alone
constexpr double s32 = 0.8660254037844386;  // sqrt(3)/2

// A value with its derivative along one direction (forward-mode differentiation of the rotation).
struct dual {
  double v = 0.0, d = 0.0;
  dual() = default;
  dual(double x) : v(x) {}  // NOLINT: constants promote
  dual(double x, double dx) : v(x), d(dx) {}
};
inline dual operator+(dual a, dual b) { return {a.v + b.v, a.d + b.d}; }
inline dual operator-(dual a, dual b) { return {a.v - b.v, a.d - b.d}; }
inline dual operator-(dual a) { return {-a.v, -a.d}; }
inline dual operator*(dual a, dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
inline double value(double x) { return x; }
inline double value(dual x) { return x.v; }

// cos/sin of the polar angle and the azimuth of a unit direction, with the exact special cases.
struct frame_angles {
  double ct, st, cp, sp;
};
frame_angles angles(const double e[3]) {
  const double x = e[0], y = e[1], z = e[2];
  if (std::abs(z) == 1.0) return {z, 0.0, 1.0, 0.0};
  if (z == 0.0) return {z, 1.0, x, y};
  const double st = std::sqrt(1.0 - z * z);
  return {z, st, x / st, y / st};
}

// The s, p and d blocks of the rotation in the 16-slot layout, 1-based t[row][col] with rows the
// molecular functions and columns the frame slots. `h` is sqrt(3)/2 as the caller holds it.
template <class T>
void rotation(T ct, T st, T cp, T sp, double h, int maxl, T t[10][10]) {
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) t[r][c] = T(0.0);
  t[1][1] = T(1.0);
  if (maxl < 1) return;
  t[2][2] = -sp, t[2][3] = ct * cp, t[2][4] = st * cp;
  t[3][2] = cp, t[3][3] = ct * sp, t[3][4] = st * sp;
  t[4][2] = T(0.0), t[4][3] = -st, t[4][4] = ct;
  if (maxl < 2) return;
  const T c2p = cp * cp - sp * sp, s2p = T(2.0) * sp * cp, c2t = ct * ct - st * st;
  const T hh = T(h), r3 = T(2.0 * h), half = T(0.5);
  const T one_ct2 = (T(1.0) + ct * ct) * half;
  // rows x2-y2, z2, xy, xz, yz (5-9); columns frame slots 5-9
  t[5][5] = c2p * one_ct2, t[5][6] = hh * st * st * c2p, t[5][7] = -ct * s2p, t[5][8] = st * ct * c2p,
  t[5][9] = -st * s2p;
  t[6][5] = hh * st * st, t[6][6] = (T(3.0) * ct * ct - T(1.0)) * half, t[6][7] = T(0.0),
  t[6][8] = -r3 * st * ct, t[6][9] = T(0.0);
  t[7][5] = s2p * one_ct2, t[7][6] = hh * st * st * s2p, t[7][7] = ct * c2p, t[7][8] = st * ct * s2p,
  t[7][9] = st * c2p;
  t[8][5] = -st * ct * cp, t[8][6] = r3 * st * ct * cp, t[8][7] = st * sp, t[8][8] = cp * c2t, t[8][9] = -ct * sp;
  t[9][5] = -st * ct * sp, t[9][6] = r3 * st * ct * sp, t[9][7] = -st * cp, t[9][8] = sp * c2t, t[9][9] = ct * cp;
}

void gemm(const char* ta, const char* tb, int n, const double* a, const double* b, double* c) {
  const double one = 1.0, zero = 0.0;
  dgemm_(ta, tb, &n, &n, &n, &one, a, &n, b, &n, &zero, c, &n, 1, 1);
}

}  // namespace

void relvec(const double vec[3], double r, double evec[3]) {
  for (int k = 0; k < 3; ++k) evec[k] = vec[k] / r;
  for (int k = 0; k < 3; ++k)
    if (std::abs(1.0 - std::abs(evec[k])) < snap) {
      const double s = evec[k] < 0.0 ? -1.0 : 1.0;
      evec[0] = evec[1] = evec[2] = 0.0;
      evec[k] = s;
      return;
    }
  for (int k = 0; k < 3; ++k) {
    const double a = std::abs(evec[k]);
    if (a > tiny && a < snap) {
      const int u = (k + 1) % 3 < (k + 2) % 3 ? (k + 1) % 3 : (k + 2) % 3;
      const int w = 3 - k - u;
      evec[k] = 0.0;
      const double norm = std::sqrt(evec[u] * evec[u] + evec[w] * evec[w]);
      evec[u] /= norm, evec[w] /= norm;
      return;
    }
  }
}

void harmtr(int maxl, const double evec[3], farray<double, 2>& trafo) {
  trafo.allocate(16, 16);
  trafo(1, 1) = 1.0;
  if (maxl == 0) return;
  const frame_angles a = angles(evec);
  double t[10][10];
  rotation<double>(a.ct, a.st, a.cp, a.sp, s32, maxl, t);
  const int top = maxl > 1 ? 9 : 4;
  for (int c = 2; c <= top; ++c)
    for (int r = 2; r <= top; ++r) trafo(r, c) = t[r][c];
  if (maxl > 1)
    for (int k = 10; k <= 16; ++k) trafo(k, k) = 1.0;
}

void scale_diatomic_frame(int ld, double* d, double ksig, double kpi, double kdel, int maxl,
                          std::optional<double> ksigpi, std::optional<double> kpidel) {
  auto both = [&](int i, int j, double f) {
    d[(i - 1) + ld * (j - 1)] *= f;
    if (i != j) d[(j - 1) + ld * (i - 1)] *= f;
  };
  both(1, 1, ksig);
  if (maxl >= 1) {
    both(1, 4, ksig), both(4, 4, ksig);
    both(2, 2, kpi), both(3, 3, kpi);
    if (ksigpi) both(1, 2, *ksigpi), both(1, 3, *ksigpi), both(2, 4, *ksigpi), both(3, 4, *ksigpi);
  }
  if (maxl >= 2) {
    both(1, 6, ksig), both(4, 6, ksig), both(6, 6, ksig);
    both(3, 8, kpi), both(2, 9, kpi), both(8, 8, kpi), both(9, 9, kpi);
    both(5, 5, kdel), both(7, 7, kdel);
    if (ksigpi)
      for (auto [i, j] : {std::pair{1, 8}, {1, 9}, {2, 6}, {3, 6}, {4, 8}, {4, 9}, {6, 8}, {6, 9}}) both(i, j, *ksigpi);
    if (kpidel)
      for (auto [i, j] : {std::pair{2, 5}, {2, 7}, {3, 5}, {3, 7}, {5, 8}, {5, 9}, {7, 8}, {7, 9}}) both(i, j, *kpidel);
  }
}

void diat_trafo(farray<double, 2>& block, const double evec[3], double ksig, double kpi, double kdel, int maxl,
                std::optional<double> ksigpi, std::optional<double> kpidel) {
  if (maxl < 0 || maxl > 3) vorn::stop("diat_trafo: angular momentum out of range");
  farray<double, 2> t;
  lumeno_integral_diat_trafo::harmtr(maxl, evec, t);
  const int n = (maxl + 1) * (maxl + 1);
  double tn[256], b[256], w[256], dm[256];
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) tn[(r - 1) + n * (c - 1)] = t(r, c), b[(r - 1) + n * (c - 1)] = block(r, c);
  if (maxl == 0) {
    dm[0] = b[0];
  } else {
    gemm("T", "N", n, tn, b, w);   // W = T^T B
    gemm("N", "N", n, w, tn, dm);  // D = W T
  }
  scale_diatomic_frame(n, dm, ksig, kpi, kdel, maxl, ksigpi, kpidel);
  if (maxl == 0) {
    b[0] = dm[0];
  } else {
    gemm("N", "N", n, tn, dm, w);  // W = T D
    gemm("N", "T", n, w, tn, b);   // B = W T^T
  }
  block.fill(0.0);
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) block(r, c) = b[(r - 1) + n * (c - 1)];
}

bool eff_equality(double a, double b) { return std::abs(a - b) <= 1e-12; }

void d_harmtr(int maxl, const double evec[3], farray<double, 2>& trafo, farray<double, 3>& dtrafo) {
  vorn::print("We are doing a pair with up to ", maxl);
  if (maxl > 2)
    vorn::stop("ERROR: f function or higher ang. mom. not implemented in harmtr", 1, vorn::stop_stream::err);
  trafo.allocate(9, 9);
  dtrafo.allocate(3, 9, 9);
  trafo(1, 1) = 1.0;
  if (maxl == 0) return;
  const frame_angles a = angles(evec);
  // Rows and columns of the 16-slot rotation behind this routine's own order: p rows y, z, x with
  // frame columns e_phi, e, e_theta; d rows z2, xz, yz, x2-y2, xy with frame columns z'^2, x'z',
  // y'z', x'^2-y'^2, x'y'.
  constexpr int rows[10] = {0, 1, 3, 4, 2, 6, 8, 9, 5, 7};
  constexpr int cols[10] = {0, 1, 2, 4, 3, 6, 8, 9, 5, 7};
  double t[10][10];
  dual dth[10][10], dph[10][10];
  rotation<double>(a.ct, a.st, a.cp, a.sp, s32, maxl, t);
  rotation<dual>(dual(a.ct, -a.st), dual(a.st, a.ct), dual(a.cp), dual(a.sp), s32, maxl, dth);
  rotation<dual>(dual(a.ct), dual(a.st), dual(a.cp, -a.sp), dual(a.sp, a.cp), s32, maxl, dph);
  const double x = evec[0], y = evec[1], z = evec[2];
  const double rho2 = x * x + y * y;
  // d phi/dx, d phi/dy, d theta/dz; the azimuth has no derivative on the z axis.
  const double dphi_dx = rho2 > 0.0 ? -y / rho2 : 0.0;
  const double dphi_dy = rho2 > 0.0 ? x / rho2 : 0.0;
  const double dth_dz = std::abs(z) < 1.0 ? -1.0 / std::sqrt(1.0 - z * z) : 0.0;
  const int top = maxl > 1 ? 9 : 4;
  for (int c = 2; c <= top; ++c)
    for (int r = 2; r <= top; ++r) {
      if ((r <= 4) != (c <= 4)) continue;
      trafo(r, c) = t[rows[r]][cols[c]];
      dtrafo(1, r, c) = dph[rows[r]][cols[c]].d * dphi_dx;
      dtrafo(2, r, c) = dph[rows[r]][cols[c]].d * dphi_dy;
      dtrafo(3, r, c) = dth[rows[r]][cols[c]].d * dth_dz;
    }
}

}  // namespace lumeno_integral_diat_trafo

namespace vorn {

void relvec(int i, int j, double r, double evec[3]) {
  const double vec[3] = {bascom::xyz(1, j) - bascom::xyz(1, i), bascom::xyz(2, j) - bascom::xyz(2, i),
                         bascom::xyz(3, j) - bascom::xyz(3, i)};
  lumeno_integral_diat_trafo::relvec(vec, r, evec);
}

bool equal(double a, double b) { return lumeno_integral_diat_trafo::eff_equality(a, b); }

void harmtr(int nsh, const double evec[3], farray<double, 2>& trafo) {
  using namespace lumeno_integral_diat_trafo;
  trafo.allocate(9, 9);
  trafo(1, 1) = 1.0;
  if (nsh <= 1) return;
  const frame_angles a = angles(evec);
  constexpr double s32_single = double(0.8660254f);  // sqrt(3)/2 held in single precision
  const int maxl = nsh >= 3 ? 2 : 1;
  double t[10][10];
  rotation<double>(a.ct, a.st, a.cp, a.sp, s32_single, maxl, t);
  // p rows x, y, z with frame columns e, e_theta, e_phi; d rows z2, xz, yz, x2-y2, xy with frame
  // columns z'^2, x'z', y'z', x'^2-y'^2, x'y'.
  constexpr int rows[10] = {0, 1, 2, 3, 4, 6, 8, 9, 5, 7};
  constexpr int cols[10] = {0, 1, 4, 3, 2, 6, 8, 9, 5, 7};
  const int top = maxl > 1 ? 9 : 4;
  for (int c = 2; c <= top; ++c)
    for (int r = 2; r <= top; ++r)
      if ((r <= 4) == (c <= 4)) trafo(r, c) = t[rows[r]][cols[c]];
}

}  // namespace vorn
