// 3 x 3 determinant, cross product, inverse and symmetric eigenproblem.
#include "dispersion/io_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zavo_io_math {

namespace {

using vec3 = std::array<double, 3>;

constexpr double tiny = 2.220446049250313e-16;  // 2^-52
constexpr double third_pi = 1.0471975511965976;
constexpr double two_thirds_pi = 2.0943951023931953;

// Eigenvalues (ascending) of the symmetric matrix with diagonal d11, d22, d33 and off-diagonal
// a12, a13, a23: with B = A - m I, m = tr(A)/3, p = sqrt(tr(B^2)/6) and r = det(B)/(2 p^3),
// the eigenvalues are m + 2 p cos(phi + 2 pi k / 3), phi = acos(r)/3.
vec3 symmetric_eigenvalues(double a11, double a12, double a13, double a22, double a23, double a33) {
  const double m = (a11 + a22 + a33) / 3.0;
  const double b11 = a11 - m, b22 = a22 - m, b33 = a33 - m;
  const double p2 = (b11 * b11 + b22 * b22 + b33 * b33 + 2.0 * (a12 * a12 + a13 * a13 + a23 * a23)) / 6.0;
  // A multiple of the unit matrix (B = 0) has the triple eigenvalue m; r below would be 0/0.
  if (!(p2 > 0.0)) return {m, m, m};
  const double p = std::sqrt(p2);
  const double detb = b11 * (b22 * b33 - a23 * a23) - a12 * (a12 * b33 - a13 * a23) + a13 * (a12 * a23 - b22 * a13);
  const double r = detb / (p2 * p) * 0.5;
  double phi;
  if (r <= -1.0) {
    phi = third_pi;
  } else if (r >= 1.0) {
    phi = 0.0;
  } else {
    phi = std::acos(r) / 3.0;
  }
  vec3 e;
  e[2] = m + 2.0 * p * std::cos(phi);
  e[0] = m + 2.0 * p * std::cos(phi + two_thirds_pi);
  e[1] = 3.0 * m - e[0] - e[2];
  return e;
}

vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 scaled(const vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
vec3 combine(double c1, const vec3& a, double c2, const vec3& b) {
  return {c1 * a[0] + c2 * b[0], c1 * a[1] + c2 * b[1], c1 * a[2] + c2 * b[2]};
}

}  // namespace

double matdet_3x3(const vorn::farray<double, 2>& a) {
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) + a(1, 2) * (a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3)) +
         a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

vorn::farray<double, 1> crossprod(const vorn::farray<double, 1>& a, const vorn::farray<double, 1>& b) {
  vorn::farray<double, 1> c(3);
  c(1) = a(2) * b(3) - a(3) * b(2);
  c(2) = a(3) * b(1) - a(1) * b(3);
  c(3) = a(1) * b(2) - a(2) * b(1);
  return c;
}

vorn::farray<double, 2> matinv_3x3(const vorn::farray<double, 2>& a) {
  // Cofactors C(r, c); inverse(r, c) = C(c, r) / det.
  vorn::farray<double, 2> cof(3, 3);
  cof(1, 1) = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
  cof(1, 2) = a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3);
  cof(1, 3) = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
  cof(2, 1) = a(1, 3) * a(3, 2) - a(1, 2) * a(3, 3);
  cof(2, 2) = a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1);
  cof(2, 3) = a(1, 2) * a(3, 1) - a(1, 1) * a(3, 2);
  cof(3, 1) = a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2);
  cof(3, 2) = a(1, 3) * a(2, 1) - a(1, 1) * a(2, 3);
  cof(3, 3) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  const double det = a(1, 1) * cof(1, 1) + a(1, 2) * cof(1, 2) + a(1, 3) * cof(1, 3);
  const double inv_det = 1.0 / det;
  vorn::farray<double, 2> inv(3, 3);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) inv(r, c) = cof(c, r) * inv_det;
  return inv;
}

void eigval_3x3(const vorn::farray<double, 2>& a, vorn::farray<double, 1>& e) {
  const vec3 ev = symmetric_eigenvalues(a(1, 1), a(1, 2), a(1, 3), a(2, 2), a(2, 3), a(3, 3));
  for (int k = 1; k <= 3; ++k) e(k) = ev[k - 1];
}

