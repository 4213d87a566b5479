#!/usr/bin/python3
"""Fits the H, C, N, O parameters of params.FITTED to the reference data of reference/.

The model is the program itself: every residual is a pair that vorn writes into ".data" (dipole
components and square-root-scaled gradient components, with the program's own weights) or an
energy it prints. Only the training parts of sets.py enter; the validation parts stay out.
Residual groups (weights below):
- dipole, gradient: the ".data" pairs of the neutral training molecules and of the training ions
  (ions without dipoles, which depend on the origin) at their minima and displaced geometries;
- displacement: energy changes from each minimum to its displaced geometries;
- reaction: the reaction energies of sets.TRAINING_REACTIONS at the reference minima;
- vertical: vertical ionisation energies and electron affinities (ions.py), lone atoms included;
- proton: deprotonation energies of sets.PROTON (ions.py);
- spin: Mulliken spin populations of the open shells, a trend with a low weight;
- charge energy: the lone atom's shell charge energy convex and rising away from the neutral atom,
  and no lone atom with two or more added electrons below the neutral one (atoms.py);
- survey: constraints at the geometries of sets.SURVEY_FIT (survey.py): the default start
  converges to a physical solution and no other start finds a lower or an unphysical state;
- class reaction: the training reactions of classes.REACTIONS (C-C bonds, ring strain,
  isomerisations, conformers) at the reference minima, def2-TZVPP energies (energies.py);
- dimer: interaction energies of the training dimers (the published S66x8 curves of
  classes.BENCHMARK_TRAINING) at their minima and along their dissociation curves;
- gap: the HOMO-LUMO gaps of the closed-shell training species, relative to the functional's;
- species dipole: the dipole lengths of the training species, against the def2-TZVPP dipoles.

Optimiser: SciPy's least_squares (trust-region reflective, bounds from params.FITTED, a robust
loss), with a forward-difference Jacobian whose columns run in parallel, one vorn process per core,
renewed every few steps and updated by Broyden's formula in between. Without --start the fit
starts from history/start.json, the values of the first fit of this set (which itself started
from a trial fit on eleven small molecules), with the values freed since at the rule-based start
of params.start(), moved to the best point of a grid over the first-order shell term and the
shell hardnesses (charge_term_start); then the rounds of STAGES[1]. That command made the second
fit (history/result_second.json) when the residuals were the second fit's and 71 values varied;
with the residuals and values of today (the third fit's classes, 82 values, coordination numbers
that act) it makes another fit. No single run of this script reproduces result.json: the bundled
values come from rounds and long steps (step.py) from stored Jacobians, which rerun.py repeats
from the last stored sets before them (history/MANIFEST.md says how each stored file was made),
and params.py writes the bundled files from the stored values.

Usage: /usr/bin/python3 fit.py [--vorn PATH] [--evaluate [RESULT]] [--start RESULT] [--stages 1]
  --evaluate  only evaluates a result file (default result.json) and prints the residual summary;
  --start     starts from the values of a result file instead of history/start.json (and no grid);
  --stages    the stages to run, in order (2: a stage without the survey, for trials);
  --out       the directory of the result (result.json; result_elements.json with --elements) and
              of the three parameter files made from it (default: rerun/ here);
  --bundle    writes the result here (result.json or result_elements.json) and the parameter files
              into examples/, over the bundled set; without it nothing bundled is written;
  --rounds, --nfev, --jacobian-every  a shorter run: rounds per stage, evaluations per round,
              accepted steps between forward-difference Jacobians;
  --weights   a JSON file of weights in place of this file's (e.g. {"W_DIPOLE": 6.0}), for the
              element fit too;
  --jacobian-out, --jacobian-in  store each forward-difference Jacobian, with the weight of each
              row; start the first round from a stored one, rescaled to the present weights;
  --log       appends every evaluated parameter vector with its cost to a file;
  --elements  fits the elements F to Br with the H to O values held (element_fit.py);
  --held      with --elements: the result file of the H to O values held (default result.json).
It runs about 35 minutes on 8 cores (the time is printed at the end).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import least_squares

import atoms
import classes
import energies
import ions
import params
import sets
import survey
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))

# Weights on top of the program's own (which are 0.4 on dipoles in atomic units and 1.65 or 1.0
# on the signed square roots of gradient components): the dipole pairs count four times, and
# kcal/mol of energy differences and of reaction energies become residuals with these factors.
W_DIPOLE = 4.0
W_DISPLACEMENT = 1.0 / 2.0
W_REACTION = 1.0 / 8.0
W_VERTICAL = 1.5           # per eV of an ionisation energy or electron affinity
W_PROTON = 1.0 / 15.0      # per kcal/mol of a deprotonation energy (about 400 kcal/mol each)
W_SPIN = 1.0               # per electron of a Mulliken spin population
W_CONVEX = 100.0           # per Hartree/e^2 of shortfall (root mean square over the charge grid)
W_BOUND = 10.0             # per Hartree that an anion with two or more added electrons lies too low
W_SURVEY_FAIL = 2.0        # a survey geometry whose default start fails
# The third fit's classes (energies.py): per kcal/mol of a reaction energy by class (the targets
# are 5 kcal/mol for C-C bonds and ring strain, 2 for isomerisations and conformers), per kcal/mol
# of a dimer interaction energy (target 1), and per unit of the relative error of a HOMO-LUMO gap.
# The gap weight is a first choice: it must not pull the ionisation energies (W_VERTICAL) away.
W_CLASS_REACTION = {"C-C bonds": 1.0 / 5.0, "ring strain": 1.0 / 5.0, "isomerisation": 1.0 / 2.0,
                    "conformer": 1.0 / 1.0}
W_DIMER = 1.0
W_DIMER_CURVE = 0.3        # the points of a dissociation curve away from the minimum
DIMER_FACTORS = (0.9, 1.0, 1.25, 1.5)  # the points of each curve in the fit (a run each)
W_GAP = 1.0
# The dipole lengths of the training species from SMILES (which have no ".data" pairs), per Debye:
# the same weight as a ".data" dipole component (0.4 per atomic unit times W_DIPOLE).
W_SPECIES_DIPOLE = 0.4 * W_DIPOLE / 2.541746473
W_SURVEY_EXCESS = 0.2      # per kcal/mol that a probe finds below the default solution
W_SURVEY_PROBE = 0.5       # a probe that ends in an unphysical state
# A smooth measure of how near the default solution comes to an unphysical one: per e of the
# largest atomic charge beyond SURVEY_CHARGE, and per e of a shell population below zero.
W_SURVEY_CHARGE = 2.0
SURVEY_CHARGE = 1.2
# The fit probes from one Fermi-smeared start per geometry (and the other geometry's solution);
# validate.py probes from all of survey.PROBE_TEMPERATURES.
SURVEY_TEMPERATURES = (5000,)
# Residual of a run that did not converge or failed, per expected value: several times a typical
# residual, so that failing costs more than fitting, but not so much that one failed geometry out
# of a hundred decides a step.
FAILED = 0.5
# On top, a residual for every run that failed: a parameter set must not gain by letting the SCF of
# a difficult molecule fail instead of fitting it.
W_FAILED_RUN = 10.0
# A smooth measure of how near a converged training run comes to the program's bounds of a shell
# population (0 .. 2(2l+1), beyond which it rejects the solution): per electron that a shell comes
# closer than POPULATION_MARGIN to either end.
W_POPULATION = 10.0
POPULATION_MARGIN = 0.05
STEP = 1e-2       # relative forward-difference step of the Jacobian (of max(|x|, 0.1)): larger than
                  # the noise of the numerical gradients near zero, whose signed roots the pairs hold
# The stages of the fit: (with the survey, rounds, residual evaluations per round). One stage,
# with the survey from the start: its probes cost about a third of an evaluation, and without them
# the fit walks into parameters whose SCFs find charge-separated states; `--stages` and a stage
# without the survey remain for trials. Each round of least_squares starts with a fresh
# forward-difference Jacobian: within a round, rejected steps shrink the trust region on a
# Jacobian that Broyden's updates have made poor, and a fresh one lets the next round go on.
STAGES = {1: (True, 8, 8), 2: (False, 4, 8)}
FULL_JACOBIAN_EVERY = 3
# Before the first stage: a grid over one first-order shell term common to every shell (Hartree,
# params: gam1) and a factor on every shell hardness (gam2). The first fit had no ions: its levels
# lie about 10 eV too deep and its hardnesses are two to three times the atoms' IE - EA, so every
# ionisation energy and electron affinity comes out far too high, and the third-order term turns
# the charge energy over. The first-order term shifts the shell energies without entering the
# off-diagonal core Hamiltonian, so it moves the ions and leaves the bonds; the hardness factor
# moves the gap. A gradient step from the first fit does not reach that region without losing its
# SCF solutions on the way; the fit starts from the best grid point.
GAM1_SHIFTS = (0.0, -0.1, -0.2, -0.3, -0.4)
GAM2_SCALES = (1.0, 0.8, 0.7, 0.6, 0.5)
# Robust loss: residuals beyond 1 count linearly. A parameter set can let the SCF of a displaced
# geometry fall into a charge-separated state hundreds of kcal/mol too low or high; such a point
# must not outweigh the rest of the data.
LOSS = "soft_l1"
MAX_SCF = 300     # iterations of the main SCF; more means parameters far from a good set
RUN_TIMEOUT = 300  # seconds of one vorn run before it counts as failed


def runaway(directory, stdout, pairs, charge):
    """True for a solution that is no physical state of the molecule (survey.solution: one the
    program itself had to leave, an atomic charge beyond survey.MAX_CHARGE, for an ion beyond that
    plus the ion's charge, a shell population below zero), or for a gradient component beyond
    1.5 Hartree/Bohr (whose signed root exceeds 2 with the program's weights) from the displaced
    SCFs."""
    if survey.solution(directory, 0, stdout, abs(charge))["unphysical"]:
        return True
    return pairs is not None and any(abs(c) > 2.0 for _, c in pairs)


def training_ions():
    return [n for n in sets.IONS if n not in sets.ION_VALIDATION]


def training_vertical():
    return [n for n in sets.VERTICAL if n not in sets.VERTICAL_VALIDATION]


class Problem:
    FITTED = params.FITTED  # the values varied: (key, lower bound, upper bound)

    def __init__(self, vorn, work, with_survey=True, log=None):
        self.vorn, self.work, self.with_survey, self.log = vorn, work, with_survey, log
        self.refs = {name: vornrun.reference(name) for name in sets.TRAINING + training_ions()}
        self.jobs = []  # (kind, name, point or state, directory)
        for name, ref in self.refs.items():
            for k, point in enumerate(ref["points"]):
                directory = os.path.join(work, "mol", "%s_%d" % (name, k))
                vornrun.prepare(directory, ref, point)
                self.jobs.append(("point", name, k, directory))
        for name in training_vertical():
            for state, record, point in ions.vertical_states(name):
                directory = os.path.join(work, "vertical", "%s_%s" % (name, state))
                vornrun.prepare(directory, record, point, with_reference=False)
                self.jobs.append(("vertical", name, state, directory))
        self.jobs.append(("atoms", None, None, os.path.join(work, "atoms")))
        # The third fit's classes: species and dimer points with reference data (energies.py).
        for kind, name, part, record, point in energies.jobs(energies.training_species(),
                                                             energies.training_dimers(),
                                                             DIMER_FACTORS):
            directory = os.path.join(work, kind, (name + " " + part).strip().replace(" ", "_"))
            vornrun.prepare(directory, record, point, with_reference=False)
            self.jobs.append((kind, name, part, directory))
        for name in sets.SURVEY_FIT if with_survey else []:
            self.jobs.append(("survey", name, None, os.path.join(work, "survey", name)))
        # The most expensive jobs first, so that the pool ends together.
        self.jobs.sort(key=lambda j: {"survey": 0, "point": 1, "atoms": 2, "species": 3,
                                      "dimer": 3, "vertical": 4}[j[0]])
        self.spin_refs = {k: v for k, v in ions.spin_references().items()
                          if k[1] in self.refs or (k[1] in training_vertical()
                                                   and k[0].startswith("vertical"))}
        self.count = 0
        self.J, self.jac_calls, self.jacobian_every = None, 0, FULL_JACOBIAN_EVERY
        self.jacobian_in = self.jacobian_out = None

    def charge_of(self, kind, name, what):
        if kind in ("species", "dimer"):
            return 0
        if kind == "point":
            return self.refs[name].get("charge", 0)
        return ions.vertical_reference(name)["states"][what]["charge"]

    def expected_pairs(self, name, k):
        ref = self.refs[name]
        point = ref["points"][k]
        dip = 0 if ref.get("charge", 0) else sum(
            1 for d in point["dipole_debye"] if abs(d / vornrun.DEBYE_PER_AU) > 0.001)
        return dip, (3 * len(ref["symbols"]) if len(ref["symbols"]) != 2 else 0)

    def run_job(self, task):
        """One job with the parameter directory pdir; its result as a dict."""
        pdir, (kind, name, what, directory) = task
        run_dir = os.path.join(pdir, "run", os.path.relpath(directory, self.work))
        if kind == "atoms":
            os.makedirs(run_dir, exist_ok=True)
            return {"atoms": atoms.lone_atoms(self.vorn, pdir, run_dir)}
        if kind == "survey":
            os.makedirs(run_dir, exist_ok=True)
            return {"survey": survey.check(self.vorn, pdir, name, run_dir, SURVEY_TEMPERATURES)}
        if not os.path.exists(run_dir):
            os.makedirs(os.path.dirname(run_dir), exist_ok=True)
            shutil.copytree(directory, run_dir)
        try:
            status, stdout = vornrun.run(self.vorn, pdir, run_dir, ["-maxiter", str(MAX_SCF)],
                                         timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            return {"energy": None}
        e = vornrun.energy(run_dir) if status == 0 else None
        out = {"energy": e, "spin": ions.spins(stdout) if e is not None else None,
               "shell_excess": survey.solution(run_dir, status, stdout)["shell_excess"]
               if e is not None else None}
        if kind == "point":
            out["pairs"] = vornrun.data_pairs(run_dir) if e is not None else None
        if kind == "species":
            out["gap"] = energies.printed_gap(stdout) if e is not None else None
            mu = vornrun.dipole_au(stdout) if e is not None else None
            out["dipole"] = float(np.linalg.norm(mu)) * vornrun.DEBYE_PER_AU if mu else None
        if e is not None and runaway(run_dir, stdout, out.get("pairs"), self.charge_of(kind, name, what)):
            out = {"energy": None}
        return out

    def residuals_from(self, results):
        """Residual vector, its parts and their validity from the results of one parameter set."""
        by = {(kind, name, what): r for (kind, name, what, _), r in zip(self.jobs, results)}
        groups = ("dipole", "gradient", "displacement", "reaction", "vertical", "proton", "spin",
                  "charge energy", "survey", "class reaction", "dimer", "gap", "species dipole",
                  "failed runs", "population")
        parts = {k: [] for k in groups}
        valid = {k: [] for k in groups}
        self.labels = {k: [] for k in groups}

        def add(group, value, ok=True, label=""):
            parts[group].append(value if ok else FAILED)
            valid[group].append(ok)
            self.labels[group].append(label)

        point_energy = {}
        for name, ref in self.refs.items():
            for k in range(len(ref["points"])):
                r = by[("point", name, k)]
                ndip, ngrad = self.expected_pairs(name, k)
                pairs = r.get("pairs")
                ok = pairs is not None and len(pairs) == ndip + ngrad
                for i in range(ndip):
                    add("dipole", W_DIPOLE * (pairs[i][1] - pairs[i][0]) if ok else 0.0, ok)
                for i in range(ngrad):
                    add("gradient", pairs[ndip + i][1] - pairs[ndip + i][0] if ok else 0.0, ok)
                point_energy[(name, k)] = r["energy"]
            e0 = point_energy[(name, 0)]
            for k in range(1, len(ref["points"])):
                ek = point_energy[(name, k)]
                de_ref = ref["points"][k]["energy"] - ref["points"][0]["energy"]
                ok = e0 is not None and ek is not None
                add("displacement", W_DISPLACEMENT * vornrun.HARTREE_KCAL * ((ek - e0) - de_ref)
                    if ok else 0.0, ok)
        for reaction in sets.TRAINING_REACTIONS:
            es = [point_energy[(name, 0)] for name in reaction]
            ok = all(e is not None for e in es)
            de_ref = sum(c * self.refs[name]["points"][0]["energy"] for name, c in reaction.items())
            add("reaction", W_REACTION * vornrun.HARTREE_KCAL *
                (sum(c * e for c, e in zip(reaction.values(), es)) - de_ref) if ok else 0.0, ok,
                " ".join("%+d %s" % (c, n) for n, c in reaction.items()))
        for name in training_vertical():
            states = [s for (kind, n, s) in by if kind == "vertical" and n == name]
            got = ions.ie_ea({s: by[("vertical", name, s)]["energy"] for s in states})
            want = ions.reference_ie_ea(name)
            for kind, value in got.items():
                add("vertical", W_VERTICAL * (value - want[kind]) if value is not None else 0.0,
                    value is not None, "%s %s" % (name, kind))
        lone = by[("atoms", None, None)]["atoms"]
        proton = lone[(1, 1)][0]
        transfers = ions.proton_transfer(lambda s: point_energy.get((s, 0)), proton, sets.PROTON)
        reference = ions.proton_transfer(ions.proton_reference_energy, 0.0, sets.PROTON)
        for key in sets.PROTON:
            ok = transfers[key] is not None
            add("proton", W_PROTON * (transfers[key] - reference[key]) if ok else 0.0, ok,
                "%s -> %s" % key)
        for (source, name), want in sorted(self.spin_refs.items()):
            if source == "minimum":
                got = by[("point", name, 0)].get("spin")
            else:
                got = by[("vertical", name, source.split()[1])].get("spin")
            ok = got is not None and len(got) == len(want)
            for i in range(len(want)):
                add("spin", W_SPIN * (got[i] - want[i]) if ok else 0.0, ok,
                    "%s %s atom %d" % (name, source, i + 1))
        for convex, rise in self.charge_energy.values():
            add("charge energy", W_CONVEX * convex)
            add("charge energy", W_CONVEX * rise)
        for z, charge, below in atoms.bound_anions(lone):
            ok = below is not None
            add("charge energy", W_BOUND * max(0.0, below) if ok else 0.0, ok)
        self.survey_failures = []
        for name in sets.SURVEY_FIT if self.with_survey else []:
            for label, r in by[("survey", name, None)]["survey"].items():
                d = r["default"]
                fail = d["energy"] is None or bool(d["unphysical"])
                add("survey", W_SURVEY_FAIL if fail else 0.0)
                add("survey", W_SURVEY_EXCESS * vornrun.HARTREE_KCAL * r["excess"])
                add("survey", W_SURVEY_PROBE * len(r["unphysical_probes"]))
                add("survey", W_SURVEY_CHARGE * (max(0.0, d["max_charge"] - SURVEY_CHARGE)
                                                 + max(0.0, -d["min_population"])))
                if r["failed"] or r["unphysical_probes"]:
                    self.survey_failures.append("%s/%s" % (name, label))
        self.class_residuals(by, add)
        self.failed = sorted("%s_%s" % (name, what) for (kind, name, what), r in by.items()
                             if kind in ("point", "vertical", "species", "dimer")
                             and r["energy"] is None)
        for (kind, name, what), r in sorted(by.items(), key=lambda t: str(t[0])):
            if kind in ("point", "vertical", "species", "dimer"):
                add("failed runs", W_FAILED_RUN if r["energy"] is None else 0.0,
                    label="%s %s" % (name, what))
                excess = r.get("shell_excess")
                add("population", W_POPULATION * max(0.0, excess + POPULATION_MARGIN)
                    if excess is not None else 0.0, label="%s %s" % (name, what))
        vector = np.concatenate([np.array(parts[k], dtype=float) for k in groups])
        self.valid = np.concatenate([np.array(valid[k], dtype=bool) for k in groups])
        self.rows = [(k, label) for k in groups for label in self.labels[k]]
        return vector, parts, self.valid

    def class_residuals(self, by, add):
        """The residuals of the third fit's classes: reactions by class, dimers, gaps."""
        energy = {name: r["energy"] for (kind, name, _), r in by.items() if kind == "species"}
        energy.update({(name, part): r["energy"] for (kind, name, part), r in by.items()
                       if kind == "dimer"})
        for cls, reactions in classes.REACTIONS.items():
            for label, got, want in energies.reaction_errors(reactions, energy):
                ok = got is not None
                add("class reaction", W_CLASS_REACTION[cls] * (got - want) if ok else 0.0, ok,
                    "%s: %s" % (cls, label))
        for name, factor, got, cp, _ in energies.dimer_errors(energies.training_dimers(), energy):
            ok = got is not None
            w = W_DIMER if factor == 1.0 else W_DIMER_CURVE
            add("dimer", w * (got - cp) if ok else 0.0, ok, "%s x%.2f" % (name, factor))
        gap = {name: r.get("gap") for (kind, name, _), r in by.items() if kind == "species"}
        for name, got, want in energies.gap_pairs(energies.training_species(), gap):
            ok = got is not None
            add("gap", W_GAP * (got / want - 1.0) if ok else 0.0, ok, name)
        dipole = {name: r.get("dipole") for (kind, name, _), r in by.items() if kind == "species"}
        training = set(energies.training_species())
        for name, got, want in energies.dipole_rows(dipole):
            if name in training:
                ok = got is not None
                add("species dipole", W_SPECIES_DIPOLE * (got - want) if ok else 0.0, ok, name)

    def param_dir(self, x):
        self.count += 1
        pdir = os.path.join(self.work, "p%05d" % self.count)
        os.makedirs(pdir)
        params.write(params.with_values(x), pdir)
        return pdir

    def evaluate(self, xs):
        """Residual vectors of several parameter vectors, all runs in one parallel pool."""
        dirs = [self.param_dir(x) for x in xs]
        tasks = [("run", (d, job)) for d in dirs for job in self.jobs]
        tasks += [("charge energy", x) for x in xs]
        results = vornrun.parallel_processes(self.task, tasks)
        out = []
        for i, (d, x) in enumerate(zip(dirs, xs)):
            self.charge_energy = results[len(dirs) * len(self.jobs) + i]
            out.append(self.residuals_from(results[i * len(self.jobs):(i + 1) * len(self.jobs)]))
            shutil.rmtree(d)
        return out

    def task(self, item):
        """One task of an evaluation: a vorn job, or the charge-energy conditions of a vector."""
        kind, what = item
        if kind == "run":
            return self.run_job(what)
        return atoms.violations(params.with_values(what))

    def fun(self, x):
        vector, parts, valid = self.evaluate([x])[0]
        self.report(x, vector, parts)
        if self.log:
            with open(self.log, "a") as f:
                f.write(json.dumps({"cost": robust_cost(vector), "values": [float(v) for v in x],
                                    "failed": self.failed}) + "\n")
        if self.failed:
            print("          failed: " + " ".join(self.failed), flush=True)
        if self.survey_failures:
            print("          survey: " + " ".join(self.survey_failures), flush=True)
        self.last_valid = valid
        return vector

    def jac(self, x):
        """Forward-difference Jacobian every FULL_JACOBIAN_EVERY accepted steps, Broyden's rank-one
        update of the last one in between (each full one costs a run per parameter)."""
        f = self.fun_cache(x)
        valid = self._valid
        loaded = False
        if self.J is None and self.jacobian_in:
            self.J = load_jacobian(self.jacobian_in, x, self.rows)
            self.jacobian_in = None
            loaded = self.J is not None  # it stands for the full Jacobian at x: no update
        if loaded:
            pass
        elif self.J is None or self.jac_calls % self.jacobian_every == 0:
            self.J = self.full_jacobian(x, f, valid)
        else:
            dx, df = x - self.x_last, f - self.f_last
            if dx @ dx > 1e-10:
                # Rows that failed at either point keep their old derivatives.
                rows = valid & self.valid_last
                update = np.outer(df - self.J @ dx, dx) / (dx @ dx)
                self.J = self.J + update * rows[:, None]
        self.jac_calls += 1
        self.x_last, self.f_last, self.valid_last = np.array(x, dtype=float), f, valid
        if self.jacobian_out:  # the latest one, so that another round can start where this stops
            save_jacobian(self.jacobian_out, x, f, self.J, valid, self.rows)
        # least_squares scales the Jacobian and the residuals it is given in place for its robust
        # loss: it gets copies, so that the Broyden updates and the cache keep the true ones.
        return self.J.copy()

    def full_jacobian(self, x, f0, valid0):
        steps = STEP * np.maximum(np.abs(x), 0.1)
        xs = []
        for i in range(len(x)):
            xi = np.array(x, dtype=float)
            if xi[i] + steps[i] > self.FITTED[i][2]:
                steps[i] = -steps[i]
            xi[i] = round(xi[i] + steps[i], 6)
            steps[i] = xi[i] - x[i]
            xs.append(xi)
        # A residual that fails on one side of a step (an SCF that does not converge or falls into
        # a charge-separated state) gets no derivative from that step.
        cols = [np.where(valid0 & v, (c - f0) / s, 0.0)
                for (c, _, v), s in zip(self.evaluate(xs), steps)]
        return np.column_stack(cols)

    def fun_cache(self, x):
        key = tuple(np.round(x, 6))
        if getattr(self, "_key", None) != key:
            self._key, self._f = key, self.fun(x)
            self._valid = self.last_valid
        return self._f.copy()

    def report(self, x, vector, parts):
        rms = {k: float(np.sqrt(np.mean(np.square(v)))) if v else 0.0 for k, v in parts.items()}
        print("eval %3d  sum of squares %12.4f  rms: " % (self.count, 0.5 * float(vector @ vector)) +
              "  ".join("%s %.4f" % kv for kv in rms.items()), flush=True)


def apply_weights(weights):
    """Replaces this file's weights by those of a dict {"W_DIPOLE": 6.0, "W_CLASS_REACTION":
    {"C-C bonds": 0.4}, ...} (a dict value updates a dict weight)."""
    for name, value in weights.items():
        if not name.startswith("W_") or name not in globals():
            raise SystemExit("unknown weight %s" % name)
        globals()[name] = dict(globals()[name], **value) if isinstance(value, dict) else value


def row_weight(group, label):
    """The weight the residual of a row carries (1 for the groups with mixed or fixed weights)."""
    if group == "class reaction":
        return W_CLASS_REACTION[label.split(":")[0]]
    if group == "dimer":
        return W_DIMER if label.endswith("x1.00") else W_DIMER_CURVE
    return {"dipole": W_DIPOLE, "displacement": W_DISPLACEMENT, "reaction": W_REACTION,
            "vertical": W_VERTICAL, "proton": W_PROTON, "spin": W_SPIN, "gap": W_GAP,
            "species dipole": W_SPECIES_DIPOLE}.get(group, 1.0)


def save_jacobian(path, x, f, J, valid, rows):
    """Stores a forward-difference Jacobian with the weight of each row, so that a fit with other
    weights (--weights) can start from it (--jacobian-in) instead of computing its own."""
    weights = np.array([row_weight(g, label) for g, label in rows])
    np.savez_compressed(path, x=x, f=f, J=J, valid=valid, weights=weights,
                        groups=np.array([g for g, _ in rows]),
                        labels=np.array([label for _, label in rows]))


def load_jacobian(path, x, rows):
    """The Jacobian of a file from save_jacobian, its rows scaled to the present weights; None
    when it was computed at another point or for other residuals."""
    stored = np.load(path)
    same_rows = [(str(g), str(label)) for g, label in zip(stored["groups"], stored["labels"])] == rows
    if not same_rows or not np.allclose(stored["x"], x, atol=1e-6):
        print("the Jacobian of %s belongs to another point or other residuals: not used" % path,
              flush=True)
        return None
    weights = np.array([row_weight(g, label) for g, label in rows])
    return stored["J"] * (weights / stored["weights"])[:, None]


def robust_cost(vector):
    """The cost least_squares minimises with the soft_l1 loss."""
    return float(np.sum(np.sqrt(1.0 + vector * vector) - 1.0))


def charge_term_start(problem, x):
    """The best point of the grid GAM1_SHIFTS x GAM2_SCALES around x."""
    index = {params.key_name(k): i for i, (k, _, _) in enumerate(params.FITTED)}
    first = [i for n, i in index.items() if "_gam1" in n]
    hardness = [i for n, i in index.items() if "_gam2" in n]
    lo = np.array([b[1] for b in params.FITTED])
    hi = np.array([b[2] for b in params.FITTED])
    grid, xs = [], []
    for c in GAM1_SHIFTS:
        for f in GAM2_SCALES:
            xi = np.array(x, dtype=float)
            xi[first] += c
            xi[hardness] *= f
            grid.append((c, f))
            xs.append(np.round(np.clip(xi, lo, hi), 6))
    costs = [robust_cost(v) for v, _, _ in problem.evaluate(xs)]
    for (c, f), cost in zip(grid, costs):
        print("first-order shell term %+.2f, hardnesses x %.2f: cost %.1f" % (c, f, cost), flush=True)
    best = int(np.argmin(costs))
    return xs[best], grid[best]


def start_values():
    """The start of the fit: the first fit's values (history/start.json) where this fit varies
    them too, and the rule-based values of params.start() for the values freed since."""
    stored = json.load(open(os.path.join(params.HISTORY, "start.json")))
    first = dict(zip(stored["names"], stored["values"]))
    p = params.start()
    x0 = [min(max(first.get(params.key_name(key), params.get(p, key)), lo), hi)
          for key, lo, hi in params.FITTED]
    return np.array(x0, dtype=float)


def argument_parser():
    parser = argparse.ArgumentParser(
        description="Fits the bundled parameter set to the reference data; writes into --out "
                    "(default rerun/ here) and over the bundled files only with --bundle.")
    parser.add_argument("--vorn", default=os.path.join(TOP, "build", "vorn"))
    parser.add_argument("--evaluate", nargs="?", const=params.RESULT)
    parser.add_argument("--start", help="start from the values of this result file")
    parser.add_argument("--stages", default="1", help="the stages to run (2: without the survey)")
    params.add_place_options(parser, "directory of the result and its parameter files (default: "
                             "rerun/ here)", "write the result here (result.json, or "
                             "result_elements.json with --elements) and the parameter files into "
                             "examples/, over the bundled set")
    parser.add_argument("--rounds", type=int, help="rounds of each stage (default: the stage's)")
    parser.add_argument("--nfev", type=int, help="residual evaluations per round (default: the stage's)")
    parser.add_argument("--jacobian-every", type=int, default=FULL_JACOBIAN_EVERY,
                        help="accepted steps between forward-difference Jacobians (default %d)"
                        % FULL_JACOBIAN_EVERY)
    parser.add_argument("--weights", help="a JSON file of weights that replace this file's "
                        "(names as W_DIPOLE; W_CLASS_REACTION a dict by class)")
    parser.add_argument("--jacobian-out", help="stores each forward-difference Jacobian in this file (.npz)")
    parser.add_argument("--jacobian-in", help="the first round starts from this stored Jacobian")
    parser.add_argument("--log", help="appends every evaluated parameter vector and its cost to this file")
    parser.add_argument("--elements", action="store_true",
                        help="fit the elements F, Si, P, S, Cl, Br with the H to O values held "
                             "(element_fit.py; --evaluate then reads result_elements.json)")
    parser.add_argument("--held", default=params.RESULT,
                        help="with --elements: the H to O values held (default result.json)")
    return parser


def main():
    parser = argument_parser()
    args = parser.parse_args()
    params.refuse_out_with_bundle(parser, args)
    args.out = HERE if args.bundle else args.out or params.RERUN
    if args.weights:
        with open(args.weights) as f:
            apply_weights(json.load(f))
    if args.elements:
        import element_fit
        if args.evaluate == params.RESULT:
            args.evaluate = params.ELEMENTS_RESULT
        return element_fit.main(args)
    t0 = time.time()
    lo = np.array([b[1] for b in params.FITTED])
    hi = np.array([b[2] for b in params.FITTED])
    names = [params.key_name(k) for k, _, _ in params.FITTED]
    x = start_values()
    if args.start or args.evaluate:
        # A stored result sets the values it names; values freed since keep their start.
        with open(args.start or args.evaluate) as f:
            x = np.clip(np.array(params.values_by_name(json.load(f))), lo, hi)
    result = {"names": names, "stages": []}
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vornfit-") as work:
        if args.evaluate:
            Problem(os.path.abspath(args.vorn), work).fun(x)
            return
        stages = [int(s) for s in args.stages.split(",")]
        if not args.start and stages[0] == 1:
            problem = Problem(os.path.abspath(args.vorn), os.path.join(work, "grid"), False)
            x, (c, f) = charge_term_start(problem, x)
            result["charge_term_start"] = {"gam1": c, "gam2_scale": f}
        for stage in stages:
            with_survey, rounds, nfev = STAGES[stage]
            rounds, nfev = args.rounds or rounds, args.nfev or nfev
            problem = Problem(os.path.abspath(args.vorn), os.path.join(work, "stage%d" % stage),
                              with_survey, args.log)
            for k in range(rounds):
                print("stage %d, round %d: %d residual evaluations%s" % (
                    stage, k + 1, nfev, " with the survey" if with_survey else " without the survey"),
                    flush=True)
                problem.J, problem.jac_calls = None, 0
                problem.jacobian_every = args.jacobian_every
                problem.jacobian_in = args.jacobian_in if k == 0 else None
                problem.jacobian_out = args.jacobian_out
                fit = least_squares(problem.fun_cache, x, jac=problem.jac, bounds=(lo, hi), loss=LOSS,
                                    x_scale=np.maximum(np.abs(x), 0.1), max_nfev=nfev, verbose=2)
                x = np.round(fit.x, 6)
                result["stages"].append({"stage": stage, "round": k + 1, "cost": float(fit.cost),
                                         "evaluations": int(fit.nfev), "status": fit.message,
                                         "values": [float(v) for v in x]})
            vector, parts, _ = problem.evaluate([x])[0]
            problem.report(x, vector, parts)
    result["values"] = [float(v) for v in x]
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "result.json"), "w") as f:
        json.dump(result, f, indent=1)
        f.write("\n")
    params.write_bundled(params.EXAMPLES if args.bundle else args.out,
                         os.path.join(args.out, "result.json"))
    print("fit took %.1f minutes" % ((time.time() - t0) / 60))


if __name__ == "__main__":
    # Run as the module `fit` that element_fit.py imports: run as a script, this file is another
    # module (__main__) with its own copy of the weights, and --weights would set that copy while
    # the element fit reads the module's.
    import fit
    sys.exit(fit.main())
