#!/usr/bin/python3
"""Computes the reference data of the fit with Debian's psi4 and stores them in reference/.

Method: the range-separated hybrid functional wB97X-D (with its own damped atom-pair dispersion,
built into psi4), density fitting, unrestricted Kohn-Sham for open shells. Six kinds of data
(KINDS), one JSON file per molecule, ion or dimer:

- molecule (reference/NAME.json; 6-31G**, split valence with d functions on C, N, O and p on H):
  every molecule of sets.TRAINING, sets.VALIDATION and sets.OPEN_SHELL_REFERENCE_ONLY, optimised
  from ASE's G2 structure or the Open Babel structure of sets.SMILES (tight convergence); at that
  minimum and at two displaced geometries total energy, gradient, dipole moment and, for open
  shells, Mulliken spin populations, all in one fixed Cartesian frame (displacements: normal random
  Cartesian shifts of 0.05 Angstrom per component with a seed from the molecule's name; diatomics
  are stretched by -0.05 and +0.06 Angstrom instead); for sets.FREQUENCIES the harmonic frequencies
  at the minimum (finite differences of analytic gradients);
- ion (reference/ions/; 6-31+G**, diffuse functions for the anions): the ions of sets.IONS at
  their own minima, the same points as a molecule;
- vertical (reference/vertical/; 6-31+G**): the neutral of sets.VERTICAL and its cation and anion
  at the neutral's reference minimum (lone atoms in their ground states), energies and spin
  populations, for vertical ionisation energies and electron affinities;
- survey (reference/survey/; 6-31G*): the Open Babel 3-D structure of each molecule of sets.SURVEY
  and the minimum optimised from it.

- species (reference/reactions/; classes.SPECIES): the molecules of the third fit's reaction
  classes, conformers and gaps, optimised with wB97X-D/6-31G* from the Open Babel structure with
  the dihedral angles of classes.SPECIES (a species with a minimum of the second fit keeps that
  minimum, named in the file's "geometry"), then a wB97X-D/def2-TZVPP single point: energy,
  dipole, HOMO and LUMO energies (of both spins for open shells);
- dimer (reference/dimers/; classes.DIMERS): a dimer start built from its monomers
  (dimer_start), optimised with wB97X-D/6-31G* (at most 60 steps: the last geometry of an
  unconverged optimisation stays, flagged "optimised": false; the interaction energies hold at
  whatever geometry they are given for), then at that geometry and, for the dimers with a
  dissociation curve, with monomer B moved along the line of the centres of mass
  (classes.CURVE_FACTORS), the interaction energy of the rigid monomers with wB97X-D/def2-TZVPP,
  counterpoise-corrected (psi4's nbody, bsse_type "cp") and uncorrected ("nocp").
Every file of the last two kinds records psi4's version ("psi4"); the data were made with Debian's
psi4 1.3.2.

Molecules whose file exists are skipped, so an interrupted run continues where it stopped. Runs at
most PSI4_PROCESSES (default 5) psi4 processes at once, each on one thread (OPENBLAS_NUM_THREADS=1).
The molecules took about 1.5 hours on a busy 8-core machine, ions, vertical states and survey
about as long again (proline's survey minimum alone took 80 minutes). The survey optimisations of
pyridazine and proline stopped at their iteration limit, proline's with its largest force at
8e-5 Hartree/Bohr, flagged "optimised": false. psi4 1.3 leaves the start structure in the
molecule when an optimisation stops at its iteration limit; the inputs now put the last
geometry of the optimisation back (after an optimisation that went astray it can lie above the
start: water-benzene rose by 13 kcal/mol near its 60th step, so a record flagged false is
worth a look). Files flagged "optimised": false that were stored before held their start
structures; pyridazine's survey minimum, the ions CH3+, NH3+, CH3- and HCOO- and
bicyclopentane were computed again, most of them converging only in Cartesian coordinates
(NH3+ had been stored 19 kcal/mol above its minimum; CH3+ and CH3- stopped at 200 Cartesian
steps with their forces below 4e-5 Hartree/Bohr, flagged false), while CH3COO- (100 internal
steps to forces of 3e-5 without meeting the displacement criteria, then a Cartesian run from the
start that did not end in time), proline's survey file (60 steps in 40 minutes, energy still
falling) and eight dimers still hold their starts. The Cartesian run now starts from the
first run's last geometry.
The species and dimers ran with 4 processes on a busy machine; the largest jobs run first.
Usage: /usr/bin/python3 make_reference.py [KIND ...] [NAME ...]
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from ase.build import molecule

import classes
import sets

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "reference")
PROCESSES = int(os.environ.get("PSI4_PROCESSES", "5"))
METHOD, BASIS = "wb97x-d", "6-31g**"
ION_BASIS = "6-31+g**"      # ions, vertical ionisation energies, electron affinities
SURVEY_BASIS = "6-31g*"     # the survey's minima

# The psi4 function of both input templates: the Mulliken spin population of every atom, the
# diagonal of (Da - Db) S summed per centre.
MULLIKEN_SPIN = """def mulliken_spin(wfn):
    ps = np.diag((np.asarray(wfn.Da()) - np.asarray(wfn.Db())) @ np.asarray(wfn.S()))
    bas, spin = wfn.basisset(), [0.0] * wfn.molecule().natom()
    for mu in range(bas.nbf()):
        spin[bas.function_to_center(mu)] += float(ps[mu])
    return spin
