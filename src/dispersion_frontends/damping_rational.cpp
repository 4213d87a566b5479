// Rational damping of the two-body dispersion and zero damping of the three-body term.
#include "dispersion_frontends/damping_rational.hpp"

#include <cmath>

#include "dispersion/damping_atm.hpp"

namespace ondal_damping_rational {

using vorn::farray;
using zavo_io_structure::structure_type;

namespace {

// Adds damped two- and three-body dispersion energies to the caller's arrays, per atom or per atom
// pair. Both two-body methods hand a callback to one shared pair loop, which picks the pairs and
// forms their damping radii, so they see the same pairs and the same formula. The per-atom
// three-body term is delegated to the shared kernel, while the pairwise one runs its own triple
// loop here. Outputs are accumulated, so the caller clears them beforehand.
constexpr double tiny = 2.220446049250313e-16;  // 2^-52

// q = 3 r4r2(sj) r4r2(si), the C8/C6 ratio of the pair.
double pair_ratio(const farray<double, 1>& r4r2, int si, int sj) { return 3.0 * (r4r2(sj) * r4r2(si)); }

// Visits every pair j <= i and translation with 2^-52 <= r^2 <= cutoff^2, the pair quantities
// formed once per pair: visit(i, j, v, r2, q, r0^6, r0^8, c).
template <class Visit>
void for_each_pair(const rational_damping_param& p, const structure_type& mol, const farray<double, 2>& trans,
                   double cutoff, const farray<double, 1>& r4r2, const farray<double, 2>& c6, Visit&& visit) {
  // Distances are compared as squares, which avoids a square root per translation.
  const double cutoff2 = cutoff * cutoff;
  const int nt = static_cast<int>(trans.extent(2));
  for (int i = 1; i <= mol.atom_count; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j <= i; ++j) {
      const int sj = mol.species_index(j);
      const double q = pair_ratio(r4r2, si, sj);
      // The radius depends on the species only, so it is formed outside the translation loop. With
      // a1 = 0.4, a2 = 5 and q = 9 it is 0.4 * 3 + 5 = 6.2 Bohr.
      const double r0 = p.a1 * std::sqrt(q) + p.a2;
      const double r02 = r0 * r0;
      const double r06 = r02 * r02 * r02;
      const double r04 = r02 * r02;
      const double r08 = r04 * r04;
      // The smaller index comes first because only this half of c6 is guaranteed to be read and
      // filled.
      const double c = c6(j, i);
      for (int k = 1; k <= nt; ++k) {
        const double v[3] = {mol.xyz(1, i) - mol.xyz(1, j) - trans(1, k), mol.xyz(2, i) - mol.xyz(2, j) - trans(2, k),
                             mol.xyz(3, i) - mol.xyz(3, j) - trans(3, k)};
        const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // The lower bound drops an atom paired with itself at the zero translation, while its
        // periodic images stay in the sum.
        if (r2 > cutoff2 || r2 < tiny) continue;
        visit(i, j, v, r2, q, r06, r08, c);
      }
    }
  }
}

}  // namespace

double triple_scale(int i, int j, int k) { return ondal_damping_atm::triple_scale(i, j, k); }

