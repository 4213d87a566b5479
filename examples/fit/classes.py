"""The residual classes of the third fit: reactions that form or break C-C bonds, ring strain,
isomerisations, conformers, hydrogen-bonded and dispersion-bound dimers, HOMO-LUMO gaps.

Species (SPECIES): molecules by a SMILES string whose Open Babel 3-D structure, with the dihedral
angles given, starts the reference optimisation; or, where the second fit already has the minimum
of the same molecule (reference/NAME.json or reference/survey/NAME.json), that stored minimum.
Reactions (REACTIONS): {species: coefficient}, negative for reactants, electronic energies at the
reference minima. Dimers (DIMERS): two monomers by SMILES, a start built from them (dimer_start),
the interaction energy of the rigid monomers at the dimer minimum and along a dissociation curve.
HOMO-LUMO gaps: every closed-shell species. The validation parts (VALIDATION, DIMER_VALIDATION,
GAP_VALIDATION) stay out of the fit.
"""

# name -> (SMILES or "ref:NAME" / "survey:NAME" for a stored minimum, multiplicity, dihedrals).
# A dihedral is (a, b, c, d, degrees) over atom indices of the SMILES string (heavy atoms in their
# order; "hN" is the first hydrogen on heavy atom N); ("hbond", donor, acceptor) turns the hydrogen
# of the donor toward the acceptor.
SPECIES = {
    # stored minima of the second fit
    "ethylene": ("ref:C2H4", 1, ()), "ethane": ("ref:C2H6", 1, ()),
    "acetylene": ("ref:C2H2", 1, ()), "propene": ("ref:C3H6_Cs", 1, ()),
    "propane": ("ref:C3H8", 1, ()), "cyclopropane": ("ref:C3H6_D3h", 1, ()),
    "benzene": ("ref:C6H6", 1, ()), "formaldehyde": ("ref:H2CO", 1, ()),
    "HCN": ("ref:HCN", 1, ()), "acetonitrile": ("ref:CH3CN", 1, ()),
    "methyl": ("ref:CH3", 2, ()), "ethyl": ("ref:C2H5", 2, ()), "allyl": ("ref:C3H5", 2, ()),
    "acetaldehyde": ("ref:CH3CHO", 1, ()), "formamide": ("ref:HCONH2", 1, ()),
    "nitromethane": ("ref:CH3NO2", 1, ()), "HNCO": ("ref:HNCO", 1, ()),
    "dimethyl ether": ("ref:CH3OCH3", 1, ()), "acetone": ("ref:CH3COCH3", 1, ()),
    "water": ("ref:H2O", 1, ()), "ammonia": ("ref:NH3", 1, ()), "CO": ("ref:CO", 1, ()),
    "N2": ("ref:N2", 1, ()), "CO2": ("ref:CO2", 1, ()), "pyridine": ("ref:C5H5N", 1, ()),
    "2-pyridone": ("survey:2-pyridone", 1, ()), "cyclopentadiene": ("survey:cyclopentadiene", 1, ()),
    "fulvene": ("survey:fulvene", 1, ()),
    # rings and chains of C-C bond formation
    "butadiene": ("C=CC=C", 1, ((0, 1, 2, 3, 180),)),
    "cyclohexene": ("C1CCC=CC1", 1, ()), "cyclohexane": ("C1CCCCC1", 1, ()),
    "cyclobutane": ("C1CCC1", 1, ()), "1-butene": ("C=CCC", 1, ((0, 1, 2, 3, 120),)),
    "hexatriene": ("C=C/C=C/C=C", 1, ((0, 1, 2, 3, 180), (2, 3, 4, 5, 180))),
    "1,3-cyclohexadiene": ("C1=CC=CCC1", 1, ()), "norbornene": ("C1CC2CC1C=C2", 1, ()),
    "dihydropyran": ("C1OCC=CC1", 1, ()), "1,4-cyclohexadiene": ("C1=CCC=CC1", 1, ()),
    "cyclobutene": ("C1=CCC1", 1, ()), "butane": ("CCCC", 1, ((0, 1, 2, 3, 180),)),
    "4-methylcyclohexene": ("CC1CCC=CC1", 1, ()), "norbornadiene": ("C1=CC2C=CC1C2", 1, ()),
    # strained rings and their open isomers
    "bicyclobutane": ("C1C2CC12", 1, ()), "methylenecyclopropane": ("C=C1CC1", 1, ()),
    "aziridine": ("C1CN1", 1, ()), "ethanimine": ("CC=N", 1, ((0, 1, 2, "h2", 180),)),
    "oxetane": ("C1COC1", 1, ()), "propanal": ("CCC=O", 1, ((0, 1, 2, 3, 0),)),
    "cyclopropene": ("C1=CC1", 1, ()), "propyne": ("C#CC", 1, ()),
    "cubane": ("C12C3C4C1C5C2C3C45", 1, ()), "cyclooctatetraene": ("C1=CC=CC=CC=C1", 1, ()),
    "bicyclopentane": ("xyz:bicyclopentane", 1, ()), "cyclopentene": ("C1CC=CC1", 1, ()),
    "methylcyclopropane": ("CC1CC1", 1, ()), "isobutene": ("C=C(C)C", 1, ()),
    # isomers
    "HNC": ("[C-]#[NH+]", 1, ()), "methyl isocyanide": ("C[N+]#[C-]", 1, ()),
    "allene": ("C=C=C", 1, ()), "Dewar benzene": ("C1=CC2C=CC12", 1, ()),
    "prismane": ("xyz:prismane", 1, ()), "benzvalene": ("C1=CC2C3C1C23", 1, ()),
    "vinyl alcohol": ("C=CO", 1, ((0, 1, 2, "h2", 0),)),
    "2-hydroxypyridine": ("Oc1ccccn1", 1, (("h0", 0, 1, 6, 0),)),
    "formimidic acid": ("N=CO", 1, (("h0", 0, 1, 2, 0), (0, 1, 2, "h2", 0))),
    "methyl nitrite": ("CON=O", 1, ((0, 1, 2, 3, 0),)), "HOCN": ("OC#N", 1, ()),
    "fulminic acid": ("C#[N+][O-]", 1, ()), "propen-2-ol": ("C=C(C)O", 1, ((0, 1, 3, "h3", 0),)),
    "ethanol": ("CCO", 1, ((0, 1, 2, "h2", 180),)), "1,2-butadiene": ("C=C=CC", 1, ()),
    # conformers (the lower one of each pair above or here)
    "butane gauche": ("CCCC", 1, ((0, 1, 2, 3, 65),)),
    "butadiene gauche": ("C=CC=C", 1, ((0, 1, 2, 3, 35),)),
    "ethanol gauche": ("CCO", 1, ((0, 1, 2, "h2", 60),)),
    "formic acid": ("O=CO", 1, ((0, 1, 2, "h2", 0),)),
    "formic acid E": ("O=CO", 1, ((0, 1, 2, "h2", 180),)),
    "ethanediol": ("OCCO", 1, ((0, 1, 2, 3, 60), ("h0", 0, 1, 2, 180), ("hbond", 3, 0))),
    "ethanediol anti": ("OCCO", 1, ((0, 1, 2, 3, 180), ("h0", 0, 1, 2, 180), (1, 2, 3, "h3", 180))),
    "aminoethanol": ("NCCO", 1, ((0, 1, 2, 3, 60), ("hbond", 3, 0))),
    "aminoethanol anti": ("NCCO", 1, ((0, 1, 2, 3, 180), (1, 2, 3, "h3", 180))),
    "pentane": ("CCCCC", 1, ((0, 1, 2, 3, 180), (1, 2, 3, 4, 180))),
    "pentane tg": ("CCCCC", 1, ((0, 1, 2, 3, 180), (1, 2, 3, 4, 65))),
    "methyl formate": ("O=COC", 1, ((0, 1, 2, 3, 0),)),
    "methyl formate E": ("O=COC", 1, ((0, 1, 2, 3, 180),)),
    "acrolein": ("C=CC=O", 1, ((0, 1, 2, 3, 180),)),
    "acrolein cis": ("C=CC=O", 1, ((0, 1, 2, 3, 0),)),
    # the L-alanine dipeptide, CH3-CO-NH-CH(CH3)-CO-NH-CH3, trans amides: the C7eq conformer (an
    # N-H...O=C seven-ring; phi -83, psi 73) and the extended C5 (phi -157, psi 165)
    "dipeptide C7eq": ("CC(=O)N[C@@H](C)C(=O)NC", 1, ((0, 1, 3, 4, 180), (1, 3, 4, 6, -83),
                                                 (3, 4, 6, 8, 73), (4, 6, 8, 9, 180))),
    "dipeptide C5": ("CC(=O)N[C@@H](C)C(=O)NC", 1, ((0, 1, 3, 4, 180), (1, 3, 4, 6, -157),
                                               (3, 4, 6, 8, 165), (4, 6, 8, 9, 180))),
    # gaps only
    "HN3": ("N=[N+]=[N-]", 1, ()), "ozone": ("[O-][O+]=O", 1, ()),
}