"""

TEMPLATE = """memory 2 GB
set_num_threads(1)
molecule m {{
{charge} {mult}
{atoms}
}}
set basis {basis}
set scf_type df
set reference {reference}
set e_convergence 1e-9
set d_convergence 1e-8
set g_convergence gau_tight
set geom_maxiter 100
set dft_radial_points 99
set dft_spherical_points 590
import json
import numpy as np
try:
    optimize('{method}', molecule=m)
    optimised = True
except OptimizationConvergenceError as error:
    optimised = False  # the last geometry of the optimisation, which psi4 leaves out of m
    m.set_geometry(error.wfn.molecule().geometry())
symbols = [m.symbol(i).capitalize() for i in range(m.natom())]

def fixed_frame(xyz):
    lines = ["{charge} {mult}", "units bohr", "no_com", "no_reorient", "symmetry c1"]
    lines += ["%s %.10f %.10f %.10f" % (s, x, y, z) for s, (x, y, z) in zip(symbols, xyz)]
    return geometry("\\n".join(lines), name="fixed")

{mulliken_spin}
def point(xyz):
    xyz = np.round(np.asarray(xyz), 10)
    g, wfn = gradient('{method}', molecule=fixed_frame(xyz), return_wfn=True)
    dip = [variable('SCF DIPOLE X'), variable('SCF DIPOLE Y'), variable('SCF DIPOLE Z')]
    out = {{"xyz": xyz.tolist(), "energy": variable('CURRENT ENERGY'),
           "gradient": np.asarray(g).tolist(), "dipole_debye": dip}}
    if {mult} > 1:
        out["spin_mulliken"] = mulliken_spin(wfn)
    return out

eq = np.asarray(m.geometry())
rng = np.random.RandomState({seed})
shifts = {shifts}
points = [point(eq)]
for k in range(2):
    if len(symbols) == 2:
        axis = (eq[1] - eq[0]) / np.linalg.norm(eq[1] - eq[0])
        d = np.array([-0.5 * axis, 0.5 * axis]) * shifts[k] / 0.52917721067
    else:
        d = rng.normal(0.0, 0.05 / 0.52917721067, eq.shape)
    points.append(point(eq + d))
result = {{"symbols": symbols, "charge": {charge}, "multiplicity": {mult}, "points": points,
          "optimised": optimised, "start_angstrom": {start}}}
if {freq}:
    e, wfn = frequency('{method}', molecule=fixed_frame(eq), dertype=1, return_wfn=True)
    result["frequencies_cm"] = [float(f) for f in np.asarray(wfn.frequencies())]
with open("result.json", "w") as f:
    json.dump(result, f)
"""


def start_geometry(start, seed):
    """Symbols and positions (Angstrom) of a start: a G2 name, or "smiles:..." through Open Babel.
    seed > 0 adds normal random shifts of 0.02 Angstrom (for ions that may leave the symmetry of
    the neutral they start from)."""
    if start.startswith("smiles:"):
        symbols, xyz = obabel_xyz(start[len("smiles:"):])
    else:
        atoms = molecule(start)
        symbols, xyz = atoms.get_chemical_symbols(), atoms.positions.copy()
    if seed:
        xyz = xyz + np.random.RandomState(seed).normal(0.0, 0.02, xyz.shape)
    return symbols, np.round(xyz, 6)


def obabel_xyz(smiles):
    """Open Babel's 3-D structure of a SMILES string (its generation is random; the result is
    stored with the data). One OpenMP thread: with several it spins for minutes on a busy machine."""
    proc = subprocess.run(["obabel", "-:" + smiles, "--gen3d", "-h", "-oxyz"], capture_output=True,
                          text=True, timeout=300, env=dict(os.environ, OMP_NUM_THREADS="1"))
    lines = proc.stdout.split("\n")
    n = int(lines[0])
    symbols = [l.split()[0] for l in lines[2:2 + n]]
    xyz = np.array([[float(v) for v in l.split()[1:4]] for l in lines[2:2 + n]])
    return symbols, xyz


# Remedies for optimisations that Open Babel's structure leads astray (vorn_minimum, cartesian,
# fine_grid). Compounds with P=O go astray in psi4's internal coordinates from Open Babel's start
# (the energy rises by about 1 Hartree in a step): they start from vorn's minimum and optimise in
# Cartesian coordinates. Floppy molecules (methyl and other rotors) wander within 1e-5..1e-4
# Hartree on psi4's default 75/302 grid without meeting its convergence criteria: they start from
# vorn's minimum and optimise on the 99/590 grid. The criteria stay those of their kind, and the
# reference geometry is always psi4's own minimum.
VORN = os.environ.get("VORN", os.path.join(HERE, "..", "..", "build", "vorn"))
BUNDLED = os.path.join(HERE, "..")  # the bundled .vorn, .basisq and .eeq


def vorn_minimum(symbols, xyz, charge=0, mult=1):
    """vorn's minimum (the bundled parameter files, ASE's BFGS as validate.py) from a structure
    (Angstrom): its bonds lie within a few hundredths of an Angstrom of DFT's, far nearer than
    Open Babel's. The structure itself comes back when vorn finds no minimum or one with other
    bonds than the structure's."""
    import validate
    structure, xyz = xyz, np.asarray(xyz, dtype=float)
    ref = {"symbols": list(symbols), "charge": charge, "multiplicity": mult}
    with tempfile.TemporaryDirectory(prefix="vorn-start-") as work:
        try:
            result = validate.study("start", VORN, BUNDLED, work, dict(
                ref, points=[{"xyz": (xyz / 0.52917721067).tolist(), "dipole_debye": [0, 0, 0]}]),
                hessian=False)
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
            print("vorn start:", error, "- the structure stays", flush=True)
            return structure
    if not result["converged"]:
        print("vorn start: BFGS did not converge - the structure stays", flush=True)
        return structure
    moved = np.asarray(result["xyz_bohr"]) * 0.52917721067
    if _bonds(symbols, moved) != _bonds(symbols, xyz):
        print("vorn start: the bonds changed - the structure stays", flush=True)
        return structure
    return np.round(moved, 6)


