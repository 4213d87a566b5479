// Molecular C6 coefficients and static polarisabilities of the model against published values from
// dipole-oscillator-strength distributions (DOSD), atomic units:
//   H2O 45.29 / 9.642, NH3 89.08 / 14.56, N2 73.39 / 11.74: Mol. Phys. 33, 1155 (1977);
//   CH4 129.6 / 17.27: Mol. Phys. 34, 113 (1977); C6H6 1723 / 67.48: Mol. Phys. 75, 311 (1992)
// (the same figures stand in data/d4_molecular_dosd.tsv, whose CH4, NH3 and H2O rows calibrate two
// scaling constants of the reference polarisabilities; N2 and benzene are independent checks).
//
// Path: the vorn and the eeq reference-charge sets (the quz2 set's smaller bond charges subtract
// more of the hydrogen partners and put NH3 about 30% low); each atom carries the charge of its
// reference whose coordination number lies nearest its own (so its charge factor is close to 1). Molecular C6 = sum over all
// ordered atom pairs (self pairs included) of the atomic C6 from pair weights, the form the SCF uses;
// the polarisability = sum of the atomic static polarisabilities from per-atom weights.
// Tolerance 20%: the reference polarisabilities are a model built from free-atom data, not fitted
// molecular data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dispersion/model.hpp"
#include "dispersion/ncoord.hpp"
#include "molecules.hpp"
#include "published_molecules.hpp"

using vorn::farray;

using dispersion_test::published_c6_cases;
using dispersion_test::published_in_bohr;

TEST(MolecularDispersion, C6AndPolarisabilitiesAgreeWithDipoleOscillatorStrengthValues) {
  for (int flavour : {ondal_model::d4_ref.vorn, ondal_model::d4_ref.eeq})
  for (const auto& c : published_c6_cases()) {
    auto mol = dispersion_test::molecule(published_in_bohr(c.atoms));
    ondal_model::d4_model m;
    ondal_model::new_d4_model(m, mol, 0.0, 0.0, std::nullopt, flavour);
    const int n = mol.atom_count;
    farray<double, 1> cn(n), q(n);
    ondal_ncoord::ncoord_erf(mol, farray<double, 2>(3, 1), 30.0, m.rcov, m.en, cn);
    for (int a = 1; a <= n; ++a) {
      const int s = mol.species_index(a);
      int nearest = 1;
      for (int ir = 2; ir <= m.ref(s); ++ir)
        if (std::abs(m.cn(ir, s) - cn(a)) < std::abs(m.cn(nearest, s) - cn(a))) nearest = ir;
      q(a) = m.q(nearest, s);
    }
    farray<double, 3> pw(m.mref, n, n);
    farray<double, 2> w(m.mref, n), c6(n, n);
    farray<double, 1> alpha(n);
    m.weight_references_pair(mol, cn, q, pw);
    m.get_atomic_c6_pair(mol, pw, nullptr, nullptr, c6);
    m.weight_references(mol, cn, q, w);
    m.get_polarizibilities(mol, w, nullptr, nullptr, alpha);
    double c6_mol = 0, alpha_mol = 0;
    for (int a = 1; a <= n; ++a) {
      alpha_mol += alpha(a);
      for (int b = 1; b <= n; ++b) c6_mol += c6(a, b);
    }
    EXPECT_NEAR(c6_mol / c.c6, 1.0, 0.2) << c.name << " C6 " << c6_mol << " flavour " << flavour;
    EXPECT_NEAR(alpha_mol / c.alpha, 1.0, 0.2) << c.name << " alpha " << alpha_mol << " flavour " << flavour;
  }
}