# Starts given as Cartesian coordinates (Angstrom) where Open Babel builds no sensible structure:
# prismane, two C3 triangles (C-C 1.51) joined by three bonds of 1.55, hydrogens outward.
def _prismane():
    import math
    out = []
    for z in (0.775, -0.775):
        for k in range(3):
            t = 2.0 * math.pi * k / 3.0
            c = (0.872 * math.cos(t), 0.872 * math.sin(t), z)
            out.append(("C", c))
            r = math.sqrt(c[0] ** 2 + c[1] ** 2 + c[2] ** 2)
            out.append(("H", tuple(v * (1.0 + 1.09 / r) for v in c)))
    return out


# bicyclo[1.1.1]pentane (D3h), bridgeheads 1.87 apart on the axis, three CH2 bridges with C-C
# 1.545 and H-C-H 111 degrees (Open Babel's structure sends psi4's optimiser into oscillation).
def _bicyclopentane():
    import math
    half, radius = 0.935, math.sqrt(1.545 ** 2 - 0.935 ** 2)
    out = [("C", (0.0, 0.0, half)), ("C", (0.0, 0.0, -half)),
           ("H", (0.0, 0.0, half + 1.09)), ("H", (0.0, 0.0, -half - 1.09))]
    a = math.radians(111.0 / 2.0)
    for k in range(3):
        t = 2.0 * math.pi * k / 3.0
        radial, tangent = (math.cos(t), math.sin(t)), (-math.sin(t), math.cos(t))
        c = (radius * radial[0], radius * radial[1], 0.0)
        out.append(("C", c))
        for sign in (1.0, -1.0):
            h = [c[i] + 1.09 * (math.cos(a) * radial[i] + sign * math.sin(a) * tangent[i])
                 for i in range(2)]
            out.append(("H", (h[0], h[1], 0.0)))
    return out


