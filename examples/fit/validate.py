#!/usr/bin/python3
"""Validates the bundled parameter set against the reference data, and writes validation.json.

For every molecule and ion of sets.py: the geometry is optimised with ASE's BFGS over vorn's
gradient (from the reference minimum, fmax 1e-3 Hartree/Bohr), then vorn -hess gives the harmonic
frequencies at that minimum and the SCF printout the dipole moment. Compared with the reference:
- bond lengths (atom pairs closer than 1.25 times the sum of ASE's covalent radii in the
  reference minimum) and bond angles (every pair of bonds at one atom), RMS deviation;
- dipole moments (length of the vector), RMS deviation in Debye (neutral molecules);
- harmonic frequencies of sets.FREQUENCIES, each mode against the reference mode of the same
  rank, largest relative deviation; imaginary frequencies of every minimum; water against its
  experimental fundamentals;
- reaction energies of sets.VALIDATION_REACTIONS (and, for comparison, TRAINING_REACTIONS) at
  each method's own minima, mean absolute error in kcal/mol;
- vertical ionisation energies and electron affinities (ions.py), deprotonation energies and
  spin populations, the lone atoms and their ions (atoms.py), and the survey (survey.py) with
  every probe of survey.PROBE_TEMPERATURES.
Statistics are given for the validation subsets (held out of the fit) and for the training sets.
Usage: /usr/bin/python3 validate.py [--vorn PATH] [--params DIR] [--out FILE] [--molecules A,B]
                                    [--first FILE] [--tables] [--bundle]
  --params  the parameter directory (default examples/, the bundled set);
  --first   validation.json of an earlier set (history/validation_second.json: the second fit),
            whose figures stand beside the new ones;
  --bundle  also writes water at the minimum found here as the coord of --params (the bundled
            example's examples/coord by default); without it no coord is written;
  --tables  only prints the tables of --out (and --first), running nothing;
  --elements FILE  the elements F to Br against their data and MOPAC PM7 (element_validate.py).
It runs about five minutes on 8 cores.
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

import atoms
import classes
import energies
import ions
from params import SYMBOL
import sets
import survey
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


def study(name, vorn, params, work, ref=None, hessian=True):
    """The minimum of a molecule (reference record ref, by default the one of reference/) and
    what it gives; hessian: its harmonic frequencies too."""
    ref = ref or vornrun.reference(name)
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
    _, stdout = vornrun.run(vorn, params, directory, ["-hess"] if hessian else [],
                            timeout=HESSIAN_TIMEOUT)
    if not ref.get("charge", 0):  # the dipole of an ion depends on the origin
        out["dipole_debye"] = float(np.linalg.norm(vornrun.dipole_au(stdout)) * 2.5418)
        out["dipole_ref"] = float(np.linalg.norm(eq["dipole_debye"]))
    out["symbols"] = ref["symbols"]
    if "spin_mulliken" in eq:  # spins at the reference minimum, where the reference has them
        vornrun.prepare(directory, ref, eq, with_reference=False)
        _, at_ref = vornrun.run(vorn, params, directory)
        out["spin"], out["spin_reference"] = ions.spins(at_ref), eq["spin_mulliken"]
    out["frequencies"] = frequencies(stdout, len(xyz)) if len(xyz) > 1 and hessian else []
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
    dd = [r["dipole_debye"] - r["dipole_ref"] for r in rs if "dipole_debye" in r]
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
        "dipole_rms_debye": rms(dd), "dipole_max_debye": float(max(dd, key=abs)) if dd else 0,
        "reaction_mae_kcal": float(np.mean([abs(r["vorn"] - r["reference"]) for r in rx]))
        if rx else 0.0,
        "reactions": rx, "frequencies": freq,
        "imaginary": {r["name"]: r["imaginary"] for r in rs if r["imaginary"]},
        "not_converged": [r["name"] for r in rs if not r["converged"]],
        "failed": {n: results[n]["failed"] for n in failed},
    }


# Fundamental frequencies of H2O (cm-1; NIST, Shimanouchi): bend, symmetric and antisymmetric stretch.
WATER_FUNDAMENTALS = [1594.6, 3657.1, 3755.9]


def vertical_study(name, vorn, params, work, folder=ions.VERTICAL):
    """vorn's vertical ionisation energies and electron affinities, and the spins of its states
    (the reference record in folder)."""
    energies, spin = {}, {}
    for state, record, point in ions.vertical_states(name, folder):
        directory = os.path.join(work, "vertical", "%s_%s" % (name, state))
        vornrun.prepare(directory, record, point, with_reference=False)
        rc, stdout = vornrun.run(vorn, params, directory, ["-maxiter", str(survey.MAX_SCF)])
        energies[state] = vornrun.energy(directory) if rc == 0 else None
        spin[state] = ions.spins(stdout) if rc == 0 else None
    got, want = ions.ie_ea(energies), ions.reference_ie_ea(name, folder)
    ref = ions.vertical_reference(name, folder)
    return {"name": name, "vorn": got, "reference": want, "symbols": ref["symbols"],
            "spin": spin, "spin_reference": {k: s.get("spin_mulliken") for k, s in ref["states"].items()}}


def vertical_statistics(rows, names):
    err = [(r["name"], kind, r["vorn"][kind] - r["reference"][kind]) for r in rows if r["name"] in names
           for kind in r["reference"] if r["vorn"].get(kind) is not None]
    missing = ["%s %s" % (r["name"], k) for r in rows if r["name"] in names for k in r["reference"]
               if r["vorn"].get(k) is None]
    worst = max(err, key=lambda e: abs(e[2])) if err else None
    return {"count": len(err), "mae_ev": float(np.mean([abs(e[2]) for e in err])) if err else 0.0,
            "max_ev": worst, "beyond_1.5_ev": [e for e in err if abs(e[2]) > 1.5], "failed": missing}


def proton_statistics(results, lone):
    def energy(species):
        r = results.get(species)
        return r["energy"] if r and "energy" in r else None
    got = ions.proton_transfer(energy, lone[(1, 1)][0])
    want = ions.proton_transfer(ions.proton_reference_energy, 0.0)
    rows = [{"acid": a, "base": b, "vorn": got[(a, b)], "reference": want[(a, b)],
             "training": (a, b) in sets.PROTON} for a, b in got]
    out = {"transfers": rows}
    for part, flag in (("training", True), ("validation", False)):
        err = [r["vorn"] - r["reference"] for r in rows if r["training"] == flag and r["vorn"] is not None]
        out[part + "_mae_kcal"] = float(np.mean(np.abs(err))) if err else 0.0
    return out


def spin_statistics(vertical, results):
    """H-atom spins of the radicals that the fit targets, and every spin population against the
    reference."""
    rows = []
    for name, r in vertical.items():
        for state in ("neutral", "cation", "anion"):
            got, want = r["spin"].get(state), r["spin_reference"].get(state)
            if got and want and len(got) == len(want) and len(want) > 1:
                rows.append({"what": "%s %s (vertical)" % (name, state), "symbols": r["symbols"],
                             "vorn": got, "reference": want})
    for name, r in results.items():
        if "spin" in r and r["spin"] and "spin_reference" in r:
            rows.append({"what": "%s (own minimum)" % name, "symbols": r["symbols"], "vorn": r["spin"],
                         "reference": r["spin_reference"]})
    diff = [g - w for r in rows for g, w in zip(r["vorn"], r["reference"])]
    return {"rows": rows, "rms": ions.rms(diff)}


def survey_statistics(checks):
    out = {}
    for part, names in (("fit", sets.SURVEY_FIT),
                        ("validation", [n for n in sets.SURVEY if n not in sets.SURVEY_FIT])):
        failed = {"%s/%s" % (n, g): r["failed"] for n in names for g, r in checks[n].items() if r["failed"]}
        probes = {"%s/%s" % (n, g): r["unphysical_probes"] for n in names for g, r in checks[n].items()
                  if r["unphysical_probes"]}
        iters = [r["default"]["iterations"] or 0 for n in names for r in checks[n].values()]
        out[part] = {"molecules": len(names), "geometries": 2 * len(names), "failed": failed,
                     "unphysical_probes": probes, "max_iterations": max(iters) if iters else 0,
                     "max_excess_hartree": max((r["excess"] for n in names for r in checks[n].values()),
                                               default=0.0)}
    return out


# Radicals whose H-atom spin populations the fit targets, as (name, rows of spin_statistics).
SPIN_TARGETS = (("CH3", ("CH3 neutral (vertical)", "CH3 (own minimum)")),
                ("OH", ("OH neutral (vertical)", "OH (own minimum)")),
                ("H2O+", ("H2O cation (vertical)", "H2O+ (own minimum)")))


def h_spin_deviation(summary, name):
    """Largest deviation of an H-atom spin population of the radical from the reference."""
    rows = [r for r in summary["spin"]["rows"] if r["what"] in dict(SPIN_TARGETS)[name]]
    dev = [g - w for r in rows for g, w in zip(ions.h_spins(r["symbols"], r["vorn"]),
                                               ions.h_spins(r["symbols"], r["reference"]))]
    return max(dev, key=abs) if dev else None


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    return lines + ["| " + " | ".join(r) + " |" for r in rows]


def markdown(summary, first=None):
    """The accuracy tables of examples/README.md; with first (the summary of the earlier set), its
    figures stand beside the new ones."""
    def both(fmt):
        """A row's cells: the earlier set's validation figure (when given), then the new fit's
        validation and training figures; fmt(summary, part) formats one."""
        cells = [fmt(first, "validation")] if first else []
        return cells + [fmt(summary, "validation"), fmt(summary, "training")]

    def geometry(part, key_rms, key_max, unit, digits):
        return lambda s, p: ("%.*f %s (%+.*f)" % (digits, s[p][key_rms], unit, digits, s[p][key_max])
                             if s[p]["molecules"] else "-")
    new = "third fit, " if first else ""
    head = (["quantity", "target"]
            + (["second fit, validation (%d molecules)" % first["validation"]["molecules"]] if first else [])
            + [new + "validation (%d molecules)" % summary["validation"]["molecules"],
               new + "training (%d molecules)" % summary["training"]["molecules"]])
    rows = [
        ["bond lengths, RMS (max)", "0.03 A"] + both(geometry(0, "bond_rms_angstrom", "bond_max_angstrom", "A", 3)),
        ["bond angles, RMS (max)", "3 deg"] + both(geometry(0, "angle_rms_degree", "angle_max_degree", "deg", 1)),
        ["dipole moments, RMS (max)", "0.4 D"] + both(geometry(0, "dipole_rms_debye", "dipole_max_debye", "D", 2)),
        ["reaction energies, MAE", "8 kcal/mol"] + both(
            lambda s, p: "%.1f kcal/mol (%d reactions)" % (s[p]["reaction_mae_kcal"], len(s[p]["reactions"]))),
        ["minima with an imaginary frequency", "none"] + both(
            lambda s, p: ", ".join(sorted(s[p]["imaginary"])) or "none"),
        ["molecules not studied", "none"] + both(lambda s, p: ", ".join(sorted(s[p]["failed"])) or "none"),
    ]
    lines = table(head, rows)

    def vertical(s, part):
        v = s["vertical_" + part]
        worst = v["max_ev"]
        return ("%.2f eV (%s %s %+.2f)" % (v["mae_ev"], worst[0], worst[1], worst[2]) if worst else "-") + \
            ("; failed: " + ", ".join(v["failed"]) if v["failed"] else "")

    def beyond(s, part):
        v = s["vertical_" + part]
        return "%d of %d" % (len(v["beyond_1.5_ev"]), v["count"])

    def ion_bonds(s, part):
        i = s["ions_" + part]
        return "%.3f A (%+.3f)" % (i["bond_rms_angstrom"], i["bond_max_angstrom"]) if i["molecules"] else "-"

    ion_rows = [
        ["vertical IE and EA, MAE (largest)", "1.5 eV"] + both(vertical),
        ["vertical IE and EA beyond 1.5 eV", "none"] + both(beyond),
        ["deprotonation energies, MAE", "-"] + both(
            lambda s, p: "%.1f kcal/mol" % s["proton"][p + "_mae_kcal"]),
        ["bond lengths of the ions, RMS (max)", "0.03 A"] + both(ion_bonds),
    ]
    ion_head = (["ions and open shells", "target"] + (["second fit, validation"] if first else [])
                + [new + "validation", new + "training"])
    lines += [""] + table(ion_head, ion_rows)
    spin_head = ["largest deviation of an H spin population", "target"] + (
        ["second fit", "third fit"] if first else ["deviation"])
    spin_rows = []
    for name, _ in SPIN_TARGETS:
        cells = [h_spin_deviation(x, name) for x in ([first] if first else []) + [summary]]
        spin_rows.append([name, "0.12"] + ["%+.3f" % c if c is not None else "-" for c in cells])
    lines += [""] + table(spin_head, spin_rows)

    def survey_cell(s, part):
        v = s["survey"][part]
        return "%d of %d failed, %d unphysical probes, at most %d iterations" % (
            len(v["failed"]), v["geometries"], len(v["unphysical_probes"]), v["max_iterations"])
    survey_head = ["survey", "target"] + (["second fit", "third fit"] if first else ["result"])
    survey_rows = [["%s (%d molecules, %d geometries)" % (
        "inside the fit" if part == "fit" else "validation", summary["survey"][part]["molecules"],
        summary["survey"][part]["geometries"]), "none failed"]
        + [survey_cell(x, part) for x in ([first] if first else []) + [summary]]
        for part in ("fit", "validation")]
    survey_rows.append(["lone anions with two or more added electrons below the neutral atom",
                        "none"] + [", ".join("%s%+d" % (z, q) for z, q, b in x["bound_anions"]
                                             if b is not None and b > atoms.BOUND_MARGIN) or "none"
                                   for x in ([first] if first else []) + [summary]])
    lines += [""] + table(survey_head, survey_rows)

    freq = summary["frequencies"]
    if freq:
        lines += ["", "| harmonic frequencies (cm-1) | vorn | reference | largest deviation |",
                  "|---|---|---|---|"]
        for name, f in freq.items():
            lines.append("| %s | %s | %s | %+.1f%% |" % (
                name, " ".join("%.0f" % x for x in f["vorn"]),
                " ".join("%.0f" % x for x in f["reference"]), 100 * f["max_relative"]))
        w = summary["water_experiment"]
        lines.append("| H2O against experiment (fundamentals) | %s | %s | %+.1f%% |" % (
            " ".join("%.0f" % x for x in w["vorn"]), " ".join("%.0f" % x for x in w["experiment"]),
            100 * w["max_relative"]))
    return "\n".join(lines)


def print_class_rows(found):
    """Every reaction, dimer point and gap of a classes measurement."""
    for part, s in found["reactions"].items():
        for label, got, want in s["rows"]:
            print("%-26s %-60s vorn %8s reference %8.1f" % (
                part, label, "%.1f" % got if got is not None else "failed", want))
    for part, s in found["dimers"].items():
        for name, factor, got, cp, nocp in s["rows"]:
            print("%-30s %-20s x%.2f vorn %7s reference %7.2f (no counterpoise %7.2f)" % (
                part, name, factor, "%.2f" % got if got is not None else "failed", cp, nocp))
    for part, s in found["gaps"].items():
        for name, got, want in s["rows"]:
            print("gap %-10s %-22s vorn %6s eV reference %6.2f eV" % (
                part, name, "%.2f" % got if got is not None else "failed", want))
    for name, got, want in found.get("dipoles", {}).get("rows", []):
        print("dipole %-22s vorn %6s D reference %6.2f D" % (
            name, "%.2f" % got if got is not None else "failed", want))


def classes_markdown(found, before=None):
    """The accuracy table of the classes (with the figures of another set beside, if given)."""
    def reaction(s):
        if s["mae"] is None:
            return "-"
        return "%.1f (%+.1f, %d of %d beyond 12)" % (s["mae"], s["largest"][1], len(s["beyond"]),
                                                     s["count"])

    def dimer(s, key):
        t = s[key]
        if t["mae"] is None:
            return "-"
        text = "%.2f (%+.2f, %d points)" % (t["mae"], t["largest"][1], t["count"])
        if key == "minima" and s["ratio_median"] is not None:
            text += ", median %.0f%% of the reference, %d weaker than 75%%" % (
                100 * s["ratio_median"], len(s["weaker_than_75_percent"]))
        return text

    def gap(s):
        if s["ratio_median"] is None:
            return "-"
        return "median %.2f of the reference, %d of %d within 25%%" % (
            s["ratio_median"], s["within_25_percent"], s["count"])
    rows = []
    for part in found["reactions"]:
        rows.append(("%s, MAE kcal/mol (largest)" % part, lambda f, p=part: reaction(f["reactions"][p])))
    for part in found["dimers"]:
        for key in ("minima", "curves"):
            rows.append(("%s dimers, %s, MAE kcal/mol (largest)" % (part, key),
                         lambda f, p=part, k=key: dimer(f["dimers"][p], k)))
    for part in found["gaps"]:
        rows.append(("HOMO-LUMO gaps, %s" % part, lambda f, p=part: gap(f["gaps"][p])))

    def dipoles(f):
        d = f.get("dipoles")
        if not d or d["rms"] is None:
            return "-"
        return "%.2f (%s %+.2f, %d molecules)" % (d["rms"], d["largest"][0], d["largest"][1],
                                                  d["count"])
    if "dipoles" in found:
        rows.append(("dipoles of the species from SMILES (those of training reactions in the fit), RMS D (largest)",
                     dipoles))
    header = ["class", "this set"] + (["before"] if before else [])
    return "\n".join(table(header, [[label, cell(found)] + ([cell(before)] if before else [])
                                    for label, cell in rows]))


def dimer_markdown(found):
    """Every dimer minimum: vorn, the reference with and without counterpoise correction, and the
    published CCSD(T) value of the same dimer (S22 set, at that set's geometry) where there is one."""
    rows = []
    for part, s in found["dimers"].items():
        for name, factor, got, cp, nocp in s["rows"]:
            if factor == 1.0:
                rows.append([name, part, "%.2f" % got if got is not None else "failed",
                             "%.2f" % cp, "%.2f" % nocp,
                             "%.2f" % classes.S22[name] if name in classes.S22 else "-"])
    return "\n".join(table(["dimer", "part", "vorn", "reference (counterpoise)",
                            "reference (uncorrected)", "CCSD(T), S22"], rows))


def argument_parser():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", default=os.path.join(TOP, "build", "vorn"))
    parser.add_argument("--params", default=os.path.join(HERE, ".."))
    parser.add_argument("--out", default=os.path.join(HERE, "validation.json"))
    parser.add_argument("--molecules", help="a trial on these molecules only")
    parser.add_argument("--first", help="validation.json of an earlier set: its figures stand "
                        "beside the new ones in the tables")
    parser.add_argument("--classes", metavar="FILE", help="only the classes of classes.py "
                        "(reactions, dimers, gaps) at the reference geometries, into FILE")
    parser.add_argument("--before", help="a --classes FILE of another parameter set, whose "
                        "figures stand beside the new ones")
    parser.add_argument("--tables", action="store_true",
                        help="only prints the tables from --out (and --first), running nothing")
    parser.add_argument("--elements", metavar="FILE", help="only the elements F to Br "
                        "(element_validate.py), into FILE; with --tables only its tables")
    parser.add_argument("--bundle", action="store_true", help="also write water at its minimum "
                        "as the coord of --params (examples/coord by default)")
    return parser


def main():
    args = argument_parser().parse_args()
    if args.elements:
        import element_validate
        return element_validate.main(args)
    before = json.load(open(args.before)) if args.before else None
    if args.classes:
        if not args.tables:
            with tempfile.TemporaryDirectory(prefix="vornval-") as work:
                found = energies.measure(os.path.abspath(args.vorn), os.path.abspath(args.params),
                                         work)
            with open(args.classes, "w") as f:
                json.dump(found, f, indent=1)
                f.write("\n")
        found = json.load(open(args.classes))
        print_class_rows(found)
        print(classes_markdown(found, before))
        print()
        print(dimer_markdown(found))
        return
    if args.tables:
        print(markdown(json.load(open(args.out)), json.load(open(args.first)) if args.first else None))
        return
    if args.molecules:
        keep = args.molecules.split(",")
        for attr in ("TRAINING", "VALIDATION", "FREQUENCIES"):
            setattr(sets, attr, [n for n in getattr(sets, attr) if n in keep])
        for attr in ("TRAINING_REACTIONS", "VALIDATION_REACTIONS"):
            setattr(sets, attr, [r for r in getattr(sets, attr) if all(n in keep for n in r)])
    vorn, params = os.path.abspath(args.vorn), os.path.abspath(args.params)
    names = sets.TRAINING + sets.VALIDATION + list(sets.IONS)
    ion_training = [n for n in sets.IONS if n not in sets.ION_VALIDATION]
    with tempfile.TemporaryDirectory(prefix="vornval-") as work:
        results = dict(zip(names, vornrun.parallel(lambda n: safe_study(n, vorn, params, work), names)))
        vertical = dict(zip(sets.VERTICAL, vornrun.parallel(
            lambda n: vertical_study(n, vorn, params, work), list(sets.VERTICAL))))
        checks = dict(zip(sets.SURVEY, vornrun.parallel(
            lambda n: survey.check(vorn, params, n, os.path.join(work, "survey", n)),
            list(sets.SURVEY))))
        lone = atoms.lone_atoms(vorn, params, os.path.join(work, "atoms"))
        found = energies.measure(vorn, params, os.path.join(work, "classes"))
    vertical_training = [n for n in sets.VERTICAL if n not in sets.VERTICAL_VALIDATION]
    water = results["H2O"].get("frequencies", [])
    summary = {"validation": statistics(results, sets.VALIDATION, sets.VALIDATION_REACTIONS),
               "training": statistics(results, sets.TRAINING, sets.TRAINING_REACTIONS),
               "ions_validation": statistics(results, sets.ION_VALIDATION, []),
               "ions_training": statistics(results, ion_training, []),
               "frequencies": statistics(results, sets.FREQUENCIES, [])["frequencies"],
               "water_experiment": {"vorn": water, "experiment": WATER_FUNDAMENTALS,
                                    "max_relative": float(max(((f - g) / g for f, g in zip(
                                        water, WATER_FUNDAMENTALS)), key=abs, default=0.0))},
               "vertical_training": vertical_statistics(list(vertical.values()), vertical_training),
               "vertical_validation": vertical_statistics(list(vertical.values()),
                                                          sets.VERTICAL_VALIDATION),
               "proton": proton_statistics(results, lone),
               "spin": spin_statistics(vertical, results),
               "survey": survey_statistics(checks),
               "lone_atoms": {"%s %+d" % (SYMBOL[z], q): {"energy": e, "es23": es}
                              for (z, q), (e, es) in sorted(lone.items())},
               "bound_anions": [(SYMBOL[z], q, b) for z, q, b in atoms.bound_anions(lone)],
               "classes": found,
               "vertical": vertical, "survey_checks": checks, "molecules": results}
    with open(args.out, "w") as f:
        json.dump(summary, f, indent=1)
        f.write("\n")
    if args.bundle and not args.molecules:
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
    for part in ("ions_validation", "ions_training"):
        s = summary[part]
        print("%-16s %2d ions: bonds RMS %.4f A (max %+.4f), angles RMS %.2f deg (max %+.2f)"
              % (part, s["molecules"], s["bond_rms_angstrom"], s["bond_max_angstrom"],
                 s["angle_rms_degree"], s["angle_max_degree"]))
        if s["failed"]:
            print("  failed:", s["failed"])
    for part in ("vertical_training", "vertical_validation"):
        s = summary[part]
        print("%-20s %2d values: MAE %.2f eV, largest %s; beyond 1.5 eV: %s; failed: %s"
              % (part, s["count"], s["mae_ev"], s["max_ev"], s["beyond_1.5_ev"], s["failed"]))
    p = summary["proton"]
    print("proton transfers: MAE training %.1f, validation %.1f kcal/mol"
          % (p["training_mae_kcal"], p["validation_mae_kcal"]))
    for r in p["transfers"]:
        print("  %-8s -> %-8s vorn %s reference %.1f" % (r["acid"], r["base"], "%.1f" % r["vorn"]
              if r["vorn"] is not None else "failed", r["reference"]))
    for r in summary["spin"]["rows"]:
        if r["what"].split()[0] in ("CH3", "OH", "H2O", "H2O+"):
            print("spin %-28s H: vorn %s reference %s" % (
                r["what"], " ".join("%+.3f" % v for v in ions.h_spins(r["symbols"], r["vorn"])),
                " ".join("%+.3f" % v for v in ions.h_spins(r["symbols"], r["reference"]))))
    print("spin populations, RMS over every atom: %.3f" % summary["spin"]["rms"])
    for part, s in summary["survey"].items():
        print("survey %-10s %d molecules, %d geometries: %d failed, max iterations %d, largest "
              "excess %.2e Hartree, unphysical probes %d" % (
                  part, s["molecules"], s["geometries"], len(s["failed"]), s["max_iterations"],
                  s["max_excess_hartree"], len(s["unphysical_probes"])))
        for k, v in s["failed"].items():
            print("  ", k, v)
    print("lone atoms:", ", ".join("%s %.3f (ES2+3 %.3f)" % (k, v["energy"], v["es23"]) if v["energy"]
                                   is not None else k + " failed" for k, v in summary["lone_atoms"].items()))
    print("anions with two or more added electrons, below the neutral atom by (+) or above (-):",
          summary["bound_anions"])
    w = summary["water_experiment"]
    print("water: vorn %s against experiment %s, largest deviation %+.1f%%" % (
        " ".join("%.0f" % f for f in w["vorn"]), " ".join("%.0f" % f for f in w["experiment"]),
        100 * w["max_relative"]))
    print()
    print(markdown(summary, json.load(open(args.first)) if args.first else None))
    print()
    print(classes_markdown(summary["classes"], before))
    for name, f in summary["frequencies"].items():
        print("%-5s max relative deviation %+.1f%%: vorn %s, reference %s"
              % (name, 100 * f["max_relative"], " ".join("%.0f" % v for v in f["vorn"]),
                 " ".join("%.0f" % v for v in f["reference"])))


if __name__ == "__main__":
    main()
