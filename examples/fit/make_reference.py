#!/usr/bin/python3
"""Computes the reference data of the fit with Debian's psi4 and stores them in reference/.

Method: the range-separated hybrid functional wB97X-D (with its own damped atom-pair dispersion,
built into psi4), density fitting, unrestricted Kohn-Sham for open shells. Four kinds of data
(KINDS), one JSON file per molecule or ion:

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

Molecules whose file exists are skipped, so an interrupted run continues where it stopped. Runs at
most PSI4_PROCESSES (default 5) psi4 processes at once, each on one thread (OPENBLAS_NUM_THREADS=1).
The molecules took about 1.5 hours on a busy 8-core machine, ions, vertical states and survey
about as long again (proline's survey minimum alone took 80 minutes). The survey optimisations of
pyridazine and proline stopped at their iteration limit, proline's with its largest force at
8e-5 Hartree/Bohr: their last geometries are stored, flagged "optimised": false.
Usage: /usr/bin/python3 make_reference.py [KIND ...] [NAME ...]
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from ase.build import molecule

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
except OptimizationConvergenceError:
    optimised = False  # the last geometry of the optimisation stays in m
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
except OptimizationConvergenceError:
    optimised = False
with open("result.json", "w") as f:
    json.dump({{"symbols": [m.symbol(i).capitalize() for i in range(m.natom())],
               "obabel": start, "minimum": np.asarray(m.geometry()).tolist(),
               "optimised": optimised, "smiles": {smiles}}}, f)
"""


def survey_input(name):
    # (a "#" in the SMILES string goes into psi4's input escaped: psi4 reads it as a comment)
    smiles = sets.SURVEY[name]
    symbols, xyz = start_geometry("smiles:" + smiles, 0)
    return SURVEY_TEMPLATE.format(atoms=atom_lines(symbols, xyz), basis=SURVEY_BASIS,
                                  method=METHOD, smiles=json.dumps(smiles).replace("#", "\\u0023"))


KINDS = {  # kind: (folder under reference/, input maker, names, basis)
    "molecule": ("", molecule_input, lambda: sets.TRAINING + sets.VALIDATION +
                 sets.OPEN_SHELL_REFERENCE_ONLY, BASIS),
    "ion": ("ions", ion_input, lambda: list(sets.IONS), ION_BASIS),
    "vertical": ("vertical", vertical_input, lambda: list(sets.VERTICAL), ION_BASIS),
    "survey": ("survey", survey_input, lambda: list(sets.SURVEY), SURVEY_BASIS),
}


def target_of(kind, name):
    return os.path.join(OUT, KINDS[kind][0], name.replace(" ", "_") + ".json")


def run(job):
    kind, name, text = job
    target = target_of(kind, name)
    if os.path.exists(target):  # made by another run of this script meanwhile
        return kind, name, "stored"
    with tempfile.TemporaryDirectory(prefix="psi4-") as work:
        with open(os.path.join(work, "input.dat"), "w") as f:
            f.write(text)
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", PSI_SCRATCH=work)
        proc = subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=work, env=env,
                              capture_output=True, text=True)
        result = os.path.join(work, "result.json")
        if (proc.returncode != 0 or not os.path.exists(result)) and "set geom_maxiter 100\n" in text:
            # The internal coordinates of some small ions (planar CH3+) break down: optimise in
            # Cartesian coordinates instead.
            with open(os.path.join(work, "input.dat"), "w") as f:
                f.write(text.replace("set geom_maxiter 100\n",
                                     "set geom_maxiter 200\nset opt_coordinates cartesian\n"))
            proc = subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=work, env=env,
                                  capture_output=True, text=True)
        if proc.returncode != 0 or not os.path.exists(result):
            tail = open(os.path.join(work, "output.dat")).read()[-3000:] if os.path.exists(
                os.path.join(work, "output.dat")) else proc.stderr
            return kind, name, "FAILED\n" + tail
        data = json.load(open(result))
    data.update(name=name, method=METHOD, basis=KINDS[kind][3])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w") as f:
        json.dump(data, f, indent=1)
    return kind, name, "done"


def main():
    """Arguments: kinds (molecule, ion, vertical, survey) and names; none means everything.
    The vertical energies need the neutral minima, so they run after the molecules."""
    words = sys.argv[1:]
    kinds = [w for w in words if w in KINDS] or list(KINDS)
    names = [w for w in words if w not in KINDS]
    os.makedirs(OUT, exist_ok=True)
    for group in (["molecule", "ion", "survey"], ["vertical"]):
        # The inputs are made here: ASE's collection is not safe to open from several threads.
        jobs = [(k, n, KINDS[k][1](n)) for k in group if k in kinds for n in KINDS[k][2]()
                if (not names or n in names) and not os.path.exists(target_of(k, n))]
        with concurrent.futures.ThreadPoolExecutor(PROCESSES) as pool:
            for kind, name, status in pool.map(run, jobs):
                print(kind, name, status, flush=True)


if __name__ == "__main__":
    main()
