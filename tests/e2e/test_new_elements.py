"""F, Si, P, S, Cl and Br with the bundled parameter files: one molecule per element through
-grad -molden, the first bundled elements with d shells (Si to Br) included.

The Molden file is read back twice: by Open Babel (the atoms and their positions) and by a reader
here that rebuilds the file's contracted Cartesian basis and checks that the orbitals are
orthonormal in it. Molden's Cartesian d functions share the normalisation of xx (the x^l
convention); psi4's Molden writer, given a Cartesian 6-31G* basis of SiH4, writes orbitals that
are orthonormal in this convention (to 3e-5, its printed digits) and off by 2 when every
Cartesian function is normalised on its own, so the check tells the two apart. Its tolerance,
1e-6, is the file's printed precision (17 digits of coefficients, exponents and positions to
14 digits), far below the error of a wrong d normalisation (a factor of 3 on xy, xz, yz).
"""
import math
import os
import shutil
import subprocess
import unittest

import numpy as np

from vorn_run import VornTestCase

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
BOHR = 1.0 / 0.52917721067

# One molecule per new element (Open Babel's 3-D structures, Angstrom).
MOLECULES = {
    "CH3F": [("C", 1.0741, 0.0567, 0.0083), ("F", 2.4308, 0.0567, 0.0083),
             ("H", 0.7232, 0.1290, 1.0396), ("H", 0.7231, -0.8727, -0.4448),
             ("H", 0.7231, 0.9137, -0.5701)],
    "SiH4": [("Si", 1.0874, 0.0118, -0.0472), ("H", 2.5724, 0.0118, -0.0472),
             ("H", 0.5924, -0.6925, 1.1629), ("H", 0.5924, -0.6840, -1.2621),
             ("H", 0.5924, 1.4119, -0.0423)],
    "PH3": [("P", 0.8285, 0.0988, 0.1957), ("H", 2.2096, -0.0442, -0.0772),
            ("H", 0.5134, -1.2425, -0.1266), ("H", 0.5134, 0.5978, -1.0903)],
    "SO2": [("O", 0.9150, 0.0621, -0.0060), ("S", 2.4840, 0.0904, 0.0331),
            ("O", 3.0526, 0.9483, 1.2185)],
    "CH3Cl": [("C", 1.0099, -0.0907, 0.0419), ("Cl", 2.7769, -0.0907, 0.0420),
              ("H", 0.6529, 0.4681, -0.8259), ("H", 0.6529, 0.3814, 0.9598),
              ("H", 0.6529, -1.1217, -0.0081)],
    "CH3Br": [("C", 1.0759, -0.0229, 0.0546), ("Br", 3.0107, -0.0229, 0.0546),
              ("H", 0.7372, -0.7630, -0.6719), ("H", 0.7372, 0.9763, -0.2231),
              ("H", 0.7372, -0.2820, 1.0587)],
}
WITH_D = {"Si", "P", "S", "Cl", "Br"}
VALENCE = {"H": 1, "C": 4, "O": 6, "F": 7, "Si": 4, "P": 5, "S": 6, "Cl": 7, "Br": 7}

CARTESIAN = {0: [(0, 0, 0)], 1: [(1, 0, 0), (0, 1, 0), (0, 0, 1)],
             2: [(2, 0, 0), (0, 2, 0), (0, 0, 2), (1, 1, 0), (1, 0, 1), (0, 1, 1)]}


def coord_text(atoms):
    lines = ["$coord"] + ["%20.10f%20.10f%20.10f  %s" % (x * BOHR, y * BOHR, z * BOHR, s.lower())
                         for s, x, y, z in atoms] + ["$end"]
    return "\n".join(lines) + "\n"


def read_text(path):
    with open(path) as f:
        return f.read()


