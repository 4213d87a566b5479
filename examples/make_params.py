#!/usr/bin/python3
"""Writes the bundled demonstration parameter set of this directory: .vorn, .basisq and .eeq.

Rerunning it reproduces the committed files. The rules are documented in README.md; the element
tables it uses (Pauling electronegativity, hardness, covalent radius) are the program's own stated
tables under data/. These parameters are a demonstration set, not a fitted method.
"""
import os
import re

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "data")
BOHR_PER_ANGSTROM = 1.889725949
EV = 27.211386  # eV per Hartree


def table(name):
    text = re.sub(r"#[^\n]*", "", open(os.path.join(data, name)).read())
    return [float(t) for t in re.split(r"[\s,]+", text) if t]


pen, gam, rcov = table("com_pen.dat"), table("com_gam.dat"), table("com_rcov.dat")
ELEMENTS = (1, 6, 7, 8)
VALENCE = {1: 1, 6: 4, 7: 5, 8: 6}

# ---------------------------------------------------------------------------------------------
# .basisq: valence shells of the STO-3G basis (Hehre, Stewart, Pople, J. Chem. Phys. 51, 2657
# (1969)): the 1s expansion for H, the 2sp expansion for C, N and O split into an s and a p shell
# with their own published coefficients. c0 = published coefficient; c1 = 0 for s shells and
# c0 / 100 (rounded to 8 decimals) for p shells, a small charge dependence.
sto3g = {1: [("s", [(3.42525091, 0.15432897), (0.62391373, 0.53532814), (0.16885540, 0.44463454)])]}
sp_exp = {6: (2.9412494, 0.6834831, 0.2222899), 7: (3.7804559, 0.8784966, 0.2857144),
          8: (5.0331513, 1.1695961, 0.3803890)}
c2s = (-0.09996723, 0.39951283, 0.70011547)
c2p = (0.15591627, 0.60768372, 0.39195739)
for z, e in sp_exp.items():
    sto3g[z] = [("s", list(zip(e, c2s))), ("p", list(zip(e, c2p)))]
# Effective-charge coefficients b (sqrt(CN)), a (q^2), c (q CN) of the header line: small.
qpar = {1: (0.05, 0.10, 0.02), 6: (0.04, 0.08, 0.01), 7: (0.04, 0.08, 0.01), 8: (0.03, 0.06, 0.01)}

with open(os.path.join(here, ".basisq"), "w") as f:
    f.write("demonstration basis: STO-3G valence shells of H, C, N, O (see README.md)\n")
    for z, shells in sto3g.items():
        f.write("*\n")
        f.write(f"{z:3d} {qpar[z][0]:6.3f} {qpar[z][1]:6.3f} {qpar[z][2]:6.3f}\n")
        for l, prims in shells:
            f.write(f"{len(prims):3d} {l}\n")
            for a, c in prims:
                c1 = 0.0 if l == "s" else round(c / 100.0, 8)
                f.write(f"  {a:14.8f} {c:12.8f} {c1:12.8f}\n")
        f.write("*\n")

# ---------------------------------------------------------------------------------------------
# .vorn: the two global records, then one block per element.
# Global values (positions 1..20):
#  1, 2  shell-type factors of s and p in the core Hamiltonian: 1.75, the Wolfsberg-Helmholz factor
#  3     distance factor of p shells: 1
#  4, 9  repulsion prefactors of the rows: 1
#  5..8  exchange-kernel weights (s, p) and short-range terms: 1, 1, 1, 0.5
#  10    D4 a1 (the program passes a2 = 0): 1.0, so the damping radius is the element pair's
#        sqrt(3 <r4>/<r2> <r4>/<r2>) itself
#  11    erf steepness of the SCF coordination number: -7.5 (near atoms count 1, far atoms 0)
#  12    damping of the Coulomb kernel: 2
#  13..18 further repulsion and multipole terms: 0
#  19    range separation of the exchange kernel: 0
#  20    D4 s8: 1
glob = [1.75, 1.75, 1.00, 1.00, 1.00, 1.00, 1.00, 0.50, 1.00, 1.00,
        -7.50, 2.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.00]
# Level energies (Hartree), positive (the core Hamiltonian diagonal is minus the level energy):
# valence-orbital ionisation energies in eV (s, p) as extended-Hueckel practice uses them; the p
# values lie close to the first ionisation energies (NIST: H 13.598, C 11.260, N 14.534, O 13.618).
voie = {1: (13.6, 0.0), 6: (21.4, 11.4), 7: (26.0, 13.4), 8: (32.3, 14.8)}


def fmt(values):
    return " ".join(f"{v:.6f}" for v in values) + "\n"


with open(os.path.join(here, ".vorn"), "w") as f:
    f.write(fmt(glob[:10]))
    f.write(fmt(glob[10:]))
    for z in ELEMENTS:
        r = rcov[z - 1] * BOHR_PER_ANGSTROM
        ls, lp = (round(v / EV, 6) for v in voie[z])
        f.write(f"{z}\n")
        # b: repulsion exponent 1.5, offset 0, effective core charge = valence electrons, CN and
        #    charge terms 0; CN radius = covalent radius (Bohr); g2cn 0; poly 0.01; e1cn 0; atspin 1
        f.write(fmt([1.5, 0.0, float(VALENCE[z]), 0.0, 0.0, round(r, 6), 0.0, 0.01, 0.0, 1.0]))
        f.write(fmt([ls, lp, 0.0, 0.0]))             # c: level energies
        f.write(fmt([0.005, 0.005, 0.0, 0.0]))       # d: CN slope (higher CN, less bound)
        f.write(fmt([1.0, 1.0, 1.0, 1.0]))           # e: exponent scaling of the scaled overlap
        f.write(fmt([1.0, 1.0, 1.0, 1.0]))           # f: Coulomb-kernel factors
        f.write(fmt([2.0, 2.0, 2.0, 2.0]))           # g: hardness scalings (2: tempers the charge transfer)
        f.write(fmt([0.0, 0.0, 0.0, 0.0]))           # h: first-order terms
        # i: diatomic-frame factors sigma, pi 1, 1; basis-charge scalings 1, 1, 1; atomic
        #    increment 0; repulsion q^2 term 0; projector CN slope 0
        f.write(fmt([1.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0]))
        # j: projector strengths s, p, d, f, then exponents s, p, d, f
        f.write(fmt([0.1, 0.05, 0.0, 0.0, 1.0, 0.8, 0.6, 0.5]))

# ---------------------------------------------------------------------------------------------
# .eeq: 103 records of xi, gam2, alp, cn1, rad, gamq, cn2, boca.
#   xi = Pauling electronegativity / 2; gam2 = atomic hardness (Hartree); alp = covalent radius
#   (Bohr) / 2; cn1 = 0; rad = twice the covalent radius (Bohr); gamq = 0; cn2 = 0; boca = 1.
with open(os.path.join(here, ".eeq"), "w") as f:
    for z in range(1, 104):
        r = rcov[z - 1] * BOHR_PER_ANGSTROM
        f.write(f"{pen[z - 1] / 2:10.6f} {gam[z - 1]:10.6f} {r / 2:10.6f} {0.0:10.6f} {2 * r:10.6f} "
                f"{0.0:10.6f} {0.0:10.6f} {1.0:10.6f}\n")
