"""Running vorn on a molecule: working directories with reference data, runs in parallel, results.

Used by fit.py and validate.py. Each run is a separate vorn process in its own directory with
OPENBLAS_NUM_THREADS=1 and VORN_WORKERS=1, so that many runs share the machine's cores.
"""
import concurrent.futures
import json
import multiprocessing
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "reference")
DEBYE_PER_AU = 2.541746473  # psi4's conversion, to turn its dipoles back into atomic units
HARTREE_KCAL = 627.5094740631
ENV = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", VORN_WORKERS="1")
WORKERS = len(os.sched_getaffinity(0)) or 1


def reference(name):
    """The reference record of a molecule of the training or validation set, or of an ion."""
    folder = os.path.join(REFERENCE, "ions") if name.endswith(("+", "-")) else REFERENCE
    return json.load(open(os.path.join(folder, name + ".json")))


def coord_text(symbols, xyz):
    lines = ["$coord"] + ["%22.10f%22.10f%22.10f      %s" % (x, y, z, s.lower())
                         for s, (x, y, z) in zip(symbols, xyz)] + ["$end"]
    return "\n".join(lines) + "\n"


def prepare(directory, ref, point, with_reference=True):
    """Writes coord, .UHF and (with_reference) TZ/control and TZ/gradient for one geometry."""
    os.makedirs(directory, exist_ok=True)
    symbols, xyz = ref["symbols"], point["xyz"]
    with open(os.path.join(directory, "coord"), "w") as f:
        f.write(coord_text(symbols, xyz))
    for name, value in ((".UHF", ref["multiplicity"] - 1), (".CHRG", ref.get("charge", 0))):
        path = os.path.join(directory, name)
        if value:
            with open(path, "w") as f:
                f.write("%d\n" % value)
        elif os.path.exists(path):
            os.remove(path)
    if not with_reference:
        return
    os.makedirs(os.path.join(directory, "TZ"), exist_ok=True)
    # The dipole of an ion depends on the origin: ions give the program no reference dipole, so
    # that it writes no dipole pairs for them.
    dip = [d / DEBYE_PER_AU if not ref.get("charge", 0) else 0.0 for d in point["dipole_debye"]]
    with open(os.path.join(directory, "TZ", "control"), "w") as f:
        f.write("$title\nreference %s (%s/%s)\n" % (ref["name"], ref["method"], ref["basis"]))
        # The program wants a reference energy; its energy pair (absolute DFT against the method's
        # valence-only energy) is not a residual of the fit, which uses energy differences.
        f.write("$subenergy  Etot\n  %.10f  0.0  0.0\n" % point["energy"])
        f.write("$dipole from psi4\n  x %.10f  y %.10f  z %.10f  a.u.\n$end\n" % tuple(dip))
    with open(os.path.join(directory, "TZ", "gradient"), "w") as f:
        f.write("$grad\n  cycle =      1    SCF energy = %.10f\n" % point["energy"])
        for s, (x, y, z) in zip(symbols, xyz):
            f.write("%22.10f%22.10f%22.10f      %s\n" % (x, y, z, s.lower()))
        for gx, gy, gz in point["gradient"]:
            f.write("%22.12E%22.12E%22.12E\n" % (gx, gy, gz))
        f.write("$end\n")


def clean(directory, keep_restart=False):
    """Removes what a previous run left, so that every run starts from the same guess (or, with
    keep_restart, from the restart file left there)."""
    left = ("energy", ".data", ".data0", "gradient", "NOT_CONVERGED", "hessian", "vibspec", "g98.out",
            "ramanspec", "vorn.out")
    for name in (() if keep_restart else ("vornrestart",)) + left:
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)


def run(vorn, params, directory, args=(), timeout=600, keep_restart=False):
    """Runs vorn in directory with the parameter files of params; returns its exit status and
    standard output."""
    clean(directory, keep_restart)
    command = [vorn, "-p", os.path.join(params, ".vorn"), "-b", os.path.join(params, ".basisq"),
               "-e", os.path.join(params, ".eeq")] + list(args)
    proc = subprocess.run(command, cwd=directory, env=ENV, capture_output=True, text=True,
                          timeout=timeout)
    with open(os.path.join(directory, "vorn.out"), "w") as f:
        f.write(proc.stdout)
    return proc.returncode, proc.stdout


def energy(directory):
    """Total energy from the file "energy", None when the run did not converge."""
    path = os.path.join(directory, "energy")
    if not os.path.exists(path) or os.path.exists(os.path.join(directory, "NOT_CONVERGED")):
        return None
    return float(open(path).read().split("\n")[1].split()[1])


def data_pairs(directory):
    """Reference/computed pairs of ".data" after its energy line."""
    path = os.path.join(directory, ".data")
    if not os.path.exists(path):
        return None
    pairs = []
    for line in open(path).read().split("\n")[1:]:
        if line.strip():
            pairs.append((float(line[:22]), float(line[22:44])))
    return pairs


def gradient(directory, n):
    """The last gradient of the file "gradient", (n, 3) in Hartree/Bohr."""
    lines = open(os.path.join(directory, "gradient")).read().split("\n")
    end = max(i for i, l in enumerate(lines) if l.startswith("$end"))
    return [[float(v.replace("D", "E")) for v in l.split()] for l in lines[end - n:end]]


def dipole_au(stdout):
    """The dipole vector (atomic units) of the SCF printout."""
    lines = stdout.split("\n")
    found = None
    for i, l in enumerate(lines):  # the last block: a reference block may print one before
        if l.startswith("dipole moment  X"):
            found = [float(v) for v in lines[i + 1].split()[:3]]
    return found


def parallel(function, jobs, workers=WORKERS):
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(function, jobs))


_FUNCTION = None


def _call(job):
    return _FUNCTION(job)


def parallel_processes(function, jobs, workers=WORKERS):
    """parallel() in forked worker processes: for the many short vorn runs of a fit, whose start
    and bookkeeping keep one Python process busy before the cores are. The workers inherit
    function (a bound method too) and everything it reads; only jobs and results are pickled."""
    global _FUNCTION
    _FUNCTION = function
    context = multiprocessing.get_context("fork")
    with concurrent.futures.ProcessPoolExecutor(workers, mp_context=context) as pool:
        return list(pool.map(_call, jobs))


def reset(directory):
    if os.path.exists(directory):
        shutil.rmtree(directory)
    os.makedirs(directory)


def load(path):
    with open(path) as f:
        return json.load(f)
