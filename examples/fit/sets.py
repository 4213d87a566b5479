"""The molecules and reactions of the fit: training set, validation set, reactions, frequencies.

Names are those of ASE's G2 collection (ase.collections.g2); their experimental geometries are the
starting points of the reference optimisations. Multiplicities follow the collection's magnetic
moments (doublet radicals, triplet O2 and CH2).
"""

TRAINING = [
    # closed shell
    "H2", "CH4", "NH3", "H2O", "C2H2", "C2H4", "C2H6", "HCN", "CO", "N2", "CO2", "H2CO",
    "CH3OH", "H3CNH2", "N2H4", "H2O2", "HCOOH", "H2CCO", "CH3CHO", "CH3CN", "C3H8", "C3H6_D3h",
    "C6H6", "OCHCHO", "C4H4O", "CH2OCH2", "N2O",
    # open shell
    "CH3", "O2", "OH", "NH2", "NO", "CH2_s3B1d", "C2H5",
    # added with the ions: amides, a nitro compound, isocyanic acid, the methoxy and allyl radicals
    "HCONH2", "CH3CONH2", "CH3NO2", "HNCO", "CH3O", "C3H5",
]

# Open-shell molecules with reference data that the fit leaves out: the program's SCF does not
# converge for HCO at its displaced geometries (the charge sloshes between C and O), so it would
# give no residual there.
OPEN_SHELL_REFERENCE_ONLY = ["HCO"]

VALIDATION = [
    "C3H6_Cs", "CH3CH2OH", "CH3OCH3", "CH3COOH", "HCOOCH3", "CH3COCH3", "butadiene",
    "trans-butane", "C5H5N", "CH3CH2NH2", "C4H4NH", "C2H3",
]

# Harmonic frequencies are computed for these (all in the training set; frequencies are not fitted).
FREQUENCIES = ["H2O", "NH3", "CH4", "H2CO", "C2H4"]

# Reactions as {name: coefficient}, negative for reactants. Electronic energies at each method's
# own minimum (no zero-point energy). The training reactions enter the fit; the validation
# reactions each contain at least one validation molecule and are reported only.
TRAINING_REACTIONS = [
    {"C2H2": -1, "H2": -1, "C2H4": 1},
    {"C2H4": -1, "H2": -1, "C2H6": 1},
    {"H2CO": -1, "H2": -1, "CH3OH": 1},
    {"CO": -1, "H2": -1, "H2CO": 1},
    {"HCN": -1, "H2": -2, "H3CNH2": 1},
    {"N2": -1, "H2": -3, "NH3": 2},
    {"N2H4": -1, "H2": -1, "NH3": 2},
    {"H2O2": -1, "H2": -1, "H2O": 2},
    {"CO2": -1, "H2": -1, "HCOOH": 1},
    {"H2CCO": -1, "H2": -1, "CH3CHO": 1},
    {"C3H6_D3h": -1, "H2": -1, "C3H8": 1},
    {"CH2OCH2": -1, "CH3CHO": 1},
    {"CH3CN": -1, "CH4": -1, "HCN": 1, "C2H6": 1},
    {"CH3CHO": -1, "CH4": -1, "H2CO": 1, "C2H6": 1},
    {"CH3OH": -1, "CH4": -1, "H2O": 1, "C2H6": 1},
    {"H3CNH2": -1, "CH4": -1, "NH3": 1, "C2H6": 1},
    {"C6H6": -1, "CH4": -6, "C2H4": 3, "C2H6": 3},
    {"OCHCHO": -1, "H2": -1, "H2CO": 2},
    {"CH3": -2, "C2H6": 1},
    {"CH3": -2, "H2": -1, "CH4": 2},
    {"O2": -1, "H2": -1, "H2O2": 1},
    {"HCONH2": -1, "H2O": -1, "HCOOH": 1, "NH3": 1},
    {"CH3CONH2": -1, "CH4": -1, "HCONH2": 1, "C2H6": 1},
    {"HNCO": -1, "H2O": -1, "CO2": 1, "NH3": 1},
    {"CH3NO2": -1, "H2": -3, "H3CNH2": 1, "H2O": 2},
    {"CH3OH": -1, "CH3": -1, "CH3O": 1, "CH4": 1},
]

