"""Independent EEQ-BC charges with numpy, for the unit tests.

Reads from the file named on the command line:
  n Q
  n lines: Z x y z (Bohr)
  n lines: xi gam2 alp cn1 rad gamq cn2 boca pen cnav   (the parameters of each atom's element)
  n lines: the pair radii R0 of atom i with every atom j
and prints the charges, then the coordination numbers of the basis, one value a line.
"""
import math
import sys

import numpy as np

# Covalent radii of the basis coordination number, Angstrom (H, C, N, O).
RCOV = {1: 0.29, 6: 0.75, 7: 0.71, 8: 0.63}

erf = np.vectorize(math.erf)

with open(sys.argv[1]) as f:
    rows = [list(map(float, line.split())) for line in f if line.strip()]
n, Q = int(rows[0][0]), rows[0][1]
Z = np.array([int(r[0]) for r in rows[1:1 + n]])
xyz = np.array([r[1:4] for r in rows[1:1 + n]])
par = np.array(rows[1 + n:1 + 2 * n])
R0 = np.array(rows[1 + 2 * n:1 + 3 * n])
xi, gam2, alp, cn1, rad, gamq, cn2, boca, pen, cnav = par.T

R = np.linalg.norm(xyz[:, None, :] - xyz[None, :, :], axis=2)
off = ~np.eye(n, dtype=bool)
Rs = np.where(off, R, 1.0)

# coordination number and coordination charge of the charge model
r0 = 0.5 * (rad[:, None] + rad[None, :])
f = np.where(off, 0.5 * (1 + erf(-2.0 * (Rs - r0) / r0 ** 0.75)), 0.0)
cn = f.sum(axis=1)
qcn = (f * (pen[None, :] - pen[:, None])).sum(axis=1) / 3.98 + Q / n

# bond capacities and the capacity matrix
c = np.where(off, np.sqrt(boca[:, None] * boca[None, :]) * 0.5 * (1 + erf(-0.6 * (Rs - R0) / R0)), 0.0)
C = -c + np.diag(c.sum(axis=1))

x = cn1 * cn - xi + cn2 * qcn
alpha = alp * (1 - 0.14 * cn / cnav ** 0.75)
gamma = gam2 + gamq * qcn

A = np.zeros((n + 1, n + 1))
J = erf(Rs / np.sqrt(alpha[:, None] ** 2 + alpha[None, :] ** 2)) / Rs
A[:n, :n] = np.where(off, C * J, 0.0)
A[np.arange(n), np.arange(n)] = np.diag(C) * (math.sqrt(2 / math.pi) / alpha + gamma) + 1
A[:n, n] = A[n, :n] = 1.0
b = np.append(C @ x, Q)
q = np.linalg.solve(A, b)[:n]

# coordination number of the basis
rc = np.array([RCOV[z] * 1.889725949 for z in Z])
R0b = rc[:, None] + rc[None, :]
cnb = np.where(off, 0.5 * (1 + erf(-3.75 * (Rs - R0b) / R0b)), 0.0).sum(axis=1)

for v in np.concatenate([q, cnb]):
    print(repr(float(v)))
