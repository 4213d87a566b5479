"""Fit-data pairs of the gradient, the Hessian, the dipole and the polarizability derivatives as the
program appends them to ".data" when reference data lie in "TZ": weights, square roots with sign,
strict thresholds and the order of the pairs; the computed halves are checked against the program's
own "gradient" file and against the translational invariance of the projected Hessian."""
import os
import unittest

import numpy as np

from vorn_run import VornTestCase

# A bent H-C-N chain without symmetry (Bohr): carbon first, so the reference gradient's -0.04 sits on
# carbon.
NUMBERS = [6, 1, 7]
SYMBOLS = {1: "h", 6: "c", 7: "n"}
XYZ = np.array([[0.10, -0.20, 0.05], [2.05, 0.10, -0.10], [-2.00, 0.75, 0.30]])
N = len(NUMBERS)
M = 3 * N

# Reference gradient (Hartree/Bohr), one row per atom.
GRAD_REF = np.array([[-0.04, 0.0, 0.09], [0.01, -0.0025, 0.0], [0.03, 0.0025, -0.09]])

# Reference Hessian: symmetric, every element above 0.001 in size except two below or at the limit.
HESS_REF = np.fromfunction(lambda i, j: 0.02 + 0.01 * ((i * 7 + j * 7 + i * j) % 11) - 0.05 * ((i + j) % 2), (M, M))
HESS_REF = (HESS_REF + HESS_REF.T) / 2
HESS_REF[0, 0] = 0.25
HESS_REF[0, 1] = HESS_REF[1, 0] = -0.0004
HESS_REF[0, 2] = HESS_REF[2, 0] = 0.001

# Reference dipole derivatives (3 per displaced coordinate): one above 1.0, one exactly 1.0, one
# too small.
DIPD_REF = np.fromfunction(lambda k, c: 0.1 + 0.05 * k - 0.2 * c, (M, 3))
DIPD_REF[0, 0] = 1.5
DIPD_REF[1, 1] = 1.0
DIPD_REF[2, 2] = 0.0005

# Reference polarizability derivatives (6 per displaced coordinate), one too small.
ALPD_REF = np.fromfunction(lambda c, k: 0.3 - 0.07 * c + 0.02 * k, (6, M))
ALPD_REF[1, 4] = -0.0002


def coord_line(r, sym):
    return "%20.14f  %20.14f  %20.14f      %s" % (r[0], r[1], r[2], sym)


def sgnroot(x):
    return np.sign(x) * np.sqrt(np.abs(x)) if x != 0 else 0.0


def fields(line, width):
    return [float(line[k:k + width]) for k in range(0, len(line), width)]


