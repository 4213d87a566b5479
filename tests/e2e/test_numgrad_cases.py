"""The numerical gradient's special cases as a user meets them with -grad: one atom, two atoms on and
off the z axis, and a symmetric molecule whose first atom shares its orbit; the file "gradient" is
read back field by field."""
import os
import unittest

import numpy as np

from vorn_run import VornTestCase

SYMBOLS = {1: "h", 6: "c", 8: "o"}


def coord_text(atoms):
    lines = ["%20.14f  %20.14f  %20.14f      %s" % (x, y, z, SYMBOLS[e]) for e, (x, y, z) in atoms]
    return "$coord\n" + "\n".join(lines) + "\n$end\n"


class GradientCases(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def run_gradient(self, atoms):
        """Runs -grad; returns the progress lines (atom, direction, orbit size), the gradient file's
        lines, its coordinates and its gradient, and the run."""
        self.write("coord", coord_text(atoms))
        r = self.run_vorn("-grad")
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        progress = [tuple(int(l.split()[k]) for k in (1, 3, 7)) for l in r.lines
                    if l.startswith(" atom ") and "degen. by symmetry" in l]
        with open(os.path.join(self.work, "gradient")) as f:
            text = f.read().splitlines()
        n = len(atoms)
        self.assertEqual(len(text), 3 + 2 * n)
        self.assertEqual((text[0], text[-1]), ("$grad", "$end"))
        xyz = np.array([[float(l[k:k + 20]) for k in (0, 22, 44)] for l in text[2:2 + n]])
        grad = np.array([[float(l[k:k + 22].replace("D", "E")) for k in (0, 22, 44)] for l in text[2 + n:2 + 2 * n]])
        # The geometry comes back as it went in, and line 2 carries the main SCF's energy.
        np.testing.assert_allclose(xyz, np.array([r for _, r in atoms]), atol=1e-13)
        with open(os.path.join(self.work, "energy")) as f:
            etot = float(f.read().split()[2])
        self.assertTrue(text[1].startswith("  cycle =      1    SCF energy ="), text[1])
        self.assertAlmostEqual(float(text[1][32:50]), etot, places=10)
        self.assertAlmostEqual(float(text[1][64:74]), np.linalg.norm(grad), places=5)
        return progress, text, grad, r

    def test_one_atom_runs_no_displacement_and_has_zero_gradient(self):
        progress, text, grad, r = self.run_gradient([(8, (0.0, 0.0, 0.0))])
        self.assertEqual(progress, [])
        self.assertEqual(text[3], "   0.0000000000000D+00" * 3)
        self.assertIn("|dE/dxyz| =  0.000000", text[1])
        norm = [l for l in r.lines if l.startswith("  norm of gradient ")]
        self.assertEqual(float(norm[0].split()[-1]), 0.0)

    def test_two_atoms_on_the_z_axis_move_only_along_it(self):
        progress, text, grad, _ = self.run_gradient([(6, (0.0, 0.0, -1.1)), (8, (0.0, 0.0, 1.03))])
        self.assertEqual(progress, [])
        self.assertTrue((grad[:, :2] == 0.0).all())
        self.assertEqual(text[5][:44], "   0.0000000000000D+00" * 2)
        self.assertNotEqual(grad[0, 2], 0.0)
        self.assertEqual(grad[1, 2], -grad[0, 2])

    def test_two_atoms_off_the_z_axis_displace_the_second_atom_in_all_directions(self):
        progress, _, grad, _ = self.run_gradient([(6, (0.3, -0.2, -1.0)), (8, (-0.1, 0.4, 1.1))])
        self.assertEqual(progress, [(2, 1, 1), (2, 2, 1), (2, 3, 1)])
        self.assertTrue((grad[0] == -grad[1]).all())
        # A pair's gradient lies along its bond.
        bond = np.array([-0.4, 0.6, 2.1])
        self.assertAlmostEqual(abs(np.dot(grad[1], bond)) / (np.linalg.norm(grad[1]) * np.linalg.norm(bond)), 1.0,
                               places=6)

    def test_first_atom_in_a_larger_orbit_takes_minus_the_sum_of_the_others(self):
        # Water entered H, O, H in the standard orientation (plane xz, two-fold axis z): atom 1 is
        # never displaced, the oxygen only along z, atom 3 along x and z (y lies outside its plane).
        progress, _, grad, _ = self.run_gradient([(1, (1.43, 0.0, -0.89)), (8, (0.0, 0.0, 0.22)), (1, (-1.43, 0.0, -0.89))])
        self.assertEqual(progress, [(2, 3, 1), (3, 1, 2), (3, 3, 2)])
        self.assertTrue((grad[:, 1] == 0.0).all())
        self.assertEqual(grad[1, 0], 0.0)  # zero by symmetry, written as an exact zero
        # The symmetry step's value for atom 1 (the mirror image of atom 3) is replaced by minus the
        # sum of the others, which differs from it only by the cut-offs' tiny breaking of
        # translational invariance.
        np.testing.assert_allclose(grad[0], -(grad[1] + grad[2]), rtol=1e-12, atol=1e-12)  # 13 digits in the file
        np.testing.assert_allclose(grad[0], grad[2] * [-1, 1, 1], rtol=1e-5)


if __name__ == "__main__":
    unittest.main()
