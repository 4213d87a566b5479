"""What a chemist meets first on the SCF road: open shells and stretched bonds converge, a restart
file of another charge is not taken, and a main SCF that does not converge stops a derivative run
instead of giving numbers built on it."""
import os
import unittest

from vorn_run import FIXTURES, VornTestCase

ANGSTROM = 1.0 / 0.52917726


def coord(atoms):
    """coord text of (symbol, x, y, z) in Angstrom."""
    lines = ["$coord"] + [f" {x * ANGSTROM:.10f} {y * ANGSTROM:.10f} {z * ANGSTROM:.10f} {s}" for s, x, y, z in atoms]
    return "\n".join(lines + ["$end"]) + "\n"


def iterations(lines):
    for l in lines:
        if l.endswith(" scf iterations"):
            return int(l.split()[0])
    return None


# Molecules whose SCF used to stall or stop in the DIIS solver: (name, atoms, charge, unpaired).
HARD_CASES = [
    ("O2 closed shell", [("o", 0, 0, 0.6), ("o", 0, 0, -0.6)], 0, 0),
    ("O2 triplet", [("o", 0, 0, 0.6), ("o", 0, 0, -0.6)], 0, 2),
    ("NO", [("n", 0, 0, 0.6), ("o", 0, 0, -0.55)], 0, 1),
    ("OH stretched to 1.18 Angstrom", [("o", 0, 0, 0), ("h", 0, 0, 1.18)], 0, 1),
    ("CO+", [("c", 0, 0, 0.65), ("o", 0, 0, -0.48)], 1, 1),
    ("CH4+", [("c", 0, 0, 0), ("h", 0.629, 0.629, 0.629), ("h", -0.629, -0.629, 0.629), ("h", -0.629, 0.629, -0.629),
              ("h", 0.629, -0.629, -0.629)], 1, 1),
    ("NH3+", [("n", 0, 0, 0.117), ("h", 0, 0.94, -0.272), ("h", 0.814, -0.47, -0.272), ("h", -0.814, -0.47, -0.272)],
     1, 1),
]


class OpenShells(VornTestCase):
    def test_open_shells_and_stretched_bonds_converge_within_300_iterations(self):
        for name, atoms, charge, unpaired in HARD_CASES:
            with self.subTest(name):
                for f in (".CHRG", ".UHF", "vornrestart"):
                    if os.path.exists(os.path.join(self.work, f)):
                        os.remove(os.path.join(self.work, f))
                self.write("coord", coord(atoms))
                if charge:
                    self.write(".CHRG", f"{charge}\n")
                if unpaired:
                    self.write(".UHF", f"{unpaired}\n")
                r = self.run_vorn(env={"VORNHOME": os.path.join(FIXTURES, "..", "..", "examples") + "/"})
                self.assertEqual(r.status, 0, r.stdout[-1500:])
                self.assertNotIn(" no SCF convergence", r.lines)
                self.assertLessEqual(iterations(r.lines), 300)


class RestartOfAnotherCharge(VornTestCase):
    def test_a_restart_file_of_another_electron_count_is_not_used(self):
        self.copy_params()
        self.copy_fixture("molecules/water.coord", "coord")
        self.assertEqual(self.run_vorn().status, 0)
        self.assertTrue(os.path.exists(os.path.join(self.work, "vornrestart")))
        self.write(".CHRG", "2\n")
        charged = self.run_vorn()
        self.assertEqual(charged.status, 0)
        self.assertIn(" vornrestart holds 8.0000 electrons, not those of this molecule: it is not used", charged.lines)
        with open(os.path.join(self.work, "energy")) as f:
            restarted = f.read()
        fresh_dir = os.path.join(self.dir, "fresh")
        os.makedirs(fresh_dir)
        for name in ("coord", ".CHRG"):
            with open(os.path.join(self.work, name)) as src, open(os.path.join(fresh_dir, name), "w") as dst:
                dst.write(src.read())
        self.work = fresh_dir
        self.assertEqual(self.run_vorn().status, 0)
        with open(os.path.join(fresh_dir, "energy")) as f:
            self.assertEqual(f.read(), restarted)


class UnconvergedScfBeforeDerivatives(VornTestCase):
    """Two hydrogen atoms 300 Bohr apart share one closed shell: the electron pair jumps from atom to
    atom and no SCF converges. The main SCF, cut short by -maxiter, ends the run with status 2 before
    any displaced SCF: no derivative is built on a density that is no result."""

    def test_the_derivative_run_stops_after_the_main_scf_and_writes_no_derivative_file(self):
        self.copy_params()
        self.write("coord", "$coord\n 0 0 0 h\n 0 0 300 h\n$end\n")
        for option, files in (("-grad", ("gradient",)), ("-hess", ("vibspec", "g98.out"))):
            with self.subTest(option):
                r = self.run_vorn(option, "-maxiter", "20")
                self.assertEqual(r.status, 2, r.stdout[-1500:])
                self.assertIn(" no SCF convergence", r.lines)
                self.assertNotIn("displaced", r.stdout)
                for f in files:
                    self.assertFalse(os.path.exists(os.path.join(self.work, f)), f)


if __name__ == "__main__":
    unittest.main()