MAXITER = r"set geom_maxiter \d+\n"


def cartesian(text):
    """A psi4 input that optimises in Cartesian coordinates (with more steps)."""
    return re.sub(MAXITER, "set geom_maxiter 200\nset opt_coordinates cartesian\n", text, count=1)


def last_geometry(data):
    """The last geometry (Bohr) of an optimisation's result: a survey's "minimum", a species'
    "xyz", the first point of a molecule or ion; None where the result holds none."""
    if "minimum" in data:
        return data["minimum"]
    if "xyz" in data:
        return data["xyz"]
    points = data.get("points") or [{}]
    return points[0].get("xyz")


def restarted(text, xyz):
    """A psi4 input whose optimisation starts from xyz (Bohr, the input's atoms in their order)
    instead of its molecule block. The geometry is set just before optimize(), so what the input
    records of its start before that (the survey's probe geometry) stays."""
    line = "m.update_geometry()\nm.set_geometry(core.Matrix.from_array(np.array(%s)))" % (
        json.dumps(np.round(np.asarray(xyz, dtype=float), 10).tolist()))
    return re.sub(r"^( *)(optimize\('.*)$", lambda m: "\n".join(
        [m[1] + l for l in line.split("\n")] + [m[0]]), text, count=1, flags=re.M)


def fine_grid(text):
    """A psi4 input whose optimisation runs on the 99/590 DFT grid: the grid lines of an input
    that has them (the whole job then runs on it), otherwise the grid set around its optimize()
    and psi4's default 75/302 again after it."""
    if "set dft_radial_points" in text:
        text = re.sub(r"set dft_radial_points \d+", "set dft_radial_points 99", text)
        return re.sub(r"set dft_spherical_points \d+", "set dft_spherical_points 590", text)
    grid = "psi4.set_options({'dft_radial_points': %d, 'dft_spherical_points': %d})"
    return re.sub(r"^( *)(optimize\('.*)$", lambda m: "\n".join((
        m[1] + grid % (99, 590), m[1] + "try:", m[1] + "    " + m[2], m[1] + "finally:",
        m[1] + "    " + grid % (75, 302))), text, count=1, flags=re.M)


def atom_lines(symbols, xyz):
    return "\n".join("%s %.8f %.8f %.8f" % (s, *p) for s, p in zip(symbols, xyz))


def molecule_input(name):
    """A neutral training or validation molecule (G2 name or sets.SMILES)."""
    if name in sets.SMILES:
        symbols, xyz = start_geometry("smiles:" + sets.SMILES[name], 0)
        mult = sets.MULTIPLICITY.get(name, 1)
    else:
        atoms = molecule(name)
        mult = int(round(sum(atoms.get_initial_magnetic_moments()))) + 1
        symbols, xyz = atoms.get_chemical_symbols(), atoms.positions
    return TEMPLATE.format(mulliken_spin=MULLIKEN_SPIN, charge=0, mult=mult,
                           atoms=atom_lines(symbols, xyz), basis=BASIS,
                           method=METHOD, reference="uks" if mult > 1 else "rks",
                           seed=zlib.crc32(name.encode()), shifts="[-0.05, 0.06]",
                           freq=name in sets.FREQUENCIES, start=json.dumps(np.asarray(xyz).tolist()))


def ion_input(name):
    charge, mult, start = sets.IONS[name]
    symbols, xyz = start_geometry(start if start.startswith("smiles:") else start,
                                  zlib.crc32(name.encode()))
    return TEMPLATE.format(mulliken_spin=MULLIKEN_SPIN, charge=charge, mult=mult,
                           atoms=atom_lines(symbols, xyz), basis=ION_BASIS, method=METHOD, reference="uks" if mult > 1 else "rks",
                           seed=zlib.crc32(name.encode()), shifts="[-0.05, 0.06]", freq=False,
                           start=json.dumps(xyz.tolist()))


