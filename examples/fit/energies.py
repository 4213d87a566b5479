"""The third fit's classes on vorn's side: reaction energies, dimer interaction energies and
HOMO-LUMO gaps of classes.py against the reference data of reference/reactions/ and
reference/dimers/.

- Species: one vorn run at the reference minimum; its printed total energy and its printed
  HOMO-LUMO gap ("gap (eV)").
- Reactions: sum of coefficient times energy, at the reference minima (as the fit's reactions),
  in kcal/mol.
- Dimers: the interaction energy of the rigid monomers at each reference point, E(AB) - E(A) -
  E(B), against the counterpoise-corrected reference (vorn's minimal basis stands for a complete
  one); the monomers are the same rigid bodies at every point of a curve, so their energies come
  from one run each. Dimers are the own ones of classes.DIMERS (reference/dimers/) and the
  published CCSD(T) sets of benchmarks.py (reference/benchmarks/, names "S66-N" and "S22-N").
- Gaps: vorn's gap against the functional's Kohn-Sham gap (closed shells only), as a ratio.
- Dipoles: the length of vorn's dipole against the functional's (def2-TZVPP) at the reference
  minimum, for the species from SMILES strings: no dipole of theirs is a residual of the fit.
Species or dimers without reference data are left out (the reference may still be running).
"""
import os

import numpy as np

import classes
import params
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
SPECIES = os.path.join(HERE, "reference", "reactions")
DIMERS = os.path.join(HERE, "reference", "dimers")
KCAL = vornrun.HARTREE_KCAL


def _file(folder, name):
    return os.path.join(folder, name.replace(" ", "_") + ".json")


def species_reference(name):
    path = _file(SPECIES, name)
    return vornrun.load(path) if os.path.exists(path) else None


BENCHMARK_FILES = {"S66": "S66x8.json", "S22": "S22.json"}
_benchmarks = {}


def dimer_reference(name):
    """The reference record of a dimer: an own one or one of a published set."""
    prefix = name.split("-")[0]
    if prefix in BENCHMARK_FILES:
        if prefix not in _benchmarks:
            _benchmarks[prefix] = vornrun.load(os.path.join(
                HERE, "reference", "benchmarks", BENCHMARK_FILES[prefix]))["dimers"]
        return _benchmarks[prefix].get(name)
    path = _file(DIMERS, name)
    return vornrun.load(path) if os.path.exists(path) else None


def dimer_kind(name):
    """"hydrogen-bonded", "dispersion-bound" or "mixed" (the published sets' own classes)."""
    ref = dimer_reference(name)
    if ref is not None and "kind" in ref:
        return ref["kind"]
    return "dispersion-bound" if name in classes.DISPERSION_BOUND else "hydrogen-bonded"


def all_dimers():
    return list(classes.DIMERS) + classes.BENCHMARK_TRAINING + classes.BENCHMARK_VALIDATION


def reference_gap_ev(ref):
    """The Kohn-Sham HOMO-LUMO gap of a closed-shell species (None for an open shell)."""
    if ref["multiplicity"] != 1 or ref.get("lumo") is None:
        return None
    return (ref["lumo"] - ref["homo"]) * params.EV


def printed_gap(stdout):
    """vorn's HOMO-LUMO gap (eV) from the printout of its SCF."""
    for line in stdout.split("\n"):
        if line.startswith("gap (eV)") and ":" in line and "->" not in line:
            return float(line.split(":")[1])
    return None


