"""The bundled parameter set as a structure, and the writer of .vorn, .basisq and .eeq.

`start()` gives the values the fit starts from (simple documented rules, listed below); `FITTED`
names the values the fit varies, with their bounds; `write(values, directory)` writes the three
files. The bundled set's values are stored in result.json (H, C, N, O) and result_elements.json
(F to Br), and `write_bundled()` turns them into the three files (tests/e2e/test_bundled_params.py
checks that those of examples/ are what it writes).

Usage: /usr/bin/python3 params.py (--out DIR | --bundle) [--result FILE] [--elements-result FILE]
  --out     writes the three files into DIR;
  --bundle  writes them into examples/, over the bundled set (nothing else here does that unless
            told so by its own --bundle);
  --result, --elements-result  the stored values to write (default: result.json and
            result_elements.json here).

Starting values:
- Basis: the valence shells of the published STO-3G basis for H, C, N and O (Hehre, Stewart,
  Pople, J. Chem. Phys. 51, 2657 (1969)), each coefficient c0 with a charge term c1 = c0 / 100 on
  the p shells; effective-charge coefficients small.
- Level energies: valence-orbital ionisation energies of extended-Hueckel practice, s and p
  (H 13.6; C 21.4, 11.4; N 26.0, 13.4; O 32.3, 14.8 eV); coordination-number slopes 0.005.
- Shell-type factors of the core Hamiltonian 1.75 (the Wolfsberg-Helmholz factor), distance
  polynomial 0.01, diatomic-frame factors 1, exponent scalings 1.
- Coordination numbers with the error-function steepness -7.5 and radii of RAD_FACTOR = 2.5 times
  the covalent radii of the program's table (the SCF counts a pair 0.5 (1 + erf(k (R - R0) / R0))
  with R0 the mean of the two radii, so R0 is 1.25 times the sum of covalent radii: a bond counts
  0.97 to 1, a 1,3 pair below 0.01 on the reference minima; at the covalent radii themselves a
  bond sits at 2 R0 and counts nothing, and every coordination-number slope is inert); hardness of
  the program's own table scaled by 2; Coulomb-kernel factors 1; no first-order terms.
- Repulsion: effective core charge = valence electrons, exponent 1.5; D4 with a1 = 1, s8 = 1.
- .eeq: electronegativity = Pauling / 2, the program's hardness and covalent radii.
"""
import argparse
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.dirname(HERE)
# The stored values of the bundled set, the earlier sets and intermediate results (history/, its
# MANIFEST.md says what each file is), and the default directory of everything a rerun makes.
RESULT = os.path.join(HERE, "result.json")
ELEMENTS_RESULT = os.path.join(HERE, "result_elements.json")
HISTORY = os.path.join(HERE, "history")
RERUN = os.path.join(HERE, "rerun")
DATA = os.path.join(EXAMPLES, "..", "data")
BOHR_PER_ANGSTROM = 1.889725949
EV = 27.211386  # eV per Hartree
ELEMENTS = (1, 6, 7, 8)
SYMBOL = {1: "H", 6: "C", 7: "N", 8: "O"}
VALENCE = {1: 1, 6: 4, 7: 5, 8: 6}
RAD_FACTOR = 2.5  # radius of the SCF coordination number per covalent radius


def table(name):
    text = re.sub(r"#[^\n]*", "", open(os.path.join(DATA, name)).read())
    return [float(t) for t in re.split(r"[\s,]+", text) if t]


def cn_radius(rcov, z):
    """The radius (Bohr) of element z in the SCF coordination number, from the covalent radii
    rcov (Angstrom, the program's table)."""
    return round(RAD_FACTOR * rcov[z - 1] * BOHR_PER_ANGSTROM, 6)