VERTICAL_TEMPLATE = """memory 2 GB
set_num_threads(1)
set basis {basis}
set scf_type df
set e_convergence 1e-9
set d_convergence 1e-8
set dft_radial_points 99
set dft_spherical_points 590
set guess sad
import json
import numpy as np

{mulliken_spin}
symbols = {symbols}
xyz = np.array({xyz})
states = {{}}
for label, charge, mult in {states}:
    nel = sum({{"H": 1, "C": 6, "N": 7, "O": 8}}[s] for s in symbols) - charge
    if nel == 0:  # the bare proton
        states[label] = {{"charge": charge, "multiplicity": mult, "energy": 0.0}}
        continue
    lines = ["%d %d" % (charge, mult), "units bohr", "no_com", "no_reorient", "symmetry c1"]
    lines += ["%s %.10f %.10f %.10f" % (s, x, y, z) for s, (x, y, z) in zip(symbols, xyz)]
    mol = geometry("\\n".join(lines), name="state_" + label)
    core.set_global_option("REFERENCE", "uks" if mult > 1 else "rks")
    e, wfn = energy('{method}', molecule=mol, return_wfn=True)
    states[label] = {{"charge": charge, "multiplicity": mult, "energy": e}}
    if mult > 1:
        states[label]["spin_mulliken"] = mulliken_spin(wfn)
    core.clean()
with open("result.json", "w") as f:
    json.dump({{"symbols": symbols, "xyz": xyz.tolist(), "states": states}}, f)
"""


def vertical_input(name):
    """The neutral and its vertical ions at the neutral reference minimum (a lone atom: at the
    origin, in its ground state)."""
    if name in sets.ATOM_MULTIPLICITY:
        symbols, xyz, mult = [name], [[0.0, 0.0, 0.0]], sets.ATOM_MULTIPLICITY[name]
    else:
        ref = json.load(open(os.path.join(OUT, name + ".json")))
        symbols, xyz, mult = ref["symbols"], ref["points"][0]["xyz"], ref["multiplicity"]
    states = [("neutral", 0, mult)]
    for kind, charge in (("ie", 1), ("ea", -1)):
        if kind in sets.VERTICAL[name].split():
            m = sets.ION_MULTIPLICITY.get((name, charge), mult - 1 if mult > 1 else 2)
            states.append(("cation" if charge > 0 else "anion", charge, m))
    return VERTICAL_TEMPLATE.format(mulliken_spin=MULLIKEN_SPIN, basis=ION_BASIS, method=METHOD,
                                    symbols=json.dumps(symbols),
                                    xyz=json.dumps(xyz), states=repr(states))


SURVEY_TEMPLATE = """memory 2 GB
set_num_threads(1)
molecule m {{
0 1
{atoms}
symmetry c1
}}
set basis {basis}
set scf_type df
set geom_maxiter 150
import json
import numpy as np
start = np.asarray(m.geometry()).tolist()
try:
    optimize('{method}', molecule=m)
    optimised = True
except OptimizationConvergenceError as error:
    optimised = False
    m.set_geometry(error.wfn.molecule().geometry())
with open("result.json", "w") as f:
    json.dump({{"symbols": [m.symbol(i).capitalize() for i in range(m.natom())],
               "obabel": start, "minimum": np.asarray(m.geometry()).tolist(),
               "optimised": optimised, "smiles": {smiles}}}, f)
"""


RECORD = """
with open("result.json") as f:
    _stored = json.load(f)
_stored.update(%s)
with open("result.json", "w") as f:
    json.dump(_stored, f)
"""


def recorded(text, **fields):
    """A psi4 input whose result records fields (strings) besides its own."""
    return text + RECORD % ", ".join("%s=%s" % (k, json.dumps(v)) for k, v in fields.items())


def survey_text(symbols, obabel, xyz, smiles):
    """The survey input of a molecule whose optimisation starts from xyz (Angstrom); "obabel",
    the survey's probe geometry, stays Open Babel's structure whatever psi4 starts from."""
    # (a "#" in the SMILES string goes into psi4's input escaped: psi4 reads it as a comment)
    text = SURVEY_TEMPLATE.format(atoms=atom_lines(symbols, xyz), basis=SURVEY_BASIS,
                                  method=METHOD, smiles=json.dumps(smiles).replace("#", "\\u0023"))
    if xyz is not obabel:
        text = text.replace("start = np.asarray(m.geometry()).tolist()", "start = %s" % json.dumps(
            (np.asarray(obabel) / 0.52917721067).round(8).tolist()))
    return text


# Survey molecules that wander from Open Babel's structure: they start from vorn's minimum and
# optimise on the 99/590 grid, as the floppy species (proline: 150 steps in 80 minutes ended at
# forces of 8e-5, a second run's energy still falling after 60 steps).
FLOPPY_SURVEY = ["proline"]


def survey_input(name):
    smiles = sets.SURVEY[name]
    symbols, obabel = start_geometry("smiles:" + smiles, 0)
    if name not in FLOPPY_SURVEY:
        return survey_text(symbols, obabel, obabel, smiles)
    text = survey_text(symbols, obabel, vorn_minimum(symbols, obabel), smiles)
    return recorded(fine_grid(text), grid="99/590 (optimisation)")


