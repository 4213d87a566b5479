#!/usr/bin/python3
"""A long Gauss-Newton step from a stored Jacobian, with a line search over real evaluations.

The trust region of least_squares grows slowly on this problem: from the third fit's trial it
accepted steps of about one percent of the values, an evaluation (1300 vorn runs) each, while the
linear model of the stored Jacobian predicted, and the runs confirmed, several times the gain for
a step along its solution. This script solves the linear model of `fit.py --jacobian-out` under
the weights given (soft_l1 loss, the bounds of params.FITTED, a penalty of 1/RADIUS per unit of
the scaled step, the scale of fit.py's x_scale), evaluates the points x0 + t (x1 - x0) for the
fractions t given in one parallel pool, prints the raw errors by residual group of each, and
writes the point of lowest cost under those weights as a result file that fit.py --start and
params.py read.

Usage: /usr/bin/python3 step.py JACOBIAN.npz --weights W.json [--radius 2] [--t 0.7,1.0]
                                [--hold NAME=VALUE,...] [--water-bend WEIGHT,TARGET]
                                [--out FILE | --bundle] [--vorn PATH] [--elements] [--held FILE]
  --out       the result file (default: rerun/result.json, rerun/result_elements.json with
              --elements);
  --bundle    writes the result as the bundled set's (result.json, result_elements.json with
              --elements) and the bundled parameter files of examples/ from it; without it
              nothing bundled is written
  --hold      values set to VALUE and kept out of the step
  --water-bend  one more row of the linear model: WEIGHT times the relative deviation of water's
              bending frequency (at vorn's minimum, validate.py's study) from the experimental
              fundamental, less TARGET, with its derivatives by forward differences at the
              Jacobian's point (a vorn minimum and Hessian per value, about 15 s); no residual
              of the fit holds a frequency, and the steps raise the bend
  --elements  a Jacobian of `fit.py --elements --jacobian-out`: the step of the element values
              (params.ELEMENT_FITTED, the H to O values held), evaluated by element_fit.py, and a
              result file as result_elements.json
  --held      with --elements: the H to O result whose values are held (default result.json)
"""
import argparse
import json
import os
import tempfile

import numpy as np
from scipy.optimize import least_squares

import fit
import params
import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
# Relative forward-difference step of the water-bend row: three times the fit's, above the noise
# that the minimum's force threshold leaves in the frequency.
BEND_STEP = 3e-2


def linear_step(stored, rows, radius, held, fitted=params.FITTED, extra=None):
    """The minimum of the linear model under the present weights: the new point x1, with the
    values of held (index -> value) set and the others free (fitted: the values and bounds);
    extra, a pair (values, Jacobian) of more rows, joins the model."""
    weights = np.array([fit.row_weight(g, label) for g, label in rows])
    scale = weights / stored["weights"]
    f, J, x0 = stored["f"] * scale, stored["J"] * scale[:, None], np.array(stored["x"])
    if extra is not None:
        f, J = np.concatenate([f, extra[0]]), np.vstack([J, extra[1]])
    x1 = x0.copy()
    for i, value in held.items():
        f = f + J[:, i] * (value - x0[i])
        x1[i] = value
    free = [i for i in range(len(x0)) if i not in held]
    J, x0 = J[:, free], x0[free]
    lo = np.array([b[1] for b in fitted])[free]
    hi = np.array([b[2] for b in fitted])[free]
    xs = np.maximum(np.abs(x0), 0.1)
    n = len(x0)
    model = least_squares(lambda z: np.concatenate([f + J @ (z * xs), z / radius]), np.zeros(n),
                          jac=lambda z: np.vstack([J * xs[None, :], np.eye(n) / radius]),
                          bounds=((lo - x0) / xs, (hi - x0) / xs), loss=fit.LOSS)
    x1[free] = x0 + model.x * xs
    return x1


def water_bend_row(vorn, x0, weight, target, work):
    """The row of --water-bend at x0 (the H to O values of params.FITTED): (values, Jacobian)."""
    import validate
    names = [params.key_name(k) for k, _, _ in params.FITTED]
    h = [BEND_STEP * max(abs(v), 0.1) for v in x0]
    points = [np.array(x0, dtype=float)]
    for i in range(len(x0)):
        x = points[0].copy()
        x[i] += h[i]
        points.append(x)

    def bend(k):
        directory = os.path.join(work, "bend%03d" % k)
        os.makedirs(directory)
        params.write(params.with_element_values(params.with_values(points[k])), directory)
        study = validate.study("H2O", vorn, directory, directory)
        return study["frequencies"][0] / validate.WATER_FUNDAMENTALS[0] - 1.0

    b = vornrun.parallel(bend, list(range(len(points))))
    grad = np.array([(b[i + 1] - b[0]) / h[i] for i in range(len(x0))])
    print("water's bend %+.1f%% above experiment; largest slopes: %s" % (100 * b[0], ", ".join(
        "%s %+.2f" % (names[i], grad[i]) for i in np.argsort(-np.abs(grad))[:4])), flush=True)
    return np.array([weight * (b[0] - target)]), weight * grad[None, :], b[0], grad


