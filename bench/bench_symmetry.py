"""Point-group step of whole runs: wall time of `-desy` (the finder, the symmetry frame, the
operations and the atom mapping) on zig-zag n-alkanes of about 300, 1000 and 5000 atoms, in the
builder's orientation and turned and moved, beside the targets of 2 s for 1001 atoms and 30 s for
5000 atoms; and the operation count found, which must not depend on the orientation.

    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/bench_symmetry.py build-bench/vorn"""
import os
import sys

import numpy as np

from bench_derivatives import alkane, run_vorn

TARGETS = {1001: 2.0, 5000: 30.0}


def operations(out):
    lines = [l for l in out.splitlines() if l.startswith("# symmetry operations :")]
    return int(lines[0].split()[-1]) if lines else 1


def main():
    print("load average (1, 5, 15 min) at start: %.2f %.2f %.2f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))
    print("-desy of n-alkanes: atoms, orientation, group, operations, vorn s, target s")
    q, _ = np.linalg.qr(np.random.default_rng(4).normal(size=(3, 3)))
    for carbons in (100, 333, 1666):
        sym, pos = alkane(carbons)
        for label, p in (("builder", pos), ("turned", pos @ q.T + np.array([3.0, -2.0, 5.0]))):
            t, out = run_vorn(sym, p, "-desy")
            group = next((l.split(":")[1] for l in out.splitlines() if l.startswith(" PG for symtrans:")), "?")
            target = TARGETS.get(len(sym))
            print("%6d %-8s %-4s %4d %9.2f %9s" % (len(sym), label, group, operations(out), t,
                                                  "%.0f" % target if target else "-"))
    print("load average (1, 5, 15 min) at end: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