# The third fit's classes (classes.py): species and dimers optimised with wB97X-D/6-31G* (a
# species with a minimum of the second fit keeps it), energies with wB97X-D/def2-TZVPP.
ENERGY_BASIS = "def2-tzvpp"

SPECIES_TEMPLATE = """memory 2 GB
set_num_threads(1)
molecule m {{
{mult_line}
units {units}
{atoms}
symmetry c1
}}
set scf_type df
set reference {reference}
set e_convergence 1e-9
set d_convergence 1e-8
set geom_maxiter 150
import json
import numpy as np
optimised = None
if {optimise}:
    psi4.set_options({{"basis": "{opt_basis}"}})
    try:
        optimize('{method}', molecule=m)
        optimised = True
    except OptimizationConvergenceError as error:
        optimised = False
        m.set_geometry(error.wfn.molecule().geometry())
psi4.set_options({{"basis": "{basis}"}})
m.fix_com(True)
m.fix_orientation(True)
e, wfn = energy('{method}', molecule=m, return_wfn=True)
eps = np.asarray(wfn.epsilon_a().to_array())
na = wfn.nalpha()
out = {{"symbols": [m.symbol(i).capitalize() for i in range(m.natom())], "charge": 0,
        "multiplicity": {mult}, "xyz": np.asarray(m.geometry()).tolist(), "energy": e,
        "homo": float(eps[na - 1]), "lumo": float(eps[na]) if na < len(eps) else None,
        "dipole_debye": [variable('SCF DIPOLE X'), variable('SCF DIPOLE Y'),
                         variable('SCF DIPOLE Z')],
        "optimised": optimised, "geometry": "{geometry}", "psi4": psi4.__version__}}
if {mult} > 1:
    epsb = np.asarray(wfn.epsilon_b().to_array())
    out["homo_beta"] = float(epsb[wfn.nbeta() - 1])
    out["lumo_beta"] = float(epsb[wfn.nbeta()])
with open("result.json", "w") as f:
    json.dump(out, f)
"""

DIMER_TEMPLATE = """memory 2 GB
set_num_threads(1)
molecule m {{
0 1
{atoms_a}
--
0 1
{atoms_b}
symmetry c1
}}
set scf_type df
set e_convergence 1e-9
set d_convergence 1e-8
set geom_maxiter 60
set basis {opt_basis}
import json
import numpy as np
try:
    optimize('{method}', molecule=m)
    optimised = True
except OptimizationConvergenceError as error:
    optimised = False
    m.set_geometry(error.wfn.molecule().geometry())
core.clean()  # (psi4 1.3: a converged optimisation leaves scratch state that fails the next SCF)
symbols = [m.symbol(i).capitalize() for i in range(m.natom())]
xyz = np.asarray(m.geometry())
na = {na}
mass = np.array([m.mass(i) for i in range(m.natom())])
ca = (mass[:na, None] * xyz[:na]).sum(0) / mass[:na].sum()
cb = (mass[na:, None] * xyz[na:]).sum(0) / mass[na:].sum()
u = (cb - ca) / np.linalg.norm(cb - ca)
rmin = min(np.linalg.norm(p - q) for p in xyz[:na] for q in xyz[na:])
set basis {basis}
points = []
for factor in {factors}:
    moved = xyz.copy()
    moved[na:] += (factor - 1.0) * rmin * u
    frag = lambda r: "\\n".join("%s %.10f %.10f %.10f" % (s, *p) for s, p in r)
    text = "0 1\\n" + frag(zip(symbols[:na], moved[:na])) + "\\n--\\n0 1\\n" + \\
        frag(zip(symbols[na:], moved[na:])) + "\\nunits bohr\\nno_com\\nno_reorient\\nsymmetry c1"
    mol = geometry(text, name="point")
    for attempt in range(2):  # (psi4 1.3 may fail once with a scratch-file error: cleaned, again)
        try:
            energy('{method}', molecule=mol, bsse_type=['cp', 'nocp'])
            break
        except RuntimeError:
            core.clean()
            if attempt:
                raise
    points.append({{"factor": factor, "xyz": np.round(moved, 10).tolist(),
                    "interaction_cp": variable('CP-CORRECTED 2-BODY INTERACTION ENERGY'),
                    "interaction_nocp": variable('NOCP-CORRECTED 2-BODY INTERACTION ENERGY'),
                    "energy_nocp": variable('NON-COUNTERPOISE CORRECTED TOTAL ENERGY')}})
    core.clean()
with open("result.json", "w") as f:
    json.dump({{"symbols": symbols, "monomer_atoms": [na, len(symbols) - na], "points": points,
               "optimised": optimised, "shortest_distance_bohr": rmin,
               "geometry": "wb97x-d/{opt_basis}", "counterpoise": "cp and nocp (psi4 nbody)",
               "psi4": psi4.__version__}}, f)
"""


