"""Whole-run benchmark of the numerical derivatives: SCF count and wall time of the gradient
(alkanes of 5 to 30 atoms) and of the Hessian (3 to 12 atoms), benzene in the standard orientation
against the same molecule rotated (symmetry saves SCFs in both), and
MOPAC's analytic PM7 gradient (1SCF GRADIENTS) and force-constant run (FORCE LET) on the same
geometries, with the ratios and the growth per atom count. The gradient's SCFs are counted from its
progress lines; the Hessian prints none, so its count follows from the displacement scheme.
Then the work per displaced SCF: the gradient of a compact peptide (the alpha-helical H-(Ala)10-OH
of 103 atoms, bench/peptide_helix.py) on one worker, three runs interleaved with MOPAC's analytic
gradient, as the minimum and median of the CPU time (user + system), the CPU time per SCF and the
peak memory; with VORN_COMPARE=<another vorn binary> that binary's runs are interleaved too, with
the ratio of the two per-SCF times.

    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/bench_derivatives.py build-bench/vorn

Parameters: the bundled demonstration set in examples/ (H, C, N, O)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from ase.build import molecule
from ase.units import Bohr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peptide_helix  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VORN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bench", "vorn"))
ENV = dict(os.environ, OPENBLAS_NUM_THREADS="1", VORN_WORKERS="1")


def alkane(n):
    """Zig-zag n-alkane C_nH_2n+2 (Angstrom)."""
    pos, sym = [], []
    for i in range(n):
        x, z = 1.27 * i, 0.43 * (i % 2)
        pos.append((x, 0.0, z))
        sym.append("C")
        s = -1 if i % 2 else 1
        pos += [(x, 0.89, z + s * 0.63), (x, -0.89, z + s * 0.63)]
        sym += ["H", "H"]
    last = n - 1
    pos += [(-1.03, 0.0, -0.36), (1.27 * last + 1.03, 0.0, 0.43 * (last % 2) + (0.36 if last % 2 else -0.36))]
    sym += ["H", "H"]
    return sym, np.array(pos)


def run_vorn(sym, pos, *options):
    t, out, _ = run_vorn_files(sym, pos, (), *options)
    return t, out


def run_vorn_files(sym, pos, files, *options, workers=1):
    """One vorn run with VORN_WORKERS = workers: its time, its output and the named result files."""
    d = tempfile.mkdtemp(prefix="vorn-bench-")
    try:
        for f in (".vorn", ".basisq", ".eeq"):
            shutil.copy(os.path.join(ROOT, "examples", f), d)
        with open(os.path.join(d, "coord"), "w") as f:
            f.write("$coord\n")
            for s, r in zip(sym, pos / Bohr):
                f.write("%20.12f%20.12f%20.12f  %s\n" % (r[0], r[1], r[2], s.lower()))
            f.write("$end\n")
        env = dict(ENV, HOME=d, VORNHOME=d + "/", VORN_WORKERS=str(workers))
        t = time.perf_counter()
        proc = subprocess.run([VORN, *options], cwd=d, env=env, capture_output=True, text=True)
        t = time.perf_counter() - t
        if proc.returncode != 0:
            print("  (vorn %s exited with %d: %s)" % (" ".join(options), proc.returncode,
                                                     (proc.stdout + proc.stderr).strip().splitlines()[-1:]))
            t = float("nan")
        contents = {}
        for name in files:
            path = os.path.join(d, name)
            contents[name] = open(path, "rb").read() if os.path.exists(path) else None
        return t, proc.stdout, contents
    finally:
        shutil.rmtree(d, ignore_errors=True)


def run_mopac(sym, pos, keywords):
    if shutil.which("mopac") is None:
        return float("nan")
    d = tempfile.mkdtemp(prefix="mopac-bench-")
    try:
        with open(os.path.join(d, "m.mop"), "w") as f:
            f.write(keywords + "\n\n\n")
            for s, r in zip(sym, pos):
                f.write("%s %.6f 1 %.6f 1 %.6f 1\n" % (s, r[0], r[1], r[2]))
        t = time.perf_counter()
        subprocess.run(["mopac", "m.mop"], cwd=d, env=ENV, capture_output=True)
        t = time.perf_counter() - t
        out = os.path.join(d, "m.out")
        if not os.path.exists(out) or "JOB ENDED NORMALLY" not in open(out, errors="replace").read():
            return float("nan")  # a failed job has no time worth comparing
        return t
    finally:
        shutil.rmtree(d, ignore_errors=True)


def gradient_scfs(out):
    """Displaced SCFs of the gradient: two per progress line of a computed direction."""
    return 2 * sum("degen. by symmetry" in l for l in out.splitlines())


def hessian_scfs(n, on_z_axis_pair=False):
    """Displaced SCFs of the Hessian without Raman: two geometries per coordinate, each with one
    dipole SCF and a symmetry-free gradient (six SCFs per atom beyond the first, two for a pair on
    the z axis)."""
    gradient = 2 if on_z_axis_pair else 6 * (n - 1)
    return 2 * 3 * n * (1 + gradient)


def cpu_run(cmd, cwd, env):
    """One run under /usr/bin/time: its CPU time (user + system, s), peak memory (MB) and output."""
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", "cpu.txt", *cmd], cwd=cwd, env=env,
                          capture_output=True, text=True)
    u, sy, kb = open(os.path.join(cwd, "cpu.txt")).read().split()[-3:]
    return float(u) + float(sy), int(kb) / 1000, proc


def displaced_scf_cost(rounds=3):
    """CPU time of the peptide gradient on one worker, per run and per displaced SCF."""
    atoms = peptide_helix.helix(10)
    sym = [a for a, _ in atoms]
    pos = np.array([r for _, r in atoms])
    binaries = [("vorn", VORN)]
    if os.environ.get("VORN_COMPARE"):
        binaries.append(("compared", os.path.abspath(os.environ["VORN_COMPARE"])))
    times = {name: [] for name, _ in binaries}
    peaks = {name: 0.0 for name, _ in binaries}
    scfs = {}
    mopac = []
    for _ in range(rounds):
        for name, binary in binaries:
            d = tempfile.mkdtemp(prefix="vorn-bench-")
            try:
                for f in (".vorn", ".basisq", ".eeq"):
                    shutil.copy(os.path.join(ROOT, "examples", f), d)
                peptide_helix.write(atoms, os.path.join(d, "coord"))
                env = dict(ENV, HOME=d, VORNHOME=d + "/", VORN_WORKERS="1")
                t, mb, proc = cpu_run([binary, "-grad"], d, env)
                if proc.returncode == 0:
                    times[name].append(t)
                    peaks[name] = max(peaks[name], mb)
                    scfs[name] = gradient_scfs(proc.stdout)
            finally:
                shutil.rmtree(d, ignore_errors=True)
        if shutil.which("mopac"):
            d = tempfile.mkdtemp(prefix="mopac-bench-")
            try:
                peptide_helix.write(atoms, os.path.join(d, "m.mop"), "PM7 1SCF GRADIENTS THREADS=1")
                t, _, _ = cpu_run(["mopac", "m.mop"], d, ENV)
                if "JOB ENDED NORMALLY" in open(os.path.join(d, "m.out"), errors="replace").read():
                    mopac.append(t)
            finally:
                shutil.rmtree(d, ignore_errors=True)
    mm = lambda t: (min(t), float(np.median(t))) if t else (float("nan"), float("nan"))
    m0, m1 = mm(mopac)
    print("gradient of H-(Ala)10-OH (%d atoms), one worker, %d runs: binary, SCFs, CPU s min/median, CPU ms per SCF "
          "(median), peak MB; MOPAC 1SCF GRADIENTS CPU s min/median %.3f/%.3f" % (len(sym), rounds, m0, m1))
    per_scf = {}
    for name, _ in binaries:
        t0, t1 = mm(times[name])
        n = scfs.get(name, 0)
        per_scf[name] = t1 / n if n else float("nan")
        print("%-9s %6d %8.2f/%8.2f %9.1f %8.0f" % (name, n, t0, t1, 1000 * per_scf[name], peaks[name]))
    if len(binaries) > 1:
        print("per displaced SCF, compared/vorn: %.2f" % (per_scf["compared"] / per_scf["vorn"]))


def growth(rows):
    """Exponent b of time ~ atoms^b between the second and the last row."""
    (n0, t0), (n1, t1) = rows[1], rows[-1]
    return np.log(t1 / t0) / np.log(n1 / n0)


def main():
    print("load average (1, 5, 15 min) at start: %.2f %.2f %.2f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))
    print("numerical gradient (-grad): atoms, SCFs, vorn s, MOPAC 1SCF GRADIENTS s, ratio")
    rows = []
    for n in (1, 2, 4, 6, 9):
        sym, pos = alkane(n)
        tv, out = run_vorn(sym, pos, "-grad")
        tm = run_mopac(sym, pos, "PM7 1SCF GRADIENTS THREADS=1")
        rows.append((len(sym), tv))
        print("%4d %6d %9.3f %9.3f %8.1f" % (len(sym), gradient_scfs(out), tv, tm, tv / tm))
    print("growth exponent of the gradient time: %.2f" % growth(rows))

    print("numerical Hessian (-hess): atoms, SCFs, vorn s, MOPAC FORCE LET s, ratio")
    rows = []
    for name in ("H2O", "NH3", "CH4", "C2H4", "C2H6", "C3H8", "C6H6"):
        m = molecule(name)
        tv, _ = run_vorn(m.get_chemical_symbols(), m.positions, "-hess")
        tm = run_mopac(m.get_chemical_symbols(), m.positions, "PM7 FORCE LET THREADS=1")
        rows.append((len(m), tv))
        print("%4d %6d %9.3f %9.3f %8.1f" % (len(m), hessian_scfs(len(m)), tv, tm, tv / tm))
    print("growth exponent of the Hessian time: %.2f" % growth(rows))

    m = molecule("C6H6")  # ASE's benzene lies in the xy plane with a two-fold axis along x
    sym = m.get_chemical_symbols()
    ts, outs = run_vorn(sym, m.positions, "-grad")
    q, _ = np.linalg.qr(np.random.default_rng(1).normal(size=(3, 3)))
    rotated = m.positions @ q.T
    tr, outr = run_vorn(sym, rotated, "-grad")
    kw = "PM7 1SCF GRADIENTS THREADS=1"
    ms, mr = run_mopac(sym, m.positions, kw), run_mopac(sym, rotated, kw)
    print("benzene gradient: standard %d SCFs %.3f s, rotated %d SCFs %.3f s, SCF ratio %.2f, time ratio %.2f"
          % (gradient_scfs(outs), ts, gradient_scfs(outr), tr, gradient_scfs(outr) / max(1, gradient_scfs(outs)),
             tr / ts))
    print("benzene MOPAC 1SCF GRADIENTS: standard %.3f s, rotated %.3f s; vorn/MOPAC %.1f and %.1f"
          % (ms, mr, ts / ms, tr / mr))
    # Worker processes: the 29-atom alkane gradient and the benzene Hessian with one worker and with
    # one per core, the same files byte for byte.
    cores = os.cpu_count() or 1
    print("worker processes (VORN_WORKERS): run, SCFs, 1 worker s, %d workers s, speed-up, SCFs/s of one worker, "
          "same files" % cores)
    sym, pos = alkane(9)
    benzene = molecule("C6H6")
    for label, (s, p, option, files, scfs) in {
            "C9H20 gradient": (sym, pos, "-grad", ("gradient",), None),
            "benzene Hessian": (benzene.get_chemical_symbols(), benzene.positions, "-hess", ("vibspec", "g98.out"),
                                hessian_scfs(12))}.items():
        t1, out1, f1 = run_vorn_files(s, p, files, option, workers=1)
        tn, _, fn = run_vorn_files(s, p, files, option, workers=cores)
        n = scfs if scfs is not None else gradient_scfs(out1)
        print("%-16s %6d %9.3f %9.3f %8.1f %9.0f %6s" % (label, n, t1, tn, t1 / tn, n / t1, f1 == fn))
    displaced_scf_cost()
    print("load average (1, 5, 15 min) at end: %.2f %.2f %.2f" % os.getloadavg())

if __name__ == "__main__":
    main()
