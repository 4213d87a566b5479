"""The silent SCFs of derivative runs (displaced geometries and finite fields) as a user meets them:
one that does not converge from its start is rescued by a later start, so Hessians with Raman
activities finish in any orientation with the same spectra. (The runs whose silent SCFs need a later
start, hand on no setting or break down are cases of test_scf_verdicts.py.)

The spectra of one molecule in two general orientations agree to the finite-difference noise measured
for water (tests/e2e/test_ir_raman.py), widened where these molecules show more of it:
- wavenumbers to 1 cm-1 plus 400 cm-2 over the wavenumber (the Hessian's noise moves a wavenumber
  in inverse proportion to it: the methyl torsions of methylamine and ethanol near 70 and 380 cm-1
  by up to 5 and 1.5 cm-1); the test parameter set's molecules lie far from its minima, with modes
  of 5000 to 16000 cm-1 in either direction whose noise is relative, 3e-4 of the wavenumber more
  (2.4 cm-1 at 16000 cm-1 for HCN);
- IR intensities to 3% of the strongest band or 1 km/mol: the dipoles of the displaced SCFs,
  converged to 2e-5 in the density, move the bands of formaldehyde by up to 2.2% of the strongest
  (1.8 km/mol), and the weak ones of HCN by 0.6 km/mol (4%);
- Raman activities to 5% of the strongest band and the strongest to 6%, with the test parameter set
  only: the field term of the finite-field SCFs is scaled in each bond's frame with the
  diatomic-frame pi factors, which are 1 there and not in the bundled set, where the field term then
  does not turn with the molecule (tests/e2e/test_ir_raman.py) and the activities of formaldehyde
  and HCN move by up to 11% between orientations.

VORN_E2E_ALL_MOLECULES=1 runs the orientation check on ten small molecules instead of three."""
import os
import shutil
import subprocess
import unittest

import numpy as np
from ase.build import molecule

from test_derivatives import coord_text
from test_rotation_invariance import random_rotation
from vorn_run import FIXTURES, PARAM_FILES, VORN, VornTestCase

PARAMETER_SETS = {"test": os.path.join(FIXTURES, "params"), "bundled": os.path.join(FIXTURES, "..", "..", "examples"),
                  "first-fit": os.path.join(FIXTURES, "params_trap")}
CI_MOLECULES = ["H2O", "NH3", "HCN"]
# Not CO2 and N2O: with the test set their field SCFs creep towards convergence along a flat energy
# surface and stop where the density changes by just under 2e-5, which leaves the Raman activities of
# their bends (zero by symmetry for CO2) anywhere between 0 and 2400 in different orientations, whether
# or not an SCF needed a later start.
ALL_MOLECULES = ["H2O", "NH3", "CH4", "H2CO", "C2H4", "CH3OH", "HCN", "CH3CHO", "H3CNH2", "CH3CH2OH"]
ANGSTROM = 1.0 / 0.52917726


def spectrum_file(path):
    """Rows of numbers of "vibspec" or "ramanspec" (Fortran exponent fields with or without D)."""
    def number(v):
        v = v.replace("D", "E")
        if "E" not in v and ("+" in v[1:] or "-" in v[1:]):  # 0.12-133: a three-digit exponent
            k = max(v.rfind("+"), v.rfind("-"))
            v = v[:k] + "E" + v[k:]
        return float(v)
    with open(path) as f:
        return np.array([[number(v) for v in l.split()] for l in f])


class DerivativeRuns(VornTestCase):
    def use_params(self, name):
        for f in PARAM_FILES:
            shutil.copy(os.path.join(PARAMETER_SETS[name], f), self.home)

    def run_in(self, name, text, *options):
        """One run in a fresh working directory `name` holding `text` as coord."""
        work = os.path.join(self.dir, name)
        os.makedirs(work)
        with open(os.path.join(work, "coord"), "w") as f:
            f.write(text)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/"}
        proc = subprocess.run([VORN, *options], cwd=work, env=env, capture_output=True, text=True, timeout=1200,
                              stdin=subprocess.DEVNULL)
        proc.work = work
        return proc