class FitPairs(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()
        coords = [coord_line(r, SYMBOLS[z]) for z, r in zip(NUMBERS, XYZ)]
        self.write("coord", "$coord\n" + "\n".join(coords) + "\n$end\n")
        self.write("TZ/control", "$title\n$atoms\nc  1\nh  2\nn  3\n$charge from ridft\n          0.000\n"
                   "$dipole from ridft\n  x     0.1    y     0.2    z     0.3    a.u.\n"
                   "$subenergy  Etot\n-92.5   -1.0  1.0  0.0\n$end\n")
        grad_lines = ["".join("%22.14E" % v for v in g).replace("E", "D") for g in GRAD_REF]
        self.write("TZ/gradient", "$grad          cartesian gradients\n"
                   "  cycle =      1    SCF energy =     -92.5000000000   |dE/dxyz| =  0.100000\n"
                   + "\n".join(coords + grad_lines) + "\n$end\n")
        rows = []
        for i in range(M):
            for k, start in enumerate(range(0, M, 5), 1):
                rows.append("%2d%3d" % ((i + 1) % 100, k) + "".join("%15.10f" % v for v in HESS_REF[i, start:start + 5]))
        self.write("TZ/hessian", "$hessian (projected)\n" + "\n".join(rows) + "\n$end\n")
        self.write("TZ/dipgrad", "$dipgrad          cartesian dipole gradients\n"
                   + "\n".join("".join("%20.10E" % v for v in row).replace("E", "D") for row in DIPD_REF) + "\n$end\n")
        pol = ["$polgrad", "  cartesian polarizability derivatives"]
        for c in range(6):
            pol.append("component %d" % (c + 1))
            for start in range(0, M, 3):
                pol.append("".join("%22.12f" % v for v in ALPD_REF[c, start:start + 3]))
        self.write("TZ/polgrad", "\n".join(pol) + "\n$end\n")

    def test_pairs_follow_the_weights_roots_and_thresholds_in_their_order(self):
        r = self.run_vorn("-grad")
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        # The requested gradient serves the pairs too: it is computed once.
        self.assertEqual(r.stdout.count("V o r n   g r a d i e n t"), 1)
        with open(os.path.join(self.work, ".data")) as f:
            lines = f.read().splitlines()
        with open(os.path.join(self.work, "gradient")) as f:
            grad = np.array([[float(v.replace("D", "E")) for v in l.split()] for l in f.read().splitlines()[2 + N:2 + 2 * N]])

        # Expected reference halves and their weights, in the order of the pairs.
        expect_grad = [1.65 * sgnroot(GRAD_REF[i, c]) for i in range(N) for c in range(3)]
        hess_index = [(j, i) for i in range(M) for j in range(i + 1) if abs(HESS_REF[j, i]) > 0.001]
        dipd_index = [(k, c) for k in range(M) for c in range(3) if abs(DIPD_REF[k, c]) > 0.001]
        alpd_index = [(c, k) for k in range(M) for c in range(6) if abs(ALPD_REF[c, k]) > 0.001]
        self.assertEqual(len(hess_index), M * (M + 1) // 2 - 2)
        pairs = lines[len(lines) - len(expect_grad) - len(hess_index) - len(dipd_index) - len(alpd_index):]
        g_lines = pairs[:len(expect_grad)]
        h_lines = pairs[len(g_lines):len(g_lines) + len(hess_index)]
        d_lines = pairs[len(g_lines) + len(h_lines):len(g_lines) + len(h_lines) + len(dipd_index)]
        a_lines = pairs[len(g_lines) + len(h_lines) + len(d_lines):]
        for width, block in ((22, g_lines), (22, h_lines), (19, d_lines), (18, a_lines)):
            self.assertTrue(all(len(l) == 2 * width for l in block), block)

        # Gradient: 1.65 on the first three rows; -0.04 on carbon is -0.33; the computed half is the
        # gradient that the same run writes to "gradient".
        self.assertEqual(g_lines[0], "%22s%22.12f" % ("-0.330000000000", 1.65 * sgnroot(grad[0, 0])))
        for k, line in enumerate(g_lines):
            ref, got = fields(line, 22)
            self.assertAlmostEqual(ref, expect_grad[k], places=12)
            self.assertAlmostEqual(got, 1.65 * sgnroot(grad[k // 3, k % 3]), delta=1e-11)
        norm_ref = [l for l in r.lines if l.startswith("  norm of reference gradient ")]
        norm_err = [l for l in r.lines if l.startswith("  norm of gradient error vector ")]
        self.assertAlmostEqual(float(norm_ref[-1].split()[-1]), np.linalg.norm(GRAD_REF), places=12)
        self.assertAlmostEqual(float(norm_err[-1].split()[-1]), np.linalg.norm(GRAD_REF - grad), places=9)

        # Hessian: 4 sgnroot on both halves, 0.25 written as 2.0, -0.0004 and exactly 0.001 left out.
        self.assertEqual(fields(h_lines[0], 22)[0], 2.0)
        hess = np.full((M, M), np.nan)
        for (j, i), line in zip(hess_index, h_lines):
            ref, got = fields(line, 22)
            self.assertAlmostEqual(ref, 4.0 * sgnroot(HESS_REF[j, i]), places=12)
            hess[i, j] = hess[j, i] = np.sign(got) * (got / 4.0) ** 2
        # The computed halves are the projected Hessian at the right places: every row that has all
        # its elements sums to zero over the atoms (translational invariance).
        for i in range(3, M):
            for c in range(3):
                self.assertAlmostEqual(hess[i, c::3].sum(), 0.0, delta=1e-8 * np.abs(hess[i]).max(), msg=(i, c))

        # Dipole derivatives: weight 0.5 above 1.0 (1.5 written as 0.75), 1.0 up to and including
        # 1.0, nothing at or below 0.001.
        self.assertEqual(fields(d_lines[0], 19)[0], 0.75)
        self.assertEqual(fields(d_lines[4], 19)[0], 1.0)  # the reference of exactly 1.0
        for (k, c), line in zip(dipd_index, d_lines):
            ref, got = fields(line, 19)
            self.assertAlmostEqual(ref, (0.5 if abs(DIPD_REF[k, c]) > 1.0 else 1.0) * DIPD_REF[k, c], places=10)
            self.assertTrue(np.isfinite(got))

        # Polarizability derivatives: unweighted, the one small reference left out.
        for (c, k), line in zip(alpd_index, a_lines):
            ref, got = fields(line, 18)
            self.assertAlmostEqual(ref, ALPD_REF[c, k], places=12)
            self.assertTrue(np.isfinite(got))


def gradient_files(test, numbers, xyz, grad_ref):
    """Writes coord and the reference directory TZ with a control file and a gradient."""
    coords = [coord_line(r, {35: "br"}.get(z, SYMBOLS.get(z))) for z, r in zip(numbers, xyz)]
    test.write("coord", "$coord\n" + "\n".join(coords) + "\n$end\n")
    test.write("TZ/control", "$title\n$atoms\n$charge from ridft\n          0.000\n"
               "$subenergy  Etot\n-92.5   -1.0  1.0  0.0\n$end\n")
    grad_lines = ["".join("%22.14E" % v for v in g).replace("E", "D") for g in grad_ref]
    test.write("TZ/gradient", "$grad          cartesian gradients\n"
               "  cycle =      1    SCF energy =     -92.5000000000   |dE/dxyz| =  0.100000\n"
               + "\n".join(coords + grad_lines) + "\n$end\n")


def chain(n_carbons, rng):
    """A zig-zag alkane chain C_nH_2n+2 (Bohr), its atoms moved at random by up to 0.1 Bohr so that
    it has no symmetry; returns atomic numbers and positions."""
    numbers, pos = [], []
    for i in range(n_carbons):
        x, z = 2.4 * i, 0.8 * (i % 2)
        s = -1 if i % 2 else 1
        numbers += [6, 1, 1]
        pos += [(x, 0.0, z), (x, 1.7, z + s * 1.2), (x, -1.7, z + s * 1.2)]
    last = n_carbons - 1
    numbers += [1, 1]
    pos += [(-1.95, 0.0, -0.7), (2.4 * last + 1.95, 0.0, 0.8 * (last % 2) + (0.7 if last % 2 else -0.7))]
    return numbers, np.array(pos) + rng.uniform(-0.1, 0.1, size=(len(pos), 3))


class GradientPairLimits(VornTestCase):
    """Which molecules get gradient pairs: 3.3 for elements from the fourth row on, and at most 40
    atoms per symmetry operation (35 once an element from magnesium on is present)."""

    def setUp(self):
        super().setUp()
        # The test set gives the hydrogens of these strained chains more than two electrons, no
        # physical solution; a fitted set does not.
        self.copy_params(fixture="params_trap")

    def add_bromine(self):
        """A stand-in bromine for the test parameter set: carbon's shells and parameters under Z = 35,
        with a d shell added, which bromine's reference occupation needs (0.08 electrons)."""
        with open(os.path.join(self.home, ".basisq")) as f:
            basis = f.read()
        start = basis.index("\n  6 ")
        carbon = basis[start + 1:basis.index("*", start)]
        with open(os.path.join(self.home, ".basisq"), "a") as f:
            f.write("*\n" + carbon.replace("  6 ", " 35 ", 1) + "  1 d\n      0.50000000   1.00000000   0.00000000\n*\n")
        with open(os.path.join(self.home, ".vorn")) as f:
            records = f.read().splitlines()
        block = records[records.index("6"):records.index("6") + 10]
        with open(os.path.join(self.home, ".vorn"), "a") as f:
            f.write("\n".join(["35"] + block[1:]) + "\n")

    def pairs(self):
        path = os.path.join(self.work, ".data")
        self.assertTrue(os.path.exists(path))
        with open(path) as f:
            return [l for l in f.read().splitlines() if len(l) == 44]

    def test_rows_from_the_fourth_weigh_double(self):
        self.add_bromine()
        numbers = [6, 1, 35]
        xyz = np.array([[0.10, -0.20, 0.05], [2.05, 0.10, -0.10], [-3.4, 0.75, 0.30]])
        grad_ref = np.array([[-0.04, 0.01, 0.0], [0.02, -0.01, 0.0], [-0.04, 0.0, 0.0025]])
        gradient_files(self, numbers, xyz, grad_ref)
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        ref = [fields(l, 22)[0] for l in self.pairs()]
        self.assertEqual(ref, [-0.33, 0.165, 0.0, 0.233345237792, -0.165, 0.0, -0.66, 0.0, 0.165])

    def test_more_than_forty_atoms_or_thirty_five_with_heavier_elements_get_none(self):
        # The runs that do write pairs compute a gradient of 40 atoms, too slow for the test suite:
        # only the sides without pairs are run here; small molecules above show pairs written.
        rng = np.random.default_rng(5)
        alkane = chain(13, rng)  # 41 atoms
        # 37 atoms: an undecane chain with one end hydrogen made bromine, and a distant H2.
        z, pos = chain(11, rng)
        z = z[:-1] + [35, 1, 1]
        carbon, hydrogen = pos[-5], pos[-1]  # the last carbon and its end hydrogen
        bromine = carbon + 3.6 * (hydrogen - carbon) / np.linalg.norm(hydrogen - carbon)
        far = hydrogen + [0.0, 0.0, 12.0]
        pos = np.vstack([pos[:-1], bromine, far, far + [1.4, 0.0, 0.0]])
        for label, (numbers, xyz) in (("41 atoms", alkane), ("37 atoms with bromine", (z, pos))):
            with self.subTest(label):
                if 35 in numbers:
                    self.add_bromine()
                for name in (".data", "energy", "vornrestart"):
                    if os.path.exists(os.path.join(self.work, name)):
                        os.remove(os.path.join(self.work, name))
                gradient_files(self, numbers, xyz, np.full((len(numbers), 3), 0.01))
                r = self.run_vorn()
                self.assertEqual(r.status, 0, r.stdout + r.stderr)
                self.assertIn(" PG for symtrans:c1", r.lines)
                self.assertEqual(self.pairs(), [])
                self.assertFalse(any("norm of reference gradient" in l for l in r.lines))


if __name__ == "__main__":
    unittest.main()
