// Anisotropic electrostatics of atomic charges, dipoles and traceless quadrupoles.
#include "hamiltonian/aes_aespot.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/stop.hpp"
#include "driver/bascom.hpp"
#include "driver/packed.hpp"
#include "driver/parcom.hpp"

namespace jov_aespot {

namespace {

using vorn::lin;

// Packed quadrupole position of the Cartesian pair (k, l): xx 1, xy 2, yy 3, xz 4, yz 5, zz 6.
constexpr int idx[3][3] = {{1, 2, 4}, {2, 3, 5}, {4, 5, 6}};
// Second-moment integral component of each packed position.
constexpr int packed_to_integral[6] = {1, 4, 2, 5, 6, 3};

struct vec3 {
  double x[3];
  double operator[](int k) const { return x[k]; }
};

double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

vec3 position(const farray<double, 2>& xyz, int i) { return {{xyz(1, i), xyz(2, i), xyz(3, i)}}; }
vec3 dipole(const farray<double, 2>& dipm, int i) { return {{dipm(1, i), dipm(2, i), dipm(3, i)}}; }
vec3 diff(const vec3& a, const vec3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }

// The full symmetric 3 x 3 quadrupole of atom i.
struct tensor3 {
  double t[3][3];
  // a.T.b
  double sandwich(const vec3& a, const vec3& b) const {
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) s += a[k] * t[k][l] * b[l];
    return s;
  }
  vec3 times(const vec3& a) const {
    vec3 r{};
    for (int k = 0; k < 3; ++k) r.x[k] = t[k][0] * a[0] + t[k][1] * a[1] + t[k][2] * a[2];
    return r;
  }
};

tensor3 quadrupole(const farray<double, 2>& qp, int i) {
  tensor3 q{};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) q.t[k][l] = qp(idx[k][l], i);
  return q;
}

// The norms of the AO pair at packed position ij.
double dipole_norm(const vorn::packed_components& d_at, int ij) {
  return d_at.at(1, ij) * d_at.at(1, ij) + d_at.at(2, ij) * d_at.at(2, ij) + d_at.at(3, ij) * d_at.at(3, ij);
}

// xx^2 + yy^2 + zz^2 + 2 (xy^2 + xz^2 + yz^2), evaluated as 2 (all six squares) - diagonal squares.
double quadrupole_norm(const vorn::packed_components& qint_at, int ij) {
  double all = 0.0;
  for (int c = 1; c <= 6; ++c) all += qint_at.at(c, ij) * qint_at.at(c, ij);
  const double diag = qint_at.at(1, ij) * qint_at.at(1, ij) + qint_at.at(2, ij) * qint_at.at(2, ij) +
                      qint_at.at(3, ij) * qint_at.at(3, ij);
  return 2.0 * all - diag;
}

void append_pair(farray<int, 2>& list, int& count, int i, int j, const char* what) {
  if (count >= list.extent(2)) vorn::stop(std::string("internal error: ") + what + " AO-pair list too short");
  ++count;
  list(1, count) = i;
  list(2, count) = j;
}