def _bonds(symbols, xyz):
    """Pairs of atoms bonded by distance (Angstrom, ASE's covalent radii)."""
    from ase.data import covalent_radii, atomic_numbers
    r = [covalent_radii[atomic_numbers[s]] for s in symbols]
    return [(i, j) for i in range(len(symbols)) for j in range(i + 1, len(symbols))
            if np.linalg.norm(xyz[i] - xyz[j]) < 1.2 * (r[i] + r[j])]


def _neighbours(symbols, xyz):
    out = {i: [] for i in range(len(symbols))}
    for i, j in _bonds(symbols, xyz):
        out[i].append(j)
        out[j].append(i)
    return out


def _side(nb, b, c):
    """The atoms reached from c without passing through b."""
    seen, todo = {c}, [c]
    while todo:
        for k in nb[todo.pop()]:
            if k != b and k not in seen:
                seen.add(k)
                todo.append(k)
    return sorted(seen)


def set_dihedrals(symbols, xyz, dihedrals):
    """Sets the dihedral angles of classes.SPECIES on a structure (Angstrom)."""
    from ase import Atoms
    atoms = Atoms(symbols, positions=xyz)
    nb = _neighbours(symbols, xyz)

    def index(a):
        if isinstance(a, str):  # "hN": the first hydrogen on heavy atom N
            return next(k for k in nb[int(a[1:])] if symbols[k] == "H")
        return a
    for d in dihedrals:
        if d[0] == "hbond":  # the donor's hydrogen turned toward the acceptor
            donor, acceptor = d[1], d[2]
            h = index("h%d" % donor)
            x = next(k for k in nb[donor] if k != h)
            y = next(k for k in nb[x] if k != donor)
            best = min(range(0, 360, 10), key=lambda t: (atoms.set_dihedral(
                y, x, donor, h, t, indices=[h]), atoms.get_distance(h, acceptor))[1])
            atoms.set_dihedral(y, x, donor, h, best, indices=[h])
            continue
        a, b, c, e = (index(v) for v in d[:4])
        atoms.set_dihedral(a, b, c, e, d[4], indices=_side(nb, b, c))
    return atoms.positions.copy()


def species_start(name):
    """(symbols, xyz, units, optimise) of a species: a stored minimum (Bohr, not optimised again)
    or Open Babel's structure with the dihedrals set (Angstrom)."""
    start, _, dihedrals = classes.SPECIES[name]
    if start.startswith("ref:"):
        ref = json.load(open(os.path.join(OUT, start[4:] + ".json")))
        return ref["symbols"], np.asarray(ref["points"][0]["xyz"]), "bohr", False
    if start.startswith("survey:"):
        ref = json.load(open(os.path.join(OUT, "survey", start[7:] + ".json")))
        return ref["symbols"], np.asarray(ref["minimum"]), "bohr", False
    if start.startswith("xyz:"):
        atoms = classes.XYZ[start[4:]]
        return [a[0] for a in atoms], np.round(np.array([a[1] for a in atoms]), 6), "angstrom", True
    symbols, xyz = obabel_xyz(start)
    return symbols, np.round(set_dihedrals(symbols, xyz, dihedrals), 6), "angstrom", True


# Species whose optimisation wanders from Open Babel's structure: they start from vorn's minimum
# and optimise on the 99/590 grid (the single point stays on psi4's default grid, as for the
# other species). Bicyclopentane's cage wanders as well: on the default grid its Cartesian
# optimisation went up and down by 1e-5 to 1e-4 Hartree for 35 steps.
FLOPPY_SPECIES = ["dipeptide C7eq", "bicyclopentane"]


def species_input(name):
    symbols, xyz, units, optimise = species_start(name)
    mult = classes.SPECIES[name][1]
    start = classes.SPECIES[name][0]
    geometry = ("wb97x-d/" + SURVEY_BASIS if optimise else "the stored minimum %s (wb97x-d/%s)" % (
        start, BASIS if start.startswith("ref:") else SURVEY_BASIS))
    floppy = optimise and name in FLOPPY_SPECIES
    if floppy:
        xyz, geometry = vorn_minimum(symbols, xyz, 0, mult), geometry + " (99/590 grid)"
    text = SPECIES_TEMPLATE.format(mult_line="0 %d" % mult, units=units, mult=mult,
                                   geometry=geometry, atoms=atom_lines(symbols, xyz),
                                   optimise=optimise, opt_basis=SURVEY_BASIS, basis=ENERGY_BASIS,
                                   method=METHOD, reference="uks" if mult > 1 else "rks")
    return fine_grid(text) if floppy else text


def _rotation(a, b):
    """The rotation matrix turning unit vector a onto unit vector b."""
    v, c = np.cross(a, b), float(a @ b)
    if np.linalg.norm(v) < 1e-8:
        if c > 0:
            return np.eye(3)
        p = np.cross(a, [1.0, 0.0, 0.0] if abs(a[0]) < 0.9 else [0.0, 1.0, 0.0])
        p /= np.linalg.norm(p)
        return 2.0 * np.outer(p, p) - np.eye(3)
    k = np.array([[0, -v[2], v[1]], [v[2], 0, -v[0]], [-v[1], v[0], 0]])
    return np.eye(3) + k + k @ k / (1.0 + c)


