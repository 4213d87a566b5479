// Three-body dispersion energy of the triple-dipole (ATM) form, J. Chem. Phys. 11, 299 (1943) and
// Proc. Phys.-Math. Soc. Japan 17, 629 (1943), with zero damping.
#include "dispersion/damping_atm.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

namespace ondal_damping_atm {

namespace {
constexpr double tiny = 2.220446049250313e-16;  // 2^-52

// The energy alone of a molecule without lattice images: only triples of three distinct atoms
// i > j > k count (a repeated atom is at distance zero), each with weight 1, and whatever depends on
// one pair alone is taken once per pair: the squared distance, sqrt|C6| and its factor
// (r0 / r)^(alp/3) of the damping (the triple's (r0 / r)^(alp/3) is the product of its three
// pairs'). Each atom a keeps the pairs with its partners b < a within the cutoff, in ascending b, so
// the triples of i and j > k are the common partners k of the rows of i and j, found by one merge.
void atm_energy_molecule(const zavo_io_structure::structure_type& mol, double cutoff2, double s9, double a1,
                         double a2, double alp, const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                         vorn::farray<double, 1>& energy) {
  const int nat = mol.atom_count;
  struct pair_terms {
    int b = 0;
    double r2 = 0.0, r = 0.0, sc6 = 0.0, damp = 0.0;
  };
  std::vector<pair_terms> pairs;
  std::vector<std::size_t> row(static_cast<std::size_t>(nat) + 2, 0);  // row a: pairs[row[a] .. row[a + 1])
  for (int a = 1; a <= nat; ++a) {
    row[static_cast<std::size_t>(a)] = pairs.size();
    const int za = mol.species_index(a);
    for (int b = 1; b < a; ++b) {
      double v[3];
      for (int c = 0; c < 3; ++c) v[c] = mol.xyz(c + 1, b) - mol.xyz(c + 1, a);
      pair_terms t;
      t.b = b;
      t.r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      if (t.r2 > cutoff2 || t.r2 < tiny) continue;
      t.r = std::sqrt(t.r2);
      t.sc6 = std::sqrt(std::abs(c6(b, a)));
      const double r0 = a1 * std::sqrt(3.0 * r4r2(za) * r4r2(mol.species_index(b))) + a2;
      t.damp = std::pow(r0 / t.r, alp / 3.0);
      pairs.push_back(t);
    }
  }
  row[static_cast<std::size_t>(nat) + 1] = pairs.size();
  auto first = [&](int a) { return pairs.data() + row[static_cast<std::size_t>(a)]; };
  for (int i = 3; i <= nat; ++i) {
    const pair_terms *ri = first(i), *ri_end = first(i + 1);
    double ei = 0.0;
    for (const pair_terms* ij = ri; ij != ri_end; ++ij) {
      const int j = ij->b;
      if (ij->sc6 == 0.0) continue;
      const pair_terms *jk = first(j), *jk_end = first(j + 1);
      double ej = 0.0;
      for (const pair_terms* ik = ri; ik != ij && jk != jk_end;) {
        if (ik->b < jk->b) {
          ++ik;
          continue;
        }
        if (jk->b < ik->b) {
          ++jk;
          continue;
        }
        // C9 = -s9 sqrt|C6ij C6ik C6jk|; a vanishing C6 adds nothing
        const double c9 = -s9 * (ij->sc6 * ik->sc6 * jk->sc6);
        if (c9 != 0.0) {
          const double r2 = ij->r2 * ik->r2 * jk->r2;
          const double r1 = ij->r * ik->r * jk->r;
          const double r5 = r2 * r2 * r1;
          // zero damping f = 1 / (1 + 6 (r0 / r)^(alp/3)) times the angular factor
          // 3 cos(a) cos(b) cos(c) / r^9 + 1 / r^9 in squared distances, over one division
          const double x = 0.375 * (ij->r2 + jk->r2 - ik->r2) * (ij->r2 - jk->r2 + ik->r2) *
                               (-ij->r2 + jk->r2 + ik->r2) +
                           r2;
          const double dE = c9 * x / (r5 * (1.0 + 6.0 * (ij->damp * ik->damp * jk->damp)));
          ei -= dE / 3.0;
          ej -= dE / 3.0;
          energy(ik->b) -= dE / 3.0;
        }
        ++ik, ++jk;
      }
      energy(j) += ej;
    }
    energy(i) += ei;
  }
}

bool only_home_cell(const vorn::farray<double, 2>& trans) {
  return trans.extent(2) == 1 && trans(1, 1) == 0.0 && trans(2, 1) == 0.0 && trans(3, 1) == 0.0;
}
}  // namespace

double triple_scale(int i, int j, int k) {
  if (i == j) return i == k ? 1.0 / 6.0 : 0.5;
  return (i == k || j == k) ? 0.5 : 1.0;
}

void get_atm_dispersion(const zavo_io_structure::structure_type& mol, const vorn::farray<double, 2>& trans,
                        double cutoff, double s9, double a1, double a2, double alp,
                        const vorn::farray<double, 1>& r4r2, const vorn::farray<double, 2>& c6,
                        const vorn::farray<double, 2>* dc6dcn, const vorn::farray<double, 2>* dc6dq,
                        vorn::farray<double, 1>& energy, vorn::farray<double, 1>* dEdcn, vorn::farray<double, 1>* dEdq,
                        vorn::farray<double, 2>* gradient, vorn::farray<double, 2>* sigma) {
  if (std::abs(s9) < tiny) return;
  const bool derivatives = dc6dcn && dc6dq && dEdcn && dEdq && gradient && sigma;
  const double cutoff2 = cutoff * cutoff;
  const int nat = mol.atom_count, ntrans = static_cast<int>(trans.extent(2));
  if (!derivatives && only_home_cell(trans)) return atm_energy_molecule(mol, cutoff2, s9, a1, a2, alp, r4r2, c6, energy);
  auto r0pair = [&](int zi, int zj) { return a1 * std::sqrt(3.0 * r4r2(zi) * r4r2(zj)) + a2; };

  for (int i = 1; i <= nat; ++i) {
    const int zi = mol.species_index(i);
    for (int j = 1; j <= i; ++j) {
      const int zj = mol.species_index(j);
      for (int tj = 1; tj <= ntrans; ++tj) {
        double vij[3];
        for (int c = 0; c < 3; ++c) vij[c] = mol.xyz(c + 1, j) + trans(c + 1, tj) - mol.xyz(c + 1, i);
        const double r2ij = vij[0] * vij[0] + vij[1] * vij[1] + vij[2] * vij[2];
        if (r2ij > cutoff2 || r2ij < tiny) continue;
        for (int k = 1; k <= j; ++k) {
          const int zk = mol.species_index(k);
          for (int tk = 1; tk <= ntrans; ++tk) {
            double vik[3], vjk[3];
            for (int c = 0; c < 3; ++c) vik[c] = mol.xyz(c + 1, k) + trans(c + 1, tk) - mol.xyz(c + 1, i);
            const double r2ik = vik[0] * vik[0] + vik[1] * vik[1] + vik[2] * vik[2];
            if (r2ik > cutoff2 || r2ik < tiny) continue;
            for (int c = 0; c < 3; ++c)
              vjk[c] = mol.xyz(c + 1, k) + trans(c + 1, tk) - mol.xyz(c + 1, j) - trans(c + 1, tj);
            const double r2jk = vjk[0] * vjk[0] + vjk[1] * vjk[1] + vjk[2] * vjk[2];
            if (r2jk > cutoff2 || r2jk < tiny) continue;

            const double c6ij = c6(j, i), c6ik = c6(k, i), c6jk = c6(k, j);
            // C9 = -s9 sqrt(|C6ij C6ik C6jk|)
            const double c9 = -s9 * std::sqrt(std::abs(c6ij * c6ik * c6jk));
            // a triple with a vanishing C6 (an element without references) adds nothing, and its
            // C6 derivatives would divide by zero
            if (c9 == 0.0) continue;
            const double triple = triple_scale(i, j, k);
            const double r0 = r0pair(zi, zj) * r0pair(zi, zk) * r0pair(zj, zk);
            const double r2 = r2ij * r2ik * r2jk;
            const double r1 = std::sqrt(r2);
            const double r3 = r2 * r1;
            const double r5 = r2 * r3;
            // zero damping f = 1 / (1 + 6 (r0 / r)^(alp/3)), r = (rij rik rjk)
            const double t = std::pow(r0 / r1, alp / 3.0);
            const double fdmp = 1.0 / (1.0 + 6.0 * t);
            // angular factor 3 cos(a) cos(b) cos(c) / r^9 + 1 / r^9 in squared distances
            const double ang = 0.375 * (r2ij + r2jk - r2ik) * (r2ij - r2jk + r2ik) * (-r2ij + r2jk + r2ik) / r5 +
                               1.0 / r3;
            const double dE = c9 * triple * fdmp * ang;
            energy(i) -= dE / 3.0;
            energy(j) -= dE / 3.0;
            energy(k) -= dE / 3.0;
            if (!derivatives) continue;

            const double dfdmp = -2.0 * alp * t * fdmp * fdmp;
            // d ang / d r2xy = -0.375 P(r2xy; other two) / r5,
            // P(x; y, z) = x^3 + x^2 (y + z) + x (3y^2 + 3z^2 + 2yz) - 5 (y + z)(z - y)^2
            auto big_p = [](double x, double y, double z) {
              return x * x * x + x * x * (y + z) + x * (3.0 * y * y + 3.0 * z * z + 2.0 * y * z) -
                     5.0 * (y + z) * (z - y) * (z - y);
            };
            const double dang_ij = -0.375 * big_p(r2ij, r2ik, r2jk) / r5;
            const double dang_ik = -0.375 * big_p(r2ik, r2ij, r2jk) / r5;
            const double dang_jk = -0.375 * big_p(r2jk, r2ij, r2ik) / r5;
            double dgij[3], dgik[3], dgjk[3];
            for (int c = 0; c < 3; ++c) {
              dgij[c] = c9 * (-dang_ij * fdmp + ang * dfdmp) / r2ij * vij[c];
              dgik[c] = c9 * (-dang_ik * fdmp + ang * dfdmp) / r2ik * vik[c];
              dgjk[c] = c9 * (-dang_jk * fdmp + ang * dfdmp) / r2jk * vjk[c];
            }
            for (int c = 1; c <= 3; ++c) {
              (*gradient)(c, i) -= triple * (dgij[c - 1] + dgik[c - 1]);
              (*gradient)(c, j) += triple * (dgij[c - 1] - dgjk[c - 1]);
              (*gradient)(c, k) += triple * (dgik[c - 1] + dgjk[c - 1]);
            }
            for (int a = 1; a <= 3; ++a)
              for (int b = 1; b <= 3; ++b)
                (*sigma)(a, b) += triple * (vij[a - 1] * dgij[b - 1] + vik[a - 1] * dgik[b - 1] +
                                            vjk[a - 1] * dgjk[b - 1]);
            (*dEdcn)(i) -= ((*dc6dcn)(i, j) / c6ij + (*dc6dcn)(i, k) / c6ik) * dE / 2.0;
            (*dEdcn)(j) -= ((*dc6dcn)(j, i) / c6ij + (*dc6dcn)(j, k) / c6jk) * dE / 2.0;
            (*dEdcn)(k) -= ((*dc6dcn)(k, i) / c6ik + (*dc6dcn)(k, j) / c6jk) * dE / 2.0;
            (*dEdq)(i) -= ((*dc6dq)(i, j) / c6ij + (*dc6dq)(i, k) / c6ik) * dE / 2.0;
            (*dEdq)(j) -= ((*dc6dq)(j, i) / c6ij + (*dc6dq)(j, k) / c6jk) * dE / 2.0;
            (*dEdq)(k) -= ((*dc6dq)(k, i) / c6ik + (*dc6dq)(k, j) / c6jk) * dE / 2.0;
          }
        }
      }
    }
  }
}

}  // namespace ondal_damping_atm