XYZ = {"prismane": _prismane(), "bicyclopentane": _bicyclopentane()}

# Reactions by class; each list is the training part, VALIDATION below the part kept out.
REACTIONS = {
    "C-C bonds": [
        {"butadiene": -1, "ethylene": -1, "cyclohexene": 1},
        {"ethylene": -3, "cyclohexane": 1},
        {"ethylene": -2, "cyclobutane": 1},
        {"ethylene": -2, "1-butene": 1},
        {"hexatriene": -1, "1,3-cyclohexadiene": 1},
        {"cyclopentadiene": -1, "ethylene": -1, "norbornene": 1},
        {"butadiene": -1, "formaldehyde": -1, "dihydropyran": 1},
        {"methyl": -1, "ethyl": -1, "propane": 1},
        {"allyl": -1, "methyl": -1, "1-butene": 1},
        {"acetylene": -3, "benzene": 1},
    ],
    "ring strain": [
        {"cyclopropane": -1, "propene": 1},
        {"cyclobutane": -1, "1-butene": 1},
        {"bicyclobutane": -1, "butadiene": 1},
        {"methylenecyclopropane": -1, "butadiene": 1},
        {"aziridine": -1, "ethanimine": 1},
        {"oxetane": -1, "propanal": 1},
        {"cyclopropene": -1, "propyne": 1},
    ],
    "isomerisation": [
        {"HNC": -1, "HCN": 1},
        {"methyl isocyanide": -1, "acetonitrile": 1},
        {"allene": -1, "propyne": 1},
        {"Dewar benzene": -1, "benzene": 1},
        {"prismane": -1, "benzene": 1},
        {"vinyl alcohol": -1, "acetaldehyde": 1},
        {"2-hydroxypyridine": -1, "2-pyridone": 1},
        {"formimidic acid": -1, "formamide": 1},
        {"methyl nitrite": -1, "nitromethane": 1},
        {"HOCN": -1, "HNCO": 1},
    ],
    "conformer": [
        {"butane gauche": -1, "butane": 1},
        {"ethanediol anti": -1, "ethanediol": 1},
        {"aminoethanol anti": -1, "aminoethanol": 1},
        {"formic acid E": -1, "formic acid": 1},
        {"butadiene gauche": -1, "butadiene": 1},
        {"ethanol gauche": -1, "ethanol": 1},
        {"dipeptide C5": -1, "dipeptide C7eq": 1},
    ],
}