void rational_damping_param::get_dispersion2(const structure_type& mol, const farray<double, 2>& trans, double cutoff,
                                             const farray<double, 1>& r4r2, const farray<double, 2>& c6,
                                             const farray<double, 2>* dc6dcn, const farray<double, 2>* dc6dq,
                                             farray<double, 1>& energy, farray<double, 1>* dEdcn,
                                             farray<double, 1>* dEdq, farray<double, 2>* gradient,
                                             farray<double, 2>* sigma) const {
  // Both scales must vanish for the early exit; s8 = 0 alone still leaves the C6 term. The outputs
  // keep what they held.
  if (std::abs(s6) < tiny && std::abs(s8) < tiny) return;
  const bool derivatives = dc6dcn && dc6dq && dEdcn && dEdq && gradient && sigma;
  for_each_pair(*this, mol, trans, cutoff, r4r2, c6,
                [&](int i, int j, const double* v, double r2, double q, double r06, double r08, double c) {
                  const double r4 = r2 * r2;
                  const double r6 = r2 * r4;
                  const double r8 = r4 * r4;
                  const double t6 = 1.0 / (r6 + r06);
                  const double t8 = 1.0 / (r8 + r08);
                  // d = s6 / (r^6 + r0^6) + s8 q / (r^8 + r0^8), E = -c d, half to each atom
                  const double d = s6 * t6 + s8 * q * t8;
                  // Each atom of the pair gets half of -c d. For i = j only one half is added,
                  // since the other half belongs to the image atom.
                  const double e = -0.5 * c * d;
                  energy(i) += e;
                  if (i != j) energy(j) += e;
                  if (!derivatives) return;
                  // G = dE/dv = c (6 s6 r^4 t6^2 + 8 s8 q r^6 t8^2) v
                  const double dd = c * (6.0 * s6 * r4 * t6 * t6 + 8.0 * s8 * q * r6 * t8 * t8);
                  // v points from the image of j to i, so g is the gradient on atom i and -g the
                  // one on atom j.
                  const double g[3] = {dd * v[0], dd * v[1], dd * v[2]};
                  (*dEdcn)(i) -= (*dc6dcn)(i, j) * d;
                  (*dEdq)(i) -= (*dc6dq)(i, j) * d;
                  // sigma += 0.5 v G for each atom of the pair: once for an atom with its own image
                  const double share = i != j ? 1.0 : 0.5;
                  // g is parallel to v, so each contribution to sigma is symmetric.
                  for (int a = 1; a <= 3; ++a)
                    for (int b = 1; b <= 3; ++b) (*sigma)(a, b) += share * v[a - 1] * g[b - 1];
                  // An atom and its own image move together, so their distance gives no position
                  // gradient, and the j updates would count the same atom twice.
                  if (i == j) return;
                  (*dEdcn)(j) -= (*dc6dcn)(j, i) * d;
                  (*dEdq)(j) -= (*dc6dq)(j, i) * d;
                  for (int a = 1; a <= 3; ++a) {
                    (*gradient)(a, i) += g[a - 1];
                    (*gradient)(a, j) -= g[a - 1];
                  }
                });
}

// Starting from a cleared matrix, row i sums to the two-body energy that get_dispersion2 gives
// atom i, because both add the same e for each pair containing i.
void rational_damping_param::get_pairwise_dispersion2(const structure_type& mol, const farray<double, 2>& trans,
                                                      double cutoff, const farray<double, 1>& r4r2,
                                                      const farray<double, 2>& c6, farray<double, 2>& energy) const {
  if (std::abs(s6) < tiny && std::abs(s8) < tiny) return;
  for_each_pair(*this, mol, trans, cutoff, r4r2, c6,
                [&](int i, int j, const double*, double r2, double q, double r06, double r08, double c) {
                  const double r4 = r2 * r2;
                  const double e = -0.5 * c * (s6 / (r2 * r4 + r06) + s8 * q / (r4 * r4 + r08));
                  energy(j, i) += e;
                  // A diagonal entry is written once, matching the single half share in the
                  // per-atom version.
                  if (i != j) energy(i, j) += e;
                });
}

void rational_damping_param::get_dispersion3(const structure_type& mol, const farray<double, 2>& trans, double cutoff,
                                             const farray<double, 1>& r4r2, const farray<double, 2>& c6,
                                             const farray<double, 2>* dc6dcn, const farray<double, 2>* dc6dq,
                                             farray<double, 1>& energy, farray<double, 1>* dEdcn,
                                             farray<double, 1>* dEdq, farray<double, 2>* gradient,
                                             farray<double, 2>* sigma) const {
  // Only s9, a1, a2 and alp enter this term; s6 and s8 have no influence on it.
  ondal_damping_atm::get_atm_dispersion(mol, trans, cutoff, s9, a1, a2, alp, r4r2, c6, dc6dcn, dc6dq, energy, dEdcn,
                                        dEdq, gradient, sigma);
}