def _normal(xyz):
    centred = xyz - xyz.mean(0)
    return np.linalg.svd(centred)[2][2]


def monomer_start(monomer):
    """Symbols and positions (Angstrom) of a monomer: a species of classes.SPECIES (its start
    structure) or a SMILES string."""
    if monomer in classes.SPECIES:
        symbols, xyz, units, _ = species_start(monomer)
        return symbols, xyz * (0.52917721067 if units == "bohr" else 1.0)
    return obabel_xyz(monomer)


def dimer_start(name):
    """Symbols and positions (Angstrom) of monomer A and of monomer B from classes.DIMERS."""
    return build_dimer(classes.DIMERS[name])


def build_dimer(spec):
    """Symbols and positions (Angstrom) of monomers A and B of a dimer (A, B, how, curve) in the
    form of classes.DIMERS."""
    smiles_a, smiles_b, how, _ = spec
    sa, xa = monomer_start(smiles_a)
    sb, xb = monomer_start(smiles_b)
    nba = _neighbours(sa, xa)
    if how[0] == "stack":
        n = _normal(xa)
        axis = n / np.linalg.norm(n)
        t = np.radians(how[2])
        k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
        turn = np.eye(3) + np.sin(t) * k + (1 - np.cos(t)) * k @ k
        cb = xb.mean(0)
        return sa, xa, sb, (xb - cb) @ turn.T + xa.mean(0) + how[1] * axis
    donor, acceptor = how[1], how[2]
    if how[0] == "inversion":
        h = min((k for k in nba[donor] if sa[k] == "H"),
                key=lambda k: np.linalg.norm(xa[k] - xa[acceptor]))
        # the other copy's acceptor on the line of the donor-hydrogen bond
        d = (xa[h] - xa[donor]) / np.linalg.norm(xa[h] - xa[donor])
        centre = 0.5 * (xa[h] + how[3] * d + xa[acceptor])
        return sa, xa, list(sa), 2.0 * centre - xa
    h = next(k for k in nba[donor] if sa[k] == "H")
    d = (xa[h] - xa[donor]) / np.linalg.norm(xa[h] - xa[donor])
    nbb = _neighbours(sb, xb)
    if how[3] == "pi":
        point = xb[[i for i, s in enumerate(sb) if s != "H"]].mean(0)
        lone = _normal(xb)
    elif how[3] == "face":
        point = xb[acceptor]
        hb = next(k for k in nbb[acceptor] if sb[k] == "H")
        lone = xb[acceptor] - xb[hb]
    else:
        point = xb[acceptor]
        bonds = [(xb[k] - xb[acceptor]) / np.linalg.norm(xb[k] - xb[acceptor])
                 for k in nbb[acceptor]]
        lone = -sum(bonds)
        if len(bonds) == 1:
            # A terminal acceptor (F, Cl in C-X, the F of HF) takes its hydrogen bond near the
            # tetrahedral angle to its bond: on the bond's axis (a halogen's positive cap) the
            # start is a saddle point that the optimiser cannot leave, by symmetry.
            side = np.cross(bonds[0], np.eye(3)[np.argmin(np.abs(bonds[0]))])
            lone = np.cos(np.radians(109.5)) * bonds[0] + np.sin(np.radians(109.5)) * side / \
                np.linalg.norm(side)
    lone = lone / np.linalg.norm(lone)
    turn = _rotation(lone, -d)
    target = xa[h] + how[4] * d
    return sa, xa, sb, (xb - point) @ turn.T + target


def dimer_input(name):
    sa, xa, sb, xb = dimer_start(name)
    factors = classes.CURVE_FACTORS if classes.DIMERS[name][3] else (1.0,)
    return DIMER_TEMPLATE.format(atoms_a=atom_lines(sa, np.round(xa, 6)),
                                 atoms_b=atom_lines(sb, np.round(xb, 6)), na=len(sa),
                                 factors=repr(tuple(factors)), opt_basis=SURVEY_BASIS,
                                 basis=ENERGY_BASIS, method=METHOD)


KINDS = {  # kind: (folder under reference/, input maker, names, basis)
    "molecule": ("", molecule_input, lambda: sets.TRAINING + sets.VALIDATION +
                 sets.OPEN_SHELL_REFERENCE_ONLY, BASIS),
    "ion": ("ions", ion_input, lambda: list(sets.IONS), ION_BASIS),
    "vertical": ("vertical", vertical_input, lambda: list(sets.VERTICAL), ION_BASIS),
    "survey": ("survey", survey_input, lambda: list(sets.SURVEY), SURVEY_BASIS),
    "species": ("reactions", species_input, lambda: list(classes.SPECIES), ENERGY_BASIS),
    "dimer": ("dimers", dimer_input, lambda: list(classes.DIMERS), ENERGY_BASIS),
}


def target_of(kind, name):
    return os.path.join(OUT, KINDS[kind][0], name.replace(" ", "_") + ".json")