VALIDATION = {
    "C-C bonds": [
        {"butadiene": -1, "acetylene": -1, "1,4-cyclohexadiene": 1},
        {"ethylene": -1, "acetylene": -1, "cyclobutene": 1},
        {"ethyl": -2, "butane": 1},
        {"butadiene": -1, "propene": -1, "4-methylcyclohexene": 1},
        {"butadiene": -1, "cyclobutene": 1},
        {"cyclopentadiene": -1, "acetylene": -1, "norbornadiene": 1},
    ],
    "ring strain": [
        {"cubane": -1, "cyclooctatetraene": 1},
        {"bicyclopentane": -1, "cyclopentene": 1},
        {"methylcyclopropane": -1, "isobutene": 1},
    ],
    "isomerisation": [
        {"benzvalene": -1, "benzene": 1},
        {"fulvene": -1, "benzene": 1},
        {"propen-2-ol": -1, "acetone": 1},
        {"fulminic acid": -1, "HNCO": 1},
        {"ethanol": -1, "dimethyl ether": 1},
        {"1,2-butadiene": -1, "butadiene": 1},
    ],
    "conformer": [
        {"pentane tg": -1, "pentane": 1},
        {"methyl formate E": -1, "methyl formate": 1},
        {"acrolein cis": -1, "acrolein": 1},
    ],
}