void rational_damping_param::get_pairwise_dispersion3(const structure_type& mol, const farray<double, 2>& trans,
                                                      double cutoff, const farray<double, 1>& r4r2,
                                                      const farray<double, 2>& c6, farray<double, 2>& energy) const {
  if (std::abs(s9) < tiny) return;
  const double cutoff2 = cutoff * cutoff;
  const int nt = static_cast<int>(trans.extent(2));
  // The lower bound also keeps zero side lengths out of the divisions by r3 and r5 below.
  auto accepted = [&](double r2) { return r2 >= tiny && r2 <= cutoff2; };
  // This is the same radius formula as in the pair loop, so two- and three-body damping share a1
  // and a2.
  auto r0pair = [&](int si, int sj) { return a1 * std::sqrt(3.0 * r4r2(si) * r4r2(sj)) + a2; };
  for (int i = 1; i <= mol.atom_count; ++i) {
    const int si = mol.species_index(i);
    for (int j = 1; j <= i; ++j) {
      const int sj = mol.species_index(j);
      // Atom i stays in the home cell while j and k run over their images independently, so the
      // work grows with the square of the number of translations.
      for (int jt = 1; jt <= nt; ++jt) {
        double vij[3];
        for (int c = 0; c < 3; ++c) vij[c] = mol.xyz(c + 1, j) + trans(c + 1, jt) - mol.xyz(c + 1, i);
        const double a = vij[0] * vij[0] + vij[1] * vij[1] + vij[2] * vij[2];
        // A side i-j that is too long rules out every k, so the inner loops are skipped at once.
        if (!accepted(a)) continue;
        for (int k = 1; k <= j; ++k) {
          const int sk = mol.species_index(k);
          // C9 = -s9 sqrt(|C6ij C6ik C6jk|); a vanishing C6 makes the triple add nothing
          const double c9 = -s9 * std::sqrt(std::abs(c6(j, i) * c6(k, i) * c6(k, j)));
          // Repeated indices reach the same triangle several times through different choices of
          // home atom and image order: six times for i = j = k, twice when two agree. The weight
          // cancels this.
          const double w = triple_scale(i, j, k);
          const double r0 = r0pair(si, sj) * r0pair(si, sk) * r0pair(sj, sk);
          for (int kt = 1; kt <= nt; ++kt) {
            double vik[3], vjk[3];
            for (int c = 0; c < 3; ++c) vik[c] = mol.xyz(c + 1, k) + trans(c + 1, kt) - mol.xyz(c + 1, i);
            const double b = vik[0] * vik[0] + vik[1] * vik[1] + vik[2] * vik[2];
            if (!accepted(b)) continue;
            // This equals vik - vij, the side from the image of j to the image of k.
            for (int c = 0; c < 3; ++c)
              vjk[c] = mol.xyz(c + 1, k) - mol.xyz(c + 1, j) - trans(c + 1, jt) + trans(c + 1, kt);
            const double cc = vjk[0] * vjk[0] + vjk[1] * vjk[1] + vjk[2] * vjk[2];
            if (!accepted(cc) || c9 == 0.0) continue;
            const double abc = a * b * cc;
            // r1 is the product of the three side lengths, r3 its cube and r5 its fifth power. An
            // equilateral triangle of side 2 has a = b = cc = 4, abc = 64, r1 = 8, r3 = 512 and r5
            // = 32768.
            const double r1 = std::sqrt(abc);
            const double r3 = r1 * abc;
            const double r5 = abc * r3;
            // f = 1 / (1 + 6 (r0 / r)^(alp/3)); ang = (3 cos cos cos + 1) / r^9
            const double x = std::pow(r0 / r1, alp / 3.0);
            // For positive alp the factor tends to 1 for large triangles and to 0 for small ones;
            // at r1 = r0 it is 1/7.
            const double fdmp = 1.0 / (1.0 + 6.0 * x);
            // The side-2 triangle gives 0.375 * 64 / 32768 + 1 / 512 = 1.375 / 512, about 0.00269.
            const double ang = 0.375 * (a - b + cc) * (a + b - cc) * (-a + b + cc) / r5 + 1.0 / r3;
            // c9 already carries a minus sign, so with positive s9 a compact triangle gives a
            // positive energy.
            const double e = -c9 * fdmp * ang * w / 6.0;
            // The six additions restore the whole triple energy. With equal indices several land
            // on one entry, and for i = j = k all six fall on the diagonal.
            energy(i, j) += e;
            energy(j, i) += e;
            energy(i, k) += e;
            energy(k, i) += e;
            energy(j, k) += e;
            energy(k, j) += e;
          }
        }
      }
    }
  }
}

}  // namespace ondal_damping_rational
