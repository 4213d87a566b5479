"""Polarizability and vibrational spectra of water as a user meets them, checked against ASE: vorn
serves as ASE's calculator (energy and forces from the file "gradient", the dipole from the printed
SCF dipole), ASE optimises the molecule and computes its infrared spectrum by finite differences, and
vorn's own Hessian runs must agree with it and with themselves under a rotation.

The runs use the bundled parameter set (examples/): fitted, it gives water a minimum near the real
one, which the plain test parameter set, made only to exercise every term, does not give."""
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
from ase import Atoms, units
from ase.calculators.calculator import Calculator, all_changes
from ase.io.turbomole import read_turbomole_gradient
from ase.optimize import BFGS
from ase.units import Bohr
from ase.vibrations import Infrared

from test_derivatives import coord_text, random_rotation
from vorn_run import FIXTURES, PARAM_FILES, VORN

EXAMPLES = os.path.join(FIXTURES, "..", "..", "examples")
# The program's atomic masses (amu) of the elements used here.
AMS = {1: 1.00794075, 8: 15.99940492}
STEP = 0.01  # Bohr: the Hessian's displacement, used for ASE's as well
KM_PER_MOL = 42.2561  # km/mol per (D/Angstrom)^2/amu


def run_vorn(work, home, *args, charge=None):
    """Runs vorn in `work` from a fresh start (no restart file of an earlier geometry)."""
    for stale in ("vornrestart", "energy", "gradient", ".CHRG"):
        if os.path.exists(os.path.join(work, stale)):
            os.remove(os.path.join(work, stale))
    if charge is not None:
        with open(os.path.join(work, ".CHRG"), "w") as f:
            f.write("%d\n" % charge)
    # Matrices of a few atoms: one BLAS thread is fastest, and CI has two cores.
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "VORNHOME": home + "/",
           "OPENBLAS_NUM_THREADS": "1"}
    proc = subprocess.run([VORN, *args], cwd=work, env=env, capture_output=True, text=True, timeout=300,
                          stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        raise AssertionError("vorn %s failed:\n%s%s" % (" ".join(args), proc.stdout, proc.stderr))
    return proc.stdout.splitlines()


def scf_dipole(lines):
    """The SCF's dipole (e Bohr): the last "dipole moment" block (the first one is the charges')."""
    k = [i for i, l in enumerate(lines) if l.startswith("dipole moment")][-1]
    return np.array([float(v) for v in lines[k + 1].split()[:3]])


def printed_alpha(lines):
    """The 3 x 3 matrix printed under the title "alpha" (lower triangle rows)."""
    k = next(i for i, l in enumerate(lines) if l.strip() == "MATRIX PRINTED:  alpha")
    rows = [l.split() for l in lines[k + 1:k + 8] if l.split() and l.split()[0] in ("1", "2", "3")]
    a = np.zeros((3, 3))
    for r in rows:
        i = int(r[0]) - 1
        for j, v in enumerate(r[1:]):
            a[i, j] = a[j, i] = float(v)
    return a


def spectrum(work, name):
    with open(os.path.join(work, name)) as f:
        return np.array([[float(v.replace("D", "E")) for v in l.split()] for l in f])


class VornCalculator(Calculator):
    """Energy, forces and dipole of one vorn gradient run per geometry.

    ASE displaces atoms by 0.01 Bohr, which is also the point-group finder's default tolerance: a
    displaced geometry would still count as symmetric and get a symmetrised gradient. The runs
    therefore switch the symmetry threshold off."""
    implemented_properties = ["energy", "forces", "dipole"]

    def __init__(self, work, home, charge=None, **kwargs):
        super().__init__(**kwargs)
        self.work, self.home, self.charge = work, home, charge

    def calculate(self, atoms=None, properties=("energy",), system_changes=all_changes):
        super().calculate(atoms, properties, system_changes)
        with open(os.path.join(self.work, "coord"), "w") as f:
            f.write(coord_text(atoms.numbers, atoms.positions / Bohr))
        lines = run_vorn(self.work, self.home, "-grad", "-symthr", "0", charge=self.charge)
        with open(os.path.join(self.work, "gradient")) as f:
            g = read_turbomole_gradient(f)
        self.results["energy"] = g.get_potential_energy()
        self.results["forces"] = g.get_forces()
        self.results["dipole"] = scf_dipole(lines) * Bohr


def dipole_derivatives(ir):
    """ASE's central-difference dipole derivatives, one row per coordinate (atom by atom, x, y, z),
    one column per dipole component, in e (e Angstrom per Angstrom)."""
    return np.array([(ir._disp(a, c, 1).dipole() - ir._disp(a, c, -1).dipole()) / (2 * ir.delta)
                     for a in ir.indices for c in range(3)])


def dipole_derivative_sum(ir):
    """The dipole derivatives summed over atoms: row = displacement direction."""
    return dipole_derivatives(ir).reshape(-1, 3, 3).sum(axis=0)


def projected_spectrum(ir, positions_bohr):
    """Wavenumbers (cm-1) and IR intensities (km/mol) of ASE's finite-difference Hessian and dipole
    derivatives after removing the rigid translations and rotations about the centroid (unweighted,
    as the program does) from both sides of the Hessian; ASE's unit conversions throughout."""
    x = positions_bohr - positions_bohr.mean(axis=0)
    rigid = np.zeros((3 * len(x), 6))
    for i, (a, b, c) in enumerate(x):
        rigid[3 * i:3 * i + 3, :3] = np.eye(3)
        rigid[3 * i:3 * i + 3, 3:] = [[0, c, -b], [-c, 0, a], [b, -a, 0]]
    q, _ = np.linalg.qr(rigid)
    free = np.eye(len(q)) - q @ q.T
    m = np.repeat(ir.atoms.get_masses(), 3)
    lam, modes = np.linalg.eigh(free @ ir.H @ free / np.sqrt(np.outer(m, m)))  # eV / (Angstrom^2 amu)
    hnu = units._hbar * 1e10 / np.sqrt(units._e * units._amu) * np.sqrt(np.abs(lam))  # eV
    freq = np.sign(lam) * hnu / units.invcm
    dpdq = dipole_derivatives(ir) / np.sqrt(m * units._amu / units._me)[:, None]
    intensity = ((dpdq.T @ modes) ** 2).sum(axis=0) * units.Debye ** -2 * units._amu / units._me * KM_PER_MOL
    return freq, intensity


class WaterRuns(unittest.TestCase):
    """One scratch directory per class: the demonstration parameter set as VORNHOME, one working
    directory per run."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vorn-e2e-")
        cls.home = cls.workdir("home")
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EXAMPLES, name), cls.home)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def workdir(cls, name):
        path = os.path.join(cls.dir, name)
        os.makedirs(path)
        return path

    @classmethod
    def run_at(cls, name, positions_bohr, *options):
        work = cls.workdir(name)
        with open(os.path.join(work, "coord"), "w") as f:
            f.write(coord_text([8, 1, 1], positions_bohr))
        lines = run_vorn(work, cls.home, *options)
        result = {"lines": lines}
        if "-raman" in options:
            result["alpha"] = printed_alpha(lines)
        if "-hess" in options:
            result["vib"] = spectrum(work, "vibspec")
        if "-hess" in options and "-raman" in options:
            result["raman"] = spectrum(work, "ramanspec")
        return result

    @classmethod
    def infrared(cls, name, positions_bohr, charge=None, numbers=(8, 1, 1)):
        work = cls.workdir(name)
        atoms = Atoms(numbers=numbers, positions=positions_bohr * Bohr,
                      calculator=VornCalculator(work, cls.home, charge=charge))
        atoms.set_masses([AMS[z] for z in atoms.numbers])
        ir = Infrared(atoms, name=os.path.join(work, "ir"), delta=STEP * Bohr)
        ir.run()
        ir.read()
        return ir

    def assert_bands(self, got, want, strongest_rtol, noise):
        """The strongest band to strongest_rtol, every band to `noise` times the strongest."""
        k = np.argmax(want)
        self.assertAlmostEqual(got[k], want[k], delta=strongest_rtol * want[k])
        np.testing.assert_allclose(got, want, atol=noise * want[k])


def real_modes(vib):
    return vib[np.abs(vib[:, 0]) > 1.0]


class OptimisedWater(WaterRuns):
    """Water optimised by ASE with vorn as calculator and ASE's infrared analysis of it.

    The silent SCFs of the Hessian are where the convergence test matters: an extrapolation can
    stall on a Fock matrix that is not self-consistent while energy and density stand still, and only
    the undamped iteration after the test shows it. Taken as converged, such runs would scatter the
    bend over orientations with the BLAS kernel's rounding; the rotated spectra below must agree."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        work = cls.workdir("optimise")
        start = np.array([[0.0, 0.0, 0.22], [1.43, 0.0, -0.89], [-1.43, 0.0, -0.89]]) * Bohr
        atoms = Atoms(numbers=[8, 1, 1], positions=start, calculator=VornCalculator(work, cls.home))
        with open(os.path.join(work, "bfgs.log"), "w") as log:
            BFGS(atoms, logfile=log).run(fmax=1e-5, steps=100)
        cls.geometry = atoms.positions / Bohr
        cls.ir = cls.infrared("ir", cls.geometry)

    def test_optimised_geometry_is_a_bent_minimum(self):
        self.assertLess(self.ir.force_zero, 1e-4)  # eV/Angstrom
        freq = self.ir.get_frequencies()
        self.assertTrue(np.all(freq[-3:].real > 500.0) and np.all(freq[-3:].imag == 0.0), freq)
        oh1, oh2 = self.geometry[1] - self.geometry[0], self.geometry[2] - self.geometry[0]
        angle = np.degrees(np.arccos(oh1 @ oh2 / np.linalg.norm(oh1) / np.linalg.norm(oh2)))
        self.assertTrue(90.0 < angle < 150.0, angle)

    def test_frequencies_and_ir_intensities_match_ase_infrared(self):
        vib = self.run_at("hessian", self.geometry, "-hess")["vib"]
        np.testing.assert_allclose(vib[:6, 0], 0.0, atol=0.01)
        # The rotations turn the molecule's dipole, but a rigid motion is no vibration.
        np.testing.assert_array_equal(vib[:6, 1], 0.0)
        np.testing.assert_allclose(vib[6:, 0], self.ir.get_frequencies()[6:].real, atol=1.0)
        # The bend's dipole derivative is small: the dipoles' SCF noise (density converged to 2e-5)
        # moves its 12 km/mol by up to 5% between orientations, so bands count to 2% of the strongest.
        self.assert_bands(vib[6:, 1], self.ir.intensities[6:] * KM_PER_MOL, 0.02, 0.02)

    def test_spectra_survive_rotations(self):
        plain = self.run_at("plain-hessian", self.geometry, "-hess", "-raman")
        np.testing.assert_array_equal(plain["raman"][:6, 1:], 0.0)  # rigid-body modes
        rng = np.random.default_rng(3)
        for k in range(3):
            rot = random_rotation(rng)
            moved = self.run_at("rotated-hessian-%d" % k, self.geometry @ rot.T + np.array([0.4, -0.3, 0.2]),
                                "-hess", "-raman")
            with self.subTest(rotation=k):
                vib, vib0 = real_modes(moved["vib"]), real_modes(plain["vib"])
                np.testing.assert_allclose(vib[:, 0], vib0[:, 0], atol=1.0)
                self.assert_bands(vib[:, 1], vib0[:, 1], 0.02, 0.02)
                # Raman activities: every band to 5% of the strongest, the strongest to 6%. The finite-field
                # runs scale the dipole matrices of the field term component by component in each
                # bond's frame with the diatomic-frame pi factors, which are not 1 in the fitted set
                # (C, N, O): the field term then does not turn with the molecule, and the activities
                # of water rotated off its axes come out up to 4.5% below those of the aligned one.
                self.assert_bands(real_modes(moved["raman"])[:, 1], real_modes(plain["raman"])[:, 1], 0.06, 0.05)

    def test_printed_dipoles_do_not_move_with_a_rigid_translation(self):
        # A rigid translation moves the printed dipole neither of a neutral molecule nor of a charged
        # one (whose dipole is taken about its centre of mass, which moves with it; about the origin
        # it would move by the charge times the shift). Each dipole carries up to 1e-3 e Bohr of SCF
        # convergence error into a 0.02 Bohr difference: 0.05.
        np.testing.assert_allclose(dipole_derivative_sum(self.ir), 0.0, atol=0.05)
        hydronium = np.array([[0.0, 0.0, 0.4], [1.75, 0.0, -0.3], [-0.875, 1.5155, -0.3], [-0.875, -1.5155, -0.3]])
        ir = self.infrared("hydronium", hydronium, charge=1, numbers=(8, 1, 1, 1))
        np.testing.assert_allclose(dipole_derivative_sum(ir), 0.0, atol=0.05)

    def test_polarizability_is_positive_definite_and_rotates_with_the_molecule(self):
        alpha = self.run_at("plain", self.geometry, "-raman")["alpha"]
        self.assertTrue(np.all(np.linalg.eigvalsh(alpha) > 0.0))
        rot = random_rotation(np.random.default_rng(7))
        alpha_rot = self.run_at("rotated", self.geometry @ rot.T + np.array([0.4, -0.3, 0.2]), "-raman")["alpha"]
        # The field steps' higher-order error does not rotate with the molecule: 1% of the largest
        # element.
        np.testing.assert_allclose(alpha_rot, rot @ alpha @ rot.T, atol=0.01 * np.abs(alpha).max())


def bundled_water():
    """The bundled example's coord (Bohr): water at the bundled parameter set's minimum."""
    with open(os.path.join(EXAMPLES, "coord")) as f:
        return np.array([[float(v) for v in l.split()[:3]] for l in f.read().split("\n")[1:4]])


class BundledWater(WaterRuns):
    """The bundled example's water as `make run` gives it: vorn's Hessian runs as entered and
    rotated against ASE's infrared analysis over vorn's gradients and dipoles."""

    GEOMETRY = bundled_water()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ir = cls.infrared("ir", cls.GEOMETRY)
        cls.plain = cls.run_at("plain", cls.GEOMETRY, "-hess", "-raman")
        rot = random_rotation(np.random.default_rng(5))
        cls.rotated = cls.run_at("rotated", cls.GEOMETRY @ rot.T + np.array([0.4, -0.3, 0.2]), "-hess", "-raman")

    def test_frequencies_and_ir_intensities_match_ase_infrared(self):
        # The optimiser stops at 1e-3 Hartree/Bohr, a little off the minimum, where the rotations
        # are no exact null vectors of the Hessian; vorn removes them, ASE does not, so ASE's
        # Hessian gets the same projection before the comparison.
        freq, intensity = projected_spectrum(self.ir, self.GEOMETRY)
        vib = self.plain["vib"]
        np.testing.assert_allclose(vib[:, 0], freq, atol=1.0)
        real = np.abs(freq) > 1.0
        self.assertEqual(np.sum(real), 3)
        self.assertTrue(np.all(freq[real] > 0.0), freq)  # a minimum: three real vibrations
        self.assert_bands(vib[real, 1], intensity[real], 0.02, 0.02)

    def test_translations_and_rotations_are_six_zero_modes(self):
        # The rigid motions are projected out of the Hessian: what is left of them is rounding.
        self.assertIn(" linear: F", self.plain["lines"])
        freq = self.plain["vib"][:, 0]
        self.assertEqual(len(freq), 9)
        self.assertEqual(np.sum(np.abs(freq) < 0.01), 6, freq)

    def test_raman_activities_survive_a_rotation(self):
        plain, rotated = real_modes(self.plain["raman"]), real_modes(self.rotated["raman"])
        np.testing.assert_allclose(rotated[:, 0], plain[:, 0], atol=1.0)
        # The activities difference the polarizabilities of displaced geometries, each from dipole
        # differences of field SCFs: the SCFs' 1e-5 e Bohr leave about 1% on every band. The
        # diatomic-frame scaling of the field term (see OptimisedWater) adds up to 4.5% between
        # orientations: every band to 5% of the strongest, and the strongest to 6%.
        self.assert_bands(rotated[:, 1], plain[:, 1], 0.06, 0.05)
        ir_plain, ir_rot = real_modes(self.plain["vib"]), real_modes(self.rotated["vib"])
        self.assert_bands(ir_rot[:, 1], ir_plain[:, 1], 0.02, 0.02)


if __name__ == "__main__":
    unittest.main()
