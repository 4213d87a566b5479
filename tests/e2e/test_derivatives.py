"""Point group, numerical gradient and Hessian as a user meets them, checked against independent
tools: pymatgen's point-group analyser, ASE's finite differences and Turbomole-gradient reader, and
the Gaussian readers of cclib and Open Babel."""
import os
import re
import shutil
import subprocess
import unittest

import numpy as np
from ase import Atoms
from ase.build import molecule
from ase.units import Bohr, Hartree

from vorn_run import VornTestCase

SYMBOLS = {1: "h", 6: "c", 7: "n", 8: "o", 9: "f", 16: "s"}


def coord_text(numbers, positions_bohr):
    lines = ["$coord"]
    for z, r in zip(numbers, positions_bohr):
        lines.append("%22.14f%22.14f%22.14f      %s" % (r[0], r[1], r[2], SYMBOLS[z]))
    lines.append("$end")
    return "\n".join(lines) + "\n"


def random_rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q @ np.diag(np.sign(np.diag(r)))
    return q if np.linalg.det(q) > 0 else -q


# Small matrices: one BLAS thread is fastest, and the machine may be shared.
ONE_THREAD = {"OPENBLAS_NUM_THREADS": "1"}


def g98_values(path, label):
    """The values of every line of a Gaussian-layout frequency file that starts with `label`."""
    with open(path) as f:
        return np.array([float(v) for l in f if l.startswith(label) for v in l[len(label):].split()])


# Debian's Jmol without a window: the package's data-only application runs scripts headless.
JMOL_DATA = "/usr/share/jmol/JmolData.jar"
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# Loads a file and prints, per model, its name and the displacement of every atom.
JMOL_MODES = """load "g98.out"
n = getProperty("modelInfo.modelCount")
for (var m = 1; m <= n; m++) {
  print "MODE|" + getProperty("modelInfo.models[" + m + "].name") + "|" + {model=m}.vxyz.all.join(" ")
}
"""


# Water in the standard orientation: molecular plane xz, two-fold axis on z (Bohr).
WATER = (np.array([8, 1, 1]), np.array([[0.0, 0.0, 0.22], [1.43, 0.0, -0.89], [-1.43, 0.0, -0.89]]))


class PointGroup(VornTestCase):
    MOLECULES = ["H2O", "NH3", "CH4", "C2H6", "C2H4", "C6H6", "CO2", "HCN", "H2O2", "trans-butane", "SF6", "C60"]

    def setUp(self):
        super().setUp()
        self.copy_params()

    @staticmethod
    def build(name):
        if name == "SF6":  # not among ASE's G2 molecules: octahedral, S-F 1.56 Angstrom
            d = 1.56
            return Atoms("SF6", [(0, 0, 0), (d, 0, 0), (-d, 0, 0), (0, d, 0), (0, -d, 0), (0, 0, d), (0, 0, -d)])
        return molecule(name)

    def probe(self, numbers, positions_bohr, *options):
        self.write("coord", coord_text(numbers, positions_bohr))
        r = self.run_vorn("-desy", *options)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        line = next(l for l in r.lines if l.startswith(" PG for symtrans:"))
        return line[len(" PG for symtrans:"):], r

    def test_groups_agree_with_pymatgen_under_rotations_and_shifts(self):
        from pymatgen.core import Molecule
        from pymatgen.symmetry.analyzer import PointGroupAnalyzer
        rng = np.random.default_rng(16)
        for name in self.MOLECULES:
            m = self.build(name)
            analyser = PointGroupAnalyzer(Molecule(m.get_chemical_symbols(), m.positions))
            ref = analyser.sch_symbol
            expected = {"C*v": "c6v", "D*h": "d6h"}.get(ref, ref[0].lower() + ref[1:])
            # All of the group's operations are built and map the atoms (the linear groups are
            # handled as C6v and D6h).
            ops = {"C*v": 12, "D*h": 24}.get(ref) or len(analyser.get_pointgroup())
            # ASE's C60 is icosahedral only to about 0.02 Bohr: a looser threshold, one orientation.
            options = ("-symthr", "0.05") if name == "C60" else ()
            for k in range(5 if len(m) < 30 else 1):
                rot = random_rotation(rng)
                pos = (m.positions @ rot.T + rng.normal(scale=2.0, size=3)) / Bohr
                # The probe ends before the basis is needed: elements the test basis lacks (S, F) pass.
                got, r = self.probe(m.numbers, pos, *options)
                self.assertEqual(got, expected, "%s rotation %d" % (name, k))
                self.assertFalse(any("error in nuclear exchange" in l for l in r.lines), "%s rotation %d" % (name, k))
                self.assertIn("# symmetry operations : %4d" % ops, r.lines, "%s rotation %d" % (name, k))

    def test_water_in_standard_orientation_has_four_operations(self):
        got, r = self.probe(*WATER)
        self.assertEqual(got, "c2v")
        self.assertIn("c2v symmetry found (for desy threshold:  0.10E-01)", r.lines)
        self.assertIn("# symmetry operations :    4", r.lines)
        self.assertTrue(any(l.startswith("  gradsize ") for l in r.lines))
        self.assertFalse(any("energy" in l.lower() for l in r.lines))