VALIDATION_REACTIONS = [
    {"C3H6_Cs": -1, "H2": -1, "C3H8": 1},
    {"C3H6_Cs": -1, "CH4": -1, "C2H4": 1, "C2H6": 1},
    {"CH3CHO": -1, "H2": -1, "CH3CH2OH": 1},
    {"CH3CH2OH": -1, "CH4": -1, "CH3OH": 1, "C2H6": 1},
    {"CH3OH": -2, "CH3OCH3": 1, "H2O": 1},
    {"CH3COCH3": -1, "CH4": -1, "CH3CHO": 1, "C2H6": 1},
    {"CH3COOH": -1, "CH4": -1, "HCOOH": 1, "C2H6": 1},
    {"HCOOCH3": -1, "H2O": -1, "HCOOH": 1, "CH3OH": 1},
    {"butadiene": -1, "H2": -2, "trans-butane": 1},
    {"C5H5N": -1, "CH4": -1, "C6H6": 1, "NH3": 1},
    {"CH3CH2NH2": -1, "CH4": -1, "H3CNH2": 1, "C2H6": 1},
    {"C2H3": -1, "CH4": -1, "C2H4": 1, "CH3": 1},
    {"C3H5": -1, "CH4": -1, "C3H6_Cs": 1, "CH3": 1},
]
# The open-shell reference-only molecules take no part in the reactions above.


def formula_ok(reaction, atoms_of):
    """True when the reaction conserves every element (atoms_of: name -> list of symbols)."""
    count = {}
    for name, c in reaction.items():
        for s in atoms_of(name):
            count[s] = count.get(s, 0) + c
    return all(v == 0 for v in count.values())


# Molecules outside ASE's G2 collection, by a SMILES string whose Open Babel 3-D structure starts
# the reference optimisation (the start geometry is stored with the reference data).
SMILES = {"HNCO": "N=C=O", "HCONH2": "NC=O", "C3H5": "[CH2]C=C"}
MULTIPLICITY = {"C3H5": 2}

# Ions at their own minima, in the basis with diffuse functions: name -> (charge, multiplicity,
# start), the start a G2 name or "smiles:..." (Open Babel). Every start is shifted by a small random
# displacement so that the optimisation may leave the symmetry of the neutral (CH4+, NH3+).
IONS = {
    "H2O+": (1, 2, "H2O"), "NH3+": (1, 2, "NH3"), "CH4+": (1, 2, "CH4"), "CH3+": (1, 1, "CH3"),
    "C2H4+": (1, 2, "C2H4"), "NO+": (1, 1, "NO"), "HCO+": (1, 1, "HCO"),
    "NH4+": (1, 1, "smiles:[NH4+]"), "H3O+": (1, 1, "smiles:[OH3+]"),
    "CH3NH3+": (1, 1, "smiles:C[NH3+]"), "H2COH+": (1, 1, "smiles:C=[OH+]"),
    "CH3-": (-1, 1, "smiles:[CH3-]"), "OH-": (-1, 1, "OH"), "NH2-": (-1, 1, "NH2"),
    "CN-": (-1, 1, "CN"), "O2-": (-1, 2, "O2"), "CH3O-": (-1, 1, "CH3O"),
    "HCOO-": (-1, 1, "smiles:C(=O)[O-]"), "CH3COO-": (-1, 1, "smiles:CC(=O)[O-]"),
    "CH2CHO-": (-1, 1, "smiles:C=C[O-]"), "C6H5O-": (-1, 1, "smiles:[O-]c1ccccc1"),
}

# Ions kept out of the fit, for validation.
ION_VALIDATION = ["C2H4+", "CH3NH3+", "CH3COO-", "C6H5O-"]

