#!/usr/bin/python3
"""Fits the H, C, N, O parameters of params.FITTED to the reference data of reference/.

The model is the program itself: every residual is a pair that vorn writes into ".data" (dipole
components and square-root-scaled gradient components, with the program's own weights) or an
energy it prints (the file "energy"): energy changes from each molecule's minimum to its displaced
geometries, and the reaction energies of sets.TRAINING_REACTIONS at the reference minima. Only
the training molecules of sets.py enter; the validation molecules stay out.

Optimiser: SciPy's least_squares (trust-region reflective, bounds from params.FITTED), with a
forward-difference Jacobian whose columns run in parallel, one vorn process per core, renewed
every few steps and updated by Broyden's formula in between. The fit starts
from start.json, the result of a trial fit on eleven small training molecules that started from
the rule-based values of params.start() (fit.py --trial DIR --molecules C2H2,C2H6,CH3OH,CH4,CO,
CO2,H2,H2O,HCN,N2,NH3 --max-nfev 20, run with an earlier state of this script: Jacobian step 2e-3,
full Jacobians every 6 steps, plain least squares, a failed run counting 3.0; start.json is kept
as the fit's input); the start matters because the rule-based values are too far off for a stable
SCF on the larger molecules. From start.json the fit is deterministic: rerunning it reproduces
result.json, and `params.py` then the committed files.

Usage: /usr/bin/python3 fit.py [--vorn PATH] [--evaluate] [--trial DIR --molecules A,B,...]
  --evaluate  only evaluates the stored result (or the start) and prints the residual summary;
  --trial     a trial fit on the named training molecules (and the training reactions among
              them) that writes its result and parameter files into DIR.
It runs about 10 minutes on 8 cores shared with other work (the time is printed at the end);
the optimiser stops when its steps no longer move the values (xtol).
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

import params
import sets
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))

# Weights on top of the program's own (which are 0.4 on dipoles in atomic units and 1.65 or 1.0
# on the signed square roots of gradient components): the dipole pairs count three times, and
# kcal/mol of energy differences and of reaction energies become residuals with these factors.
W_DIPOLE = 3.0
W_DISPLACEMENT = 1.0 / 2.0
W_REACTION = 1.0 / 10.0
# Residual of a run that did not converge or failed, per expected value: several times a typical
# residual, so that failing costs more than fitting, but not so much that one failed geometry out
# of a hundred decides a step.
FAILED = 0.5
STEP = 1e-2       # relative forward-difference step of the Jacobian (of max(|x|, 0.1)): larger than
                  # the noise of the numerical gradients near zero, whose signed roots the pairs hold
MAX_NFEV = 20     # residual evaluations of the optimiser
FULL_JACOBIAN_EVERY = 2
# Robust loss: residuals beyond 1 count linearly. A parameter set can let the SCF of a displaced
# geometry fall into a charge-separated state hundreds of kcal/mol too low or high; such a point
# must not outweigh the rest of the data.
LOSS = "soft_l1"
MAX_SCF = 300     # iterations of the main SCF; more means parameters far from a good set
RUN_TIMEOUT = 300  # seconds of one vorn run before it counts as failed


def runaway(directory, pairs):
    """True for a charge-separated SCF solution: an atom with a negative population or a charge
    beyond 2.5 in the printout, or a gradient component beyond 1.5 Hartree/Bohr (whose signed root
    exceeds 2 with the program's weights) from the displaced SCFs."""
    for line in open(os.path.join(directory, "vorn.out")):
        if line.startswith("##"):
            f = line.split()
            z, nel = float(f[4]), float(f[5])
            if nel < 0.0 or abs(z - nel) > 2.5:
                return True
    return any(abs(c) > 2.0 for _, c in pairs)


class Problem:
    def __init__(self, vorn, work):
        self.vorn, self.work = vorn, work
        self.refs = {name: vornrun.reference(name) for name in sets.TRAINING}
        self.jobs = []  # (name, point index, directory)
        for name, ref in self.refs.items():
            for k, point in enumerate(ref["points"]):
                directory = os.path.join(work, "mol", "%s_%d" % (name, k))
                vornrun.prepare(directory, ref, point)
                self.jobs.append((name, k, directory))
        self.count = 0
        self.J, self.jac_calls = None, 0

    def expected_pairs(self, name, k):
        ref = self.refs[name]
        point = ref["points"][k]
        dip = sum(1 for d in point["dipole_debye"] if abs(d / vornrun.DEBYE_PER_AU) > 0.001)
        return dip + (3 * len(ref["symbols"]) if len(ref["symbols"]) != 2 else 0)

    def run_all(self, tasks):
        """tasks: list of (parameter directory, job); returns (energy, pairs) per task."""
        def one(task):
            pdir, (name, k, directory) = task
            run_dir = os.path.join(pdir, "run", os.path.basename(directory))
            if not os.path.exists(run_dir):
                os.makedirs(os.path.dirname(run_dir), exist_ok=True)
                shutil.copytree(directory, run_dir)
            try:
                status, _ = vornrun.run(self.vorn, pdir, run_dir, ["-maxiter", str(MAX_SCF)],
                                        timeout=RUN_TIMEOUT)
            except subprocess.TimeoutExpired:
                return None, None
            e = vornrun.energy(run_dir) if status == 0 else None
            pairs = vornrun.data_pairs(run_dir) if e is not None else None
            if e is not None and runaway(run_dir, pairs):
                return None, None
            return e, pairs
        return vornrun.parallel(one, tasks)

    def residuals_from(self, results):
        """Residual vector and its parts from the results of all jobs of one parameter set."""
        by = {(name, k): r for (name, k, _), r in zip(self.jobs, results)}
        parts = {"dipole": [], "gradient": [], "displacement": [], "reaction": []}
        valid = {k: [] for k in parts}
        for name, ref in self.refs.items():
            for k in range(len(ref["points"])):
                e, pairs = by[(name, k)]
                ndip = self.expected_pairs(name, k) - (
                    3 * len(ref["symbols"]) if len(ref["symbols"]) != 2 else 0)
                nexp = self.expected_pairs(name, k)
                ok = pairs is not None and len(pairs) == nexp
                if not ok:
                    parts["dipole"] += [FAILED] * ndip
                    parts["gradient"] += [FAILED] * (nexp - ndip)
                else:
                    parts["dipole"] += [W_DIPOLE * (c - r) for r, c in pairs[:ndip]]
                    parts["gradient"] += [c - r for r, c in pairs[ndip:]]
                valid["dipole"] += [ok] * ndip
                valid["gradient"] += [ok] * (nexp - ndip)
            e0 = by[(name, 0)][0]
            for k in range(1, len(ref["points"])):
                ek = by[(name, k)][0]
                de_ref = (ref["points"][k]["energy"] - ref["points"][0]["energy"])
                valid["displacement"].append(e0 is not None and ek is not None)
                if e0 is None or ek is None:
                    parts["displacement"].append(FAILED)
                else:
                    parts["displacement"].append(
                        W_DISPLACEMENT * vornrun.HARTREE_KCAL * ((ek - e0) - de_ref))
        for reaction in sets.TRAINING_REACTIONS:
            es = [by[(name, 0)][0] for name in reaction]
            valid["reaction"].append(all(e is not None for e in es))
            if any(e is None for e in es):
                parts["reaction"].append(FAILED)
                continue
            de = sum(c * e for c, e in zip(reaction.values(), es))
            de_ref = sum(c * self.refs[name]["points"][0]["energy"] for name, c in reaction.items())
            parts["reaction"].append(W_REACTION * vornrun.HARTREE_KCAL * (de - de_ref))
        self.failed = sorted("%s_%d" % key for key, (e, _) in by.items() if e is None)
        vector = np.concatenate([np.array(parts[k]) for k in parts])
        self.valid = np.concatenate([np.array(valid[k], dtype=bool) for k in parts])
        return vector, parts, self.valid

    def param_dir(self, x):
        self.count += 1
        pdir = os.path.join(self.work, "p%05d" % self.count)
        os.makedirs(pdir)
        params.write(params.with_values(x), pdir)
        return pdir

    def evaluate(self, xs):
        """Residual vectors of several parameter vectors, all runs in one parallel pool."""
        dirs = [self.param_dir(x) for x in xs]
        tasks = [(d, job) for d in dirs for job in self.jobs]
        results = self.run_all(tasks)
        out = []
        for i, d in enumerate(dirs):
            out.append(self.residuals_from(results[i * len(self.jobs):(i + 1) * len(self.jobs)]))
            shutil.rmtree(d)
        return out

    def fun(self, x):
        vector, parts, valid = self.evaluate([x])[0]
        self.report(x, vector, parts)
        if self.failed:
            print("          failed: " + " ".join(self.failed), flush=True)
        self.last_valid = valid
        return vector

    def jac(self, x):
        """Forward-difference Jacobian every FULL_JACOBIAN_EVERY accepted steps, Broyden's rank-one
        update of the last one in between (each full one costs a run per parameter)."""
        f = self.fun_cache(x)
        valid = self._valid
        if self.J is None or self.jac_calls % FULL_JACOBIAN_EVERY == 0:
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
        return self.J

    def full_jacobian(self, x, f0, valid0):
        steps = STEP * np.maximum(np.abs(x), 0.1)
        xs = []
        for i in range(len(x)):
            xi = np.array(x, dtype=float)
            if xi[i] + steps[i] > params.FITTED[i][2]:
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
        return self._f

    def report(self, x, vector, parts):
        rms = {k: float(np.sqrt(np.mean(np.square(v)))) if v else 0.0 for k, v in parts.items()}
        print("eval %3d  sum of squares %12.4f  rms: " % (self.count, 0.5 * float(vector @ vector)) +
              "  ".join("%s %.4f" % kv for kv in rms.items()), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", default=os.path.join(TOP, "build", "vorn"))
    parser.add_argument("--evaluate", action="store_true")
    parser.add_argument("--start", help="start from the values of this result file")
    parser.add_argument("--trial")
    parser.add_argument("--molecules")
    parser.add_argument("--max-nfev", type=int, default=MAX_NFEV)
    args = parser.parse_args()
    if args.molecules:
        sets.TRAINING = args.molecules.split(",")
        sets.TRAINING_REACTIONS = [r for r in sets.TRAINING_REACTIONS
                                   if all(n in sets.TRAINING for n in r)]
    t0 = time.time()
    lo = np.array([b[1] for b in params.FITTED])
    hi = np.array([b[2] for b in params.FITTED])
    x0 = np.array([params.get(params.start(), k) for k, _, _ in params.FITTED], dtype=float)
    start = args.start or (None if args.trial else os.path.join(HERE, "start.json"))
    if start and os.path.exists(start):
        stored = json.load(open(start))
        if stored["names"] != [params.key_name(k) for k, _, _ in params.FITTED]:
            raise SystemExit(start + " does not match the fitted parameters of params.py")
        x0 = np.clip(np.array(stored["values"]), lo, hi)
    with tempfile.TemporaryDirectory(prefix="vornfit-") as work:
        problem = Problem(os.path.abspath(args.vorn), work)
        if args.evaluate:
            stored = os.path.join(HERE, "result.json")
            x = np.array(json.load(open(stored))["values"]) if os.path.exists(stored) else x0
            problem.fun(x)
            return
        fit = least_squares(problem.fun_cache, x0, jac=problem.jac, bounds=(lo, hi), loss=LOSS,
                            x_scale=np.maximum(np.abs(x0), 0.1), max_nfev=args.max_nfev, verbose=2)
        x = np.round(fit.x, 6)
        vector, parts, _ = problem.evaluate([x])[0]
        problem.report(x, vector, parts)
    result = {"names": [params.key_name(k) for k, _, _ in params.FITTED],
              "values": [float(v) for v in x], "cost": 0.5 * float(vector @ vector),
              "evaluations": int(fit.nfev), "status": fit.message}
    out = args.trial or HERE
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "result.json"), "w") as f:
        json.dump(result, f, indent=1)
        f.write("\n")
    if args.trial:
        params.write_bundled(os.path.join(out, "result.json"), out)
    else:
        params.write_bundled()
    print("fit took %.1f minutes" % ((time.time() - t0) / 60))


if __name__ == "__main__":
    sys.exit(main())
