#!/usr/bin/python3
"""Validates the bundled parameter set against the reference data, and writes validation.json.

For every molecule of sets.py: the geometry is optimised with ASE's BFGS over vorn's gradient
(from the reference minimum, fmax 1e-3 Hartree/Bohr), then vorn -hess gives the harmonic
frequencies at that minimum and the SCF printout the dipole moment. Compared with the reference:
- bond lengths (atom pairs closer than 1.25 times the sum of ASE's covalent radii in the
  reference minimum) and bond angles (every pair of bonds at one atom), RMS deviation;
- dipole moments (length of the vector), RMS deviation in Debye;
- harmonic frequencies of sets.FREQUENCIES, each mode against the reference mode of the same
  rank, largest relative deviation; imaginary frequencies of every minimum;
- reaction energies of sets.VALIDATION_REACTIONS (and, for comparison, TRAINING_REACTIONS) at
  each method's own minima, mean absolute error in kcal/mol.
Statistics are given for the validation subset (held out of the fit) and for the training set.
The bundled coord (in --params) becomes water at the minimum found here.
Usage: /usr/bin/python3 validate.py [--vorn PATH] [--params DIR] [--out FILE] [--molecules A,B]
It runs about two minutes on 8 cores.
"""
import argparse
import json
import os
import tempfile

import numpy as np
from ase import Atoms
from ase.calculators.calculator import Calculator, all_changes
from ase.data import covalent_radii
from ase.optimize import BFGS
from ase.units import Bohr, Hartree

import sets
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
FMAX = 1e-3 * Hartree / Bohr  # 1e-3 Hartree/Bohr in eV/Angstrom
HESSIAN_TIMEOUT = 900  # seconds; displaced SCFs that do not converge run to 1000 iterations each


class VornCalculator(Calculator):
    """Energy and forces from vorn -grad in a directory of its own."""
    implemented_properties = ["energy", "forces"]

    def __init__(self, vorn, params, directory, ref):
        super().__init__()
        self.vorn, self.params, self.dir, self.ref = vorn, params, directory, ref

    def calculate(self, atoms=None, properties=("energy",), system_changes=all_changes):
        super().calculate(atoms, properties, system_changes)
        point = {"xyz": (atoms.positions / Bohr).tolist()}
        vornrun.prepare(self.dir, self.ref, point, with_reference=False)
        vornrun.run(self.vorn, self.params, self.dir, ["-grad"])
        e = vornrun.energy(self.dir)
        if e is None:
            raise RuntimeError("no SCF convergence")
        g = np.array(vornrun.gradient(self.dir, len(atoms)))
        self.results = {"energy": e * Hartree, "forces": -g * Hartree / Bohr}


def bonds_and_angles(symbols, xyz):
    """Bonded pairs and bond angles (i, centre, k) of a geometry in Angstrom."""
    atoms = Atoms(symbols, xyz)
    r = [covalent_radii[z] for z in atoms.numbers]
    n = len(atoms)
    bonds = [(i, j) for i in range(n) for j in range(i + 1, n)
             if atoms.get_distance(i, j) < 1.25 * (r[i] + r[j])]
    neighbours = {i: [j for b in bonds for j in b if i in b and j != i] for i in range(n)}
    angles = [(a, c, b) for c in range(n) for ia, a in enumerate(neighbours[c])
              for b in neighbours[c][ia + 1:]]
    return bonds, angles


def angle(xyz, a, c, b):
    u, v = xyz[a] - xyz[c], xyz[b] - xyz[c]
    return np.degrees(np.arccos(np.clip(u @ v / np.linalg.norm(u) / np.linalg.norm(v), -1, 1)))


def frequencies(stdout, n):
    """Vibrational frequencies of the vorn -hess printout without the 5 or 6 zero modes."""
    lines = stdout.split("\n")
    linear = any(l.strip() == "linear: T" for l in lines)
    start = next(i for i, l in enumerate(lines) if "vibrational frequencies (cm-1)" in l)
    values = []
    for l in lines[start + 1:]:
        if not l.startswith("eigval :"):
            break
        values += [float(v) if "*" not in v else float("nan") for v in l[8:].split()]
    zero = 5 if linear else 6
    keep = sorted(sorted(values, key=abs)[zero:])
    return keep