# Vertical ionisation energies ("ie") and electron affinities ("ea") at the neutral reference
# minimum, in the basis with diffuse functions; the lone atoms at their ground states.
VERTICAL = {
    "H2O": "ie", "NH3": "ie", "CH4": "ie", "H2": "ie", "N2": "ie", "CO": "ie", "CO2": "ie",
    "HCN": "ie", "C2H2": "ie", "C2H4": "ie", "H2CO": "ie", "CH3OH": "ie", "C6H6": "ie",
    "HCOOH": "ie", "CH3CHO": "ie", "C4H4O": "ie", "H3CNH2": "ie",
    "CH3": "ie ea", "OH": "ie ea", "NH2": "ie ea", "NO": "ie ea", "O2": "ie ea", "CH3O": "ie ea",
    "CH2_s3B1d": "ie ea", "C2H5": "ie ea",
    "H": "ie ea", "C": "ie ea", "N": "ie ea", "O": "ie ea",
    "C3H5": "ie ea",
    # validation molecules: reported only
    "C5H5N": "ie", "CH3COCH3": "ie", "CH3COOH": "ie", "C2H3": "ie ea", "HCO": "ie ea",
}
VERTICAL_VALIDATION = ["C5H5N", "CH3COCH3", "CH3COOH", "C2H3", "HCO"]
# Multiplicities of the ionised states where they are not the neutral one plus or minus one
# toward the lower spin.
ION_MULTIPLICITY = {("O2", 1): 2, ("O2", -1): 2, ("NO", -1): 3, ("C", 1): 2, ("C", -1): 4,
                    ("N", 1): 3, ("N", -1): 3, ("O", 1): 4, ("O", -1): 2, ("H", -1): 1}
ATOM_MULTIPLICITY = {"H": 2, "C": 3, "N": 4, "O": 3}

# Proton transfers at each species' own minimum: (acid, conjugate base) with charges q and q - 1;
# the bare proton has no electrons and zero energy. Deprotonation energies of neutral acids and
# of protonated bases.
PROTON = [("H2O", "OH-"), ("NH3", "NH2-"), ("CH4", "CH3-"), ("HCN", "CN-"), ("CH3OH", "CH3O-"),
          ("HCOOH", "HCOO-"), ("CH3CHO", "CH2CHO-"),
          ("NH4+", "NH3"), ("H3O+", "H2O"), ("H2COH+", "H2CO")]
PROTON_VALIDATION = [("CH3COOH", "CH3COO-"), ("CH3NH3+", "H3CNH2")]