# Dimers: name -> (monomer A, monomer B, start, curve), each monomer a species of SPECIES (its
# start structure) or a SMILES string. Starts:
# ("hbond", donor of A, acceptor of B, direction, distance): a hydrogen on the donor atom of A
#   points at B's acceptor, placed at the distance (Angstrom) along the donor-hydrogen line, with
#   B turned so that its acceptor direction points back at the hydrogen: "lone" (away from the
#   acceptor's bonds), "pi" (B's plane normal through its centre), "face" (against one of the
#   acceptor's bonds to hydrogen);
# ("inversion", donor, acceptor, distance): the cyclic dimer of two copies of A related by an
#   inversion centre, each donor hydrogen (the one on the donor nearest the acceptor) pointing at
#   the other copy's acceptor, at the distance;
# ("stack", distance, degrees): B above A along A's plane normal, turned about it.
# curve: the interaction energy also at the monomers moved apart (CURVE_FACTORS).
DIMERS = {
    "water dimer": ("O", "O", ("hbond", 0, 0, "lone", 1.95), True),
    "water ammonia": ("O", "N", ("hbond", 0, 0, "lone", 2.0), True),
    "methanol dimer": ("OC", "OC", ("hbond", 0, 0, "lone", 1.9), False),
    "formic acid dimer": ("formic acid", "formic acid", ("inversion", 2, 0, 1.7), False),
    "formic acid water": ("formic acid", "O", ("hbond", 2, 0, "lone", 1.8), False),
    "methane dimer": ("C", "C", ("hbond", 0, 0, "face", 2.6), True),
    "acetylene ethylene": ("C#C", "C=C", ("hbond", 0, 0, "pi", 2.6), False),
    # validation
    "ammonia dimer": ("N", "N", ("hbond", 0, 0, "lone", 2.2), True),
    "formamide dimer": ("O=CN", "O=CN", ("inversion", 2, 0, 1.8), False),
    "water methanol": ("O", "OC", ("hbond", 0, 0, "lone", 1.9), False),
    "water pyridine": ("O", "c1ccncc1", ("hbond", 0, 3, "lone", 1.95), False),
    "ethylene dimer": ("C=C", "C=C", ("stack", 3.8, 90), False),
    "water benzene": ("O", "c1ccccc1", ("hbond", 0, 0, "pi", 2.4), False),
}
# Bound by dispersion (and, water benzene, an O-H to pi contact); the others by hydrogen bonds.
DISPERSION_BOUND = ["methane dimer", "acetylene ethylene", "ethylene dimer", "water benzene"]
# These dimers, with a reference of the same level as the reactions, stay out of the fit: several
# are the same systems as the published S22 dimers below, which validate the fit.
DIMER_VALIDATION = list(DIMERS)

# Published CCSD(T)/CBS dimers (benchmarks.py, reference/benchmarks/): the S66x8 curves train the
# fit, except the six systems that are also S22 dimers (water dimer, the uracil base pair, the
# stacked benzene and uracil dimers, T-shaped benzene dimer, benzene-water); the S22 dimers at their
# minima validate it.
BENCHMARK_TRAINING = ["S66-%d" % n for n in range(1, 67) if n not in (1, 17, 24, 26, 47, 54)]
BENCHMARK_VALIDATION = ["S22-%d" % n for n in range(1, 23)]

# The dissociation curve: monomer B moved rigidly along the line of the monomers' centres of mass
# by (factor - 1) times the shortest intermolecular distance of the minimum.
CURVE_FACTORS = (0.9, 1.0, 1.25, 1.5, 2.0)

# Published CCSD(T)/CBS interaction energies (kcal/mol) of the same dimers in the S22 set (Jurecka,
# Sponer, Cerny and Hobza, 2006), at that set's geometries: a check of the reference, not a target.
S22 = {"water dimer": -5.02, "formic acid dimer": -18.61, "methane dimer": -0.53,
       "acetylene ethylene": -1.53, "ammonia dimer": -3.17, "formamide dimer": -15.96,
       "ethylene dimer": -1.51, "water benzene": -3.28}


def validation_species():
    """Species that occur only in validation reactions: their gaps are validation gaps too."""
    inside = {n for rs in REACTIONS.values() for r in rs for n in r}
    return sorted({n for rs in VALIDATION.values() for r in rs for n in r} - inside)


# Closed-shell species whose HOMO-LUMO gap stays out of the fit, besides validation_species().
GAP_VALIDATION_EXTRA = ["HN3", "ozone", "pyridine"]


def gap_validation():
    return sorted(set(validation_species()) | set(GAP_VALIDATION_EXTRA))