def jobs(names=None, dimers=None, factors=None):
    """(kind, name, part, record, point) for every species and dimer point with reference data:
    kind "species" or "dimer"; a dimer point k gives the part "AB k", the rigid monomers the parts
    "A" and "B" (at their positions of the first point); factors, if given, selects the points of
    each curve."""
    out = []
    for name in classes.SPECIES if names is None else names:
        ref = species_reference(name)
        if ref is not None:
            record = {"name": name, "symbols": ref["symbols"], "charge": 0,
                      "multiplicity": ref["multiplicity"]}
            out.append(("species", name, "", record, {"xyz": ref["xyz"]}))
    for name in all_dimers() if dimers is None else dimers:
        ref = dimer_reference(name)
        if ref is None:
            continue
        na = ref["monomer_atoms"][0]
        parts = [("AB %d" % k, slice(None), point["xyz"]) for k, point in enumerate(ref["points"])
                 if factors is None or point["factor"] in factors]
        parts += [("A", slice(0, na), ref["points"][0]["xyz"]),
                  ("B", slice(na, None), ref["points"][0]["xyz"])]
        for part, sl, xyz in parts:
            record = {"name": name, "symbols": ref["symbols"][sl], "charge": 0, "multiplicity": 1}
            out.append(("dimer", name, part, record, {"xyz": xyz[sl]}))
    return out


def run(vorn, pdir, directory, record, point, max_scf=300, timeout=300):
    """One vorn run at a reference point: {"energy", "gap", "dipole"} (None where it did not
    converge; the dipole's length in Debye)."""
    vornrun.prepare(directory, record, point, with_reference=False)
    try:
        rc, stdout = vornrun.run(vorn, pdir, directory, ["-maxiter", str(max_scf)], timeout=timeout)
    except Exception:  # a run that hangs counts as one that did not converge
        return {"energy": None, "gap": None, "dipole": None}
    e = vornrun.energy(directory) if rc == 0 else None
    if e is None:
        return {"energy": None, "gap": None, "dipole": None}
    dipole = float(np.linalg.norm(vornrun.dipole_au(stdout)) * vornrun.DEBYE_PER_AU)
    return {"energy": e, "gap": printed_gap(stdout), "dipole": dipole}


def reaction_errors(reactions, energy):
    """[(label, vorn, reference)] in kcal/mol; vorn None when a species failed; reactions with a
    species that was not run (no reference data when the jobs were made) are left out. energy:
    species name -> vorn energy or None."""
    out = []
    for reaction in reactions:
        if any(n not in energy for n in reaction):
            continue
        refs = {n: species_reference(n) for n in reaction}
        want = KCAL * sum(c * refs[n]["energy"] for n, c in reaction.items())
        es = [energy.get(n) for n in reaction]
        got = None if any(e is None for e in es) else KCAL * sum(
            c * e for c, e in zip(reaction.values(), es))
        out.append((" ".join("%+d %s" % (c, n) for n, c in reaction.items()), got, want))
    return out


def dimer_errors(names, energy):
    """[(dimer, factor, vorn, reference cp, reference nocp)] in kcal/mol for the points that were
    run; energy: (name, part) -> vorn energy or None."""
    out = []
    for name in names:
        ref = dimer_reference(name)
        if ref is None:
            continue
        for k, point in enumerate(ref["points"]):
            if (name, "AB %d" % k) not in energy:
                continue
            es = [energy.get((name, p)) for p in ("AB %d" % k, "A", "B")]
            got = None if any(e is None for e in es) else KCAL * (es[0] - es[1] - es[2])
            out.append((name, point["factor"], got, KCAL * point["interaction_cp"],
                        KCAL * point["interaction_nocp"]))
    return out


def gap_pairs(names, gap):
    """[(species, vorn gap, reference gap)] in eV for the closed-shell species with reference data."""
    out = []
    for name in names:
        ref = species_reference(name) if name in gap else None
        if ref is None or reference_gap_ev(ref) is None:
            continue
        out.append((name, gap[name], reference_gap_ev(ref)))
    return out


def training_species():
    val = set(classes.gap_validation())
    return [n for n in classes.SPECIES if n not in val]


def training_dimers():
    return [n for n in classes.DIMERS if n not in classes.DIMER_VALIDATION] + \
        classes.BENCHMARK_TRAINING


# The dimer parts of a measurement: the training dimers, the published S22 dimers and the own
# dimers (reference at the reactions' level), which validate.
DIMER_PARTS = (("training", training_dimers), ("validation S22", lambda: classes.BENCHMARK_VALIDATION),
               ("validation own", lambda: classes.DIMER_VALIDATION))