def start():
    """The starting parameter set: a dict of globals, per-element blocks, basis and charge model."""
    pen, gam, rcov = table("com_pen.dat"), table("com_gam.dat"), table("com_rcov.dat")
    sp_exp = {6: (2.9412494, 0.6834831, 0.2222899), 7: (3.7804559, 0.8784966, 0.2857144),
              8: (5.0331513, 1.1695961, 0.3803890)}
    c2s = (-0.09996723, 0.39951283, 0.70011547)
    c2p = (0.15591627, 0.60768372, 0.39195739)
    basis = {1: [["s", [[3.42525091, 0.15432897, 0.0], [0.62391373, 0.53532814, 0.0],
                        [0.16885540, 0.44463454, 0.0]]]]}
    for z, e in sp_exp.items():
        basis[z] = [["s", [[a, c, 0.0] for a, c in zip(e, c2s)]],
                    ["p", [[a, c, round(c / 100.0, 8)] for a, c in zip(e, c2p)]]]
    qpar = {1: [0.05, 0.10, 0.02], 6: [0.04, 0.08, 0.01], 7: [0.04, 0.08, 0.01],
            8: [0.03, 0.06, 0.01]}
    voie = {1: (13.6, 0.0), 6: (21.4, 11.4), 7: (26.0, 13.4), 8: (32.3, 14.8)}
    # Globals: 1, 2 shell-type factors s, p; 3 distance factor of p; 4, 9 repulsion 1/R terms of
    # rows 2 and 1; 5, 6 shell-type weights of the exchange kernel; 7, 8 its short-range
    # exponent; 10 D4 a1; 11 erf steepness of the SCF coordination number; 12 damping of the
    # Coulomb kernel; 13-15 repulsion R^-2..R^-4; 16-18 multipole kernels; 19 range separation
    # of the exchange kernel; 20 D4 s8.
    glob = [1.75, 1.75, 1.00, 1.00, 1.00, 1.00, 1.00, 0.50, 1.00, 1.00,
            -7.50, 2.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 1.00]
    elements = {}
    for z in ELEMENTS:
        elements[z] = {
            "rep": [1.5, 0.0, float(VALENCE[z]), 0.0, 0.0, 0.0],
            "rad": cn_radius(rcov, z), "g2cn": 0.0, "poly": 0.01,
            "e1cn": 0.0, "atspin": 1.0,
            "lev": [round(voie[z][0] / EV, 6), round(voie[z][1] / EV, 6), 0.0, 0.0],
            "lev_cn": [0.005, 0.005, 0.0, 0.0], "pln": [1.0] * 4, "fam": [1.0] * 4,
            "gam2": [2.0] * 4, "gam1": [0.0] * 4, "h0k": [1.0, 1.0], "kqdryl": [1.0] * 3,
            "at": 0.0, "acpcn": 0.0, "acp_strength": [0.1, 0.05, 0.0, 0.0],
            "acp_exponent": [1.0, 0.8, 0.6, 0.5],
        }
    eeq = [[pen[z - 1] / 2, gam[z - 1], rcov[z - 1] * BOHR_PER_ANGSTROM / 2, 0.0,
            2 * rcov[z - 1] * BOHR_PER_ANGSTROM, 0.0, 0.0, 1.0] for z in range(1, 104)]
    return {"glob": glob, "elements": elements, "basis": basis, "qpar": qpar, "eeq": eeq}