# The survey: ordinary H, C, N, O molecules by SMILES, each at two geometries (Open Babel's 3-D
# structure and the psi4 minimum optimised from it, wB97X-D/6-31G*). They enter the fit as
# constraints only (a physical SCF solution from the default start, and none lower from other
# starts), not as energies to match. SURVEY_FIT names the part inside the fit; the rest is the
# validation set of the survey.
SURVEY = {
    # five-membered heteroaromatics
    "pyrrole": "c1cc[nH]c1", "furan": "o1cccc1", "imidazole": "c1cnc[nH]1", "pyrazole": "c1cn[nH]c1",
    "oxazole": "c1cocn1", "isoxazole": "c1cnoc1", "1,2,4-triazole": "c1nc[nH]n1",
    "1,2,3-triazole": "c1c[nH]nn1", "tetrazole": "c1nnn[nH]1", "1,3,4-oxadiazole": "c1nnco1",
    "2-methylfuran": "Cc1ccco1",
    # six-membered rings
    "pyridine": "c1ccncc1", "pyrimidine": "c1cncnc1", "pyrazine": "c1cnccn1",
    "pyridazine": "c1ccnnc1", "1,3,5-triazine": "c1ncncn1", "2-pyridone": "O=c1cccc[nH]1",
    "phenol": "Oc1ccccc1", "aniline": "Nc1ccccc1", "benzaldehyde": "O=Cc1ccccc1",
    "toluene": "Cc1ccccc1", "benzoic acid": "OC(=O)c1ccccc1", "benzonitrile": "N#Cc1ccccc1",
    "nitrobenzene": "[O-][N+](=O)c1ccccc1", "anisole": "COc1ccccc1",
    "p-benzoquinone": "O=C1C=CC(=O)C=C1",
    # fused rings and nucleobases
    "indole": "c1ccc2[nH]ccc2c1", "benzimidazole": "c1ccc2[nH]cnc2c1",
    "benzofuran": "c1ccc2occc2c1", "naphthalene": "c1ccc2ccccc2c1", "quinoline": "c1ccc2ncccc2c1",
    "purine": "c1ncc2[nH]cnc2n1", "adenine": "Nc1ncnc2[nH]cnc12",
    "caffeine": "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "azulene": "C1=CC2=CC=CC=CC2=C1",
    "uracil": "O=c1cc[nH]c(=O)[nH]1", "cytosine": "Nc1cc[nH]c(=O)n1",
    "thymine": "Cc1c[nH]c(=O)[nH]c1=O",
    # amides
    "formamide": "NC=O", "acetamide": "CC(N)=O", "N-methylacetamide": "CNC(C)=O", "urea": "NC(N)=O",
    "dimethylformamide": "CN(C)C=O", "succinimide": "O=C1CCC(=O)N1", "2-pyrrolidone": "O=C1CCCN1",
    # acids and esters
    "propanoic acid": "CCC(=O)O", "oxalic acid": "OC(=O)C(=O)O", "glycolic acid": "OCC(=O)O",
    "acrylic acid": "C=CC(=O)O", "methyl acetate": "COC(C)=O", "ethyl acetate": "CCOC(C)=O",
    "butyrolactone": "O=C1CCCO1", "dimethyl carbonate": "COC(=O)OC",
    # amino acids and other zwitterion-prone molecules (neutral forms)
    "glycine": "NCC(=O)O", "alanine": "CC(N)C(=O)O", "serine": "NC(CO)C(=O)O",
    "proline": "OC(=O)C1CCCN1", "beta-alanine": "NCCC(=O)O", "ethanolamine": "NCCO",
    "histamine": "NCCc1c[nH]cn1",
    # nitro compounds, nitrites, nitriles, oximes
    "nitromethane": "C[N+](=O)[O-]", "nitroethane": "CC[N+](=O)[O-]",
    "methyl nitrate": "CO[N+](=O)[O-]", "nitrous acid": "ON=O", "acrylonitrile": "C=CC#N",
    "malononitrile": "N#CCC#N", "cyanamide": "NC#N", "acetone oxime": "CC(C)=NO",
    "formaldoxime": "C=NO", "acetaldoxime": "CC=NO",
    # polyenes and unsaturated carbonyls
    "hexatriene": "C=CC=CC=C", "octatetraene": "C=CC=CC=CC=C", "cyclopentadiene": "C1=CCC=C1",
    "fulvene": "C=C1C=CC=C1", "isoprene": "C=CC(C)=C", "acrolein": "C=CC=O",
    "acetylacetone": "CC(=O)CC(C)=O",
    # others
    "isocyanic acid": "N=C=O", "methyl isocyanate": "CN=C=O", "hydroxylamine": "NO",
    "diazomethane": "C=[N+]=[N-]", "tetrahydrofuran": "C1CCOC1", "morpholine": "C1COCCN1",
    "cyclohexanone": "O=C1CCCCC1", "glycerol": "OCC(O)CO", "trimethylamine": "CN(C)C",
    "maleic anhydride": "O=C1OC(=O)C=C1",
}
# Inside the fit: molecules of the classes where the first fit failed most (charge-separated
# solutions of heteroaromatics, amides, acids, oximes, amino acids, nitro compounds).
SURVEY_FIT = ["pyrrole", "imidazole", "furan", "tetrazole", "2-pyridone", "benzoic acid", "uracil",
              "formamide", "acetamide", "urea", "glycine", "alanine", "methyl acetate",
              "nitromethane", "acetone oxime", "acrylonitrile", "hexatriene", "isocyanic acid",
              "diazomethane", "pyrazole"]