def read_molden(path):
    """Atom positions (Bohr), shells [(atom, l, [(exponent, coefficient)])] and orbitals
    [(energy, occupation, Cartesian coefficients)] of a Molden file."""
    lines = read_text(path).split("\n")
    atoms, shells, orbitals = [], [], []
    letters = {"s": 0, "p": 1, "d": 2}
    section, atom, i = None, None, 0
    while i < len(lines):
        f = lines[i].split()
        if lines[i].startswith("["):
            section = lines[i].split("]")[0] + "]"
        elif section == "[Atoms]" and len(f) == 6:
            atoms.append([float(v) for v in f[3:6]])
        elif section == "[GTO]" and len(f) == 2 and f[1] == "0":
            atom = int(f[0]) - 1
        elif section == "[GTO]" and f and f[0] in letters:
            prims = [tuple(float(v) for v in lines[i + 1 + k].split()) for k in range(int(f[1]))]
            shells.append((atom, letters[f[0]], prims))
            i += len(prims)
        elif section == "[MO]" and f and f[0] == "Ene=":
            occupation = float(lines[i + 2].split()[1])
            coefficients, i = [], i + 3
            while i < len(lines) and len(lines[i].split()) == 2 and lines[i].split()[0].isdigit():
                coefficients.append(float(lines[i].split()[1]))
                i += 1
            orbitals.append((float(f[1]), occupation, np.array(coefficients)))
            continue
        i += 1
    return np.array(atoms), shells, orbitals


def _overlap_1d(a, b, i, j, xa, xb):
    """Overlap of x^i exp(-a x^2) at xa with x^j exp(-b x^2) at xb (Obara-Saika recursion)."""
    p = a + b
    xp = (a * xa + b * xb) / p
    s = np.zeros((i + 1, j + 1))
    s[0, 0] = math.sqrt(math.pi / p) * math.exp(-a * b / p * (xa - xb) ** 2)
    for m in range(i + 1):
        for n in range(j + 1):
            if m == 0 and n == 0:
                continue
            if m > 0:
                s[m, n] = (xp - xa) * s[m - 1, n] + ((m - 1) * s[m - 2, n] if m > 1 else 0.0) / (2 * p) \
                    + (n * s[m - 1, n - 1] if n > 0 else 0.0) / (2 * p)
            else:
                s[m, n] = (xp - xb) * s[m, n - 1] + ((n - 1) * s[m, n - 2] if n > 1 else 0.0) / (2 * p)
    return s[i, j]


def _x_l_norm(a, l):
    """Normalisation of x^l exp(-a r^2), which every Cartesian function of the shell shares."""
    double_factorial = math.prod(range(2 * l - 1, 0, -2))
    return (2 * a / math.pi) ** 0.75 * math.sqrt((4 * a) ** l / double_factorial)


def cartesian_overlap(atoms, shells):
    functions = [(atoms[atom], l, powers, prims) for atom, l, prims in shells for powers in CARTESIAN[l]]
    n = len(functions)
    s = np.zeros((n, n))
    for u, (A, la, pa, prims_a) in enumerate(functions):
        for v, (B, lb, pb, prims_b) in enumerate(functions):
            s[u, v] = sum(ca * cb * _x_l_norm(a, la) * _x_l_norm(b, lb) *
                          math.prod(_overlap_1d(a, b, pa[k], pb[k], A[k], B[k]) for k in range(3))
                          for a, ca in prims_a for b, cb in prims_b)
    return s


