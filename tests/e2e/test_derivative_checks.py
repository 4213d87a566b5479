"""Derivative results that are never silently wrong, and no file of an earlier run beside new ones.

- The symmetric shortcut on a state that breaks the symmetry: the cyclopropenyl radical at D3h and
  the benzene cation at D6h have SCF densities of lower symmetry than their nuclei; the gradient is
  then computed without symmetry (one line says so) and equals the -symthr 0 gradient byte for byte.
  Neutral benzene keeps its symmetry and its fewer displaced SCFs.
- A symmetry threshold of 0: the operations that the finder's elements call for cannot close into a
  group; for C1 (water) nothing is said, for a planar molecule (HNO, Cs) one line says that no
  symmetry is used, and never the operation builder's "ndi14" line.
- A Hessian whose asymmetry is beyond the noise of its displacements (the H3 radical at D3h, whose
  displaced SCFs fall into other states): one line names the pair and the restarted SCFs, status 3,
  no frequency file, neither its own nor one of an earlier run. The ethoxy radical, whose displaced
  SCFs of two spin channels settle only to their energy threshold, gets its frequencies.
- A Hessian away from a stationary point: one line gives the gradient norm (that of the gradient run
  at the same geometry), none at the minimum of H2 (found by secant steps on the gradient, with the
  bundled parameters).
- A derivative step that does not finish (the Hessian above, an interrupted Hessian): none of the
  "gradient", "vibspec", "g98.out", "ramanspec" of an earlier run stays beside the new "energy".
"""
import math
import os
import shutil
import signal
import subprocess
import unittest

from vorn_run import FIXTURES, PARAM_FILES, VORN, VornTestCase, worker_processes

BOHR = 0.52917726
EARLIER = "the earlier file of this name\n"
DERIVATIVE_FILES = ("gradient", "vibspec", "g98.out", "ramanspec")


def coord(atoms):
    """$coord text of (symbol, (x, y, z) in Angstrom) pairs."""
    return "$coord\n" + "".join(" %.10f %.10f %.10f %s\n" % (x / BOHR, y / BOHR, z / BOHR, s)
                                for s, (x, y, z) in atoms) + "$end\n"


def ring(n, r_cc, r_ch, *extra):
    """A planar CnHn ring about the z axis (Angstrom), with more atoms appended."""
    r = r_cc / (2 * math.sin(math.pi / n))
    at = lambda s, d, k: (s, (d * math.cos(2 * math.pi * k / n), d * math.sin(2 * math.pi * k / n), 0.0))
    return coord([at("c", r, k) for k in range(n)] + [at("h", r + r_ch, k) for k in range(n)] + list(extra))


H3 = coord([("h", (0.95 / math.sqrt(3) * math.cos(2 * math.pi * k / 3),
                   0.95 / math.sqrt(3) * math.sin(2 * math.pi * k / 3), 0.0)) for k in range(3)])
WATER = coord([("o", (0.0, 0.0, -0.065)), ("h", (0.757, 0.0, 0.52)), ("h", (-0.757, 0.0, 0.52))])
# The ethoxy radical at its reference geometry (Bohr, the G2 set's): its Hessian with the bundled
# parameters is asymmetric by 3.5e-3 Hartree/Bohr^2, the noise of SCFs converged to 4e-7 Hartree.
ETHOXY = """$coord
  1.89871555301753 -1.07386143744647  0.00000000000000 c
  0.00000000000000  1.11246476274507  0.00000000000000 c
 -2.38117208157433  0.00137761034574  0.00000000000000 o
  0.27770659254849  2.27651715899936  1.69419427387046 h
  0.27770659254849  2.27651715899936 -1.69419427387046 h
  3.81604301864844 -0.31010405724984  0.00000000000000 h
  1.64281451023508 -2.24278743737929  1.67821097029813 h
  1.64281451023508 -2.24278743737929 -1.67821097029813 h
$end
"""
HNO = coord([("h", (0.0, 0.0, 0.0)), ("n", (1.06, 0.0, 0.0)), ("o", (1.45, 1.12, 0.0))])


def h2(r_bohr):
    return "$coord\n 0.0 0.0 0.0 h\n 0.0 0.0 %.12f h\n$end\n" % r_bohr