def study(name, vorn, params, work):
    ref = vornrun.reference(name)
    eq = ref["points"][0]
    directory = os.path.join(work, name)
    calc = VornCalculator(vorn, params, directory, ref)
    atoms = Atoms([s for s in ref["symbols"]], np.array(eq["xyz"]) * Bohr, calculator=calc)
    opt = BFGS(atoms, logfile=None, maxstep=0.1)
    converged = opt.run(fmax=FMAX, steps=300)
    xyz = atoms.positions.copy()
    out = {"name": name, "converged": bool(converged), "steps": opt.nsteps,
           "energy": float(atoms.get_potential_energy() / Hartree),
           "xyz_bohr": (xyz / Bohr).tolist()}
    vornrun.prepare(directory, ref, {"xyz": (xyz / Bohr).tolist()}, with_reference=False)
    _, stdout = vornrun.run(vorn, params, directory, ["-hess"], timeout=HESSIAN_TIMEOUT)
    out["dipole_debye"] = float(np.linalg.norm(vornrun.dipole_au(stdout)) * 2.5418)
    out["dipole_ref"] = float(np.linalg.norm(eq["dipole_debye"]))
    out["frequencies"] = frequencies(stdout, len(xyz)) if len(xyz) > 1 else []
    out["imaginary"] = [f for f in out["frequencies"] if f < 0]
    if "frequencies_cm" in ref:
        out["frequencies_ref"] = sorted(ref["frequencies_cm"])
    xyz_ref = np.array(eq["xyz"]) * Bohr
    bonds, angles = bonds_and_angles(ref["symbols"], xyz_ref)
    out["bonds"] = [[i, j, float(np.linalg.norm(xyz[i] - xyz[j])),
                     float(np.linalg.norm(xyz_ref[i] - xyz_ref[j]))] for i, j in bonds]
    out["angles"] = [[a, c, b, float(angle(xyz, a, c, b)), float(angle(xyz_ref, a, c, b))]
                     for a, c, b in angles]
    return out


def standard_water(symbols, xyz):
    """Water with O at the origin, the H atoms in the yz plane at positive z (O first)."""
    xyz = np.array(xyz)
    o = symbols.index("O")
    h = [i for i, s in enumerate(symbols) if s == "H"]
    a, b = xyz[h[0]] - xyz[o], xyz[h[1]] - xyz[o]
    ez = (a + b) / np.linalg.norm(a + b)
    ey = (a - b) - ((a - b) @ ez) * ez
    ey /= np.linalg.norm(ey)
    return [[0.0, 0.0, 0.0], [0.0, float(ey @ a), float(ez @ a)], [0.0, float(ey @ b), float(ez @ b)]]


def safe_study(name, vorn, params, work):
    """study(), or a record of why the molecule could not be studied."""
    try:
        return study(name, vorn, params, work)
    except Exception as e:  # a non-converged SCF or a run past its time limit
        return {"name": name, "failed": "%s: %s" % (type(e).__name__, str(e)[:200])}


def statistics(results, names, reactions):
    failed = [n for n in names if "failed" in results[n]]
    rs = [results[n] for n in names if n not in failed]
    reactions = [r for r in reactions if not any(n in failed for n in r)]
    db = [b[2] - b[3] for r in rs for b in r["bonds"]]
    da = [a[3] - a[4] for r in rs for a in r["angles"]]
    dd = [r["dipole_debye"] - r["dipole_ref"] for r in rs]
    kcal = vornrun.HARTREE_KCAL
    rx = []
    for reaction in reactions:
        de = sum(c * results[n]["energy"] for n, c in reaction.items()) * kcal
        de_ref = sum(c * vornrun.reference(n)["points"][0]["energy"]
                     for n, c in reaction.items()) * kcal
        rx.append({"reaction": reaction, "vorn": de, "reference": de_ref})
    freq = {}
    for r in rs:
        if "frequencies_ref" in r and len(r["frequencies"]) == len(r["frequencies_ref"]):
            rel = [(f - g) / g for f, g in zip(r["frequencies"], r["frequencies_ref"])]
            freq[r["name"]] = {"vorn": r["frequencies"], "reference": r["frequencies_ref"],
                               "max_relative": float(max(rel, key=abs))}
    rms = lambda v: float(np.sqrt(np.mean(np.square(v)))) if v else 0.0
    return {
        "molecules": len(rs), "bonds": len(db), "angles": len(da),
        "bond_rms_angstrom": rms(db), "bond_max_angstrom": float(max(db, key=abs)) if db else 0,
        "angle_rms_degree": rms(da), "angle_max_degree": float(max(da, key=abs)) if da else 0,
        "dipole_rms_debye": rms(dd), "dipole_max_debye": float(max(dd, key=abs)),
        "reaction_mae_kcal": float(np.mean([abs(r["vorn"] - r["reference"]) for r in rx]))
        if rx else 0.0,
        "reactions": rx, "frequencies": freq,
        "imaginary": {r["name"]: r["imaginary"] for r in rs if r["imaginary"]},
        "not_converged": [r["name"] for r in rs if not r["converged"]],
        "failed": {n: results[n]["failed"] for n in failed},
    }