class NewElements(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in (".vorn", ".basisq", ".eeq"):
            shutil.copy(os.path.join(EXAMPLES, name), self.home)

    def run_molecule(self, atoms, *args):
        self.write("coord", coord_text(atoms))
        for name in ("energy", "gradient", "molden.input", "vornrestart"):
            if os.path.exists(os.path.join(self.work, name)):
                os.remove(os.path.join(self.work, name))
        return self.run_vorn(*args, timeout=600)

    def test_one_molecule_per_element_through_gradient_and_molden(self):
        for name, atoms in MOLECULES.items():
            with self.subTest(molecule=name):
                r = self.run_molecule(atoms, "-grad", "-molden")
                self.assertEqual(r.status, 0, r.stdout[-2000:])
                self.assertFalse(os.path.exists(os.path.join(self.work, "NOT_CONVERGED")))
                self.assertIn("<molden.input> file written.", r.stdout)
                self.assertTrue(os.path.exists(os.path.join(self.work, "gradient")))
                molden = os.path.join(self.work, "molden.input")

                # Open Babel reads the file: the same atoms at the same places
                out = subprocess.run(["obabel", "-imolden", molden, "-oxyz"], capture_output=True,
                                     text=True, timeout=60)
                rows = [l.split() for l in out.stdout.split("\n")[2:] if l.strip()]
                self.assertEqual([row[0] for row in rows], [a[0] for a in atoms], out.stderr)
                got = np.array([[float(v) for v in row[1:4]] for row in rows])
                want = np.array([a[1:] for a in atoms])
                self.assertLess(np.abs(got - want).max(), 1e-5)

                # the orbitals are orthonormal in the file's own basis, with d shells where the
                # basis has them, and hold the molecule's valence electrons
                positions, shells, orbitals = read_molden(molden)
                d_atoms = {atoms[atom][0] for atom, l, _ in shells if l == 2}
                self.assertEqual(d_atoms, WITH_D & {a[0] for a in atoms})
                c = np.array([o[2] for o in orbitals]).T
                s = cartesian_overlap(positions, shells)
                self.assertEqual(c.shape[0], s.shape[0])
                self.assertLess(np.abs(c.T @ s @ c - np.eye(c.shape[1])).max(), 1e-6)
                self.assertAlmostEqual(sum(o[1] for o in orbitals), sum(VALENCE[a[0]] for a in atoms), 6)

    def test_open_shell_molden_file_with_a_d_shell(self):
        # The SH radical: the alpha and the beta block are each orthonormal in the file's basis,
        # and their occupations hold the seven valence electrons.
        self.write(".UHF", "1\n")
        r = self.run_molecule([("S", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 1.344)], "-molden")
        self.assertEqual(r.status, 0, r.stdout[-2000:])
        positions, shells, orbitals = read_molden(os.path.join(self.work, "molden.input"))
        c = np.array([o[2] for o in orbitals]).T
        s = cartesian_overlap(positions, shells)
        m = c.shape[1] // 2
        for block in (c[:, :m], c[:, m:]):
            self.assertLess(np.abs(block.T @ s @ block - np.eye(m)).max(), 1e-6)
        self.assertAlmostEqual(sum(o[1] for o in orbitals), 7.0, 6)

    def energy_at(self, atoms):
        r = self.run_molecule(atoms)
        self.assertEqual(r.status, 0, r.stdout[-2000:])
        return float(read_text(os.path.join(self.work, "energy")).split("\n")[1].split()[1])

    def test_gradient_of_a_d_shell_molecule_matches_a_finite_difference_of_energies(self):
        # SO2: the S of the shortest and most polar bonds carries the most d population. Every
        # component of the printed gradient against central differences of separate single-point
        # energies with the program's own step (0.0075 Bohr), so that the two share their
        # truncation error and differ by the SCF convergence only (energies to 1e-8 Hartree, so
        # about 1e-6 Hartree/Bohr); a wrong component, sign or atom is off by far more. This SO2 is
        # C2v to 1e-4 A: with the default symmetry threshold the program computes one O and gives
        # the other the image of its gradient, 2e-5 Hartree/Bohr from that O's own, so the run
        # takes a tight threshold.
        atoms = MOLECULES["SO2"]
        r = self.run_molecule(atoms, "-grad", "-symthr", "0.000001")
        self.assertEqual(r.status, 0, r.stdout[-2000:])
        lines = read_text(os.path.join(self.work, "gradient")).split("\n")
        end = max(i for i, l in enumerate(lines) if l.startswith("$end"))
        grad = np.array([[float(v.replace("D", "E")) for v in l.split()]
                         for l in lines[end - len(atoms):end]])
        h = 0.0075
        for i in range(len(atoms)):
            for k in range(3):
                moved = []
                for sign in (1, -1):
                    a = [list(x) for x in atoms]
                    a[i][k + 1] += sign * h / BOHR
                    moved.append(self.energy_at([tuple(x) for x in a]))
                with self.subTest(atom=i + 1, component="xyz"[k]):
                    self.assertAlmostEqual(grad[i, k], (moved[0] - moved[1]) / (2 * h), delta=2e-6)

    def test_frequencies_of_a_d_shell_molecule_read_by_cclib(self):
        # PH3 through -hess: cclib's Gaussian reader takes the atoms and the 3N - 6 frequencies of
        # "g98.out" as the program prints them.
        import cclib
        atoms = MOLECULES["PH3"]
        r = self.run_molecule(atoms, "-hess")
        self.assertEqual(r.status, 0, r.stdout[-2000:])
        data = cclib.parser.Gaussian(os.path.join(self.work, "g98.out"), loglevel=50).parse()
        self.assertEqual(list(data.atomnos), [15, 1, 1, 1])
        i = r.lines.index(" vibrational frequencies (cm-1)")
        printed = [float(v) for l in r.lines[i + 1:i + 3] for v in l.split()[2:]]
        modes = [f for f in printed if abs(f) > 1.0]
        self.assertEqual(len(data.vibfreqs), 6)
        np.testing.assert_allclose(sorted(data.vibfreqs), sorted(modes), atol=0.01)


if __name__ == "__main__":
    unittest.main()