// What atom j (charge qj, dipole muj, quadrupole thj) adds to the potentials t at atom i, from the
// kernels g3 and g5 of the pair, d = R_i - R_j; r0 is R_i where the expansion is referred to the
// coordinate origin, else zero.
struct potential_terms {
  double s = 0.0, v[3] = {0.0, 0.0, 0.0}, w[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

void add_potentials(double g3, double g5, const vec3& d, double r2, const vec3& r0, double qj, const vec3& muj,
                    const tensor3& thj, potential_terms& t) {
  const double dmu = dot(d, muj), dtd = thj.sandwich(d, d);
  const double dr = dot(d, r0);
  // vs_i = g3 (-q_j d.R_i - d.mu_j) + g5 ((1/2 q_j R_i.R_i + R_i.mu_j) R^2 - 3 (d.R_i)(d.mu_j)
  //        - d.Theta_j.d - 3/2 q_j (d.R_i)^2)
  t.s += g3 * (-qj * dr - dmu) +
         g5 * ((0.5 * qj * dot(r0, r0) + dot(r0, muj)) * r2 - 3.0 * dr * dmu - dtd - 1.5 * qj * dr * dr);
  // vd_i,k = g3 q_j d_k + g5 (3 (d.mu_j) d_k - R^2 mu_j,k - R^2 q_j R_i,k + 3 q_j (d.R_i) d_k)
  for (int k = 0; k < 3; ++k)
    t.v[k] += g3 * qj * d[k] + g5 * (3.0 * dmu * d[k] - r2 * muj[k] - r2 * qj * r0[k] + 3.0 * qj * dr * d[k]);
  // vq_i,kk = q_j g5 (1/2 R^2 - 3/2 d_k^2); vq_i,kl = -3 q_j g5 d_k d_l
  for (int k = 0; k < 3; ++k) t.w[k] += qj * g5 * (0.5 * r2 - 1.5 * d[k] * d[k]);
  t.w[3] += -3.0 * qj * g5 * d[0] * d[1];
  t.w[4] += -3.0 * qj * g5 * d[0] * d[2];
  t.w[5] += -3.0 * qj * g5 * d[1] * d[2];
}

// Potentials at every atom; with shift the expansion is referred to the coordinate origin. Each
// pair is visited once, from its packed kernels, and acts on both its atoms.
void potentials(bool shift, int n, const farray<double, 2>& xyz, const farray<double, 1>& q,
                const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
                const farray<double, 1>& gab5, farray<double, 1>& vs, farray<double, 2>& vd, farray<double, 2>& vq) {
  vs.fill(0.0);
  vd.fill(0.0);
  vq.fill(0.0);
  const auto add_to = [&](int i, const potential_terms& t) {
    vs(i) += t.s;
    for (int k = 0; k < 3; ++k) vd(k + 1, i) += t.v[k];
    for (int c = 0; c < 6; ++c) vq(c + 1, i) += t.w[c];
  };
  for (int i = 1; i <= n; ++i) {
    const vec3 ri = position(xyz, i), mui = dipole(dipm, i);
    const tensor3 thi = quadrupole(qp, i);
    const vec3 r0i = shift ? ri : vec3{};
    potential_terms ti;
    for (int j = 1; j < i; ++j) {
      const vec3 rj = position(xyz, j);
      const vec3 d = diff(ri, rj), dji = diff(rj, ri);
      const double r2 = dot(d, d);
      const int k = lin(i, j);
      const double g3 = gab3(k), g5 = gab5(k);
      add_potentials(g3, g5, d, r2, r0i, q(j), dipole(dipm, j), quadrupole(qp, j), ti);
      potential_terms tj;
      add_potentials(g3, g5, dji, r2, shift ? rj : vec3{}, q(i), mui, thi, tj);
      add_to(j, tj);
    }
    add_to(i, ti);
  }
}

}  // namespace

void setdqlist(int ndim, int& ndp, int& nqp, double thr, const vorn::packed_components& d_at,
               const vorn::packed_components& qint_at, farray<int, 2>& dlist, farray<int, 2>& qlist) {
  const double b = 0.01 * thr;
  ndp = 0;
  nqp = 0;
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j) {
      if (dipole_norm(d_at, lin(i, j)) > b) append_pair(dlist, ndp, i, j, "dipole");
      if (quadrupole_norm(qint_at, lin(i, j)) > b) append_pair(qlist, nqp, i, j, "quadrupole");
    }
}

