#!/usr/bin/python3
"""Computes the reference data of the fit with Debian's psi4 and stores them in reference/.

Method: the range-separated hybrid functional wB97X-D (with its own damped atom-pair dispersion,
built into psi4) in the 6-31G** basis (split valence, d functions on C, N, O and p functions on H),
density fitting, unrestricted Kohn-Sham for open shells. For every molecule of sets.py:

- the geometry optimised from ASE's G2 structure (tight convergence),
- at that minimum and at two displaced geometries: total energy, gradient and dipole moment, all
  in one fixed Cartesian frame (displacements: normal random Cartesian shifts of 0.05 Angstrom
  per component with a seed from the molecule's name; diatomics are stretched by -0.05 and +0.06
  Angstrom instead),
- for the molecules of sets.FREQUENCIES, the harmonic frequencies at the minimum (finite
  differences of analytic gradients).

One JSON file per molecule, reference/NAME.json; molecules whose file exists are skipped, so an
interrupted run continues where it stopped. Runs at most 4 psi4 processes at once, each on one
thread (OPENBLAS_NUM_THREADS=1). The whole set took about 1.5 hours on a busy 8-core machine.
Acetamide (CH3CONH2) is left out: its tight optimisation had not converged after 45 minutes.
Usage: /usr/bin/python3 make_reference.py [NAME ...]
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
PROCESSES = 4
METHOD, BASIS = "wb97x-d", "6-31g**"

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
optimize('{method}', molecule=m)
symbols = [m.symbol(i).capitalize() for i in range(m.natom())]

def fixed_frame(xyz):
    lines = ["{charge} {mult}", "units bohr", "no_com", "no_reorient", "symmetry c1"]
    lines += ["%s %.10f %.10f %.10f" % (s, x, y, z) for s, (x, y, z) in zip(symbols, xyz)]
    return geometry("\\n".join(lines), name="fixed")

def point(xyz):
    xyz = np.round(np.asarray(xyz), 10)
    g, wfn = gradient('{method}', molecule=fixed_frame(xyz), return_wfn=True)
    dip = [variable('SCF DIPOLE X'), variable('SCF DIPOLE Y'), variable('SCF DIPOLE Z')]
    return {{"xyz": xyz.tolist(), "energy": variable('CURRENT ENERGY'),
            "gradient": np.asarray(g).tolist(), "dipole_debye": dip}}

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
result = {{"symbols": symbols, "charge": {charge}, "multiplicity": {mult}, "points": points}}
if {freq}:
    e, wfn = frequency('{method}', molecule=fixed_frame(eq), dertype=1, return_wfn=True)
    result["frequencies_cm"] = [float(f) for f in np.asarray(wfn.frequencies())]
with open("result.json", "w") as f:
    json.dump(result, f)
"""


def psi4_input(name):
    atoms = molecule(name)
    mult = int(round(sum(atoms.get_initial_magnetic_moments()))) + 1
    lines = "\n".join("%s %.8f %.8f %.8f" % (s, *p)
                      for s, p in zip(atoms.get_chemical_symbols(), atoms.positions))
    return TEMPLATE.format(charge=0, mult=mult, atoms=lines, basis=BASIS, method=METHOD,
                           reference="uks" if mult > 1 else "rks",
                           seed=zlib.crc32(name.encode()), shifts="[-0.05, 0.06]",
                           freq=name in sets.FREQUENCIES)


def run(job):
    name, text = job
    target = os.path.join(OUT, name + ".json")
    if os.path.exists(target):
        return name, "stored"
    with tempfile.TemporaryDirectory(prefix="psi4-" + name + "-") as work:
        with open(os.path.join(work, "input.dat"), "w") as f:
            f.write(text)
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", PSI_SCRATCH=work)
        proc = subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=work, env=env,
                              capture_output=True, text=True)
        result = os.path.join(work, "result.json")
        if proc.returncode != 0 or not os.path.exists(result):
            tail = open(os.path.join(work, "output.dat")).read()[-3000:] if os.path.exists(
                os.path.join(work, "output.dat")) else proc.stderr
            return name, "FAILED\n" + tail
        data = json.load(open(result))
    data.update(name=name, method=METHOD, basis=BASIS)
    with open(target, "w") as f:
        json.dump(data, f, indent=1)
    return name, "done"


def main():
    names = sys.argv[1:] or sets.TRAINING + sets.VALIDATION
    os.makedirs(OUT, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(PROCESSES) as pool:
        # The inputs are made here: ASE's collection is not safe to open from several threads.
        jobs = [(name, psi4_input(name)) for name in names]
        for name, status in pool.map(run, jobs):
            print(name, status, flush=True)


if __name__ == "__main__":
    main()