class Gradient(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def energy(self, numbers, positions_bohr):
        self.write("coord", coord_text(numbers, positions_bohr))
        for stale in ("vornrestart", "energy"):
            if os.path.exists(os.path.join(self.work, stale)):
                os.remove(os.path.join(self.work, stale))
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        with open(os.path.join(self.work, "energy")) as f:
            return float(f.read().split()[2])

    def gradient(self, numbers, positions_bohr, *options):
        self.write("coord", coord_text(numbers, positions_bohr))
        r = self.run_vorn("-grad", *options)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        from ase.io.turbomole import read_turbomole_gradient
        with open(os.path.join(self.work, "gradient")) as f:
            atoms = read_turbomole_gradient(f)
        forces = atoms.get_forces()  # eV/Angstrom
        return -forces * Bohr / Hartree, r

    def test_gradient_file_matches_finite_differences_of_single_points(self):
        from ase.calculators.calculator import Calculator, all_changes
        from ase.calculators.test import numeric_force
        case = self

        class VornEnergy(Calculator):
            implemented_properties = ["energy"]

            def calculate(self, atoms=None, properties=("energy",), system_changes=all_changes):
                super().calculate(atoms, properties, system_changes)
                self.results["energy"] = case.energy(atoms.numbers, atoms.positions / Bohr) * Hartree

        numbers, pos = WATER
        g, r = self.gradient(numbers, pos)
        self.assertIn(" PG for symtrans:c2v", r.lines)
        self.assertTrue(any(l.split()[:3] == ["norm", "of", "gradient"] for l in r.lines))
        atoms = Atoms(numbers=numbers, positions=pos * Bohr, calculator=VornEnergy())
        # Atom 1 is never displaced (minus the sum of the others); its difference quotient differs
        # by the cut-offs' slight breaking of translational invariance: 1e-6 of the largest value.
        scale = max(1.0, np.abs(g).max())
        for a in range(3):
            for c in range(3):
                f = numeric_force(atoms, a, c, 0.0075 * Bohr)
                self.assertAlmostEqual(g[a, c], -f * Bohr / Hartree, delta=1e-6 * scale, msg="atom %d dir %d" % (a, c))
        torque = np.cross(pos, g).sum(axis=0)
        np.testing.assert_allclose(torque, 0.0, atol=1e-5)

    def test_symmetric_run_equals_symmetry_free_run_with_fewer_runs(self):
        numbers, pos = WATER
        g_sym, r_sym = self.gradient(numbers, pos)
        g_free, r_free = self.gradient(numbers, pos, "-symthr", "0")
        np.testing.assert_allclose(g_sym, g_free, atol=1e-6)
        count = lambda r: sum(l.startswith(" atom ") and "degen. by symmetry" in l for l in r.lines)
        self.assertLess(count(r_sym), count(r_free))
        self.assertEqual(count(r_free), 6)

    def test_turned_and_moved_molecules_keep_the_symmetry_free_gradient_with_fewer_runs(self):
        # Water turned and moved off the origin, and ammonia as ASE builds it (three-fold axis on z,
        # no mirror plane through xz): the operations follow the molecule, so its symmetry is used.
        rot = random_rotation(np.random.default_rng(21))
        water = WATER[1] @ rot.T + np.array([2.1, -3.4, 1.7])
        nh3 = molecule("NH3")
        ammonia = nh3.positions / Bohr
        axis = np.cross(ammonia[2] - ammonia[1], ammonia[3] - ammonia[1])
        # Per molecule: atoms, positions, operations, the normal of the mirror plane that holds the
        # first hydrogen (atom 2, the one hydrogen displaced) and its directions computed (for
        # ammonia that plane is yz: x is zero by symmetry).
        cases = {"water": (WATER[0], water, 4, np.cross(water[1] - water[0], water[2] - water[0]), 3),
                 "ammonia": (nh3.numbers, ammonia, 6, np.cross(axis, ammonia[1] - ammonia[0]), 2)}
        count = lambda r: sum(l.startswith(" atom ") and "degen. by symmetry" in l for l in r.lines)
        for name, (numbers, pos, ops, normal, directions) in cases.items():
            g_sym, r_sym = self.gradient(numbers, pos)
            self.assertIn("# symmetry operations : %4d" % ops, r_sym.lines, name)
            self.assertFalse(any("error in nuclear exchange" in l for l in r_sym.lines), name)
            g_free, r_free = self.gradient(numbers, pos, "-symthr", "0")
            self.assertLess(count(r_sym), count(r_free), name)
            self.assertEqual(count(r_sym), directions, name)
            # The displaced hydrogen: the same energies as in the symmetry-free run, its gradient
            # kept in its mirror plane; its images carry it turned (equal lengths).
            n = normal / np.linalg.norm(normal)
            in_plane = g_free[1] - np.dot(g_free[1], n) * n
            np.testing.assert_allclose(g_sym[1], in_plane, atol=1e-9 * max(1.0, np.abs(g_free).max()), err_msg=name)
            lengths = np.linalg.norm(g_sym[1:], axis=1)
            np.testing.assert_allclose(lengths, lengths[0], rtol=1e-9, err_msg=name)
            # Elsewhere the two agree to the step error of central differences along the input
            # axes, which does not turn with the molecule (about 1e-5 of the gradient): the
            # symmetry-free gradient itself departs that much from the molecule's symmetry.
            np.testing.assert_allclose(g_sym, g_free, atol=1e-4 * max(1.0, np.abs(g_free).max()), err_msg=name)

    def test_loose_threshold_maps_atoms_one_to_one(self):
        # Water and an H2 on its two-fold axis, 1.4 Bohr long: a threshold of 1.5 reaches from one
        # hydrogen's image to the other hydrogen, yet the symmetric run keeps the symmetry-free gradient.
        # With the test set one hydrogen of that H2 holds more than two electrons, no physical
        # solution: the pair is computed with a fitted set.
        self.copy_params(fixture="params_trap")
        numbers = np.append(WATER[0], [1, 1])
        pos = np.vstack([WATER[1], [[0.0, 0.0, 4.0], [0.0, 0.0, 5.4]]])
        g_loose, r = self.gradient(numbers, pos, "-symthr", "1.5")
        ops = [int(l.split()[-1]) for l in r.lines if l.startswith("# symmetry operations :")]
        self.assertTrue(ops and ops[0] > 1, r.stdout)
        g_free, _ = self.gradient(numbers, pos, "-symthr", "0")
        np.testing.assert_allclose(g_loose, g_free, atol=1e-6)

    def test_rotated_molecule_gives_the_rotated_gradient(self):
        numbers, pos = WATER
        g, _ = self.gradient(numbers, pos)
        rot = random_rotation(np.random.default_rng(3))
        g_rot, _ = self.gradient(numbers, pos @ rot.T + np.array([0.3, -0.2, 0.5]))
        # The step error of the central differences (about 1e-5 of the gradient here) does not rotate.
        np.testing.assert_allclose(g_rot @ rot, g, atol=1e-4 * max(1.0, np.abs(g).max()))


def modes_raman(work):
    """Raman activities of "ramanspec" of the modes beyond 0.5 cm-1."""
    with open(os.path.join(work, "ramanspec")) as f:
        table = np.array([[float(v.replace("D", "E")) for v in l.split()] for l in f])
    return table[np.abs(table[:, 0]) > 0.5, 1]


class Hessian(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def test_hessian_with_raman_prints_and_writes_the_spectra(self):
        self.write("coord", coord_text(*WATER))
        r = self.run_vorn("-hess", "-raman", env=ONE_THREAD)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        self.assertIn("             |         Numerical Hessian           |", r.lines)
        self.assertIn("step length          :   0.01000", r.lines)
        self.assertIn(" linear: F", r.lines)
        for head in (" vibrational frequencies (cm-1)", " IR intensities (km/mol)", " Raman activities"):
            self.assertIn(head, r.lines)
        spec = np.loadtxt(os.path.join(self.work, "vibspec"))
        self.assertEqual(spec.shape, (9, 2))
        self.assertEqual(np.sum(np.abs(spec[:, 0]) < 1.0), 6)  # translations and rotations
        with open(os.path.join(self.work, "ramanspec")) as f:
            raman = f.read().splitlines()
        self.assertEqual(len(raman), 9)
        self.assertTrue(all(len(l) == 46 for l in raman))
        modes = spec[np.abs(spec[:, 0]) > 0.5]
        g98 = os.path.join(self.work, "g98.out")

        import cclib
        data = cclib.parser.Gaussian(g98, loglevel=50).parse()
        np.testing.assert_allclose(data.vibfreqs, modes[:, 0], atol=1e-4)
        np.testing.assert_allclose(data.vibirs, modes[:, 1], atol=1e-4)
        np.testing.assert_allclose(data.atomcoords[-1], WATER[1] * Bohr, atol=1e-6)
        np.testing.assert_allclose(data.vibramans, modes_raman(self.work), atol=1e-4)
        # Each written mode is a normalised Cartesian displacement, rounded to two decimals.
        self.assertEqual(data.vibdisps.shape, (3, 3, 3))
        # No mode of water is lighter than a hydrogen atom; a force constant has its wavenumber's sign.
        self.assertTrue(np.all(g98_values(g98, " Red. masses --") > 1.0))
        np.testing.assert_array_equal(np.sign(g98_values(g98, " Frc consts  --")), np.sign(data.vibfreqs))
        np.testing.assert_allclose(np.linalg.norm(data.vibdisps.reshape(3, 9), axis=1), 1.0, atol=0.03)

        out = subprocess.run(["obabel", "-ig98", g98, "-oxyz"], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        xyz = out.stdout.splitlines()
        self.assertEqual(xyz[0].strip(), "3")
        np.testing.assert_allclose([float(v) for v in xyz[2].split()[1:]], WATER[1][0] * Bohr, atol=1e-5)

    def test_linear_molecules_have_five_rigid_modes_without_intensity(self):
        # Acetylene on the z axis and HCN on a tilted line off the origin (Bohr).
        tilt = np.array([0.48, -0.6, 0.64])
        cases = [("C2H2", [1, 6, 6, 1], np.outer([-3.15, -1.14, 1.14, 3.15], [0.0, 0.0, 1.0])),
                 ("HCN", [1, 6, 7], np.outer([-3.0, -1.0, 1.2], tilt) + np.array([0.5, 0.2, -0.3]))]
        import cclib
        for name, numbers, pos in cases:
            with self.subTest(name):
                for stale in ("vornrestart", "energy"):
                    if os.path.exists(os.path.join(self.work, stale)):
                        os.remove(os.path.join(self.work, stale))
                self.write("coord", coord_text(numbers, pos))
                r = self.run_vorn("-hess", "-raman", env=ONE_THREAD)
                self.assertEqual(r.status, 0, r.stdout + r.stderr)
                self.assertIn(" linear: T", r.lines)
                n3 = 3 * len(numbers)
                vib = np.loadtxt(os.path.join(self.work, "vibspec"))
                with open(os.path.join(self.work, "ramanspec")) as f:
                    raman = np.array([[float(v.replace("D", "E")) for v in l.split()] for l in f])
                self.assertEqual(vib.shape, (n3, 2))
                rigid = np.abs(vib[:, 0]) < 1.0
                self.assertEqual(np.sum(rigid), 5, vib[:, 0])
                np.testing.assert_array_equal(vib[rigid, 1], 0.0)
                np.testing.assert_array_equal(raman[rigid, 1:], 0.0)
                data = cclib.parser.Gaussian(os.path.join(self.work, "g98.out"), loglevel=50).parse()
                self.assertEqual(len(data.vibfreqs), n3 - 5)

    def test_jmol_loads_every_mode_of_g98_out(self):
        """Jmol's Gaussian reader (Debian's jmol, headless) takes "g98.out" as a finished frequency
        job: the geometry and one model per written mode, with the wavenumber of "vibspec" and the
        displacements of the file. The bundled parameters give water wavenumbers of a real molecule."""
        java = shutil.which("java")
        if java is None or not os.path.exists(JMOL_DATA):
            self.skipTest("Jmol is not installed (Debian package jmol)")
        for name in (".vorn", ".basisq", ".eeq"):
            shutil.copy(os.path.join(EXAMPLES, name), self.home)
        self.write("coord", coord_text(*WATER))
        r = self.run_vorn("-hess", env=ONE_THREAD)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        spec = np.loadtxt(os.path.join(self.work, "vibspec"))
        nu = spec[np.abs(spec[:, 0]) > 0.5, 0]
        self.assertEqual(len(nu), 3)
        self.assertTrue(np.all(nu > 1000.0), nu)

        script = self.write("modes.spt", JMOL_MODES)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home}
        out = subprocess.run([java, "-Xmx256m", "-Djava.awt.headless=true", "-jar", JMOL_DATA, "-n", "-o", "-x",
                              "-s", script], cwd=self.work, env=env, capture_output=True, text=True, timeout=120,
                             stdin=subprocess.DEVNULL)
        text = out.stdout + out.stderr
        self.assertEqual(out.returncode, 0, text)
        for fault in ("Exception", "Reader error", "ERROR"):
            self.assertNotIn(fault, text)
        models = [l.split("|")[1:] for l in out.stdout.splitlines() if l.startswith("MODE|")]
        self.assertEqual(len(models), 1 + len(nu), text)
        np.testing.assert_allclose([float(m[0].split()[1]) for m in models[1:]], nu, atol=1e-4)
        rows = []
        with open(os.path.join(self.work, "g98.out")) as f:
            rows = [[float(v) for v in l.split()[2:]] for l in f if re.match(r"^ {3}\d {3}\d ", l)]
        for k, (_, vectors) in enumerate(models[1:]):
            got = [float(v) for v in re.findall(r"-?\d+\.\d*", vectors)]
            np.testing.assert_allclose(got, [v for row in rows for v in row[3 * k:3 * k + 3]], atol=1e-6)

    def test_g98_modes_match_numpy_from_the_same_hessian(self):
        """The modes of "g98.out" (the program's Hessian, which ".data" carries back when reference
        data lie in "TZ") and of "g98_TM_RAMAN.out" (the reference Hessian) as cclib reads them:
        frequencies, reduced masses and force constants to 1e-4, Cartesian displacements to their
        two decimals, all against numpy's eigenvectors of the same Hessians."""
        import cclib
        from ase import units
        numbers = [6, 1, 7]
        pos = np.array([[0.10, -0.20, 0.05], [2.05, 0.10, -0.10], [-2.00, 0.75, 0.30]])
        masses = np.repeat([{1: 1.00794075, 6: 12.0107359, 7: 14.00670321}[z] for z in numbers], 3)
        # A reference Hessian with every element above 0.001 in size, so ".data" holds all of the
        # computed one; rounded to the ten decimals the file holds.
        a = np.random.default_rng(11).normal(size=(9, 9))
        href = a @ a.T * 0.05 + np.eye(9) * 0.2
        href[np.abs(href) < 0.002] = 0.002
        href = np.round(href, 10)
        rows = ["%2d%3d" % (i + 1, k + 1) + "".join("%15.10f" % v for v in href[i, s:s + 5])
                for i in range(9) for k, s in enumerate(range(0, 9, 5))]
        self.write("coord", coord_text(numbers, pos))
        self.write("TZ/control", "$title\n$atoms\nc  1\nh  2\nn  3\n$charge from ridft\n          0.000\n"
                   "$dipole from ridft\n  x     0.1    y     0.2    z     0.3    a.u.\n"
                   "$subenergy  Etot\n-92.5   -1.0  1.0  0.0\n$end\n")
        self.write("TZ/hessian", "$hessian (projected)\n" + "\n".join(rows) + "\n$end\n")
        pol = ["$polgrad", "  cartesian polarizability derivatives"]
        for c in range(6):
            pol.append("component %d" % (c + 1))
            pol += ["".join("%22.12f" % (0.1 * np.sin(c + k)) for k in range(s, s + 3)) for s in range(0, 9, 3)]
        self.write("TZ/polgrad", "\n".join(pol) + "\n$end\n")
        r = self.run_vorn("-hess", env=ONE_THREAD)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)

        # The computed Hessian from the fit pairs: 4 sgnroot of each element (two F22.12 fields), column
        # by column of the upper triangle, the last such lines before the polarizability pairs.
        with open(os.path.join(self.work, ".data")) as f:
            pairs = [l for l in f.read().splitlines() if len(l) == 44][-45:]
        self.assertEqual(len(pairs), 45)
        hess = np.zeros((9, 9))
        for (j, i), line in zip([(j, i) for i in range(9) for j in range(i + 1)], pairs):
            v = float(line[22:]) / 4.0
            hess[i, j] = hess[j, i] = np.sign(v) * v * v

        def modes(h):
            lam, vec = np.linalg.eigh(h / np.sqrt(np.outer(masses, masses)))  # Hartree/(Bohr^2 amu)
            si = lam * units.Hartree / units.Bohr ** 2  # eV/(Angstrom^2 amu)
            nu = np.sign(si) * units._hbar * 1e10 / np.sqrt(units._e * units._amu) * np.sqrt(np.abs(si)) / units.invcm
            disp = vec / np.sqrt(masses)[:, None]
            mu = 1.0 / (disp ** 2).sum(axis=0)
            k = lam * mu * units.Hartree / units.Bohr ** 2 * units._e * 1e18  # mDyne/Angstrom
            keep = np.abs(nu) > 0.5
            return nu[keep], mu[keep], k[keep], (disp * np.sqrt(mu))[:, keep].T.reshape(-1, 3, 3)

        for name, h in (("g98.out", hess), ("g98_TM_RAMAN.out", href)):
            with self.subTest(name):
                nu, mu, k, disp = modes(h)
                path = os.path.join(self.work, name)
                data = cclib.parser.Gaussian(path, loglevel=50).parse()
                self.assertEqual(len(data.vibfreqs), 3 if name == "g98.out" else 9)
                np.testing.assert_allclose(data.vibfreqs, nu, atol=1e-4)
                # This cclib reads no reduced masses or force constants: their lines are read here.
                np.testing.assert_allclose(g98_values(path, " Red. masses --"), mu, atol=1e-4)
                np.testing.assert_allclose(g98_values(path, " Frc consts  --"), k, atol=1e-4)
                for m in range(len(nu)):
                    sign = np.sign(np.sum(data.vibdisps[m] * disp[m]))
                    np.testing.assert_allclose(data.vibdisps[m], sign * disp[m], atol=0.005 + 1e-6)


if __name__ == "__main__":
    unittest.main()
