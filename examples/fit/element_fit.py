"""The fit of the elements F, Si, P, S, Cl and Br with the values of H, C, N and O held.

`fit.py --elements` runs it: the values of params.ELEMENT_FITTED vary, every other value is the
one of the H to O result held (result.json, or fit.py --held FILE) or of the element start
(params.add_elements). The reference data are
those of elements.py (reference/elements/); only the training parts enter. Residual groups, with
the weights of the H to O fit (fit.py):
- dipole, gradient: the ".data" pairs of the training molecules and ions at their minima and
  displaced geometries; displacement: the energy change from each minimum to its displaced points;
- reaction: elements.TRAINING_REACTIONS at the reference minima (H to O partners from reference/);
- vertical: ionisation energies and electron affinities, the lone atoms' included;
- proton: the deprotonation energies of elements.PROTON;
- charge energy: the lone atoms' shell charge energy convex and rising (atoms.py) and no atom
  with two or more added electrons below the neutral one;
- survey: the constraints of survey.py at the geometries of elements.SURVEY_FIT;
- dimer: the interaction energies of the training dimers against the counterpoise reference;
- failed runs: a run that does not converge or ends in an unphysical solution.
Data that do not exist yet (reference files still being computed) are left out, and the count of
each group is printed, so the fit runs on whatever part of the data is there.
Writes result_elements.json (names and values of params.ELEMENT_FITTED), which params.py reads,
after every round into fit.py's --out directory (rerun/ by default) with the three parameter files
made from it; with --bundle into this directory and the bundled files of examples/.
"""
import json
import os
import shutil
import subprocess
import tempfile
import time

import numpy as np
from scipy.optimize import least_squares

import atoms
import elements as el
import fit
import ions
import params
import survey
import vornrun

RESULT = params.ELEMENTS_RESULT
ROUNDS, NFEV = 4, 8
W_DIMER = 1.0   # per kcal/mol, as the H to O dimers
# The electron affinities of the lone halogen atoms weigh this many times the other vertical
# energies (fit.W_VERTICAL per eV, read when the residuals are made, so that fit.py --weights
# moves both), as they are a target of their own (within 0.5 eV) and a single row each among the
# many vertical energies of the halogens' molecules.
HALOGEN_EA_FACTOR = 3.0


def folder(kind):
    return os.path.join(el.OUT, kind)


def record(kind, name):
    path = os.path.join(folder(kind), name.replace(" ", "_") + ".json")
    return vornrun.load(path) if os.path.exists(path) else None


def held_values(result=params.RESULT):
    """The H to O values of a stored result (the bundled set's by default)."""
    with open(result) as f:
        return params.values_by_name(json.load(f))


def parameter_set(held, x):
    """The whole parameter set: H to O held, the elements at their start with x put in."""
    p = params.with_element_values(params.with_values(held), elements_result="")
    for (key, _, _), v in zip(params.ELEMENT_FITTED, x):
        params.put(p, key, round(float(v), 6))
    return p


def start_values(held):
    p = parameter_set(held, [])
    return np.array([min(max(params.get(p, key), lo), hi) for key, lo, hi in params.ELEMENT_FITTED])


def element_of(key):
    """The element (atomic number) of a key of params.ELEMENT_FITTED."""
    return key[1] if key[0] in ("qpar", "eeq") else key[0]


def training(names, validation):
    return [n for n in names if n not in validation]