def claim(target):
    """True when this process may compute target: no other live run of this script has claimed it
    (a claim is the file target + ".running" with the claiming process's id; one whose process
    is gone is taken over). Several runs of the script may so share one list of jobs."""
    lock = target + ".running"
    os.makedirs(os.path.dirname(lock), exist_ok=True)
    for _ in range(2):
        try:
            fd = os.open(lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
        except FileExistsError:
            try:
                os.kill(int(open(lock).read() or 0), 0)
                return False
            except (ProcessLookupError, ValueError):
                os.remove(lock)
                continue
        os.write(fd, str(os.getpid()).encode())
        os.close(fd)
        return True
    return False


def run(job):
    kind, name, text = job
    target = target_of(kind, name)
    if os.path.exists(target):  # made by another run of this script meanwhile
        return kind, name, "stored"
    if not claim(target):
        return kind, name, "running elsewhere"
    try:
        return compute(kind, name, text, target)
    finally:
        os.remove(target + ".running")


def _psi4(work, text, env):
    """Runs psi4 on text in work: (the process, its result.json read or None)."""
    with open(os.path.join(work, "input.dat"), "w") as f:
        f.write(text)
    result = os.path.join(work, "result.json")
    if os.path.exists(result):
        os.remove(result)
    proc = subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=work, env=env,
                          capture_output=True, text=True)
    if proc.returncode != 0 or not os.path.exists(result):
        return proc, None
    return proc, json.load(open(result))


def _energy(data):
    """The energy of a result at its (last) geometry; NaN for a kind that stores none."""
    if "points" in data and "energy" in data["points"][0]:
        return data["points"][0]["energy"]
    return data.get("energy", float("nan"))


def compute(kind, name, text, target):
    with tempfile.TemporaryDirectory(prefix="psi4-") as work:
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", PSI_SCRATCH=work)
        proc, data = _psi4(work, text, env)
        # The internal coordinates of some molecules break down (planar CH3+, the linear C=C=C
        # of an allene, small bicyclic cages): psi4 stops, or its optimisation wanders to its
        # step limit (CH3+, NH3+, CH3-, HCOO- and CH3COO- stored unconverged after 100 steps).
        # Either way the job runs again in Cartesian coordinates, from the first run's last
        # geometry (a wandering optimisation is usually near its minimum, with forces of 1e-5 to
        # 1e-4; from the start again CH3COO- and proline ran out of time), or from the start where
        # the first run left no result. The Cartesian result is kept unless it failed, or is
        # unconverged where the first run converged or ended lower in energy (CH3+: 200
        # Cartesian steps brought the forces to 1e-5, the internal ones had wandered).
        # (A dimer's unconverged optimisation is kept as it is: its interaction energies hold at
        # the geometry they are given for, and they are the dearer part of the job.)
        astray = data is None or (data.get("optimised") is False and "for factor in" not in text)
        if astray and re.search(MAXITER, text) and "opt_coordinates cartesian" not in text:
            last = None if data is None else last_geometry(data)
            retry_text = cartesian(text) if last is None else restarted(cartesian(text), last)
            retry_proc, retry = _psi4(work, retry_text, env)
            if retry is not None and (data is None or retry.get("optimised") is not False or (
                    data.get("optimised") is False and not _energy(data) < _energy(retry))):
                proc, data = retry_proc, dict(retry, coordinates="cartesian")
        if data is None:
            tail = open(os.path.join(work, "output.dat")).read()[-3000:] if os.path.exists(
                os.path.join(work, "output.dat")) else proc.stderr
            return kind, name, "FAILED\n" + tail
    data.update(name=name, method=METHOD, basis=KINDS[kind][3])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w") as f:
        json.dump(data, f, indent=1)
    return kind, name, "done"


def cost(text):
    """A rough measure of a psi4 job's time for the order of the runs (the longest first): the
    cube of its atom count, times its points on a dissociation curve."""
    atoms = sum(1 for line in text.split("\n") if line[:1].isupper() and len(line.split()) == 4
                and line.split()[0].isalpha() and line.split()[0].lower() != "set")
    points = 1 + text.count("for factor in") * len(classes.CURVE_FACTORS) * (
        "for factor in (1.0,)" not in text)
    return atoms ** 3 * points


def main():
    """Arguments: kinds (molecule, ion, vertical, survey, species, dimer) and names; none means
    everything.
    The vertical energies need the neutral minima, so they run after the molecules."""
    words = sys.argv[1:]
    kinds = [w for w in words if w in KINDS] or list(KINDS)
    names = [w for w in words if w not in KINDS]
    os.makedirs(OUT, exist_ok=True)
    for group in (["dimer", "species", "molecule", "ion", "survey"], ["vertical"]):
        # The inputs are made here: ASE's collection is not safe to open from several threads.
        jobs = [(k, n, KINDS[k][1](n)) for k in group if k in kinds for n in KINDS[k][2]()
                if (not names or n in names) and not os.path.exists(target_of(k, n))]
        # Named jobs run in the order given, the others the longest first.
        jobs.sort(key=lambda job: names.index(job[1]) if names else -cost(job[2]))
        with concurrent.futures.ThreadPoolExecutor(PROCESSES) as pool:
            for kind, name, status in pool.map(run, jobs):
                print(kind, name, status, flush=True)


if __name__ == "__main__":
    main()