void mmomgaberf(int n, const farray<int, 1>& at, const farray<double, 2>& /*xyz*/, double kdmp3, double kdmp5,
                int /*reserved*/, farray<double, 1>& gab3, farray<double, 1>& gab5, farray<double, 1>& gab7,
                farray<double, 1>& gab9) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < j; ++i) {
      const int k = lin(i, j);
      const double r = bascom::rab(k);
      if (r > 200.0) continue;
      const double r0 = parcom::zr3_aesr0(at(i), at(j));
      const double r2 = r * r, r3 = r2 * r, r5 = r3 * r2, r7 = r5 * r2, r9 = r7 * r2;
      // damping 1/2 (1 + erf(k (R - R0))): 1/2 at R0, 1 at long range
      const double f3 = 1.0 - std::erf(-kdmp3 * (r - r0));
      const double g3 = 0.5 * parcom::zr3_glob(parcom::glob::aes_gab3) * f3 / r3;
      const double f5 = 0.5 * (1.0 - std::erf(-kdmp5 * (r - r0)));
      const double g5 = parcom::zr3_glob(parcom::glob::aes_gab5) * f5 / r5;
      const double g7 = parcom::zr3_glob(parcom::glob::aes_gab7) * f5 / r7;
      const double g9 = -0.003 * f5 / r9;
      gab3(k) = g3;
      gab5(k) = g5;
      gab7(k) = g7;
      gab9(k) = g9;
    }
}

void mmompop(int n, int ndim, int nspin, const farray<int, 1>& aoat, const farray<double, 2>& xyz,
             const farray<double, 2>& p, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
             const vorn::packed_components& qint_at, farray<double, 2>& dipm, farray<double, 2>& qp,
             const std::vector<std::array<int, 2>>* pairs) {
  dipm.fill(0.0);
  qp.fill(0.0);
  if (ndim <= 0) return;
  // The total density, packed: the channel itself, or the sum of the alpha and beta channels.
  const auto np = vorn::packed_size(ndim);
  farray<double, 1> sum;
  if (nspin == 2) {
    sum.resize_for_overwrite(np);
    for (int k = 1; k <= np; ++k) sum(k) = p(k, 1) + p(k, 2);
  }
  const double* pt = nspin == 2 ? sum.data() : p.data();
  // Moments of the pair (nu, mu) about atom A at R: dipole R ps - pd, second moment
  // -(pq_kl - R_k pd_l - R_l pd_k + R_k R_l ps). They are linear in ps, pd and pq, so each atom sums
  // those of its pairs first (t: ps, pd 1..3, pq 4..9) and takes its position once.
  // The pairs of one AO mu follow one another: what they give mu's atom is summed in row before
  // it is added to the atom's sums.
  farray<double, 2> t(10, n);
  const double* d0 = d_at.data();
  const double* q0 = qint_at.data();
  const std::int64_t dn = d_at.v.extent(1), qn = qint_at.v.extent(1);  // components side by side
  double row[10] = {};
  int row_mu = 0;
  auto flush = [&] {
    if (row_mu == 0) return;
    double* ta = t.ptr(1, aoat(row_mu));
    for (int c = 0; c < 10; ++c) ta[c] += row[c], row[c] = 0.0;
  };
  auto pair = [&](int mu, int nu, std::int64_t kp) {
    if (mu != row_mu) flush(), row_mu = mu;
    const double pm = pt[kp];  // P(nu, mu), packed in the order of lin
    const double ps = pm * s_at(nu, mu);
    const double* d = d0 + dn * kp;
    const double* q = q0 + qn * kp;
    double* ta = t.ptr(1, aoat(nu));
    ta[0] += ps;
    for (int k = 0; k < 3; ++k) ta[1 + k] += pm * d[k];
    for (int c = 0; c < 6; ++c) ta[4 + c] += pm * q[c];
    if (nu == mu) return;
    row[0] += ps;
    for (int k = 0; k < 3; ++k) row[1 + k] += pm * d[k];
    for (int c = 0; c < 6; ++c) row[4 + c] += pm * q[c];
  };
  if (pairs) {
    for (const auto& [mu, nu] : *pairs) pair(mu, nu, std::int64_t{mu} * (mu - 1) / 2 + nu - 1);
  } else {
    for (int mu = 1; mu <= ndim; ++mu)
      for (int nu = 1; nu <= mu; ++nu) pair(mu, nu, std::int64_t{mu} * (mu - 1) / 2 + nu - 1);
  }
  flush();
  for (int A = 1; A <= n; ++A) {
    const vec3 r = position(xyz, A);
    const double ps = t(1, A), *pd = t.ptr(2, A), *pq = t.ptr(5, A);
    for (int k = 0; k < 3; ++k) dipm(k + 1, A) = r[k] * ps - pd[k];
    for (int l = 0; l < 3; ++l)
      for (int k = 0; k <= l; ++k) {
        const int c = idx[k][l];
        qp(c, A) = -(pq[packed_to_integral[c - 1] - 1] - r[k] * pd[l] - r[l] * pd[k] + r[k] * r[l] * ps);
      }
  }
  // Theta_kl = 3/2 q_kl - 1/2 delta_kl (q_xx + q_yy + q_zz)
  for (int A = 1; A <= n; ++A) {
    const double tr = qp(1, A) + qp(3, A) + qp(6, A);
    for (int c = 1; c <= 6; ++c) qp(c, A) *= 1.5;
    qp(1, A) -= 0.5 * tr;
    qp(3, A) -= 0.5 * tr;
    qp(6, A) -= 0.5 * tr;
  }
}