class ElementProblem(fit.Problem):
    """fit.Problem over the element data; its optimiser machinery (cached residuals, Jacobians,
    reports) is the one of the H to O fit."""
    FITTED = params.ELEMENT_FITTED

    def __init__(self, vorn, work, held, with_survey=True, log=None):
        self.vorn, self.work, self.held, self.with_survey, self.log = vorn, work, held, with_survey, log
        self.count, self.J, self.jac_calls = 0, None, 0
        self.jacobian_every, self.jacobian_in, self.jacobian_out = fit.FULL_JACOBIAN_EVERY, None, None
        self.refs = {}
        for name in training(el.MOLECULES, el.MOLECULE_VALIDATION):
            r = record("molecules", name)
            if r:
                self.refs[name] = r
        for name in training(el.IONS, el.ION_VALIDATION):
            r = record("ions", name)
            if r:
                self.refs[name] = r
        self.jobs = []
        for name, ref in self.refs.items():
            for k, point in enumerate(ref["points"]):
                directory = os.path.join(work, "mol", ("%s_%d" % (name, k)).replace(" ", "_"))
                vornrun.prepare(directory, ref, point)
                self.jobs.append(("point", name, k, directory))
        # H to O partners of the reactions: energies at their minima only
        self.reactions = [r for r in el.TRAINING_REACTIONS
                          if all(n in self.refs or not (n in el.MOLECULES) for n in r)]
        for name in sorted({n for r in self.reactions for n in r if n not in el.MOLECULES}):
            ref = vornrun.reference(name)
            directory = os.path.join(work, "partner", name)
            vornrun.prepare(directory, ref, ref["points"][0], with_reference=False)
            self.jobs.append(("partner", name, 0, directory))
        self.vertical = {}
        for name in training(el.VERTICAL, el.VERTICAL_VALIDATION):
            r = record("vertical", name)
            if r is None:
                continue
            self.vertical[name] = r
            for state, rec, point in ions.vertical_states(name, folder("vertical")):
                directory = os.path.join(work, "vertical", ("%s_%s" % (name, state)).replace(" ", "_"))
                vornrun.prepare(directory, rec, point, with_reference=False)
                self.jobs.append(("vertical", name, state, directory))
        self.jobs.append(("atoms", None, None, os.path.join(work, "atoms")))
        self.dimers = {}
        for name in training(el.DIMERS, el.DIMER_VALIDATION):
            r = record("dimers", name)
            if r is None:
                continue
            self.dimers[name] = r
            na = r["monomer_atoms"][0]
            for k, point in enumerate(r["points"]):
                for part, sl in (("AB", slice(None)), ("A", slice(0, na)), ("B", slice(na, None))):
                    rec = {"name": name, "symbols": r["symbols"][sl], "charge": 0, "multiplicity": 1}
                    directory = os.path.join(work, "dimer", ("%s_%d_%s" % (name, k, part)).replace(" ", "_"))
                    vornrun.prepare(directory, rec, {"xyz": point["xyz"][sl]}, with_reference=False)
                    self.jobs.append(("dimer", name, (k, part), directory))
        self.survey = [n for n in el.SURVEY_FIT if with_survey and record("survey", n)]
        for name in self.survey:
            self.jobs.append(("survey", name, None, os.path.join(work, "survey", name.replace(" ", "_"))))
        self.jobs.sort(key=lambda j: {"survey": 0, "point": 1, "atoms": 2, "dimer": 3, "partner": 3,
                                      "vertical": 4}[j[0]])
        # The fitted values each job depends on: those of the new elements it contains (the lone
        # atoms: all of them). A job whose values are those of a stored run is not run again, so
        # a Jacobian column runs only the molecules of its element.
        columns = {z: [i for i, (key, _, _) in enumerate(params.ELEMENT_FITTED) if element_of(key) == z]
                   for z in params.NEW_ELEMENTS}
        self.depends = []
        for kind, name, what, directory in self.jobs:
            if kind == "atoms":
                present = set(params.NEW_ELEMENTS)
            else:
                present = {z for z in params.NEW_ELEMENTS
                           if params.SYMBOL[z] in self.job_symbols(kind, name, what)}
            self.depends.append(sorted(i for z in present for i in columns[z]))
        self.stored = {}
        print("element fit: %d molecules and ions, %d reactions, %d vertical records, %d dimers, "
              "%d survey molecules" % (len(self.refs), len(self.reactions), len(self.vertical),
                                       len(self.dimers), len(self.survey)), flush=True)

    def job_symbols(self, kind, name, what):
        if kind == "point":
            return self.refs[name]["symbols"]
        if kind == "vertical":
            return self.vertical[name]["symbols"]
        if kind == "dimer":
            na = self.dimers[name]["monomer_atoms"][0]
            symbols = self.dimers[name]["symbols"]
            return {"AB": symbols, "A": symbols[:na], "B": symbols[na:]}[what[1]]
        if kind == "survey":
            return record("survey", name)["symbols"]
        return vornrun.reference(name)["symbols"]  # an H to O partner

    def charge_of(self, kind, name, what):
        if kind == "point":
            return self.refs[name].get("charge", 0)
        if kind == "vertical":
            return self.vertical[name]["states"][what]["charge"]
        return 0

    def run_job(self, task):
        pdir, (kind, name, what, directory) = task
        if kind == "atoms":
            run_dir = os.path.join(pdir, "run", "atoms")
            os.makedirs(run_dir, exist_ok=True)
            states = dict(atoms.ELEMENT_STATES)
            states[1] = {1: 0}  # the bare proton of the deprotonation energies
            return {"atoms": atoms.lone_atoms(self.vorn, pdir, run_dir, states)}
        if kind == "survey":
            run_dir = os.path.join(pdir, "run", "survey", name.replace(" ", "_"))
            os.makedirs(run_dir, exist_ok=True)
            return {"survey": survey.check(self.vorn, pdir, name, run_dir, fit.SURVEY_TEMPERATURES,
                                           folder("survey"))}
        return super().run_job(task)

    def residuals_from(self, results):
        by = {(kind, name, str(what)): r for (kind, name, what, _), r in zip(self.jobs, results)}
        groups = ("dipole", "gradient", "displacement", "reaction", "vertical", "proton",
                  "charge energy", "survey", "dimer", "failed runs")
        parts = {k: [] for k in groups}
        valid = {k: [] for k in groups}
        self.labels = {k: [] for k in groups}

        def add(group, value, ok=True, label=""):
            parts[group].append(value if ok else fit.FAILED)
            valid[group].append(ok)
            self.labels[group].append(label)

        energy = {}
        for name, ref in self.refs.items():
            for k, point in enumerate(ref["points"]):
                r = by[("point", name, str(k))]
                ndip, ngrad = self.expected_pairs(name, k)
                pairs = r.get("pairs")
                ok = pairs is not None and len(pairs) == ndip + ngrad
                for i in range(ndip):
                    add("dipole", fit.W_DIPOLE * (pairs[i][1] - pairs[i][0]) if ok else 0.0, ok)
                for i in range(ngrad):
                    add("gradient", pairs[ndip + i][1] - pairs[ndip + i][0] if ok else 0.0, ok)
                energy[(name, k)] = r["energy"]
            for k in range(1, len(ref["points"])):
                e0, ek = energy[(name, 0)], energy[(name, k)]
                ok = e0 is not None and ek is not None
                de_ref = ref["points"][k]["energy"] - ref["points"][0]["energy"]
                add("displacement", fit.W_DISPLACEMENT * vornrun.HARTREE_KCAL * ((ek - e0) - de_ref)
                    if ok else 0.0, ok)
        for (kind, name, what), r in by.items():
            if kind == "partner":
                energy[(name, 0)] = r["energy"]
        for reaction in self.reactions:
            got = [energy.get((n, 0)) for n in reaction]
            want = sum(c * (self.refs[n] if n in self.refs else vornrun.reference(n))["points"][0]["energy"]
                       for n, c in reaction.items())
            ok = all(e is not None for e in got)
            add("reaction", fit.W_REACTION * vornrun.HARTREE_KCAL *
                (sum(c * e for c, e in zip(reaction.values(), got)) - want) if ok else 0.0, ok,
                " ".join("%+d %s" % (c, n) for n, c in reaction.items()))
        vertical_energy = {}
        for name, r in self.vertical.items():
            got = ions.ie_ea({s: by[("vertical", name, s)]["energy"] for s in r["states"]})
            want = ions.ie_ea({s: v["energy"] for s, v in r["states"].items()})
            vertical_energy[name] = {s: by[("vertical", name, s)]["energy"] for s in r["states"]}
            for kind, value in got.items():
                w = fit.W_VERTICAL * (HALOGEN_EA_FACTOR if kind == "ea" and name in ("F", "Cl", "Br") else 1.0)
                add("vertical", w * (value - want[kind]) if value is not None else 0.0,
                    value is not None, "%s %s" % (name, kind))
        lone = by[("atoms", None, "None")]["atoms"]
        for pair in training(el.PROTON, el.PROTON_VALIDATION):
            got = self.proton_energy(pair, lone[(1, 1)][0], energy, vertical_energy, vorn_side=True)
            want = self.proton_energy(pair, 0.0, None, None, vorn_side=False)
            if want is None:
                continue
            ok = got is not None
            add("proton", fit.W_PROTON * (got - want) if ok else 0.0, ok, "%s -> %s" % pair)
        for convex, rise in atoms.violations(self.params, list(atoms.ELEMENT_STATES)).values():
            add("charge energy", fit.W_CONVEX * convex)
            add("charge energy", fit.W_CONVEX * rise)
        for z, charge, below in atoms.bound_anions({k: v for k, v in lone.items() if k[0] != 1}):
            add("charge energy", fit.W_BOUND * max(0.0, below) if below is not None else 0.0,
                below is not None)
        self.survey_failures = []
        for name in self.survey:
            for label, r in by[("survey", name, "None")]["survey"].items():
                d = r["default"]
                fail = d["energy"] is None or bool(d["unphysical"])
                add("survey", fit.W_SURVEY_FAIL if fail else 0.0)
                add("survey", fit.W_SURVEY_EXCESS * vornrun.HARTREE_KCAL * r["excess"])
                add("survey", fit.W_SURVEY_PROBE * len(r["unphysical_probes"]))
                if r["failed"] or r["unphysical_probes"]:
                    self.survey_failures.append("%s/%s" % (name, label))
        for name, r in self.dimers.items():
            for k, point in enumerate(r["points"]):
                es = [by[("dimer", name, str((k, part)))]["energy"] for part in ("AB", "A", "B")]
                ok = all(e is not None for e in es)
                got = (es[0] - es[1] - es[2]) * vornrun.HARTREE_KCAL if ok else 0.0
                add("dimer", W_DIMER * (got - point["interaction_cp"] * vornrun.HARTREE_KCAL)
                    if ok else 0.0, ok, "%s x%.2f" % (name, point["factor"]))
        self.failed = sorted("%s_%s" % (name, what) for (kind, name, what), r in by.items()
                             if kind in ("point", "vertical", "dimer", "partner") and r["energy"] is None)
        for (kind, name, what), r in sorted(by.items(), key=lambda t: str(t[0])):
            if kind in ("point", "vertical", "dimer", "partner"):
                add("failed runs", fit.W_FAILED_RUN if r["energy"] is None else 0.0,
                    label="%s %s" % (name, what))
        vector = np.concatenate([np.array(parts[k], dtype=float) for k in groups])
        self.valid = np.concatenate([np.array(valid[k], dtype=bool) for k in groups])
        # the rows of a stored Jacobian (fit.save_jacobian, fit.load_jacobian)
        self.rows = [(k, label) for k in groups for label in self.labels[k]]
        return vector, parts, self.valid

    def proton_energy(self, pair, proton, energy, vertical_energy, vorn_side):
        """E(base) + E(H+) - E(acid) in kcal/mol: ions at their own minima, neutrals from their
        vertical record (the basis with diffuse functions), a lone halide as the atom's anion."""
        def e(species):
            if species.endswith("-") and species[:-1] in el.ATOM_MULTIPLICITY:
                atom = species[:-1]
                return vertical_energy.get(atom, {}).get("anion") if vorn_side else \
                    (record("vertical", atom) or {}).get("states", {}).get("anion", {}).get("energy")
            if species in el.IONS:
                if vorn_side:
                    return energy.get((species, 0))
                r = record("ions", species)
                return r["points"][0]["energy"] if r else None
            if vorn_side:
                return vertical_energy.get(species, {}).get("neutral")
            r = record("vertical", species)
            return r["states"]["neutral"]["energy"] if r else None
        acid, base = (e(s) for s in pair)
        if acid is None or base is None or proton is None:
            return None
        return (base + proton - acid) * vornrun.HARTREE_KCAL

    def param_dir(self, x):
        self.count += 1
        pdir = os.path.join(self.work, "p%05d" % self.count)
        os.makedirs(pdir)
        self.params = parameter_set(self.held, x)
        params.write(self.params, pdir)
        return pdir

    def evaluate(self, xs):
        """Residual vectors of several parameter vectors, the runs of all of them in one pool; a
        job whose values match the last evaluation of a single vector takes its stored result."""
        keys = [[tuple(np.round(np.asarray(x)[d], 6)) for d in self.depends] for x in xs]
        dirs = [self.param_dir(x) for x in xs]
        tasks = [(i, j) for i in range(len(xs)) for j in range(len(self.jobs))
                 if self.stored.get(j, (None,))[0] != keys[i][j]]
        done = vornrun.parallel_processes(self.run_job, [(dirs[i], self.jobs[j]) for i, j in tasks])
        ran = dict(zip(tasks, done))
        out = []
        for i, x in enumerate(xs):
            results = [ran[(i, j)] if (i, j) in ran else self.stored[j][1] for j in range(len(self.jobs))]
            self.params = parameter_set(self.held, x)  # residuals_from reads it
            out.append(self.residuals_from(results))
            shutil.rmtree(dirs[i])
            if len(xs) == 1:
                self.stored = {j: (keys[i][j], r) for j, r in enumerate(results)}
        return out


