"""Validation of the elements F, Si, P, S, Cl and Br: vorn and MOPAC PM7 against the reference
data of elements.py (`validate.py --elements FILE`).

- Molecules (reference/elements/molecules/): the vorn minimum from the reference minimum (ASE's
  BFGS, as validate.py), its bonds, angles and dipole; PM7's minimum from the same start
  (reference/elements/pm7/) likewise; per element over the molecules that contain it, RMS
  deviations from the reference, vorn beside PM7 on the same molecules, training and validation
  parts apart.
- Reactions (elements.REACTIONS): at each method's own minima (H to O partners: their vorn minima
  from reference/), mean absolute error in kcal/mol.
- Vertical ionisation energies and electron affinities at the reference geometry, the atoms'
  electron affinities among them.
- Survey (reference/elements/survey/): survey.check at both geometries of every molecule.
Only the data that exist are used; the tables name how many entered.
"""
import json
import os
import tempfile

import numpy as np
from ase.units import Bohr

import elements as el
import ions
import survey
import validate
import vornrun

PM7 = os.path.join(el.OUT, "pm7")


def record(kind, name):
    path = os.path.join(el.OUT, kind, name.replace(" ", "_") + ".json")
    return vornrun.load(path) if os.path.exists(path) else None


def pm7_row(name, ref):
    """PM7's bonds, angles and dipole against the reference, in the form of validate.study."""
    path = os.path.join(PM7, name.replace(" ", "_") + ".json")
    if not os.path.exists(path):
        return None
    pm7 = vornrun.load(path)
    xyz = np.array(pm7["xyz_angstrom"])
    xyz_ref = np.array(ref["points"][0]["xyz"]) * Bohr
    bonds, angles = validate.bonds_and_angles(ref["symbols"], xyz_ref)
    return {"bonds": [[i, j, float(np.linalg.norm(xyz[i] - xyz[j])), float(np.linalg.norm(xyz_ref[i] - xyz_ref[j]))]
                      for i, j in bonds],
            "angles": [[a, c, b, float(validate.angle(xyz, a, c, b)), float(validate.angle(xyz_ref, a, c, b))]
                       for a, c, b in angles],
            "dipole_debye": float(np.linalg.norm(pm7["dipole_debye"])),
            "dipole_ref": float(np.linalg.norm(ref["points"][0]["dipole_debye"]))}


def rms(values):
    return float(np.sqrt(np.mean(np.square(values)))) if values else None


def deviations(rows):
    return {"bond_rms": rms([b[2] - b[3] for r in rows for b in r["bonds"]]),
            "angle_rms": rms([a[3] - a[4] for r in rows for a in r["angles"]]),
            "dipole_rms": rms([r["dipole_debye"] - r["dipole_ref"] for r in rows if "dipole_debye" in r]),
            "molecules": len(rows)}


def element_tables(results, pm7, reactions, vertical, checks):
    """Per element and part: vorn and PM7 on the same molecules, reactions, vertical energies."""
    out = {}
    for symbol in el.NEW_ELEMENTS:
        for part, names in (("training", [n for n in el.MOLECULES if n not in el.MOLECULE_VALIDATION]),
                            ("validation", el.MOLECULE_VALIDATION)):
            names = [n for n in names if n in results and "failed" not in results[n]
                     and symbol in results[n]["symbols"]]
            both = [n for n in names if pm7.get(n)]
            rx = [r for r in reactions if r["vorn"] is not None and any(
                symbol in results.get(n, {}).get("symbols", []) for n in r["reaction"])
                and (any(n in el.MOLECULE_VALIDATION for n in r["reaction"]) == (part == "validation"))]
            vert = [(r["name"], k, r["vorn"][k] - r["reference"][k]) for r in vertical.values()
                    if symbol in r["symbols"] for k in r["reference"] if r["vorn"].get(k) is not None
                    and (r["name"] in el.VERTICAL_VALIDATION) == (part == "validation")]
            out["%s %s" % (symbol, part)] = {
                "vorn": deviations([results[n] for n in names]),
                "vorn_beside_pm7": deviations([results[n] for n in both]),
                "pm7": deviations([pm7[n] for n in both]),
                "reaction_mae": float(np.mean([abs(r["vorn"] - r["reference"]) for r in rx])) if rx else None,
                "reactions": len(rx),
                "vertical_mae": float(np.mean([abs(v[2]) for v in vert])) if vert else None,
                "vertical_largest": max(vert, key=lambda v: abs(v[2])) if vert else None,
                "failed": [n for n in results if "failed" in results[n] and n in el.MOLECULES
                           and symbol in record("molecules", n)["symbols"]]}
        out[symbol + " atom"] = vertical.get(symbol)
    out["survey"] = {n: {g: r["failed"] for g, r in c.items()} for n, c in checks.items()}
    return out


