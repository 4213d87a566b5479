"""Independent solve of the bordered EEQ system with numpy, for the charge-model tests.

Reads a file of systems, each a line "Q n", then per atom "x y z chi eta kcn rad cn" (Bohr,
Hartree), and prints per atom of each system the charge and the atom's energy
q_i (1/2 (A q)_i + 1/2 lambda - x_i), with lambda the Lagrange multiplier of the total-charge
constraint.
"""
import math
import sys

import numpy as np


def main(path):
    with open(path) as f:
        while True:
            head = f.readline().split()
            if not head:
                break
            charge, n = float(head[0]), int(head[1])
            atoms = np.array([[float(v) for v in f.readline().split()] for _ in range(n)]).reshape(n, 8)
            solve(charge, n, atoms)


def solve(charge, n, atoms):
    xyz, chi, eta, kcn, rad, cn = atoms[:, :3], atoms[:, 3], atoms[:, 4], atoms[:, 5], atoms[:, 6], atoms[:, 7]
    a = np.zeros((n + 1, n + 1))
    for i in range(n):
        for j in range(n):
            if i == j:
                a[i, i] = eta[i] + math.sqrt(2.0 / math.pi) / rad[i]
            else:
                r = np.linalg.norm(xyz[i] - xyz[j])
                a[i, j] = math.erf(r / math.sqrt(rad[i] ** 2 + rad[j] ** 2)) / r
    a[n, :n] = a[:n, n] = 1.0
    # x = kcn sqrt(cn) - chi, in the model's form cn kcn / sqrt(cn + 1e-14) that stays finite in its
    # derivative at cn = 0 (the two differ by 5e-15 kcn / sqrt(cn) where cn is tiny).
    x = np.append(cn * kcn / np.sqrt(cn + 1e-14) - chi, charge)
    sol = np.linalg.solve(a, x)
    q, lam = sol[:n], sol[n]
    energy = q * (0.5 * (a[:n, :n] @ q + lam) - x[:n])
    for i in range(n):
        print(repr(q[i]), repr(energy[i]))


if __name__ == "__main__":
    main(sys.argv[1])