class DerivativeChecks(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def molecule(self, text, charge=0, unpaired=0):
        for name in os.listdir(self.work):
            os.remove(os.path.join(self.work, name))
        self.write("coord", text)
        if charge:
            self.write(".CHRG", "%d\n" % charge)
        if unpaired:
            self.write(".UHF", "%d\n" % unpaired)

    def read(self, name):
        with open(os.path.join(self.work, name)) as f:
            return f.read()

    def gradient_norm(self):
        """The z gradient of the second atom and the printed norm of a -grad run."""
        res = self.run_vorn("-grad")
        self.assertEqual(res.status, 0, res.stdout[-2000:])
        gz = float(self.read("gradient").split("$end")[0].splitlines()[-1].split()[2].replace("D", "E"))
        norm = [float(l.split()[-1]) for l in res.lines if l.split()[:3] == ["norm", "of", "gradient"]][0]
        return gz, norm

    def test_a_density_that_breaks_the_symmetry_of_its_nuclei_gives_the_symmetry_free_gradient(self):
        cases = [  # molecule, charge, unpaired electrons, point group of the nuclei (None: the density keeps it)
            ("cyclopropenyl radical", ring(3, 1.37, 1.08), 0, 1, "d3h"),
            ("benzene cation", ring(6, 1.397, 1.084), 1, 1, "d6h"),
            ("benzene", ring(6, 1.397, 1.084), 0, 0, None),
        ]
        count = lambda r: sum(l.startswith(" atom ") and "degen. by symmetry" in l for l in r.lines)
        for name, text, charge, unpaired, broken in cases:
            with self.subTest(molecule=name):
                self.molecule(text, charge, unpaired)
                sym = self.run_vorn("-grad")
                self.assertEqual(sym.status, 0, sym.stdout[-2000:])
                g_sym = self.read("gradient")
                os.remove(os.path.join(self.work, "vornrestart"))
                free = self.run_vorn("-grad", "-symthr", "0")
                self.assertEqual(free.status, 0, free.stdout[-2000:])
                lines = [l for l in sym.lines if "breaks the symmetry" in l]
                if broken:
                    self.assertEqual(len(lines), 1, sym.stdout[-3000:])
                    self.assertRegex(lines[0], r"^ the SCF density breaks the symmetry %s of the nuclei \((shell "
                                     r"populations|atomic dipoles|atomic quadrupoles) differ by \d+\.\d{3} e[^)]*\): "
                                     r"the gradient is computed without symmetry$" % broken)
                    self.assertEqual(g_sym, self.read("gradient"))
                    self.assertEqual(count(sym), count(free))
                else:
                    self.assertEqual(lines, [])
                    self.assertLess(count(sym), count(free))

    def test_a_symmetry_threshold_of_zero_says_no_symmetry_is_used_only_where_the_finder_found_a_group(self):
        cases = [("water", WATER, []),
                 ("HNO", HNO, [" no symmetry used: within the symmetry threshold 0.00E+00 the operations of cs do "
                               "not close into a group"])]
        for name, text, expected in cases:
            with self.subTest(molecule=name):
                self.molecule(text)
                r = self.run_vorn("-grad", "-symthr", "0")
                self.assertEqual(r.status, 0, r.stdout[-2000:])
                self.assertFalse([l for l in r.lines if "ndi14" in l], r.stdout)
                self.assertEqual([l for l in r.lines if "no symmetry used" in l], expected)
                self.assertEqual(sum("degen. by symmetry" in l for l in r.lines), 6)

    def earlier_files(self):
        for name in DERIVATIVE_FILES:
            self.write(name, EARLIER)

    def assert_no_earlier_file(self):
        for name in DERIVATIVE_FILES:
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                self.assertNotEqual(self.read(name), EARLIER, name)

    def test_a_hessian_asymmetric_beyond_its_noise_ends_with_status_3_and_no_frequency_file(self):
        self.molecule(H3, unpaired=1)
        self.earlier_files()
        r = self.run_vorn("-grad", "-hess", "-raman")
        self.assertEqual(r.status, 3, r.stdout[-3000:])
        self.assertRegex(r.lines[-1], r"^ the numerical Hessian is not symmetric: H\((\d+), (\d+)\) = -?\d+\.\d{4} and "
                                      r"H\(\2, \1\) = -?\d+\.\d{4} Hartree/Bohr\^2 differ by \d+\.\d{4}, beyond the "
                                      r"noise of its displacements \(\d+\.\d{4}\); \d+ of \d+ of its silent SCF runs "
                                      r"needed another start; no frequencies were computed and no frequency file was "
                                      r"written$")
        self.assertFalse(any("vibrational frequencies" in l for l in r.lines))
        for name in ("vibspec", "g98.out", "ramanspec"):
            self.assertFalse(os.path.exists(os.path.join(self.work, name)), name)
        self.assert_no_earlier_file()  # the gradient is this run's

    def test_an_open_shell_hessian_asymmetric_by_the_noise_of_its_scfs_is_a_result(self):
        for name in PARAM_FILES:
            shutil.copy(os.path.join(FIXTURES, "..", "..", "examples", name), self.home)
        self.molecule(ETHOXY)
        r = self.run_vorn("-hess")
        self.assertEqual(r.status, 0, r.stdout[-3000:])
        self.assertFalse([l for l in r.lines if "not symmetric" in l], r.stdout[-3000:])
        self.assertIn(" vibrational frequencies (cm-1)", r.lines)
        wavenumbers = sorted(float(l.split()[0]) for l in self.read("vibspec").splitlines() if l.strip())
        self.assertEqual(len(wavenumbers), 24)
        self.assertTrue(all(w > 100.0 for w in wavenumbers[6:]), wavenumbers)

    def test_an_interrupted_hessian_leaves_no_derivative_file_of_an_earlier_run(self):
        self.molecule(ring(6, 1.397, 1.084))
        self.earlier_files()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/",
               "VORN_WORKERS": "2"}
        proc = subprocess.Popen([VORN, "-grad", "-hess", "-raman"], cwd=self.work, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        # Once worker processes run, the derivative steps have begun.
        self.assertTrue(worker_processes(proc), "no worker process started")
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, -signal.SIGTERM)
        self.assert_no_earlier_file()
        for name in ("vibspec", "g98.out", "ramanspec"):
            self.assertFalse(os.path.exists(os.path.join(self.work, name)), name)

    def test_a_hessian_away_from_a_stationary_point_says_so_with_its_gradient_norm(self):
        # The H2 minimum of the bundled set (the test set's H2 has none near its bond length) by secant
        # steps on the gradient of the second atom.
        for name in PARAM_FILES:
            shutil.copy(os.path.join(FIXTURES, "..", "..", "examples", name), self.home)
        r0, r1 = 1.3, 1.5
        self.molecule(h2(r0))
        g0, _ = self.gradient_norm()
        for _ in range(12):
            self.molecule(h2(r1))
            g1, _ = self.gradient_norm()
            if abs(g1) < 1e-6:
                break
            r0, r1, g0 = r1, r1 - g1 * (r1 - r0) / (g1 - g0), g1
        self.assertLess(abs(g1), 1e-5)
        line = "the geometry is not a stationary point"
        for r, stationary in ((r1, True), (r1 + 0.05, False)):
            with self.subTest(bond=r):
                self.molecule(h2(r))
                _, norm = self.gradient_norm()
                res = self.run_vorn("-hess")
                self.assertEqual(res.status, 0, res.stdout[-2000:])
                said = [l for l in res.lines if line in l]
                if stationary:
                    self.assertEqual(said, [])
                    continue
                self.assertEqual(len(said), 1, res.stdout[-2000:])
                self.assertRegex(said[0], r"^  warning: the geometry is not a stationary point: its gradient norm is "
                                          r"\d+\.\d{5} Hartree/Bohr \(beyond 0\.00100\), and its frequencies are not "
                                          r"those of a minimum or a transition state$")
                printed = float(said[0].split("norm is ")[1].split()[0])
                # The displaced gradients' mean differs from the gradient by terms of the step squared
                # (0.01 Bohr, and the steps of the two gradients): here 1.5 per cent.
                self.assertAlmostEqual(printed, norm, delta=0.05 * norm)
                # Before the analysis it describes.
                self.assertLess(res.lines.index(said[0]), res.lines.index(" vibrational frequencies (cm-1)"))


if __name__ == "__main__":
    unittest.main()
