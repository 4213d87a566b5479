#!/usr/bin/python3
"""The bundled parameter files from the stored values, and the rerun of the steps that made them.

With no step named it writes .vorn, .basisq and .eeq from the stored values (result.json for H,
C, N, O, result_elements.json for F, Si, P, S, Cl, Br) into --out and says whether they are the
bundled files of examples/ byte for byte (exit status 1 if not). With --bundle it writes them over
the bundled files instead.

Named steps run in the order below, whatever order they are given in ("all" runs every one).
Each step reads its inputs from --out where an earlier step made them there, else the stored
ones (this directory, history/); everything it makes goes into --out, so the stored files stay
as they are. The steps are those that made the bundled set from the last stored sets before it,
the third fit and the element fit with every coordination-number slope at zero
(history/result_flat.json, history/result_elements_flat.json); history/MANIFEST.md tells how
those and every other stored result were made. The figures of a rerun can differ from the stored
ones in the last digits, and more where reference data were stored since.

Usage: /usr/bin/python3 rerun.py [--out DIR] [--bundle] [--vorn PATH] [--list] [STEP ...]
  --out    the directory of everything the rerun makes (default: rerun/ here);
  --bundle the step "bundle" writes the bundled files of examples/;
  --list   prints the steps with their commands, running nothing.
"""
import argparse
import filecmp
import os
import subprocess
import sys

import numpy as np

import params

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
H_TO_O_WEIGHTS = os.path.join(HERE, "weights_third_step2.json")
ELEMENT_WEIGHTS = os.path.join(HERE, "weights_elements_step.json")
# The bundled H to O step holds the globals that the element values share (the s- and p-shell
# factors of the core Hamiltonian, the repulsion's 1/R terms of both rows) where the elements were
# fitted, the dipole-quadrupole kernel at zero and the slopes of the shell hardness at zero.
H_TO_O_HOLD = ("glob18=0,glob1=1.813611,glob2=2.067966,glob4=0.936166,glob9=1.122699,"
               "H_g2cn=0,C_g2cn=0,N_g2cn=0,O_g2cn=0")
PARAMETER_FILES = (".vorn", ".basisq", ".eeq")


class Step:
    """One step: a script and its arguments (a function of the rerun's Files, so that each step
    names the files as they stand when it runs), the files it needs and the one it makes in --out."""

    def __init__(self, name, what, script, arguments, needs=(), makes=None, time=""):
        self.name, self.what, self.script, self.arguments = name, what, script, arguments
        self.needs, self.makes, self.time = needs, makes, time


def bromine_held(jacobian):
    """--hold of the second element step: every Br value where the first step left it (the
    point of the step's Jacobian); free, they over-fill the s shell of one Br in Br2+."""
    stored = np.load(jacobian)
    names = [params.key_name(k) for k, _, _ in params.ELEMENT_FITTED]
    return ",".join("%s=%.6f" % (n, v) for n, v in zip(names, stored["x"]) if n.startswith("Br_"))


def steps(vorn, bundle):
    def fit_jacobian(start, weights, jacobian, scratch, elements=False, held=None):
        return lambda f: (["--vorn", vorn] + (["--elements", "--held", f(held)] if elements else [])
                          + ["--start", f(start), "--rounds", "1", "--nfev", "1", "--weights", weights,
                             "--jacobian-out", f.out(jacobian), "--out", f.out(scratch)])

    def element_step(jacobian, t, result, hold=False):
        return lambda f: ([f(jacobian), "--elements", "--held", f("result.json"), "--vorn", vorn,
                           "--weights", ELEMENT_WEIGHTS, "--radius", "2", "--t", t, "--out",
                           f.out(result)] + (["--hold", bromine_held(f(jacobian))] if hold else []))

    def validation(*what):
        return lambda f: ["--vorn", vorn, "--params", f.parameters()] + [
            f.out(w) if w.endswith(".json") else w for w in what]

    return [
        Step("cn-jacobian", "forward-difference Jacobian of the H to O values at the third fit with "
             "every coordination-number slope at zero", "fit.py",
             fit_jacobian("result_flat.json", H_TO_O_WEIGHTS, "jacobian_cn.npz", "scratch/cn-jacobian"),
             needs=("result_flat.json",), makes="jacobian_cn.npz",
             time="84 evaluations, about 50 minutes on 4 cores"),
        Step("step", "the long step of the H to O values from it, water's bend a row of the linear "
             "model; the best of t = 0.4, 0.6, 0.8 (0.8)", "step.py",
             lambda f: [f("jacobian_cn.npz"), "--vorn", vorn, "--weights", H_TO_O_WEIGHTS, "--radius",
                        "2", "--t", "0.4,0.6,0.8", "--hold", H_TO_O_HOLD, "--water-bend", "100,0.08",
                        "--out", f.out("result.json")],
             needs=("jacobian_cn.npz",), makes="result.json",
             time="three evaluations and the bend row, a few minutes"),
        Step("elements-jacobian-1", "forward-difference Jacobian of the element values at the "
             "element fit with its level slopes at zero, the H to O values of the step held",
             "fit.py", fit_jacobian("result_elements_flat.json", ELEMENT_WEIGHTS,
                                    "jacobian_elements_step1.npz", "scratch/elements-jacobian-1",
                                    elements=True, held="result.json"),
             needs=("result_elements_flat.json", "result.json"), makes="jacobian_elements_step1.npz",
             time="8 to 13 minutes on 4 cores"),
        Step("elements-step-1", "the first long step of the element values; the best of t = 0.3, "
             "0.6, 1.0 (0.3)", "step.py",
             element_step("jacobian_elements_step1.npz", "0.3,0.6,1.0", "result_elements_step1.json"),
             needs=("jacobian_elements_step1.npz", "result.json"), makes="result_elements_step1.json",
             time="three evaluations, a minute or two"),
        Step("elements-jacobian-2", "forward-difference Jacobian of the element values at the "
             "first step", "fit.py",
             fit_jacobian("result_elements_step1.json", ELEMENT_WEIGHTS, "jacobian_elements.npz",
                          "scratch/elements-jacobian-2", elements=True, held="result.json"),
             needs=("result_elements_step1.json", "result.json"), makes="jacobian_elements.npz",
             time="8 to 13 minutes on 4 cores"),
        Step("elements-step-2", "the second long step of the element values, Br held where the "
             "first step left it; the best of t = 0.6, 0.75, 0.9 (0.75)", "step.py",
             element_step("jacobian_elements.npz", "0.6,0.75,0.9", "result_elements.json", hold=True),
             needs=("jacobian_elements.npz", "result.json"), makes="result_elements.json",
             time="three evaluations, a minute or two"),
        Step("bundle", "the three parameter files from the H to O and the element values",
             "params.py",
             lambda f: ["--result", f("result.json"), "--elements-result", f("result_elements.json")]
             + (["--bundle"] if bundle else ["--out", f.out("")]),
             needs=("result.json", "result_elements.json"), time="a second"),
        Step("validate", "the validation of the set against the H to O reference data",
             "validate.py", validation("--out", "validation.json"), makes="validation.json",
             time="about five minutes on 8 cores"),
        Step("validate-classes", "the classes (reactions, dimers, gaps) at the reference geometries",
             "validate.py", validation("--classes", "validation_classes.json"),
             makes="validation_classes.json"),
        Step("validate-elements", "the elements F to Br against their reference data and PM7",
             "validate.py", validation("--elements", "validation_elements.json"),
             makes="validation_elements.json"),
    ]


