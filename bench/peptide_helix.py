"""An alpha-helical poly-alanine H-(Ala)n-OH of 10 n + 2 atoms, a compact peptide of the benchmarks:
backbone from standard bond lengths and angles with phi = -57, psi = -47 and omega = 180 degrees,
tetrahedral C-alpha and methyl groups, planar amide hydrogens, an NH2 and a COOH terminus.

    /usr/bin/python3 bench/peptide_helix.py 20 coord     (Bohr, $coord block)
    /usr/bin/python3 bench/peptide_helix.py 20 m.mop     (Angstrom, MOPAC PM7 1SCF input)"""
import math
import sys

import numpy as np

BOHR = 0.52917726


def place(a, b, c, bond, angle, torsion):
    """Atom d bonded to c with the angle b-c-d and the torsion a-b-c-d (Angstrom, degrees)."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.cross(n, bc)
    d = np.array([-bond * math.cos(angle), bond * math.sin(angle) * math.cos(torsion),
                  bond * math.sin(angle) * math.sin(torsion)])
    return c + d[0] * bc + d[1] * m + d[2] * n


def tetrahedral_pair(centre, u, v, bond):
    """The two further bonds of a tetrahedral centre with bonds towards u and v."""
    b1 = (centre - u) / np.linalg.norm(centre - u)
    b2 = (centre - v) / np.linalg.norm(centre - v)
    m = (b1 + b2) / np.linalg.norm(b1 + b2)
    n = np.cross(b1, b2)
    n /= np.linalg.norm(n)
    c, s = math.cos(math.radians(54.75)), math.sin(math.radians(54.75))
    return centre + bond * (c * m + s * n), centre + bond * (c * m - s * n)


def helix(nres, phi=-57.0, psi=-47.0, omega=180.0):
    atoms = []
    n = np.array([0.0, 0.0, 0.0])
    ca = np.array([1.458, 0.0, 0.0])
    c = place(np.array([0.0, 1.0, 0.0]), n, ca, 1.525, 111.2, 0.0)
    prev_c = None
    for i in range(nres):
        if i > 0:
            n_new = place(prev_n, prev_ca, prev_c, 1.329, 116.2, psi)
            ca_new = place(prev_ca, prev_c, n_new, 1.458, 121.7, omega)
            c_new = place(prev_c, n_new, ca_new, 1.525, 111.2, phi)
            n, ca, c = n_new, ca_new, c_new
        atoms += [("N", n), ("C", ca), ("C", c)]
        if i == 0:  # NH2 terminus
            atoms += [("H", place(c, ca, n, 1.01, 109.5, 60.0)), ("H", place(c, ca, n, 1.01, 109.5, 180.0))]
        else:  # amide hydrogen in the peptide plane
            h = (n - prev_c) / np.linalg.norm(n - prev_c) + (n - ca) / np.linalg.norm(n - ca)
            atoms.append(("H", n + 1.01 * h / np.linalg.norm(h)))
        cb, ha = tetrahedral_pair(ca, n, c, 1.53)
        ha = ca + 1.09 * (ha - ca) / 1.53
        atoms += [("C", cb), ("H", ha)]
        for t in (60.0, 180.0, 300.0):
            atoms.append(("H", place(n, ca, cb, 1.09, 109.5, t)))
        if i == nres - 1:  # COOH terminus
            atoms.append(("O", place(n, ca, c, 1.21, 122.0, psi + 180.0)))
            oh = place(n, ca, c, 1.34, 112.0, psi)
            atoms += [("O", oh), ("H", place(ca, c, oh, 0.97, 107.0, 180.0))]
        else:
            atoms.append(("O", place(n, ca, c, 1.231, 120.5, psi + 180.0)))
        prev_n, prev_ca, prev_c = n, ca, c
    return atoms


def write(atoms, path, keywords="PM7 1SCF THREADS=1", title="peptide"):
    """A MOPAC input (a name ending in .mop, title its title line) or a coord file of the atoms."""
    with open(path, "w") as f:
        if path.endswith(".mop"):
            f.write(keywords + "\n" + title + "\n\n" + "".join("%s %.8f 1 %.8f 1 %.8f 1\n" % (s, *r) for s, r in atoms))
        else:
            f.write("$coord\n" + "".join("%20.14f %20.14f %20.14f %s\n" % (*(r / BOHR), s.lower())
                                         for s, r in atoms) + "$end\n")


def main():
    write(helix(int(sys.argv[1])), sys.argv[2])


if __name__ == "__main__":
    main()