def group_errors(vector, rows, valid):
    """Mean absolute and root mean square raw error (the residual over its weight) by group."""
    out = {}
    for value, (group, label), ok in zip(vector, rows, valid):
        if not ok:
            continue
        key = group
        if group == "class reaction":
            key = label.split(":")[0]
        elif group == "dimer":
            key = "dimer minima" if label.endswith("x1.00") else "dimer curves"
        out.setdefault(key, []).append(value / fit.row_weight(group, label))
    return {k: (float(np.mean(np.abs(v))), float(np.sqrt(np.mean(np.square(v)))))
            for k, v in out.items()}


def argument_parser():
    parser = argparse.ArgumentParser(
        description="A long Gauss-Newton step from a stored Jacobian; writes its result into --out "
                    "(default rerun/) and the bundled set only with --bundle.")
    parser.add_argument("jacobian")
    parser.add_argument("--weights", required=True)
    parser.add_argument("--radius", type=float, default=2.0)
    parser.add_argument("--t", default="0.7,1.0")
    parser.add_argument("--hold", default="", help="values set and kept out of the step, as "
                        "glob16=0,glob17=0")
    params.add_place_options(parser, "the result file (default: rerun/result.json, or "
                             "rerun/result_elements.json with --elements)", "write the result as "
                             "the bundled set's (result.json or result_elements.json here) and the "
                             "bundled parameter files of examples/ from it")
    parser.add_argument("--vorn", default=os.path.join(fit.TOP, "build", "vorn"))
    parser.add_argument("--elements", action="store_true", help="a step of the element values")
    parser.add_argument("--held", default=params.RESULT,
                        help="with --elements: the H to O values held (default result.json)")
    parser.add_argument("--water-bend", help="WEIGHT,TARGET: water's bend as one more row")
    return parser


def main():
    parser = argument_parser()
    args = parser.parse_args()
    params.refuse_out_with_bundle(parser, args)
    stored_name = "result_elements.json" if args.elements else "result.json"
    out = os.path.join(HERE, stored_name) if args.bundle else (
        args.out or os.path.join(params.RERUN, stored_name))
    if args.elements and args.water_bend:
        parser.error("--water-bend is a row of the H to O step")
    fitted = params.ELEMENT_FITTED if args.elements else params.FITTED
    with open(args.weights) as f:
        weights = json.load(f)
    fit.apply_weights(weights)
    stored = np.load(args.jacobian)
    rows = [(str(g), str(label)) for g, label in zip(stored["groups"], stored["labels"])]
    x0 = stored["x"]
    names = [params.key_name(k) for k, _, _ in fitted]
    held = {names.index(n): float(v) for n, v in (h.split("=") for h in args.hold.split(",") if h)}
    extra = None
    if args.water_bend:
        weight, target = (float(v) for v in args.water_bend.split(","))
        with tempfile.TemporaryDirectory(prefix="vornbend-") as work:
            *extra, b0, grad = water_bend_row(os.path.abspath(args.vorn), x0, weight, target, work)
    x1 = linear_step(stored, rows, args.radius, held, fitted, extra)
    if args.water_bend:
        print("the linear model's bend at t = 1: %+.1f%%" % (100 * (b0 + grad @ (x1 - x0))))
    lo = np.array([b[1] for b in fitted])
    hi = np.array([b[2] for b in fitted])
    ts = [float(t) for t in args.t.split(",")]
    xs = [np.clip(np.round(x0 + t * (x1 - x0), 6), lo, hi) for t in ts]
    for x in xs:
        for i, value in held.items():
            x[i] = value
    with tempfile.TemporaryDirectory(prefix="vornstep-") as work:
        if args.elements:
            import element_fit
            problem = element_fit.ElementProblem(os.path.abspath(args.vorn), work,
                                                 element_fit.held_values(args.held))
        else:
            problem = fit.Problem(os.path.abspath(args.vorn), work)
        results = problem.evaluate(xs)
    costs = []
    for t, (vector, _, valid) in zip(ts, results):
        costs.append(fit.robust_cost(vector))
        print("t %.2f: cost %.2f  " % (t, costs[-1]) + "  ".join(
            "%s %.2f/%.2f" % (k, *v) for k, v in group_errors(vector, problem.rows, valid).items()),
            flush=True)
    best = int(np.argmin(costs))
    result = {"names": names,
              "values": [float(v) for v in xs[best]],
              "step": {"weights": weights, "radius": args.radius, "t": ts[best],
                       "held": {names[i]: v for i, v in held.items()},
                       "water_bend": args.water_bend,
                       "cost": costs[best]}}
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        json.dump(result, f, indent=1)
        f.write("\n")
    print("t %.2f written to %s" % (ts[best], out))
    if args.bundle:
        if args.elements:
            params.write_bundled(params.EXAMPLES, args.held, out)
        else:
            params.write_bundled(params.EXAMPLES, out)
        print("the bundled parameter files of %s written from it" % params.EXAMPLES)


if __name__ == "__main__":
    main()