def markdown(tables):
    f = lambda v, fmt: "-" if v is None else fmt % v
    lines = ["| element, part | molecules | bonds RMS (A) vorn / PM7 | angles RMS (deg) vorn / PM7 | "
             "dipoles RMS (D) vorn / PM7 | reactions MAE (kcal/mol) | vertical IE/EA MAE (eV) |",
             "|---|---|---|---|---|---|---|"]
    for key, t in tables.items():
        if key == "survey" or key.endswith(" atom"):
            continue
        v, b, p = t["vorn"], t["vorn_beside_pm7"], t["pm7"]
        lines.append("| %s | %d | %s (%s / %s) | %s (%s / %s) | %s (%s / %s) | %s (%d) | %s |" % (
            key, v["molecules"], f(v["bond_rms"], "%.3f"), f(b["bond_rms"], "%.3f"), f(p["bond_rms"], "%.3f"),
            f(v["angle_rms"], "%.1f"), f(b["angle_rms"], "%.1f"), f(p["angle_rms"], "%.1f"),
            f(v["dipole_rms"], "%.2f"), f(b["dipole_rms"], "%.2f"), f(p["dipole_rms"], "%.2f"),
            f(t["reaction_mae"], "%.1f"), t["reactions"], f(t["vertical_mae"], "%.2f")))
    lines += ["", "| atom | IE vorn | IE reference | EA vorn | EA reference |", "|---|---|---|---|---|"]
    for symbol in el.NEW_ELEMENTS:
        a = tables.get(symbol + " atom")
        if a:
            lines.append("| %s | %s | %.2f | %s | %.2f |" % (
                symbol, f(a["vorn"].get("ie"), "%.2f"), a["reference"]["ie"], f(a["vorn"].get("ea"), "%.2f"),
                a["reference"]["ea"]))
    failed = {"%s/%s" % (n, g): why for n, c in tables["survey"].items() for g, why in c.items() if why}
    lines += ["", "survey: %d molecules with data, %d geometries failed%s" % (
        len(tables["survey"]), len(failed), "".join("\n- %s: %s" % kv for kv in failed.items()))]
    return "\n".join(lines)


def main(args):
    if args.tables:
        print(markdown(json.load(open(args.elements))["tables"]))
        return
    vorn, params = os.path.abspath(args.vorn), os.path.abspath(args.params)
    names = [n for n in el.MOLECULES if record("molecules", n)]
    partners = sorted({n for r in el.REACTIONS for n in r if n not in el.MOLECULES})
    with tempfile.TemporaryDirectory(prefix="vornval-elements-") as work:
        def study(name):
            ref = record("molecules", name) if name in el.MOLECULES else None
            try:
                return validate.study(name.replace(" ", "_"), vorn, params, work, ref=ref, hessian=False)
            except Exception as e:  # a non-converged SCF or a run past its time limit
                return {"name": name, "failed": "%s: %s" % (type(e).__name__, str(e)[:200])}
        results = dict(zip(names + partners, vornrun.parallel(study, names + partners)))
        vertical_names = [n for n in el.VERTICAL if record("vertical", n)]
        vertical = dict(zip(vertical_names, vornrun.parallel(lambda n: validate.vertical_study(
            n, vorn, params, work, os.path.join(el.OUT, "vertical")), vertical_names)))
        survey_names = [n for n in el.SURVEY if record("survey", n)]
        checks = dict(zip(survey_names, vornrun.parallel(lambda n: survey.check(
            vorn, params, n, os.path.join(work, "survey", n.replace(" ", "_")),
            folder=os.path.join(el.OUT, "survey")), survey_names)))
    pm7 = {n: pm7_row(n, record("molecules", n)) for n in names}
    reactions = []
    for reaction in el.REACTIONS:
        ok = all(n in results and "failed" not in results[n] for n in reaction)
        refs = [record("molecules", n) if n in el.MOLECULES else vornrun.reference(n) for n in reaction]
        if any(r is None for r in refs):
            continue
        want = sum(c * r["points"][0]["energy"] for c, r in zip(reaction.values(), refs)) * vornrun.HARTREE_KCAL
        got = sum(c * results[n]["energy"] for n, c in reaction.items()) * vornrun.HARTREE_KCAL if ok else None
        reactions.append({"reaction": reaction, "vorn": got, "reference": want})
    tables = element_tables(results, pm7, reactions, vertical, checks)
    with open(args.elements, "w") as f:
        json.dump({"tables": tables, "molecules": results, "pm7": pm7, "reactions": reactions,
                   "vertical": vertical, "survey_checks": checks}, f, indent=1)
        f.write("\n")
    for r in reactions:
        print("%-70s vorn %s reference %.1f" % (" ".join("%+d %s" % (c, n) for n, c in r["reaction"].items()),
                                               "%.1f" % r["vorn"] if r["vorn"] is not None else "failed",
                                               r["reference"]))
    print(markdown(tables))