def markdown(summary):
    """The accuracy table of examples/README.md."""
    v, t = summary["validation"], summary["training"]
    freq = summary["frequencies"]
    worst = max(freq.values(), key=lambda f: abs(f["max_relative"])) if freq else None
    rows = [
        ("bond lengths, RMS (max)", "0.03 A",
         *("%.3f A (%+.3f)" % (s["bond_rms_angstrom"], s["bond_max_angstrom"]) for s in (v, t))),
        ("bond angles, RMS (max)", "3 deg",
         *("%.1f deg (%+.1f)" % (s["angle_rms_degree"], s["angle_max_degree"]) for s in (v, t))),
        ("dipole moments, RMS (max)", "0.4 D",
         *("%.2f D (%+.2f)" % (s["dipole_rms_debye"], s["dipole_max_debye"]) for s in (v, t))),
        ("reaction energies, MAE", "8 kcal/mol",
         *("%.1f kcal/mol (%d reactions)" % (s["reaction_mae_kcal"], len(s["reactions"]))
           for s in (v, t))),
        ("minima with an imaginary frequency", "none",
         *(", ".join(sorted(s["imaginary"])) or "none" for s in (v, t))),
    ]
    lines = ["| quantity | target | validation (%d molecules) | training (%d molecules) |"
             % (v["molecules"], t["molecules"]), "|---|---|---|---|"]
    lines += ["| %s |" % " | ".join(r) for r in rows]
    if worst:
        lines.append("")
        lines.append("| harmonic frequencies (cm-1) | vorn | reference | largest deviation |")
        lines.append("|---|---|---|---|")
        for name, f in freq.items():
            lines.append("| %s | %s | %s | %+.1f%% |" % (
                name, " ".join("%.0f" % x for x in f["vorn"]),
                " ".join("%.0f" % x for x in f["reference"]), 100 * f["max_relative"]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", default=os.path.join(TOP, "build", "vorn"))
    parser.add_argument("--params", default=os.path.join(HERE, ".."))
    parser.add_argument("--out", default=os.path.join(HERE, "validation.json"))
    parser.add_argument("--molecules", help="a trial on these molecules only")
    args = parser.parse_args()
    if args.molecules:
        keep = args.molecules.split(",")
        for attr in ("TRAINING", "VALIDATION", "FREQUENCIES"):
            setattr(sets, attr, [n for n in getattr(sets, attr) if n in keep])
        for attr in ("TRAINING_REACTIONS", "VALIDATION_REACTIONS"):
            setattr(sets, attr, [r for r in getattr(sets, attr) if all(n in keep for n in r)])
    vorn, params = os.path.abspath(args.vorn), os.path.abspath(args.params)
    names = sets.TRAINING + sets.VALIDATION
    with tempfile.TemporaryDirectory(prefix="vornval-") as work:
        results = dict(zip(names, vornrun.parallel(lambda n: safe_study(n, vorn, params, work), names)))
    summary = {"validation": statistics(results, sets.VALIDATION, sets.VALIDATION_REACTIONS),
               "training": statistics(results, sets.TRAINING, sets.TRAINING_REACTIONS),
               "frequencies": statistics(results, sets.FREQUENCIES, [])["frequencies"],
               "molecules": results}
    with open(args.out, "w") as f:
        json.dump(summary, f, indent=1)
        f.write("\n")
    if not args.molecules:
        # The bundled example: water at this parameter set's minimum.
        water = results["H2O"]  # (a failure here is a failure of the whole validation)
        with open(os.path.join(args.params, "coord"), "w") as f:
            f.write(vornrun.coord_text(["O", "H", "H"], standard_water(
                vornrun.reference("H2O")["symbols"], water["xyz_bohr"])))
    for part in ("validation", "training"):
        s = summary[part]
        print("%-10s %2d molecules: bonds RMS %.4f A (max %+.4f), angles RMS %.2f deg (max %+.2f), "
              "dipoles RMS %.3f D (max %+.3f), reactions MAE %.2f kcal/mol"
              % (part, s["molecules"], s["bond_rms_angstrom"], s["bond_max_angstrom"],
                 s["angle_rms_degree"], s["angle_max_degree"], s["dipole_rms_debye"],
                 s["dipole_max_debye"], s["reaction_mae_kcal"]))
        if s["imaginary"]:
            print("  imaginary frequencies:", s["imaginary"])
        if s["not_converged"]:
            print("  optimisation not converged:", s["not_converged"])
        if s["failed"]:
            print("  failed:", s["failed"])
    print()
    print(markdown(summary))
    for name, f in summary["frequencies"].items():
        print("%-5s max relative deviation %+.1f%%: vorn %s, reference %s"
              % (name, 100 * f["max_relative"], " ".join("%.0f" % v for v in f["vorn"]),
                 " ".join("%.0f" % v for v in f["reference"])))


if __name__ == "__main__":
    main()