def measure(vorn, pdir, work):
    """Every class on one parameter set: its figures, training and validation parts apart."""
    todo = jobs()

    def one(job):
        kind, name, part, record, point = job
        directory = os.path.join(work, kind, (name + " " + part).strip().replace(" ", "_"))
        return run(vorn, pdir, directory, record, point)
    results = vornrun.parallel(one, todo)
    energy, gap, dipole = {}, {}, {}
    for (kind, name, part, _, _), r in zip(todo, results):
        if kind == "species":
            energy[name], gap[name], dipole[name] = r["energy"], r["gap"], r["dipole"]
        else:
            energy[(name, part)] = r["energy"]
    return summary(energy, gap, dipole)


def statistics(rows, limit=None):
    """MAE, largest error and failures of [(label, vorn, reference, ...)] rows."""
    done = [(r[0], r[1] - r[2]) for r in rows if r[1] is not None]
    errors = np.array([e for _, e in done])
    out = {"count": len(rows), "failed": [r[0] for r in rows if r[1] is None],
           "mae": float(np.mean(np.abs(errors))) if len(errors) else None,
           "largest": max(done, key=lambda t: abs(t[1])) if done else None}
    if limit is not None:
        out["beyond"] = [lab for lab, e in done if abs(e) > limit]
    return out


def dipole_rows(dipole):
    """[(species, vorn, reference)] in Debye for the species from SMILES strings."""
    out = []
    for name, (start, _, _) in classes.SPECIES.items():
        ref = species_reference(name) if name in dipole else None
        if ref is None or start.startswith(("ref:", "survey:")):
            continue
        out.append((name, dipole.get(name), float(np.linalg.norm(ref["dipole_debye"]))))
    return out


def summary(energy, gap, dipole=None):
    out = {"reactions": {}, "dimers": {}, "gaps": {}}
    if dipole is not None:
        rows = dipole_rows(dipole)
        errors = [g - r for _, g, r in rows if g is not None]
        out["dipoles"] = {"rows": rows, "count": len(rows),
                          "rms": float(np.sqrt(np.mean(np.square(errors)))) if errors else None,
                          "largest": max(((n, g - r) for n, g, r in rows if g is not None),
                                         key=lambda t: abs(t[1]), default=None)}
    for part, source in (("training", classes.REACTIONS), ("validation", classes.VALIDATION)):
        for cls, reactions in source.items():
            rows = reaction_errors(reactions, energy)
            out["reactions"]["%s %s" % (cls, part)] = {"rows": rows, **statistics(rows, 12.0)}
    for part, names in DIMER_PARTS:
        for bound in ("hydrogen-bonded", "dispersion-bound", "mixed"):
            rows = dimer_errors([n for n in names() if dimer_kind(n) == bound], energy)
            if not rows:
                continue
            minima = [(n, g, c) for n, f, g, c, _ in rows if f == 1.0]
            curve = [("%s x%.2f" % (n, f), g, c) for n, f, g, c, _ in rows]
            # "weaker than 75%": a bound minimum (reference below -1.5 kcal/mol) whose vorn
            # interaction is less than three quarters of the reference's
            bound_minima = [(n, g, c) for n, g, c in minima if g is not None and c < -1.5]
            out["dimers"]["%s %s" % (bound, part)] = {
                "rows": rows, "minima": statistics(minima), "curves": statistics(curve),
                "weaker_than_75_percent": [n for n, g, c in bound_minima if g > 0.75 * c],
                "ratio_median": float(np.median([g / c for n, g, c in bound_minima]))
                if bound_minima else None}
    for part, names in (("training", training_species()), ("validation", classes.gap_validation())):
        rows = gap_pairs(names, gap)
        ratios = [g / r for _, g, r in rows if g is not None]
        out["gaps"][part] = {"rows": rows, "count": len(rows),
                             "ratio_median": float(np.median(ratios)) if ratios else None,
                             "within_25_percent": sum(1 for q in ratios if abs(q - 1.0) <= 0.25)}
    return out
