#!/usr/bin/python3
"""The elements F, Si, P, S, Cl and Br: their molecule sets and their psi4 reference data.

The sets follow those of H, C, N and O (sets.py, classes.py) and the data are computed at the same
levels (make_reference.py), into reference/elements/:

- molecules/ (wB97X-D/6-31G**): hydrides, methyl and phenyl compounds, halides and interhalogens,
  oxides, oxoacids and esters, hypervalent compounds, heteroaromatics, silanes and siloxanes, and
  the radicals SH, PH2 and SiH3, each from its Open Babel structure (SMILES below): the minimum and
  two displaced geometries with energy, gradient, dipole (and spin populations), as the
  training molecules of H to O;
- ions/ (6-31+G**): halide-free ions at their own minima (HS-, CH3S-, protonated and deprotonated
  forms, radical cations);
- vertical/ (6-31+G**): vertical ionisation energies and electron affinities of molecules at their
  reference minimum and of the lone atoms in their ground states (the atoms' electron affinities);
- dimers/ (wB97X-D/6-31G* minima, counterpoise-corrected wB97X-D/def2-TZVPP interaction
  energies): halogen and chalcogen bonds (the acceptor on the extension of the bond to the halogen
  or chalcogen, "sigma") and hydrogen bonds to F, Cl and S;
- survey/ (wB97X-D/6-31G*): ordinary molecules with these elements (drugs, solvents, pesticides,
  silicones), the Open Babel structure and the minimum optimised from it.

Pople's 6-31+G** has no bromine: molecules with Br take def2-SVPD (all-electron for Br, with its
diffuse functions) on Br wherever the level asks for 6-31+G**.

Reaction energies (REACTIONS) come from the minima of molecules/ and, for the H to O partners
(H2, CH4, H2O, ...), from the stored minima of reference/ at the same level. pm7() measures MOPAC
PM7 at the reference minima (its own minimum from there: bonds and angles; its dipole) into
reference/elements/pm7/, for the comparison of vorn with PM7.

Usage: /usr/bin/python3 elements.py [KIND ...] [NAME ...]   (kinds: el_molecule, el_vertical,
el_ion, el_dimer, el_survey, pm7). Resumable like make_reference.py: stored files are skipped,
and several runs share one list through claim files. PSI4_PROCESSES psi4 runs at once.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import zlib

import numpy as np

import make_reference as mr

OUT = os.path.join(mr.OUT, "elements")
NEW_ELEMENTS = ("F", "Si", "P", "S", "Cl", "Br")

# Neutral molecules: name -> SMILES (Open Babel builds the start). Multiplicities other than 1 in
# MOLECULE_MULTIPLICITY.
MOLECULES = {
    # fluorine
    "HF": "F", "CH3F": "CF", "CH2F2": "FCF", "CHF3": "FC(F)F", "CF4": "FC(F)(F)F", "F2": "FF",
    "fluorobenzene": "Fc1ccccc1", "vinyl fluoride": "C=CF", "acetyl fluoride": "CC(F)=O",
    "OF2": "FOF", "NF3": "FN(F)F",
    # silicon: silanes, siloxanes, halides
    "SiH4": "[SiH4]", "CH3SiH3": "C[SiH3]", "Si2H6": "[SiH3][SiH3]",
    "tetramethylsilane": "C[Si](C)(C)C", "SiF4": "F[Si](F)(F)F", "SiCl4": "Cl[Si](Cl)(Cl)Cl",
    "SiH3Cl": "Cl[SiH3]", "disiloxane": "[SiH3]O[SiH3]", "silanol": "[SiH3]O",
    "trimethylsilanol": "C[Si](C)(C)O", "phenylsilane": "[SiH3]c1ccccc1", "SiH3": "[SiH3]",
    # phosphorus
    "PH3": "P", "CH3PH2": "CP", "trimethylphosphine": "CP(C)C", "PF3": "FP(F)F",
    "PCl3": "ClP(Cl)Cl", "PBr3": "BrP(Br)Br", "PF5": "FP(F)(F)(F)F", "phosphine oxide": "O=[PH3]",
    "trimethylphosphine oxide": "CP(C)(C)=O", "phosphoric acid": "OP(O)(O)=O",
    "trimethyl phosphate": "COP(=O)(OC)OC", "POCl3": "ClP(Cl)(Cl)=O", "P2": "P#P", "HCP": "C#P",
    "phosphole": "C1=CC=CP1", "phenylphosphine": "Pc1ccccc1", "PH2": "[PH2]",
    # sulfur
    "H2S": "S", "CH3SH": "CS", "dimethyl sulfide": "CSC", "dimethyl disulfide": "CSSC",
    "thiophenol": "Sc1ccccc1", "thiophene": "c1ccsc1", "thiazole": "c1cscn1", "CS2": "S=C=S",
    "OCS": "O=C=S", "SO2": "O=S=O", "SO3": "O=S(=O)=O", "sulfuric acid": "OS(=O)(=O)O",
    "DMSO": "CS(C)=O", "dimethyl sulfone": "CS(C)(=O)=O", "SF6": "FS(F)(F)(F)(F)F",
    "thioformaldehyde": "C=S", "SCl2": "ClSCl", "SH": "[SH]",
    # the S-S and S-Cl bonds: disulfane, disulfur dichloride, methanesulfenyl chloride, thionyl
    # and sulfuryl chloride
    "H2S2": "SS", "S2Cl2": "ClSSCl", "CH3SCl": "CSCl", "SOCl2": "ClS(Cl)=O",
    "SO2Cl2": "ClS(Cl)(=O)=O",
    # chlorine
    "HCl": "Cl", "CH3Cl": "CCl", "CH2Cl2": "ClCCl", "chloroform": "ClC(Cl)Cl",
    "CCl4": "ClC(Cl)(Cl)Cl", "chlorobenzene": "Clc1ccccc1", "Cl2": "ClCl", "ClF": "FCl",
    "HOCl": "OCl", "Cl2O": "ClOCl", "vinyl chloride": "C=CCl", "acetyl chloride": "CC(Cl)=O",
    "perchloric acid": "OCl(=O)(=O)=O", "NH2Cl": "NCl",
    # bromine
    "HBr": "Br", "CH3Br": "CBr", "CH2Br2": "BrCBr", "bromobenzene": "Brc1ccccc1", "Br2": "BrBr",
    "BrCl": "ClBr", "BrF": "FBr", "HOBr": "OBr", "vinyl bromide": "C=CBr", "CF3Br": "FC(F)(F)Br",
}
MOLECULE_MULTIPLICITY = {"SH": 2, "PH2": 2, "SiH3": 2}
# Dihedral angles set on Open Babel's start (make_reference.set_dihedrals): its disulfane is
# planar trans, a saddle point that psi4's optimiser keeps by symmetry (the minimum is gauche).
MOLECULE_DIHEDRALS = {"H2S2": [("h0", 0, 1, "h1", 90.0)]}
# Kept out of the fit: at least one of every element.
MOLECULE_VALIDATION = ["CH2F2", "acetyl fluoride", "phenylsilane", "trimethylsilanol",
                       "trimethyl phosphate", "POCl3", "dimethyl disulfide", "thiazole", "SCl2",
                       "CH2Cl2", "acetyl chloride", "NH2Cl", "CH2Br2", "vinyl bromide"]

# Reactions {name: coefficient} at the reference minima; names of molecules/ or of the H to O
# reference (reference/NAME.json).
REACTIONS = [
    # hydrogenations
    {"F2": -1, "H2": -1, "HF": 2}, {"Cl2": -1, "H2": -1, "HCl": 2}, {"Br2": -1, "H2": -1, "HBr": 2},
    {"ClF": -1, "H2": -1, "HCl": 1, "HF": 1}, {"BrCl": -1, "H2": -1, "HBr": 1, "HCl": 1},
    {"BrF": -1, "H2": -1, "HBr": 1, "HF": 1},
    {"CH3F": -1, "H2": -1, "CH4": 1, "HF": 1}, {"CH3Cl": -1, "H2": -1, "CH4": 1, "HCl": 1},
    {"CH3Br": -1, "H2": -1, "CH4": 1, "HBr": 1}, {"CH3SH": -1, "H2": -1, "CH4": 1, "H2S": 1},
    {"thioformaldehyde": -1, "H2": -1, "CH3SH": 1}, {"CS2": -1, "H2": -4, "CH4": 1, "H2S": 2},
    {"Si2H6": -1, "H2": -1, "SiH4": 2}, {"CH3SiH3": -1, "H2": -1, "CH4": 1, "SiH4": 1},
    {"CH3PH2": -1, "H2": -1, "CH4": 1, "PH3": 1}, {"P2": -1, "H2": -3, "PH3": 2},
    {"HCP": -1, "H2": -3, "CH4": 1, "PH3": 1}, {"SO2": -1, "H2": -3, "H2S": 1, "H2O": 2},
    {"OF2": -1, "H2": -2, "H2O": 1, "HF": 2}, {"Cl2O": -1, "H2": -2, "H2O": 1, "HCl": 2},
    {"HOCl": -1, "H2": -1, "H2O": 1, "HCl": 1}, {"HOBr": -1, "H2": -1, "H2O": 1, "HBr": 1},
    {"NF3": -1, "H2": -3, "NH3": 1, "HF": 3}, {"SF6": -1, "H2": -4, "H2S": 1, "HF": 6},
    {"PF5": -1, "H2": -4, "PH3": 1, "HF": 5}, {"perchloric acid": -1, "H2": -4, "HCl": 1, "H2O": 4},
    {"thiophene": -1, "H2": -4, "trans-butane": 1, "H2S": 1},
    # isodesmic exchanges of H against halogen and other groups
    {"CHF3": -1, "CH4": -2, "CH3F": 3}, {"CF4": -1, "CH4": -3, "CH3F": 4},
    {"chloroform": -1, "CH4": -2, "CH3Cl": 3}, {"CCl4": -1, "CH4": -3, "CH3Cl": 4},
    {"fluorobenzene": -1, "CH4": -1, "C6H6": 1, "CH3F": 1},
    {"chlorobenzene": -1, "CH4": -1, "C6H6": 1, "CH3Cl": 1},
    {"bromobenzene": -1, "CH4": -1, "C6H6": 1, "CH3Br": 1},
    {"vinyl fluoride": -1, "CH4": -1, "C2H4": 1, "CH3F": 1},
    {"vinyl chloride": -1, "CH4": -1, "C2H4": 1, "CH3Cl": 1},
    {"thiophenol": -1, "CH4": -1, "C6H6": 1, "CH3SH": 1},
    {"phenylphosphine": -1, "CH4": -1, "C6H6": 1, "CH3PH2": 1},
    {"dimethyl sulfide": -1, "CH4": -1, "CH3SH": 1, "C2H6": 1},
    {"tetramethylsilane": -1, "SiH4": -3, "CH3SiH3": 4},
    {"thiophene": -1, "H2O": -1, "C4H4O": 1, "H2S": 1},
    {"SiF4": -1, "HCl": -4, "SiCl4": 1, "HF": 4},
    {"CF3Br": -1, "CH4": -1, "CHF3": 1, "CH3Br": 1},
    # oxidations of sulfides and phosphines, and of sulfur oxides
    {"dimethyl sulfide": -1, "H2O2": -1, "DMSO": 1, "H2O": 1},
    {"DMSO": -1, "H2O2": -1, "dimethyl sulfone": 1, "H2O": 1},
    {"trimethylphosphine": -1, "H2O2": -1, "trimethylphosphine oxide": 1, "H2O": 1},
    {"PH3": -1, "H2O2": -1, "phosphine oxide": 1, "H2O": 1},
    {"SO2": -1, "H2O2": -1, "SO3": 1, "H2O": 1}, {"SO3": -1, "H2O": -1, "sulfuric acid": 1},
    {"disiloxane": -1, "H2O": -1, "silanol": 2},
    {"trimethylsilanol": -1, "CH4": -1, "tetramethylsilane": 1, "H2O": 1},
    # halogenations
    {"CH4": -1, "F2": -1, "CH3F": 1, "HF": 1}, {"CH4": -1, "Cl2": -1, "CH3Cl": 1, "HCl": 1},
    {"CH4": -1, "Br2": -1, "CH3Br": 1, "HBr": 1}, {"C6H6": -1, "Cl2": -1, "chlorobenzene": 1, "HCl": 1},
    {"C6H6": -1, "Br2": -1, "bromobenzene": 1, "HBr": 1}, {"SiH4": -1, "Cl2": -1, "SiH3Cl": 1, "HCl": 1},
    {"PF3": -1, "F2": -1, "PF5": 1}, {"H2S": -1, "Cl2": -2, "SCl2": 1, "HCl": 2},
    {"NH3": -1, "Cl2": -1, "NH2Cl": 1, "HCl": 1},
    # radicals
    {"SH": -2, "H2": -1, "H2S": 2}, {"PH2": -2, "H2": -1, "PH3": 2},
    {"SiH3": -2, "Si2H6": 1},
    # the P-Cl, P-Br, P-O and P-C bonds, which no reaction above holds
    {"PCl3": -1, "H2": -3, "PH3": 1, "HCl": 3}, {"PBr3": -1, "H2": -3, "PH3": 1, "HBr": 3},
    {"phosphoric acid": -1, "H2": -4, "PH3": 1, "H2O": 4},
    {"trimethylphosphine": -1, "PH3": -2, "CH3PH2": 3},
    # the S-S and S-Cl bonds, which no reaction above holds: hydrogenations, hydrolyses of the
    # sulfur(IV) and (VI) chlorides, and the exchange of H against Cl between S and C
    {"H2S2": -1, "H2": -1, "H2S": 2}, {"S2Cl2": -1, "H2": -3, "H2S": 2, "HCl": 2},
    {"CH3SCl": -1, "H2": -1, "CH3SH": 1, "HCl": 1},
    {"SOCl2": -1, "H2O": -1, "SO2": 1, "HCl": 2},
    {"SO2Cl2": -1, "H2O": -2, "sulfuric acid": 1, "HCl": 2},
    {"CH3SCl": -1, "CH4": -1, "CH3SH": 1, "CH3Cl": 1},
    # with validation molecules
    {"CH2F2": -1, "CH4": -1, "CH3F": 2}, {"CH2Cl2": -1, "CH4": -1, "CH3Cl": 2},
    {"CH2Br2": -1, "CH4": -1, "CH3Br": 2},
    {"acetyl fluoride": -1, "CH4": -1, "CH3CHO": 1, "CH3F": 1},
    {"acetyl chloride": -1, "CH4": -1, "CH3CHO": 1, "CH3Cl": 1},
    {"vinyl bromide": -1, "CH4": -1, "C2H4": 1, "CH3Br": 1},
    {"phenylsilane": -1, "CH4": -1, "C6H6": 1, "CH3SiH3": 1},
    {"dimethyl disulfide": -1, "H2": -1, "CH3SH": 2},
    {"H2S2": -1, "CH3SH": -2, "dimethyl disulfide": 1, "H2S": 2},
    {"SCl2": -1, "H2": -2, "H2S": 1, "HCl": 2}, {"POCl3": -1, "H2O": -3, "phosphoric acid": 1, "HCl": 3},
    {"trimethyl phosphate": -1, "H2O": -3, "phosphoric acid": 1, "CH3OH": 3},
    {"thiazole": -1, "H2": -5, "H2S": 1, "NH3": 1, "C3H8": 1},
    {"NH2Cl": -1, "H2": -1, "NH3": 1, "HCl": 1},
    # with validation molecules, of every class for the elements with few validation molecules
    # (P: oxidation of PCl3, hydrogenation, isodesmic exchange of H against Cl, oxygen transfer
    # between phosphines, alcoholysis; Si, F, Br: hydrogenations, exchanges, hydrolysis,
    # halogenation)
    {"PCl3": -1, "H2O2": -1, "POCl3": 1, "H2O": 1},
    {"POCl3": -1, "H2": -3, "phosphine oxide": 1, "HCl": 3},
    {"POCl3": -1, "CH4": -3, "phosphine oxide": 1, "CH3Cl": 3},
    {"POCl3": -1, "trimethylphosphine": -1, "trimethylphosphine oxide": 1, "PCl3": 1},
    {"POCl3": -1, "CH3OH": -3, "trimethyl phosphate": 1, "HCl": 3},
    {"phenylsilane": -1, "H2": -1, "C6H6": 1, "SiH4": 1},
    {"phenylsilane": -1, "HCl": -1, "C6H6": 1, "SiH3Cl": 1},
    {"trimethylsilanol": -1, "SiH4": -3, "silanol": 1, "CH3SiH3": 3},
    {"trimethylsilanol": -1, "H2": -3, "silanol": 1, "CH4": 3},
    {"CH2F2": -1, "H2": -2, "CH4": 1, "HF": 2},
    {"acetyl fluoride": -1, "H2": -1, "CH3CHO": 1, "HF": 1},
    {"acetyl fluoride": -1, "H2O": -1, "CH3COOH": 1, "HF": 1},
    {"CH2F2": -1, "HCl": -2, "CH2Cl2": 1, "HF": 2},
    {"CH2Br2": -1, "H2": -2, "CH4": 1, "HBr": 2},
    {"vinyl bromide": -1, "H2": -1, "C2H4": 1, "HBr": 1},
    {"vinyl bromide": -1, "HCl": -1, "vinyl chloride": 1, "HBr": 1},
    {"CH3Br": -1, "Br2": -1, "CH2Br2": 1, "HBr": 1},
]
REACTION_VALIDATION = [r for r in REACTIONS if any(n in MOLECULE_VALIDATION for n in r)]
TRAINING_REACTIONS = [r for r in REACTIONS if r not in REACTION_VALIDATION]

# Ions at their own minima: name -> (charge, multiplicity, SMILES). Deprotonated and protonated
# forms and radical cations.
IONS = {
    "HS-": (-1, 1, "[SH-]"), "CH3S-": (-1, 1, "C[S-]"), "C6H5S-": (-1, 1, "[S-]c1ccccc1"),
    "HSO4-": (-1, 1, "OS(=O)(=O)[O-]"), "H2PO4-": (-1, 1, "OP(O)(=O)[O-]"),
    "ClO-": (-1, 1, "[O-]Cl"), "SiH3-": (-1, 1, "[SiH3-]"), "PH2-": (-1, 1, "[PH2-]"),
    "PH4+": (1, 1, "[PH4+]"), "H3S+": (1, 1, "[SH3+]"), "CH3SH2+": (1, 1, "C[SH2+]"),
    "H2F+": (1, 1, "[FH2+]"), "H2Cl+": (1, 1, "[ClH2+]"), "DMSOH+": (1, 1, "CS(C)=[OH+]"),
    "H2S+": (1, 2, "[SH2+]"), "HCl+": (1, 2, "[ClH+]"), "PH3+": (1, 2, "[PH3+]"),
    "CH3Cl+": (1, 2, "C[Cl+]"), "thiophene+": (1, 2, "c1cc[s+]c1"),
}
ION_VALIDATION = ["C6H5S-", "CH3SH2+", "PH3+"]

# Deprotonations (acid, base); a lone halide anion is the vertical record's anion of the atom.
PROTON = [("H2S", "HS-"), ("CH3SH", "CH3S-"), ("thiophenol", "C6H5S-"), ("sulfuric acid", "HSO4-"),
          ("phosphoric acid", "H2PO4-"), ("HOCl", "ClO-"), ("SiH4", "SiH3-"), ("PH3", "PH2-"),
          ("PH4+", "PH3"), ("H3S+", "H2S"), ("CH3SH2+", "CH3SH"), ("H2F+", "HF"),
          ("H2Cl+", "HCl"), ("DMSOH+", "DMSO"), ("HF", "F-"), ("HCl", "Cl-"), ("HBr", "Br-")]
PROTON_VALIDATION = [("thiophenol", "C6H5S-"), ("CH3SH2+", "CH3SH")]

# Vertical ionisation energies and electron affinities at the reference minimum; the atoms in
# their ground states.
VERTICAL = {
    "F": "ie ea", "Si": "ie ea", "P": "ie ea", "S": "ie ea", "Cl": "ie ea", "Br": "ie ea",
    "HF": "ie", "HCl": "ie", "HBr": "ie", "H2S": "ie", "PH3": "ie", "SiH4": "ie", "CH3Cl": "ie",
    "CH3SH": "ie", "thiophene": "ie", "CS2": "ie ea", "SO2": "ie ea", "OCS": "ie", "Cl2": "ie ea",
    "Br2": "ie ea", "F2": "ie ea", "chlorobenzene": "ie", "dimethyl sulfide": "ie", "PCl3": "ie",
    "SH": "ie ea", "PH2": "ie ea", "SiH3": "ie ea", "DMSO": "ie", "CF3Br": "ie ea",
    "SF6": "ie", "CH2Cl2": "ie", "vinyl bromide": "ie", "thiazole": "ie",
    # the acids of PROTON, whose energies there are in the basis with diffuse functions
    "sulfuric acid": "ie", "phosphoric acid": "ie", "HOCl": "ie", "thiophenol": "ie",
}
VERTICAL_VALIDATION = ["CH2Cl2", "vinyl bromide", "thiazole"]
ATOM_MULTIPLICITY = {"F": 2, "Si": 3, "P": 4, "S": 3, "Cl": 2, "Br": 2}
# Ground states of the atomic ions where they are not the neutral's multiplicity - 1 (cation)
# or - 1 / 2 (anion): F+, Cl+, Br+ 3P; S+ 4S; Si- 4S.
ION_MULTIPLICITY = {("F", 1): 3, ("Cl", 1): 3, ("Br", 1): 3, ("S", 1): 4, ("Si", -1): 4,
                    ("P", 1): 3, ("P", -1): 3, ("F2", -1): 2, ("Cl2", -1): 2, ("Br2", -1): 2}

# Dimers: (A, B, how, curve). how: ("hbond", donor, acceptor, kind, distance) as in classes.py, or
# ("sigma", neighbour, centre, acceptor, distance): B's acceptor lone pair on the extension of
# A's bond from neighbour to centre (the halogen or chalcogen), at distance Angstrom from it.
DIMERS = {
    "CF3Br ammonia": ("FC(F)(F)Br", "N", ("sigma", 1, 4, 0, 2.9), True),
    "Cl2 water": ("ClCl", "O", ("sigma", 0, 1, 0, 2.8), False),
    "ClF ammonia": ("FCl", "N", ("sigma", 0, 1, 0, 2.4), False),
    "OCS ammonia": ("O=C=S", "N", ("sigma", 1, 2, 0, 3.1), False),
    "SCl2 ammonia": ("ClSCl", "N", ("sigma", 0, 1, 0, 2.9), False),
    "HF dimer": ("F", "F", ("hbond", 0, 0, "lone", 1.8), True),
    "HF water": ("F", "O", ("hbond", 0, 0, "lone", 1.7), False),
    "HCl water": ("Cl", "O", ("hbond", 0, 0, "lone", 1.9), False),
    "water CH3Cl": ("O", "CCl", ("hbond", 0, 1, "lone", 2.4), False),
    "water H2S": ("O", "S", ("hbond", 0, 0, "lone", 2.4), False),
    # validation
    "bromobenzene ammonia": ("Brc1ccccc1", "N", ("sigma", 1, 0, 0, 3.0), False),
    "H2S dimer": ("S", "S", ("hbond", 0, 0, "lone", 2.6), False),
    "water CH3F": ("O", "CF", ("hbond", 0, 1, "lone", 2.0), False),
}
DIMER_VALIDATION = ["bromobenzene ammonia", "H2S dimer", "water CH3F"]

# The survey: ordinary molecules with the new elements (drugs, solvents, pesticides, silicones).
SURVEY = {
    "1,2-dichloroethane": "ClCCCl", "trichloroethylene": "ClC=C(Cl)Cl",
    "tetrachloroethylene": "ClC(Cl)=C(Cl)Cl", "sulfolane": "O=S1(=O)CCCC1",
    "thioanisole": "CSc1ccccc1", "benzothiophene": "c1ccc2sccc2c1", "2-chlorophenol": "Oc1ccccc1Cl",
    "4-fluoroaniline": "Nc1ccc(F)cc1", "trifluoroacetic acid": "OC(=O)C(F)(F)F",
    "trifluorotoluene": "FC(F)(F)c1ccccc1", "hexafluorobenzene": "Fc1c(F)c(F)c(F)c(F)c1F",
    "5-fluorouracil": "O=c1[nH]cc(F)c(=O)[nH]1", "methimazole": "CN1C=CNC1=S",
    "thiourea": "NC(N)=S", "sulfanilamide": "Nc1ccc(cc1)S(N)(=O)=O", "cysteine": "NC(CS)C(=O)O",
    "methionine": "CSCCC(N)C(=O)O", "dimethyl methylphosphonate": "COP(C)(=O)OC",
    "trimethyl phosphite": "COP(OC)OC", "dichlorvos": "COP(=O)(OC)OC=C(Cl)Cl",
    "2,4-D": "OC(=O)COc1ccc(Cl)cc1Cl", "hexamethyldisiloxane": "C[Si](C)(C)O[Si](C)(C)C",
    "hexamethylcyclotrisiloxane": "C[Si]1(C)O[Si](C)(C)O[Si](C)(C)O1",
    "trimethylsilyl chloride": "C[Si](C)(C)Cl", "dichlorodimethylsilane": "C[Si](C)(Cl)Cl",
    "bromoform": "BrC(Br)Br", "bromoethane": "CCBr", "4-bromophenol": "Oc1ccc(Br)cc1",
    "halothane": "FC(F)(F)C(Cl)Br", "isoflurane": "FC(F)OC(Cl)C(F)(F)F",
    "2-mercaptoethanol": "OCCS", "dimethyl sulfate": "COS(=O)(=O)OC",
    "methanesulfonyl chloride": "CS(=O)(=O)Cl", "tetrahydrothiophene": "C1CCSC1",
    "phosgene": "O=C(Cl)Cl", "thionyl chloride": "O=S(Cl)Cl", "sulfuryl chloride": "O=S(=O)(Cl)Cl",
    "carbonyl fluoride": "O=C(F)F", "methanesulfonamide": "CS(N)(=O)=O",
    "2-chloropyridine": "Clc1ccccn1",
}
SURVEY_FIT = ["sulfolane", "thiourea", "methimazole", "5-fluorouracil", "sulfanilamide",
              "dichlorvos", "hexamethyldisiloxane", "trimethylsilyl chloride", "halothane",
              "phosgene", "thionyl chloride", "dimethyl sulfate", "benzothiophene",
              "trifluoroacetic acid", "2-chlorophenol", "dimethyl methylphosphonate",
              "tetrahydrothiophene", "cysteine", "bromoethane", "methanesulfonyl chloride"]

ELECTRONS = {"H": 1, "C": 6, "N": 7, "O": 8, "F": 9, "Si": 14, "P": 15, "S": 16, "Cl": 17,
             "Br": 35}


# The element data are computed on psi4's default DFT grid (75 radial, 302 angular points; the H
# to O data: 99 and 590), and optimised to psi4's default convergence (H to O: gau_tight): on a
# busy machine that makes them affordable, and it moves energies by about 1e-5 Hartree and bonds
# by less than 0.001 A. Every file records both in "grid" and "convergence".
GRID, CONVERGENCE = (75, 302), "qchem"


def affordable(text, grid="%d/%d" % GRID):
    """A psi4 input on GRID and with CONVERGENCE, recording both in its result (grid: what the
    record says of the grid)."""
    text = text.replace("set dft_radial_points 99", "set dft_radial_points %d" % GRID[0])
    text = text.replace("set dft_spherical_points 590", "set dft_spherical_points %d" % GRID[1])
    text = text.replace("set g_convergence gau_tight", "set g_convergence " + CONVERGENCE)
    return mr.recorded(text, grid=grid, convergence=CONVERGENCE)


# Molecules whose optimisation from Open Babel's structure goes astray or wanders (the remedies
# of make_reference.py): compounds with a P=O bond (a terminal oxygen on phosphorus) start from
# vorn's minimum, and optimise in Cartesian coordinates only where vorn gives none (from Open
# Babel's structure; Cartesian steps take several times as many steps over methoxy rotors); the
# floppy ones (methyl and methoxy rotors, siloxane chains, an amino acid) start from vorn's
# minimum and optimise on the 99/590 grid, a molecule of molecules/ then wholly on it (its record
# says so in "grid"). 2,4-D's aryloxyacetic acid chain took 5 minutes a step from Open Babel's
# structure without settling.
FLOPPY = ["tetramethylsilane", "trimethyl phosphate", "trimethyl phosphite",
          "dimethyl methylphosphonate", "dichlorvos", "methionine", "hexamethyldisiloxane",
          "hexamethylcyclotrisiloxane", "2,4-D"]


def phosphoryl(symbols, xyz):
    """True when an oxygen is bonded to phosphorus and to nothing else."""
    nb = mr._neighbours(symbols, np.asarray(xyz))
    return any(symbols[i] == "O" and len(nb[i]) == 1 and symbols[nb[i][0]] == "P" for i in nb)


def remedied_start(name, symbols, xyz, mult=1):
    """(start, remedy): vorn's minimum for FLOPPY and P=O compounds, else the structure itself;
    remedy turns the psi4 input of the job into the remedied one."""
    cartesian, floppy = phosphoryl(symbols, xyz), name in FLOPPY
    if not (cartesian or floppy):
        return xyz, lambda text: text
    start = mr.vorn_minimum(symbols, xyz, 0, mult)
    cartesian = cartesian and start is xyz

    def remedy(text):
        text = mr.fine_grid(text) if floppy else text
        return mr.cartesian(text) if cartesian else text
    return start, remedy


def basis_lines(text, symbols, basis):
    """Puts basis into a psi4 input in place of its "set basis" line; 6-31+G** with Br present
    becomes a basis block with def2-SVPD on Br."""
    line = next(l for l in text.split("\n") if l.startswith("set basis "))
    if basis == mr.ION_BASIS and "Br" in symbols:
        block = "basis {\n  assign %s\n  assign br def2-svpd\n}" % basis
    else:
        block = "set basis " + basis
    return text.replace(line, block, 1)


def molecule_input(name):
    symbols, xyz = mr.start_geometry("smiles:" + MOLECULES[name], 0)
    if name in MOLECULE_DIHEDRALS:
        xyz = np.round(mr.set_dihedrals(symbols, xyz, MOLECULE_DIHEDRALS[name]), 6)
    mult = MOLECULE_MULTIPLICITY.get(name, 1)
    xyz, remedy = remedied_start(name, symbols, xyz, mult)
    text = mr.TEMPLATE.format(mulliken_spin=mr.MULLIKEN_SPIN, charge=0, mult=mult,
                              atoms=mr.atom_lines(symbols, xyz), basis=mr.BASIS, method=mr.METHOD,
                              reference="uks" if mult > 1 else "rks",
                              seed=zlib.crc32(name.encode()), shifts="[-0.05, 0.06]", freq=False,
                              start=json.dumps(xyz.tolist()))
    return remedy(affordable(text, "99/590" if name in FLOPPY else "%d/%d" % GRID))


def ion_input(name):
    charge, mult, smiles = IONS[name]
    symbols, xyz = mr.start_geometry("smiles:" + smiles, zlib.crc32(name.encode()))
    text = mr.TEMPLATE.format(mulliken_spin=mr.MULLIKEN_SPIN, charge=charge, mult=mult,
                              atoms=mr.atom_lines(symbols, xyz), basis=mr.ION_BASIS,
                              method=mr.METHOD, reference="uks" if mult > 1 else "rks",
                              seed=zlib.crc32(name.encode()), shifts="[-0.05, 0.06]", freq=False,
                              start=json.dumps(xyz.tolist()))
    return affordable(basis_lines(text, symbols, mr.ION_BASIS))


def molecule_record(name):
    """The reference record of a neutral molecule: reference/elements/molecules/ or reference/."""
    path = target("el_molecule", name)
    if not os.path.exists(path):
        path = os.path.join(mr.OUT, name + ".json")
    return json.load(open(path))


def vertical_input(name):
    if name in ATOM_MULTIPLICITY:
        symbols, xyz, mult = [name], [[0.0, 0.0, 0.0]], ATOM_MULTIPLICITY[name]
    else:
        ref = molecule_record(name)
        symbols, xyz, mult = ref["symbols"], ref["points"][0]["xyz"], ref["multiplicity"]
    states = [("neutral", 0, mult)]
    for kind, charge in (("ie", 1), ("ea", -1)):
        if kind in VERTICAL[name].split():
            m = ION_MULTIPLICITY.get((name, charge), mult - 1 if mult > 1 else 2)
            states.append(("cation" if charge > 0 else "anion", charge, m))
    text = mr.VERTICAL_TEMPLATE.replace('{{"H": 1, "C": 6, "N": 7, "O": 8}}',
                                        json.dumps(ELECTRONS).replace("{", "{{").replace("}", "}}"))
    # The cations of HBr and SiH4 (a hole in a degenerate level) stall with their energies
    # converged to 1e-12 Hartree and their densities at 3e-8 and 5e-5: the last iteration stands.
    text = text.replace("set guess sad\n", "set guess sad\nset maxiter 200\nset fail_on_maxiter false\n")
    text = text.format(mulliken_spin=mr.MULLIKEN_SPIN, basis=mr.ION_BASIS, method=mr.METHOD,
                       symbols=json.dumps(symbols), xyz=json.dumps(xyz), states=repr(states))
    return affordable(basis_lines(text, symbols, mr.ION_BASIS))


def sigma_start(how, sa, xa, sb, xb):
    """B placed with its acceptor's lone pair on the extension of A's bond neighbour -> centre."""
    _, neighbour, centre, acceptor, distance = how
    d = xa[centre] - xa[neighbour]
    d /= np.linalg.norm(d)
    nbb = mr._neighbours(sb, xb)
    lone = -sum((xb[k] - xb[acceptor]) / np.linalg.norm(xb[k] - xb[acceptor]) for k in nbb[acceptor])
    lone = lone / np.linalg.norm(lone)
    turn = mr._rotation(lone, -d)
    return sa, xa, sb, (xb - xb[acceptor]) @ turn.T + xa[centre] + distance * d


def dimer_input(name):
    a, b, how, curve = DIMERS[name]
    if how[0] == "sigma":
        sa, xa = mr.obabel_xyz(a)
        sb, xb = mr.obabel_xyz(b)
        sa, xa, sb, xb = sigma_start(how, sa, xa, sb, xb)
    else:
        sa, xa, sb, xb = mr.build_dimer(DIMERS[name])
    factors = mr.classes.CURVE_FACTORS if curve else (1.0,)
    text = affordable(mr.DIMER_TEMPLATE.format(atoms_a=mr.atom_lines(sa, np.round(xa, 6)),
                                               atoms_b=mr.atom_lines(sb, np.round(xb, 6)), na=len(sa),
                                               factors=repr(tuple(factors)), opt_basis=mr.SURVEY_BASIS,
                                               basis=mr.ENERGY_BASIS, method=mr.METHOD))
    # The linear X...acceptor contact of a halogen or chalcogen bond breaks psi4's internal
    # coordinates (CF3Br-ammonia: the back-transformation failed at nearly every step and the
    # energy rose): these dimers optimise in Cartesian coordinates.
    return mr.cartesian(text) if how[0] == "sigma" else text


def survey_input(name):
    smiles = SURVEY[name]
    symbols, obabel = mr.start_geometry("smiles:" + smiles, 0)
    xyz, remedy = remedied_start(name, symbols, obabel)
    text = mr.survey_text(symbols, obabel, xyz, smiles)
    return remedy(affordable(text, "99/590 (optimisation)" if name in FLOPPY else "%d/%d" % GRID))


mr.KINDS.update({
    "el_molecule": ("elements/molecules", molecule_input, lambda: list(MOLECULES), mr.BASIS),
    "el_ion": ("elements/ions", ion_input, lambda: list(IONS), mr.ION_BASIS + " (Br def2-svpd)"),
    "el_vertical": ("elements/vertical", vertical_input, lambda: list(VERTICAL),
                    mr.ION_BASIS + " (Br def2-svpd)"),
    "el_dimer": ("elements/dimers", dimer_input, lambda: list(DIMERS), mr.ENERGY_BASIS),
    "el_survey": ("elements/survey", survey_input, lambda: list(SURVEY), mr.SURVEY_BASIS),
})
KINDS = ("el_molecule", "el_vertical", "el_ion", "el_dimer", "el_survey")


def target(kind, name):
    return mr.target_of(kind, name)


def symbols_of(name):
    """Element symbols of a molecule of the sets, from its SMILES (no psi4 needed)."""
    if name in MOLECULES:
        return mr.obabel_xyz(MOLECULES[name])[0]
    return molecule_record(name)["symbols"]


# MOPAC PM7 at the reference minima: its own minimum from there and its dipole.
PM7_KEYWORDS = "PM7 PRECISE GNORM=0.05 CHARGE=0 {spin} NOSYM"
SPIN_WORD = {1: "", 2: "UHF DOUBLET", 3: "UHF TRIPLET"}


def pm7(name):
    """Runs MOPAC PM7 from the reference minimum of a molecule: (symbols, PM7 minimum in Angstrom,
    PM7 dipole vector in Debye at its minimum, heat of formation)."""
    ref = molecule_record(name)
    symbols = ref["symbols"]
    xyz = np.asarray(ref["points"][0]["xyz"]) * 0.52917721067
    keywords = PM7_KEYWORDS.format(spin=SPIN_WORD[ref["multiplicity"]])
    with tempfile.TemporaryDirectory(prefix="pm7-") as work:
        with open(os.path.join(work, "m.mop"), "w") as f:
            f.write(keywords + "\n" + name + "\n\n")
            for s, p in zip(symbols, xyz):
                f.write("%-2s %14.8f 1 %14.8f 1 %14.8f 1\n" % (s, *p))
        subprocess.run(["mopac", "m.mop"], cwd=work, capture_output=True, timeout=600,
                       env=dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1"))
        result = read_pm7(open(os.path.join(work, "m.out")).read(), symbols)
        result["keywords"] = keywords
        return result


def read_pm7(out, symbols):
    """The final geometry, dipole and heat of formation of a MOPAC output."""
    lines = out.split("\n")
    start = max(i for i, l in enumerate(lines) if "CARTESIAN COORDINATES" in l)
    xyz = []
    for l in lines[start + 1:]:
        f = l.split()
        if len(xyz) == len(symbols):
            break
        if len(f) == 5 and f[0].isdigit():
            xyz.append([float(v) for v in f[2:5]])
    dipole = None
    for i, l in enumerate(lines):
        if l.strip().startswith("SUM") and dipole is None and i > 0 and "DIPOLE" in " ".join(lines[i - 4:i]):
            dipole = [float(v) for v in l.split()[1:4]]
    heat = next((float(l.split("=")[1].split()[0]) for l in lines if "FINAL HEAT OF FORMATION" in l), None)
    return {"symbols": symbols, "xyz_angstrom": xyz, "dipole_debye": dipole,
            "heat_of_formation_kcal": heat, "method": "MOPAC PM7"}


def store_pm7(names):
    folder = os.path.join(OUT, "pm7")
    os.makedirs(folder, exist_ok=True)
    for name in names:
        path = os.path.join(folder, name.replace(" ", "_") + ".json")
        if os.path.exists(path) or not os.path.exists(target("el_molecule", name)):
            continue
        result = pm7(name)
        result["name"] = name
        with open(path, "w") as f:
            json.dump(result, f, indent=1)
        print("pm7", name, "done", flush=True)


def main():
    """Runs every job without a stored file, PSI4_PROCESSES at once, the cheapest ready job
    next (mr.cost); a vertical job of a molecule is ready once the molecule's minimum is stored,
    so the vertical energies follow their molecules as they come."""
    words = sys.argv[1:]
    kinds = [w for w in words if w in KINDS + ("pm7",)] or list(KINDS)
    names = [w for w in words if w not in KINDS + ("pm7",)]
    if "pm7" in kinds:
        store_pm7(names or list(MOLECULES))
        return
    pending = [(kind, name) for kind in kinds for name in mr.KINDS[kind][2]()
               if (not names or name in names) and not os.path.exists(target(kind, name))]
    texts = {}

    def ready(job):
        kind, name = job
        if job not in texts:
            if kind == "el_vertical" and name not in ATOM_MULTIPLICITY and \
                    not os.path.exists(target("el_molecule", name)):
                return False
            texts[job] = mr.KINDS[kind][1](name)
        return True

    with concurrent.futures.ThreadPoolExecutor(mr.PROCESSES) as pool:
        running = set()
        while pending or running:
            while len(running) < mr.PROCESSES:
                candidates = [job for job in pending if ready(job)]
                if not candidates:
                    break
                job = min(candidates, key=lambda j: mr.cost(texts[j]))
                pending.remove(job)
                running.add(pool.submit(mr.run, (job[0], job[1], texts[job])))
            if not running:
                print("waiting for nothing: left", pending, flush=True)
                return
            done, running = concurrent.futures.wait(running, return_when="FIRST_COMPLETED")
            for future in done:
                print(*future.result(), flush=True)


if __name__ == "__main__":
    main()