def main(args):
    """fit.py --elements: args.vorn, args.evaluate (a result file or None), args.start, args.log,
    args.rounds, args.nfev and args.jacobian_every (None: this file's rounds and evaluations),
    args.jacobian_out and args.jacobian_in (a stored forward-difference Jacobian: written after
    every Jacobian; the first round starts from it where it belongs to the start and the rows),
    args.out (the result's directory), args.held (the H to O result held; default result.json)
    and args.bundle (the parameter files into examples/ instead of args.out)."""
    t0 = time.time()
    held_result = getattr(args, "held", None) or params.RESULT
    held = held_values(held_result)
    lo = np.array([b[1] for b in params.ELEMENT_FITTED])
    hi = np.array([b[2] for b in params.ELEMENT_FITTED])
    names = [params.key_name(k) for k, _, _ in params.ELEMENT_FITTED]
    x = start_values(held)
    source = args.start or (args.evaluate if args.evaluate and os.path.exists(args.evaluate) else None)
    if source:
        # a stored result sets the values it names; values freed since keep their start
        with open(source) as f:
            x = np.clip(np.array(params.element_values_by_name(json.load(f), parameter_set(held, x))), lo, hi)
    with tempfile.TemporaryDirectory(prefix="vornfit-elements-") as work:
        problem = ElementProblem(os.path.abspath(args.vorn), work, held, log=args.log)
        if args.evaluate:
            problem.fun(x)
            return
        result = {"names": names, "rounds": []}
        os.makedirs(args.out, exist_ok=True)  # as fit.py does: a missing directory would lose the round
        for k in range(args.rounds or ROUNDS):
            problem.J, problem.jac_calls = None, 0
            problem.jacobian_every = args.jacobian_every
            problem.jacobian_in = args.jacobian_in if k == 0 else None
            problem.jacobian_out = args.jacobian_out
            out = least_squares(problem.fun_cache, x, jac=problem.jac, bounds=(lo, hi), loss=fit.LOSS,
                                x_scale=np.maximum(np.abs(x), 0.1), max_nfev=args.nfev or NFEV, verbose=2)
            x = np.round(out.x, 6)
            result["rounds"].append({"round": k + 1, "cost": float(out.cost),
                                     "evaluations": int(out.nfev), "values": [float(v) for v in x]})
            # after every round, so that a fit stopped later keeps the rounds it finished
            result["values"] = [float(v) for v in x]
            with open(os.path.join(args.out, "result_elements.json"), "w") as f:
                json.dump(result, f, indent=1)
                f.write("\n")
    params.write_bundled(params.EXAMPLES if getattr(args, "bundle", False) else args.out,
                         held_result, os.path.join(args.out, "result_elements.json"))
    print("element fit took %.1f minutes" % ((time.time() - t0) / 60))