class Files:
    """Names the files of a rerun: f(name) is the file made in out, else the stored one;
    f.out(name) is where a step makes it."""

    def __init__(self, out, bundle):
        self.directory, self.bundle = out, bundle

    def out(self, name):
        return os.path.join(self.directory, name)

    def __call__(self, name):
        made = self.out(name)
        if os.path.exists(made):
            return made
        for folder in (HERE, params.HISTORY):
            if os.path.exists(os.path.join(folder, name)):
                return os.path.join(folder, name)
        return made  # made by a step of this rerun that has not run yet

    def parameters(self):
        """The parameter directory of the validations: the rerun's files, else the bundled ones."""
        if self.bundle or not all(os.path.exists(self.out(n)) for n in PARAMETER_FILES):
            return params.EXAMPLES
        return self.directory


def command(step, files):
    return [sys.executable, os.path.join(HERE, step.script)] + step.arguments(files)


def shown(step, files):
    """The command as a reader types it here: the script and the paths relative to this directory."""
    return " ".join(os.path.relpath(a, HERE) if os.path.isabs(a) else a
                    for a in command(step, files)[1:])


def compare_with_bundled(directory):
    """The names of the parameter files in directory that differ from the bundled ones."""
    return [n for n in PARAMETER_FILES
            if not filecmp.cmp(os.path.join(directory, n), os.path.join(params.EXAMPLES, n),
                               shallow=False)]


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Writes the parameter files from the stored values and reruns the steps "
                    "that made them; nothing bundled is written without --bundle.")
    parser.add_argument("steps", nargs="*", help="steps to run (see --list), or all; none: bundle")
    parser.add_argument("--out", default=params.RERUN, help="the directory of all a rerun makes")
    parser.add_argument("--bundle", action="store_true",
                        help="the step bundle writes the bundled files of examples/")
    parser.add_argument("--vorn", default=os.path.join(TOP, "build", "vorn"))
    parser.add_argument("--list", action="store_true", help="print the steps, run nothing")
    args = parser.parse_args(argv)
    out = os.path.abspath(args.out)
    files = Files(out, args.bundle)
    every = steps(os.path.abspath(args.vorn), args.bundle)
    names = [s.name for s in every]
    wanted = names if "all" in args.steps else args.steps or ["bundle"]
    unknown = [w for w in wanted if w not in names]
    if unknown:
        parser.error("no step %s; the steps: %s" % (", ".join(unknown), ", ".join(names)))
    if args.list:
        for k, s in enumerate(every, 1):
            print("%2d %-20s %s%s" % (k, s.name, s.what, " (%s)" % s.time if s.time else ""))
            print("   " + shown(s, files))
        return 0
    os.makedirs(out, exist_ok=True)
    from_stored = True  # whether the parameter files are written from the stored values
    for s in every:
        if s.name not in wanted:
            continue
        if s.name == "bundle":
            from_stored = all(not os.path.exists(files.out(n))
                              for n in ("result.json", "result_elements.json"))
        missing = [n for n in s.needs if not os.path.exists(files(n))]
        if missing:
            makers = [t.name for t in every if t.makes in missing]
            print("step %s needs %s, which step %s makes" % (s.name, " and ".join(missing),
                                                             " and ".join(makers)))
            return 1
        print("== %s: %s" % (s.name, s.what), flush=True)
        print("   " + shown(s, files), flush=True)
        status = subprocess.run(command(s, files), cwd=HERE).returncode
        if status != 0:
            print("step %s ended with status %d" % (s.name, status))
            return status
        if s.name == "bundle" and not args.bundle:
            differ = compare_with_bundled(out)
            if not differ:
                print("the files in %s are the bundled files of examples/ byte for byte" % out)
            else:
                print("the files in %s differ from the bundled ones: %s" % (out, " ".join(differ)))
                if from_stored:
                    return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