std::vector<std::array<int, 2>> moment_pairs(int ndim, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
                                             const vorn::packed_components& qint_at) {
  std::vector<std::array<int, 2>> pairs;
  for (int mu = 1; mu <= ndim; ++mu)
    for (int nu = 1; nu <= mu; ++nu) {
      const int k = lin(mu, nu);
      bool nonzero = s_at(nu, mu) != 0.0;
      for (int c = 1; c <= 3 && !nonzero; ++c) nonzero = d_at.at(c, k) != 0.0;
      for (int c = 1; c <= 6 && !nonzero; ++c) nonzero = qint_at.at(c, k) != 0.0;
      if (nonzero) pairs.push_back({mu, nu});
    }
  return pairs;
}

void setvsdq(int n, const farray<int, 1>& /*at*/, const farray<double, 2>& xyz, const farray<double, 1>& q,
             const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
             const farray<double, 1>& gab5, farray<double, 1>& vs, farray<double, 2>& vd, farray<double, 2>& vq) {
  potentials(true, n, xyz, q, dipm, qp, gab3, gab5, vs, vd, vq);
}

void setdvsdq(int n, const farray<int, 1>& /*at*/, const farray<double, 2>& xyz, const farray<double, 1>& q,
              const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
              const farray<double, 1>& gab5, farray<double, 1>& vs, farray<double, 2>& vd, farray<double, 2>& vq) {
  potentials(false, n, xyz, q, dipm, qp, gab3, gab5, vs, vd, vq);
}

void aniso_electro(int n, const farray<int, 1>& /*at*/, const farray<double, 2>& xyz, const farray<double, 1>& q,
                   const farray<double, 2>& dipm, const farray<double, 2>& qp, const farray<double, 1>& gab3,
                   const farray<double, 1>& gab5, const farray<double, 1>& gab7, const farray<double, 1>& gab9,
                   double& e) {
  double e_qd = 0.0, e_qQ = 0.0, e_dd = 0.0, e_dQ = 0.0, e_QQ = 0.0;
  for (int i = 1; i <= n; ++i) {
    const vec3 ri = position(xyz, i), mui = dipole(dipm, i);
    const tensor3 ti = quadrupole(qp, i);
    for (int j = 1; j < i; ++j) {
      const int k = lin(i, j);
      const vec3 r = diff(position(xyz, j), ri);  // R_j - R_i
      const vec3 muj = dipole(dipm, j);
      const tensor3 tj = quadrupole(qp, j);
      const double r2 = dot(r, r);
      const double mui_r = dot(mui, r), muj_r = dot(muj, r);
      const double rtir = ti.sandwich(r, r), rtjr = tj.sandwich(r, r);
      e_qd += gab3(k) * (q(j) * mui_r - q(i) * muj_r);
      e_qQ += gab5(k) * (q(i) * rtjr + q(j) * rtir);
      e_dd += gab5(k) * (r2 * dot(mui, muj) - 3.0 * mui_r * muj_r);
      e_dQ += gab7(k) * (2.0 * r2 * (ti.sandwich(r, muj) - tj.sandwich(r, mui)) - 5.0 * (muj_r * rtir - mui_r * rtjr));
      double tt = 0.0;  // Theta_i : Theta_j
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) tt += ti.t[a][b] * tj.t[a][b];
      e_QQ += gab9(k) * (3.0 * r2 * r2 * tt - 20.0 * r2 * dot(ti.times(r), tj.times(r)) + 35.0 * rtir * rtjr);
    }
  }
  e = e_qd + e_qQ + e_dd + e_dQ + e_QQ / 3.0;
}