class SpectraInAnyOrientation(DerivativeRuns):
    def hessian(self, tag, numbers, positions):
        r = self.run_in(tag, coord_text(numbers, positions), "-hess", "-raman")
        self.assertEqual(r.returncode, 0, r.stdout[-1500:])
        self.assertNotIn(" did not converge", r.stdout)
        for head in (" vibrational frequencies (cm-1)", " IR intensities (km/mol)", " Raman activities"):
            self.assertIn(head, r.stdout.splitlines())
        for f in ("vibspec", "g98.out", "ramanspec", "energy"):
            self.assertTrue(os.path.exists(os.path.join(r.work, f)), f)
        return spectrum_file(os.path.join(r.work, "vibspec")), spectrum_file(os.path.join(r.work, "ramanspec"))

    def assert_same_spectra(self, a, b, test_set):
        (vib_a, raman_a), (vib_b, raman_b) = a, b
        real_a, real_b = np.abs(vib_a[:, 0]) > 1.0, np.abs(vib_b[:, 0]) > 1.0
        self.assertEqual(np.sum(real_a), np.sum(real_b))
        freq = vib_a[real_a, 0]
        tolerance = 1.0 + 400.0 / np.abs(freq) + (3e-4 * np.abs(freq) if test_set else 0.0)
        self.assertTrue(np.all(np.abs(vib_b[real_b, 0] - freq) <= tolerance), np.c_[freq, vib_b[real_b, 0]])
        # Degenerate modes share their intensity in a way that turns with the molecule: the bands
        # of modes within 5 cm-1 of each other count as one.
        groups = np.cumsum(np.concatenate([[0], np.diff(freq) >= 5.0]))
        band = lambda values: np.bincount(groups, weights=values)
        bands = [((vib_a, vib_b), 0.03, 0.03, 1.0)] + ([((raman_a, raman_b), 0.05, 0.06, 0.0)] if test_set else [])
        for (spec_a, spec_b), noise, strongest, floor in bands:
            got, want = band(spec_b[real_b, 1]), band(spec_a[real_a, 1])
            k = np.argmax(want)
            self.assertAlmostEqual(got[k], want[k], delta=max(strongest * want[k], floor))
            np.testing.assert_allclose(got, want, atol=max(noise * want[k], floor))

    def check_orientations(self, name, params, rotations):
        self.use_params(params)
        m = molecule(name)
        x = m.positions * ANGSTROM
        x -= x.mean(axis=0)
        spectra = [self.hessian(f"{name}-{params}-{k}", m.numbers, x @ r.T) for k, r in enumerate(rotations)]
        for k in range(1, len(spectra)):
            with self.subTest(rotation=k):
                self.assert_same_spectra(spectra[0], spectra[k], test_set=params == "test")

    def test_formaldehyde_field_scfs_finish_in_a_general_orientation(self):
        # The first orientation is one whose finite-field SCFs did not all converge from their
        # start and main densities with the first fit (the bundled set of its time): the run used to
        # stop there at every worker count.
        for params in ("test", "first-fit"):
            with self.subTest(params=params):
                self.check_orientations("H2CO", params, [random_rotation(np.random.default_rng(s)) for s in (1, 5)])

    def test_small_molecules_give_the_same_spectra_in_two_general_orientations(self):
        names = ALL_MOLECULES if os.environ.get("VORN_E2E_ALL_MOLECULES") else CI_MOLECULES
        rng = np.random.default_rng(37)
        for name in names:
            for params in ("test", "bundled"):
                with self.subTest(molecule=name, params=params):
                    self.check_orientations(name, params, [random_rotation(rng), random_rotation(rng)])


if __name__ == "__main__":
    unittest.main()
