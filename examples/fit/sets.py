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
]
# The open-shell reference-only molecules take no part in the reactions above.


def formula_ok(reaction, atoms_of):
    """True when the reaction conserves every element (atoms_of: name -> list of symbols)."""
    count = {}
    for name, c in reaction.items():
        for s in atoms_of(name):
            count[s] = count.get(s, 0) + c
    return all(v == 0 for v in count.values())
