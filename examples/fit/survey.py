"""The survey: does the SCF of ordinary molecules find their physical ground state?

Each survey molecule of sets.SURVEY has two geometries in reference/survey/NAME.json (Open Babel's
3-D structure and the psi4 minimum optimised from it). At each geometry vorn runs
- from its default start (the guess of the charge model), at most MAX_SCF iterations: it must
  converge to a physical solution (every atom's charge within +-MAX_CHARGE, no shell population
  below zero) without the program's own search for a physical solution ("unphysical" line);
- from other starts, each restarted cold from its restart file: the solutions of Fermi-smeared SCFs
  at PROBE_TEMPERATURES, and the default solution of the other geometry of the molecule. No probe
  may end in a state lower than the default one by more than TOLERANCE, nor in an unphysical one.
check() gives, per geometry, the default solution, every probe and the verdict; fit.py turns the
verdicts of sets.SURVEY_FIT into constraint residuals, validate.py reports every molecule.
"""
import os
import shutil

import numpy as np

import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
SURVEY = os.path.join(HERE, "reference", "survey")
MAX_SCF = 300
MAX_CHARGE = 1.5
# The central atoms of the fluorides, oxides and oxoacids of Si to Br carry more: the wB97X-D/6-31G**
# Mulliken charges are S +1.62 in SF6, Cl +1.53 in HClO4, Si +1.44 in SiF4, P +1.03 in PF3 (C +0.99
# in CF4, 0.5 below the limit of H to O); their limit lies 0.4 above the largest.
ELEMENT_MAX_CHARGE = {"Si": 2.0, "P": 2.0, "S": 2.0, "Cl": 2.0, "Br": 2.0}
CAPACITY = (2, 6, 10, 14)  # electrons of an s, p, d, f shell
# The d shell of Si to Br is a polarisation shell, empty in the free atom: Mulliken's partition
# takes it slightly below zero where it mixes in antibonding (-0.01 on the Cl of CH3Cl, the P of
# PH3), which is no sign of an unphysical state.
D_MARGIN = 0.05
PROBE_TEMPERATURES = (2000, 5000, 10000)
TOLERANCE = 1e-4  # Hartree
RUN_TIMEOUT = 300


def geometries(name, folder=SURVEY):
    """[(label, reference record)] of a survey molecule (its file in folder), each record as
    vornrun.prepare wants it."""
    data = vornrun.load(os.path.join(folder, name.replace(" ", "_") + ".json"))
    ref = {"name": name, "symbols": data["symbols"], "multiplicity": 1, "charge": 0}
    return [(label, ref, {"xyz": data[label]}) for label in ("obabel", "minimum")]


def solution(directory, rc, stdout, extra_charge=0.0):
    """What one run found: energy (None when it did not converge), iterations, physical or why not
    (an atomic charge beyond MAX_CHARGE, or the element's ELEMENT_MAX_CHARGE, + extra_charge, where
    an ion gives its charge)."""
    out = {"status": rc, "energy": vornrun.energy(directory) if rc == 0 else None}
    out["iterations"] = next((int(l.split()[0]) for l in stdout.split("\n")
                              if l.strip().endswith("scf iterations")), None)
    why = []
    if "unphysical SCF solution" in stdout:
        why.append("the program's search for a physical solution ran")
    out["max_charge"], out["min_population"], out["shell_excess"] = 0.0, 0.0, -2.0
    for line in stdout.split("\n"):
        if line.startswith("##"):
            f = line.split()
            charge = float(f[4]) - float(f[5])
            out["max_charge"] = max(out["max_charge"], abs(charge))
            pops = [float(v) for v in f[6:10]]
            out["min_population"] = min([out["min_population"]] + pops)
            # how far a shell comes to either end of its range 0 .. 2(2l+1) (negative: inside)
            # (an empty or exactly full shell, as of a lone atom, is no approach to either end)
            out["shell_excess"] = max([out["shell_excess"]] + [max(p - CAPACITY[l], -p)
                                       for l, p in enumerate(pops) if p not in (0.0, CAPACITY[l])])
            if abs(charge) > ELEMENT_MAX_CHARGE.get(f[2], MAX_CHARGE) + extra_charge:
                why.append("atom %s %s charge %+.2f" % (f[1], f[2], charge))
            if any(float(v) < -(D_MARGIN if l == 2 else 0.0005) for l, v in enumerate(f[6:10])):
                why.append("atom %s %s shell population below 0" % (f[1], f[2]))
    out["unphysical"] = "; ".join(why)
    return out


def run_one(vorn, params, directory, args=(), restart=None):
    target = os.path.join(directory, "vornrestart")
    if restart is not None and os.path.abspath(restart) != os.path.abspath(target):
        shutil.copy(restart, target)
    try:
        rc, stdout = vornrun.run(vorn, params, directory, ["-maxiter", str(MAX_SCF)] + list(args),
                                 timeout=RUN_TIMEOUT, keep_restart=restart is not None)
    except Exception:  # a run that hangs counts as one that did not converge
        return {"status": -1, "energy": None, "iterations": None, "unphysical": "timeout",
                "max_charge": 0.0, "min_population": 0.0, "shell_excess": -2.0}
    return solution(directory, rc, stdout)


def check(vorn, params, name, work, temperatures=PROBE_TEMPERATURES, folder=SURVEY):
    """Runs every start of every geometry of one survey molecule (its file in folder) in work (the
    Fermi-smeared ones at the given temperatures); returns the results."""
    results, saved = {}, {}
    points = geometries(name, folder)
    for label, ref, point in points:
        directory = os.path.join(work, label)
        vornrun.prepare(directory, ref, point, with_reference=False)
        default = run_one(vorn, params, directory)
        restart = os.path.join(work, label + ".vornrestart")
        if default["energy"] is not None:
            shutil.copy(os.path.join(directory, "vornrestart"), restart)
            saved[label] = restart
        probes = {}
        for t in temperatures:
            hot = run_one(vorn, params, directory, ["-tel", str(t)])
            if hot["energy"] is None:
                probes["%d K" % t] = hot
                continue
            probes["%d K" % t] = run_one(vorn, params, directory,
                                         restart=os.path.join(directory, "vornrestart"))
        results[label] = {"default": default, "probes": probes}
    for label, ref, point in points:
        directory = os.path.join(work, label)
        for other in saved:
            if other != label:
                vornrun.prepare(directory, ref, point, with_reference=False)
                results[label]["probes"]["from " + other] = run_one(vorn, params, directory,
                                                                    restart=saved[other])
    for label in results:
        results[label].update(verdict(results[label]))
    return results


def verdict(r):
    """failed (a text, empty when the geometry passes), excess (Hartree: how far the default lies
    above the lowest state any probe found, at least 0), unphysical probes."""
    d = r["default"]
    why = []
    if d["energy"] is None:
        why.append("no convergence within %d iterations" % MAX_SCF)
    elif d["unphysical"]:
        why.append("unphysical: " + d["unphysical"])
    found = [p["energy"] for p in r["probes"].values() if p["energy"] is not None]
    excess = 0.0
    if d["energy"] is not None and found:
        excess = max(0.0, d["energy"] - min(found))
        if excess > TOLERANCE:
            lowest = min(r["probes"], key=lambda k: r["probes"][k]["energy"]
                         if r["probes"][k]["energy"] is not None else np.inf)
            why.append("a state %.4f Hartree lower from the start %s" % (excess, lowest))
    bad_probes = [k for k, p in r["probes"].items() if p["energy"] is not None and p["unphysical"]]
    return {"failed": "; ".join(why), "excess": excess, "unphysical_probes": bad_probes}
