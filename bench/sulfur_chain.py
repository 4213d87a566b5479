"""A coiled thioether chain CH3-(S-CH2-CHCl-CH2)n-SH of 10 n + 6 atoms, the compact molecule with d
shells of the benchmarks (sulfur and chlorine carry d functions): standard bond lengths (C-S 1.82,
C-C 1.53, C-Cl 1.78, C-H 1.09, S-H 1.34 Angstrom) and angles (C-S-C 100, S-C-C and C-C-C 112
degrees), tetrahedral carbons, and the backbone torsions gauche, gauche, gauche, trans repeated,
which coil it into a helix whose turns lie within a few Angstrom of each other (for n = 30 a radius
of gyration of 18 Angstrom; atoms more than three bonds apart no closer than 2.0 Angstrom, heavy
atoms no closer than 3.4 Angstrom).

    /usr/bin/python3 bench/sulfur_chain.py 30 coord     (Bohr, $coord block)
    /usr/bin/python3 bench/sulfur_chain.py 30 m.mop     (Angstrom, MOPAC PM7 1SCF input)"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peptide_helix import place, tetrahedral_pair, write  # noqa: E402

# One repeat S-CH2-CHCl-CH2: per backbone atom its element, the bond to it from the atom before, the
# angle at the atom before, the torsion about the bond before.
REPEAT = (("S", 1.82, 112.0, 60.0), ("C", 1.82, 100.0, 60.0), ("C", 1.53, 112.0, 60.0), ("C", 1.53, 112.0, 180.0))


def chain(nrep):
    backbone = [("C", np.array([0.0, 0.0, 0.0])), ("S", np.array([1.82, 0.0, 0.0]))]
    # the third atom in the xy plane, then every further one by its bond, angle and torsion
    ang = np.radians(100.0)
    backbone.append(("C", backbone[1][1] + 1.82 * np.array([-np.cos(ang), np.sin(ang), 0.0])))
    steps = [REPEAT[(k + 2) % 4] for k in range(4 * nrep - 2)] + [("S", 1.82, 112.0, 60.0)]
    for sym, bond, angle, torsion in steps:
        a, b, c = (r for _, r in backbone[-3:])
        backbone.append((sym, place(a, b, c, bond, angle, torsion)))
    atoms = list(backbone)
    for k, (sym, r) in enumerate(backbone):
        if sym != "C":
            continue
        if k == 0:  # methyl terminus
            nxt, nnx = backbone[1][1], backbone[2][1]
            atoms += [("H", place(nnx, nxt, r, 1.09, 109.5, t)) for t in (60.0, 180.0, 300.0)]
            continue
        u, v = tetrahedral_pair(r, backbone[k - 1][1], backbone[k + 1][1], 1.0)
        # the middle carbon of each repeat (two carbons after a sulfur) carries the chlorine
        subst = ("Cl", 1.78) if backbone[k - 2][0] == "S" else ("H", 1.09)
        atoms += [(subst[0], r + subst[1] * (u - r)), ("H", r + 1.09 * (v - r))]
    s_end = backbone[-1][1]
    atoms.append(("H", place(backbone[-3][1], backbone[-2][1], s_end, 1.34, 96.0, 180.0)))
    return atoms


def main():
    write(chain(int(sys.argv[1])), sys.argv[2], title="thioether chain")


if __name__ == "__main__":
    main()