# The values the fit varies: (key, lower bound, upper bound). Keys: ("glob", k) with k 1-based;
# (element, field, i) with i 0-based for list fields, or (element, field) for scalars;
# ("qpar", element, i); ("eeq", element, i) with i 0-based over xi, gam2, alp, ...
FITTED = (
    [(("glob", 1), 1.0, 6.0), (("glob", 2), 1.0, 6.0), (("glob", 4), 0.0, 4.0),
     (("glob", 9), 0.0, 4.0), (("glob", 10), 0.3, 2.0)]
    + [((z, "lev", i), 0.02, 2.0) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    + [((z, "lev_cn", i), -0.2, 0.2) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    + [((z, "pln", i), 0.5, 2.0) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    + [((z, "gam2", i), 0.3, 5.0) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    + [((z, "rep", 0), 0.5, 4.0) for z in ELEMENTS]
    + [((z, "rep", 2), 0.2, 12.0) for z in ELEMENTS]
    + [((z, "h0k", 1), 0.5, 2.0) for z in ELEMENTS if z != 1]
    + [((z, "poly",), -0.3, 0.3) for z in ELEMENTS]
    # freed in the second fit: spin-constant scales, exchange-kernel strengths, the damping of
    # the Coulomb kernel, the charge term of the charge-adaptive basis
    + [((z, "atspin",), 0.0, 3.0) for z in ELEMENTS]
    + [((z, "fam", i), 0.2, 3.0) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    + [(("glob", 12), 0.5, 4.0)]
    + [((z, "kqdryl", 0), 0.0, 5.0) for z in ELEMENTS]
    # the first-order on-site shell term: a shift of the shell's energy that does not enter the
    # off-diagonal core Hamiltonian, so it moves ionisation energies and electron affinities
    # without taking the bonds with it
    + [((z, "gam1", i), -1.0, 1.0) for z in ELEMENTS for i in ((0,) if z == 1 else (0, 1))]
    # freed in the third fit: the scales of the damped multipole kernels of the anisotropic
    # electrostatics (charge-dipole R^-3, dipole-dipole and charge-quadrupole R^-5, R^-7), which
    # the earlier fits kept at zero; the directed part of a hydrogen bond is theirs
    + [(("glob", 16), -1.0, 4.0), (("glob", 17), -1.0, 4.0), (("glob", 18), -2.0, 2.0)]
    # freed with the coordination-number radii of RAD_FACTOR (before them every SCF coordination
    # number was zero): the slopes of the shell hardness and of the projector strength per square
    # root of the coordination number, which let the atom's size and core follow its bonding
    + [((z, "g2cn",), -0.3, 0.3) for z in ELEMENTS]
    + [((z, "acpcn",), -0.4, 0.4) for z in ELEMENTS]
)


def get(p, key):
    if key[0] == "glob":
        return p["glob"][key[1] - 1]
    if key[0] in ("qpar", "eeq"):
        return p[key[0]][key[1]][key[2]] if key[0] == "qpar" else p["eeq"][key[1] - 1][key[2]]
    block = p["elements"][key[0]][key[1]]
    return block[key[2]] if len(key) == 3 else block


def put(p, key, value):
    if key[0] == "glob":
        p["glob"][key[1] - 1] = value
    elif key[0] == "qpar":
        p["qpar"][key[1]][key[2]] = value
    elif key[0] == "eeq":
        p["eeq"][key[1] - 1][key[2]] = value
    elif len(key) == 3:
        p["elements"][key[0]][key[1]][key[2]] = value
    else:
        p["elements"][key[0]][key[1]] = value


def key_name(key):
    if key[0] == "glob":
        return "glob%d" % key[1]
    if key[0] in ("qpar", "eeq"):
        return "%s_%s%d" % (key[0], SYMBOL[key[1]], key[2] + 1)
    return "%s_%s" % (SYMBOL[key[0]], key[1]) + ("%d" % (key[2] + 1) if len(key) == 3 else "")


def with_values(values):
    """The starting set with the fitted values (in the order of FITTED) put in."""
    p = start()
    for (key, _, _), v in zip(FITTED, values):
        put(p, key, round(float(v), 6))
    return p


def fmt(values):
    return " ".join(f"{v:.6f}" for v in values) + "\n"


def write(p, directory):
    """Writes .vorn, .basisq and .eeq of parameter set p into directory."""
    with open(os.path.join(directory, ".basisq"), "w") as f:
        f.write("Vorn example basis: STO-3G valence shells of H, C, N, O, F, Si, P, S, Cl, Br "
                "(d shells on Si to Br), charge-adaptive\n")
        for z, shells in p["basis"].items():
            f.write("*\n")
            f.write(f"{z:3d} {p['qpar'][z][0]:9.6f} {p['qpar'][z][1]:9.6f} {p['qpar'][z][2]:9.6f}\n")
            for l, prims in shells:
                f.write(f"{len(prims):3d} {l}\n")
                for a, c0, c1 in prims:
                    f.write(f"  {a:14.8f} {c0:12.8f} {c1:12.8f}\n")
            f.write("*\n")
    with open(os.path.join(directory, ".vorn"), "w") as f:
        f.write(fmt(p["glob"][:10]))
        f.write(fmt(p["glob"][10:]))
        for z, e in p["elements"].items():
            f.write(f"{z}\n")
            f.write(fmt(e["rep"][:5] + [e["rad"], e["g2cn"], e["poly"], e["e1cn"], e["atspin"]]))
            for field in ("lev", "lev_cn", "pln", "fam", "gam2", "gam1"):
                f.write(fmt(e[field]))
            f.write(fmt(e["h0k"] + e["kqdryl"] + [e["at"], e["rep"][5], e["acpcn"]]))
            f.write(fmt(e["acp_strength"] + e["acp_exponent"]))
    with open(os.path.join(directory, ".eeq"), "w") as f:
        for row in p["eeq"]:
            f.write(" ".join(f"{v:10.6f}" for v in row) + "\n")


def write_bundled(directory, result=RESULT, elements_result=ELEMENTS_RESULT):
    """Writes the three parameter files into directory (EXAMPLES for the bundled ones) from the
    stored H to O values, with the elements F to Br added from their own result (or at their
    start where that does not exist)."""
    with open(result) as f:
        stored = json.load(f)
    p = with_element_values(with_values(values_by_name(stored)), elements_result)
    write(p, directory)


def values_by_name(stored):
    """The values of FITTED from a stored result; values it does not name (freed after it was
    made) keep their start."""
    return _stored_values(stored, FITTED, start(), "the stored result")


def _stored_values(stored, fitted, p, what):
    """The values of fitted (keys and bounds) from a stored result, by name; values it does not
    name keep their value in parameter set p."""
    names = [key_name(k) for k, _, _ in fitted]
    if not set(stored["names"]) <= set(names):
        raise SystemExit(what + " names values that params.py does not fit")
    value = dict(zip(stored["names"], stored["values"]))
    return [value.get(n, get(p, k)) for n, (k, _, _) in zip(names, fitted)]


# ---- The elements F, Si, P, S, Cl and Br ------------------------------------------------------
# Their start is built from the parameter set of H, C, N and O it is added to (add_elements):
# - Basis: the valence shells of the published STO-3G basis (Hehre, Ditchfield, Stewart, Pople,
#   J. Chem. Phys. 52, 2769 (1970); Br: Pietro, Hehre et al., J. Am. Chem. Soc. 104, 5039
#   (1982)), c1 = c0 / 100 on the p shells as for H to O, and on Si, P, S, Cl and Br a d shell of
#   one primitive with the polarisation exponent of 6-31G* (Francl et al., J. Chem. Phys. 77, 3654
#   (1982); Br: Rassolov et al., J. Comput. Chem. 22, 976 (2001)) as the third shell.
# - Per-element values: those of a fitted neighbour (ANALOGUE: the first-row element of the group,
#   oxygen for the halogens), with the level energies scaled by the neighbour's ratio of fitted to
#   start level and the element's own valence-orbital ionisation energies (extended-Hueckel
#   practice); the repulsion exponent scaled by the neighbour's covalent radius over the
#   element's to the power 1.5 (the repulsion falls off as exp(-a R^1.5): the scaled exponent puts
#   its rise at the element's bond length; with the neighbour's own, Cl2 and Br2 collapse to half
#   their bond length); the effective core charge of the repulsion as the neighbour's per valence
#   electron; the coordination-number radius of start() (RAD_FACTOR). The d shell: level energy
#   a fraction of the p level (D_LEVEL_FRACTION: a deeper d shell fills, up to 1.7 electrons on
#   the Cl of CH3Cl at half the p level, and from a fifth of it on S-O, Br-Br and P-O pairs
#   collapse below 1.3 A; at a tenth they have their minima within 0.1 A of their bonds), the p
#   shell's coordination-number slope (the element's own, after its fit: with_element_values),
#   exponent scaling 1, the p shell's Coulomb-kernel factor and hardness, no first-order term.
# - .eeq keeps the rule of start() (Pauling electronegativity / 2, the program's hardness and
#   covalent radius).
NEW_ELEMENTS = (9, 14, 15, 16, 17, 35)
SYMBOL.update({9: "F", 14: "Si", 15: "P", 16: "S", 17: "Cl", 35: "Br"})
VALENCE.update({9: 7, 14: 4, 15: 5, 16: 6, 17: 7, 35: 7})
ANALOGUE = {9: 8, 14: 6, 15: 7, 16: 8, 17: 8, 35: 8}
NEW_VOIE = {9: (40.0, 18.1), 14: (17.3, 9.2), 15: (18.6, 14.0), 16: (20.0, 13.3),
            17: (26.3, 14.2), 35: (22.07, 13.1)}
_ROW3_S = (-0.2196203690, 0.2255954336, 0.9003984260)
_ROW3_P = (0.01058760429, 0.59516700530, 0.46200101200)
NEW_SP = {  # STO-3G valence sp shell: exponents, s coefficients, p coefficients
    9: ((6.4648032, 1.5022812, 0.4885885), (-0.09996723, 0.39951283, 0.70011547),
        (0.15591627, 0.60768372, 0.39195739)),
    14: ((1.4787406220, 0.4125648801, 0.1614750979), _ROW3_S, _ROW3_P),
    15: ((1.7431032310, 0.4863213771, 0.1903428909), _ROW3_S, _ROW3_P),
    16: ((2.0291942740, 0.5661400518, 0.2215833792), _ROW3_S, _ROW3_P),
    17: ((2.1293864950, 0.5940934274, 0.2325241410), _ROW3_S, _ROW3_P),
    35: ((1.3960374880, 0.5152256318, 0.2275290713), (-0.3088441215, 0.0196064117, 1.1310344420),
         (-0.1215468600, 0.5715227604, 0.5498949471)),
}
D_EXPONENT = {14: 0.45, 15: 0.55, 16: 0.65, 17: 0.75, 35: 0.4366}
D_LEVEL_FRACTION = {14: 0.1, 15: 0.1, 16: 0.1, 17: 0.1, 35: 0.1}
NEW_QPAR = {9: [0.03, 0.06, 0.01], 14: [0.04, 0.08, 0.01], 15: [0.04, 0.08, 0.01],
            16: [0.04, 0.08, 0.01], 17: [0.04, 0.08, 0.01], 35: [0.04, 0.08, 0.01]}


def add_elements(p):
    """Adds start blocks of the elements F to Br to parameter set p (its H to O values are the
    neighbours they are built from); returns p."""
    rcov = table("com_rcov.dat")
    first = start()["elements"]
    for z in NEW_ELEMENTS:
        a = p["elements"][ANALOGUE[z]]
        shells = 2 if z == 9 else 3
        exps, cs, cp = NEW_SP[z]
        p["basis"][z] = [["s", [[e, c, 0.0] for e, c in zip(exps, cs)]],
                         ["p", [[e, c, round(c / 100.0, 8)] for e, c in zip(exps, cp)]]]
        if shells == 3:
            p["basis"][z].append(["d", [[D_EXPONENT[z], 1.0, 0.0]]])
        p["qpar"][z] = list(NEW_QPAR[z])
        lev = [round(NEW_VOIE[z][i] / EV * a["lev"][i] / first[ANALOGUE[z]]["lev"][i], 6)
               for i in range(2)]
        d = lambda values, dvalue: list(values[:2]) + [dvalue if shells == 3 else values[2]] + list(values[3:])
        e = {
            "rep": [round(a["rep"][0] * (rcov[ANALOGUE[z] - 1] / rcov[z - 1]) ** 1.5, 6), 0.0,
                    round(a["rep"][2] / VALENCE[ANALOGUE[z]] * VALENCE[z], 6),
                    0.0, 0.0, 0.0],
            "rad": cn_radius(rcov, z), "g2cn": 0.0, "poly": a["poly"],
            "e1cn": 0.0, "atspin": a["atspin"],
            "lev": d(lev + [0.0, 0.0], round(lev[1] * D_LEVEL_FRACTION.get(z, 0.0), 6)),
            "lev_cn": d(a["lev_cn"], a["lev_cn"][1]),
            "pln": d(a["pln"], 1.0), "fam": d(a["fam"], a["fam"][1]),
            "gam2": d(a["gam2"], a["gam2"][1]),
            "gam1": d(a["gam1"], 0.0),
            "h0k": list(a["h0k"]), "kqdryl": list(a["kqdryl"]), "at": 0.0, "acpcn": 0.0,
            "acp_strength": list(a["acp_strength"]), "acp_exponent": list(a["acp_exponent"]),
        }
        p["elements"][z] = e
    return p


# The values of the element fit (fit.py --elements), the H to O values held: the same kinds of
# value as FITTED for H to O, the d shell's level energy, the EEQ-BC electronegativity and
# hardness and the sigma factor of each element.
def _shells(z):
    return (0, 1) if z == 9 else (0, 1, 2)


ELEMENT_FITTED = (
    [((z, "lev", i), 0.02, 2.0) for z in NEW_ELEMENTS for i in _shells(z)]
    + [((z, "lev_cn", i), -0.2, 0.2) for z in NEW_ELEMENTS for i in (0, 1)]
    + [((z, "pln", i), 0.5, 2.0) for z in NEW_ELEMENTS for i in _shells(z)]
    + [((z, "gam2", i), 0.3, 5.0) for z in NEW_ELEMENTS for i in (0, 1)]
    + [((z, "rep", 0), 0.5, 4.0) for z in NEW_ELEMENTS]
    + [((z, "rep", 2), 0.2, 20.0) for z in NEW_ELEMENTS]
    + [((z, "h0k", 1), 0.5, 2.0) for z in NEW_ELEMENTS]
    + [((z, "poly",), -0.3, 0.3) for z in NEW_ELEMENTS]
    + [((z, "atspin",), 0.0, 3.0) for z in NEW_ELEMENTS]
    + [((z, "fam", i), 0.2, 3.0) for z in NEW_ELEMENTS for i in (0, 1)]
    + [((z, "kqdryl", 0), 0.0, 5.0) for z in NEW_ELEMENTS]
    + [((z, "gam1", i), -1.0, 1.0) for z in NEW_ELEMENTS for i in (0, 1)]
    + [(("qpar", z, 0), 0.0, 0.2) for z in NEW_ELEMENTS]
    + [(("eeq", z, i), 0.1, 3.0) for z in NEW_ELEMENTS for i in (0, 1)]
    # freed later: the sigma factor of the diatomic-frame overlap (H to O hold it at 1), which
    # sets the X-H sigma bonds' share of the core Hamiltonian and with it their polarity: the
    # dipoles of the hydrides move with it as much as with the s level
    + [((z, "h0k", 0), 0.5, 2.0) for z in NEW_ELEMENTS]
)


def with_element_values(p, elements_result=ELEMENTS_RESULT):
    """p (a set of H to O values) with the elements F to Br added at their start and, where
    elements_result exists, the element fit's values put in."""
    add_elements(p)
    if os.path.exists(elements_result):
        with open(elements_result) as f:
            for key, v in zip([k for k, _, _ in ELEMENT_FITTED], element_values_by_name(json.load(f), p)):
                put(p, key, round(float(v), 6))
    # the d shell's coordination-number slope is the element's own p shell's, fitted or not
    for z in NEW_ELEMENTS:
        if len(_shells(z)) == 3:
            p["elements"][z]["lev_cn"][2] = p["elements"][z]["lev_cn"][1]
    return p


def element_values_by_name(stored, p):
    """The values of ELEMENT_FITTED from a stored element result; values it does not name (freed
    after it was made) keep their value in parameter set p."""
    return _stored_values(stored, ELEMENT_FITTED, p, "the stored element result")


def add_place_options(parser, out_help, bundle_help):
    """The two places a script can write to: --out (another place) and --bundle (the bundled
    set); refuse_out_with_bundle refuses both at once."""
    parser.add_argument("--out", help=out_help)
    parser.add_argument("--bundle", action="store_true", help=bundle_help)


def refuse_out_with_bundle(parser, args):
    """--bundle writes the bundled set, --out another place: a script takes one of them."""
    if args.bundle and args.out:
        parser.error("--bundle writes the bundled set; --out names another place: give one of them")


def argument_parser():
    parser = argparse.ArgumentParser(description="Writes .vorn, .basisq and .eeq from stored values.")
    add_place_options(parser, "the directory to write the three files into",
                      "write them into examples/, over the bundled parameter files")
    parser.add_argument("--result", default=RESULT, help="the H to O values (default result.json)")
    parser.add_argument("--elements-result", default=ELEMENTS_RESULT,
                        help="the F to Br values (default result_elements.json)")
    return parser


def main(argv=None):
    parser = argument_parser()
    args = parser.parse_args(argv)
    refuse_out_with_bundle(parser, args)
    if not args.bundle and not args.out:
        parser.error("name the place: --out DIR, or --bundle for the bundled files of examples/")
    directory = EXAMPLES if args.bundle else args.out
    os.makedirs(directory, exist_ok=True)
    write_bundled(directory, args.result, args.elements_result)
    print("parameter files from %s and %s written to %s" % (args.result, args.elements_result,
                                                            directory))


if __name__ == "__main__":
    main()
