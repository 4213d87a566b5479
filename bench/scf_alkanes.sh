#!/usr/bin/env bash
# The single-point SCF of bench_scf on linear alkanes of 20, 101 and 299 atoms side by side with
# MOPAC (Debian's mopac, PM7 1SCF, one thread) on the same geometries; prints the wall times and the
# ratio of the two. A figure only: a missing MOPAC or benchmark binary skips the comparison.
set -uo pipefail
dir=${1:-build-bench}
bench="$dir/bench/bench_scf"
[ -x "$bench" ] || { echo "no $bench"; exit 0; }
command -v mopac >/dev/null || { echo "mopac not installed (scripts/install-peers.sh)"; exit 0; }
geo=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-alkanes.XXXXXX")
trap 'rm -rf "$geo"' EXIT
VORN_BENCH_GEOMETRIES="$geo" OPENBLAS_NUM_THREADS=1 "$bench" --benchmark_out="$geo/vorn.json" --benchmark_out_format=json 2>/dev/null | tail -n 5
/usr/bin/python3 - "$geo" <<'PY'
import json, os, subprocess, sys, time
geo = sys.argv[1]
vorn = {int(b["atoms"]): b for b in json.load(open(os.path.join(geo, "vorn.json")))["benchmarks"]}
print(f"{'atoms':>6} {'vorn SCF (s)':>13} {'iter':>5} {'MOPAC PM7 1SCF (s)':>19} {'vorn/MOPAC':>11}")
for natoms in sorted(vorn):
    lines = open(os.path.join(geo, f"alkane_{natoms}.xyz")).read().splitlines()[2:]
    mop = os.path.join(geo, f"alkane_{natoms}.mop")
    with open(mop, "w") as f:
        f.write("PM7 1SCF THREADS=1\nlinear alkane\n\n")
        for l in lines:
            s, x, y, z = l.split()
            f.write(f"{s} {x} 1 {y} 1 {z} 1\n")
    t0 = time.perf_counter()
    subprocess.run(["mopac", mop], cwd=geo, capture_output=True, env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    t = time.perf_counter() - t0
    b = vorn[natoms]
    scf = b["real_time"] / 1000.0  # milliseconds per SCF
    print(f"{natoms:6d} {scf:13.4f} {int(b['scf_iterations']):5d} {t:19.4f} {scf / t:11.2f}")
PY