void fockelectro(int nspin, int /*reserved*/, int ndim, const farray<int, 1>& aoat, const farray<double, 2>& p,
                 const farray<double, 2>& s_at, const vorn::packed_components& d_at, const vorn::packed_components& qint_at,
                 const farray<double, 1>& vs, const farray<double, 2>& vd, const farray<double, 2>& vq, double& e) {
  double sum = 0.0;
  for (int s = 1; s <= nspin; ++s)
    for (int mu = 1; mu <= ndim; ++mu)
      for (int nu = 1; nu <= ndim; ++nu) {
        const int A = aoat(mu), B = aoat(nu);
        double t = s_at(nu, mu) * (vs(A) + vs(B));
        for (int k = 1; k <= 3; ++k) t += d_at(k, nu, mu) * (vd(k, A) + vd(k, B));
        for (int c = 1; c <= 6; ++c) t += qint_at(c, nu, mu) * (vq(c, A) + vq(c, B));
        sum += p(lin(mu, nu), s) * t;
      }
  e += 0.25 * sum;
}

}  // namespace jov_aespot

namespace vorn {

namespace {

// Number of AO pairs i >= j whose norm exceeds 0.009999999999 thr: slightly below the factor 0.01
// of setdqlist, so that a list sized by the count always has room.
template <class Norm>
int count_pairs(int ndim, double thr, Norm norm) {
  const double b = 0.009999999999 * thr;
  int count = 0;
  for (int i = 1; i <= ndim; ++i)
    for (int j = 1; j <= i; ++j)
      if (norm(i, j) > b) ++count;
  return count;
}

}  // namespace

void count_dpint(int ndim, int& ndp, const vorn::packed_components& d_at, double thr) {
  ndp = count_pairs(ndim, thr, [&](int i, int j) { return jov_aespot::dipole_norm(d_at, lin(i, j)); });
}

void count_qpint(int ndim, int& nqp, const vorn::packed_components& qint_at, double thr) {
  nqp = count_pairs(ndim, thr, [&](int i, int j) { return jov_aespot::quadrupole_norm(qint_at, lin(i, j)); });
}

void addanisotropich1(int /*n*/, const farray<int, 1>& /*at*/, int /*ndim*/, int /*nsh*/, int ns, int ndp, int nqp,
                      const farray<int, 2>& slist, const farray<int, 2>& dlist, const farray<int, 2>& qlist,
                      farray_view<double, 1> h, const farray<double, 2>& s_at, const vorn::packed_components& d_at,
                      const vorn::packed_components& qint_at, const farray<double, 1>& vs, const farray<double, 2>& vd,
                      const farray<double, 2>& vq, const farray<int, 1>& aoat, const farray<int, 1>& /*ao2sh*/) {
  for (int k = 1; k <= ns; ++k) {
    const int i = slist(1, k), j = slist(2, k);
    h(lin(i, j)) += 0.5 * s_at(j, i) * (vs(aoat(i)) + vs(aoat(j)));
  }
  for (int k = 1; k <= ndp; ++k) {
    const int i = dlist(1, k), j = dlist(2, k), ij = lin(i, j);
    double t = 0.0;
    for (int c = 1; c <= 3; ++c) t += (vd(c, aoat(i)) + vd(c, aoat(j))) * d_at.at(c, ij);
    h(ij) += 0.5 * t;
  }
  for (int k = 1; k <= nqp; ++k) {
    const int i = qlist(1, k), j = qlist(2, k), ij = lin(i, j);
    double t = 0.0;
    for (int c = 1; c <= 6; ++c) t += (vq(c, aoat(i)) + vq(c, aoat(j))) * qint_at.at(c, ij);
    h(ij) += 0.5 * t;
  }
}

}  // namespace vorn