void eigvec_3x3(vorn::farray<double, 2>& a, vorn::farray<double, 1>& e, vorn::farray<double, 2>& v) {
  const double s = std::max({std::abs(a(1, 1)), std::abs(a(1, 2)), std::abs(a(1, 3)), std::abs(a(2, 2)),
                             std::abs(a(2, 3)), std::abs(a(3, 3))});
  if (s < tiny) {
    for (int r = 1; r <= 3; ++r) {
      e(r) = 0.0;
      for (int c = 1; c <= 3; ++c) v(r, c) = r == c ? 1.0 : 0.0;
    }
    return;
  }
  a(1, 1) /= s;
  a(1, 2) /= s;
  a(1, 3) /= s;
  a(2, 2) /= s;
  a(2, 3) /= s;
  a(3, 3) /= s;
  const double m11 = a(1, 1), m12 = a(1, 2), m13 = a(1, 3), m22 = a(2, 2), m23 = a(2, 3), m33 = a(3, 3);
  const vec3 lam = symmetric_eigenvalues(m11, m12, m13, m22, m23, m33);
  auto apply = [&](const vec3& x) -> vec3 {
    return {m11 * x[0] + m12 * x[1] + m13 * x[2], m12 * x[0] + m22 * x[1] + m23 * x[2],
            m13 * x[0] + m23 * x[1] + m33 * x[2]};
  };

  // A multiple of the unit matrix: every vector is an eigenvector.
  if (lam[0] == lam[2]) {
    for (int r = 1; r <= 3; ++r) {
      e(r) = lam[r - 1] * s;
      for (int c = 1; c <= 3; ++c) v(r, c) = r == c ? 1.0 : 0.0;
    }
    return;
  }
  // The first eigenvector is that of the eigenvalue farther from its neighbour (a simple one, also
  // when the other two coincide): the largest cross product of two rows of M - lambda I. The
  // second lies in the plane perpendicular to it, the third completes the set.
  const bool lowest_first = lam[1] - lam[0] >= lam[2] - lam[1];
  const double l1 = lowest_first ? lam[0] : lam[2];
  const vec3 r1{m11 - l1, m12, m13}, r2{m12, m22 - l1, m23}, r3{m13, m23, m33 - l1};
  const vec3 c12 = cross(r1, r2), c13 = cross(r1, r3), c23 = cross(r2, r3);
  const double n12 = dot(c12, c12), n13 = dot(c13, c13), n23 = dot(c23, c23);
  vec3 z1;
  double n1;
  if (n23 > n12) {
    z1 = c23, n1 = n23;
  } else if (n12 >= n13) {
    z1 = c12, n1 = n12;
  } else {
    z1 = c13, n1 = n13;
  }
  z1 = scaled(z1, std::sqrt(1.0 / n1));

  // Orthonormal pair (u, w) perpendicular to z1; the second eigenvector lies in their plane.
  vec3 u;
  if (std::abs(z1[0]) > std::abs(z1[1])) {
    u = scaled(vec3{-z1[2], 0.0, z1[0]}, 1.0 / std::sqrt(z1[0] * z1[0] + z1[2] * z1[2]));
  } else {
    u = scaled(vec3{0.0, z1[2], -z1[1]}, 1.0 / std::sqrt(z1[1] * z1[1] + z1[2] * z1[2]));
  }
  const vec3 w = cross(z1, u);
  const vec3 mu = apply(u), mw = apply(w);
  const double p00 = dot(u, mu) - lam[1], p01 = dot(u, mw), p11 = dot(w, mw) - lam[1];

  vec3 z2 = u;
  bool z2_is_u = true;
  if (std::abs(p00) >= std::abs(p11)) {
    if (std::max(std::abs(p00), std::abs(p01)) > tiny) {
      z2_is_u = false;
      if (std::abs(p00) >= std::abs(p01)) {
        const double t = p01 / p00, c = 1.0 / std::sqrt(1.0 + t * t);
        z2 = combine(t * c, u, -c, w);
      } else {
        const double t = p00 / p01, c = 1.0 / std::sqrt(1.0 + t * t);
        z2 = combine(c, u, -(t * c), w);
      }
    }
  } else if (std::max(std::abs(p11), std::abs(p01)) > tiny) {
    z2_is_u = false;
    if (std::abs(p11) >= std::abs(p01)) {
      const double t = p01 / p11, c = 1.0 / std::sqrt(1.0 + t * t);
      z2 = combine(c, u, -(t * c), w);
    } else {
      const double t = p11 / p01, c = 1.0 / std::sqrt(1.0 + t * t);
      z2 = combine(t * c, u, -c, w);
    }
  }
  const vec3 z3 = z2_is_u ? w : cross(z1, z2);

  // Work space left as the routine leaves it: M w in the third column.
  a(1, 3) = mw[0];
  a(2, 3) = mw[1];
  a(3, 3) = mw[2];
  const vec3& lowest = lowest_first ? z1 : z3;
  const vec3& highest = lowest_first ? z3 : z1;
  for (int k = 1; k <= 3; ++k) {
    e(k) = lam[k - 1] * s;
    v(k, 1) = lowest[k - 1];
    v(k, 2) = z2[k - 1];
    v(k, 3) = highest[k - 1];
  }
}

}  // namespace zavo_io_math
