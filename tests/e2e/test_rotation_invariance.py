"""The total energy does not depend on the orientation of the molecule: the same molecule, rotated
as a rigid body, converges to the same energy. Every Fock term is then covariant, so the SCF finds
the same density in the rotated frame; a term whose Fock contribution is not the derivative of its
energy lets the fixed point move with the orientation by 1e-7 to 1e-6 Hartree."""
import os
import unittest

import numpy as np

from vorn_run import VornTestCase

# Geometries in Angstrom (N2 on the z axis, the others near their experimental structures).
MOLECULES = {
    "N2": ("NN", [[0, 0, -0.55], [0, 0, 0.55]]),
    "formamide": ("COHNHH", [[0, 0, 0], [1.212, 0, 0], [-0.58, -0.94, 0], [-0.70, 1.18, 0], [-1.71, 1.18, 0],
                            [-0.20, 2.05, 0]]),
    "ammonia": ("NHHH", [[0, 0, 0.1165], [0, 0.9397, -0.2718], [0.8138, -0.4699, -0.2718],
                         [-0.8138, -0.4699, -0.2718]]),
    "methanol": ("COHHHH", [[-0.0467, 0.6634, 0], [-0.0467, -0.7572, 0], [-1.0869, 0.9752, 0],
                           [0.4363, 1.0816, 0.8912], [0.4363, 1.0816, -0.8912], [0.8603, -1.0907, 0]]),
    "water": ("OHH", [[0, 0, 0.1193], [0, 0.7632, -0.4770], [0, -0.7632, -0.4770]]),
    "hydroxyl radical": ("OH", [[0, 0, 0.1086], [0, 0, -0.8689]]),
    "triplet dioxygen": ("OO", [[0, 0, 0.6030], [0, 0, -0.6030]]),
}
UNPAIRED = {"hydroxyl radical": 1, "triplet dioxygen": 2}
TOLERANCE = 2e-8  # Hartree: a few times the SCF's energy threshold of 1e-8 (4e-7 for open shells is
# the per-iteration change; the converged energies agree far better than that)


def rotation_about_x(degrees):
    t = np.radians(degrees)
    return np.array([[1, 0, 0], [0, np.cos(t), -np.sin(t)], [0, np.sin(t), np.cos(t)]])


def random_rotation(rng):
    q = rng.normal(size=4)
    a, b, c, d = q / np.linalg.norm(q)
    return np.array([[a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
                     [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
                     [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d]])


class RotatedMolecules(VornTestCase):
    def energy(self, symbols, xyz, unpaired):
        lines = [str(len(symbols)), ""] + [f"{s} {x:.12f} {y:.12f} {z:.12f}" for s, (x, y, z) in zip(symbols, xyz)]
        self.write("mol.xyz", "\n".join(lines) + "\n")
        if unpaired:
            self.write(".UHF", f"{unpaired}\n")
        elif os.path.exists(f"{self.work}/.UHF"):
            os.remove(f"{self.work}/.UHF")
        if os.path.exists(f"{self.work}/vornrestart"):
            os.remove(f"{self.work}/vornrestart")  # each orientation converges from the guess
        r = self.run_vorn("-c", "mol.xyz")
        self.assertEqual(r.status, 0, r.stdout[-2000:])
        with open(f"{self.work}/energy") as f:
            return float(f.read().splitlines()[1].split()[1])

    def test_total_energy_is_the_same_in_every_orientation(self):
        self.copy_params()
        rng = np.random.default_rng(2026)
        for name, (symbols, xyz) in MOLECULES.items():
            with self.subTest(name):
                x0 = np.array(xyz, dtype=float)
                x0 -= x0.mean(axis=0)
                e0 = self.energy(symbols, x0, UNPAIRED.get(name))
                # N2 tilted off its axis; the others in three random orientations.
                rotations = [rotation_about_x(45)] if name == "N2" else [random_rotation(rng) for _ in range(3)]
                for R in rotations:
                    self.assertAlmostEqual(self.energy(symbols, x0 @ R.T, UNPAIRED.get(name)), e0, delta=TOLERANCE)


if __name__ == "__main__":
    unittest.main()
