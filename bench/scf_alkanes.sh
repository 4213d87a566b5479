#!/usr/bin/env bash
# Whole single-point runs of the vorn binary on all-trans n-alkanes of about 100, 300 and 1000
# atoms (and 2000 on request), on a compact peptide (an alpha-helical H-(Ala)20-OH of 203 atoms,
# bench/peptide_helix.py) and on a compact chain with d shells (the coiled thioether
# CH3-(S-CH2-CHCl-CH2)30-SH of 306 atoms, bench/sulfur_chain.py), from a cold start (a fresh
# directory: no restart file), beside MOPAC (Debian's mopac, PM7 1SCF) on the same geometry,
# interleaved (vorn, MOPAC, vorn, MOPAC, ...) three times, and one LAPACK
# DSYGVD of the same order, each with one thread. Prints per molecule the minimum and the median of
# the three runs of the CPU time (user + system) of vorn and of MOPAC and their ratio, the SCF
# iterations, the peak memory of both and the tally of the arrays the calculation holds at once
# (peak/tally: the peak above that of the bare process), the DSYGVD time and vorn/(iterations x
# DSYGVD). A figure only: a missing MOPAC or binary skips that column. With VORN_BENCH_CORE set,
# every run is pinned to that core (taskset), so that vorn and MOPAC see the same load.
#
#   bash bench/scf_alkanes.sh build-bench [case ...]     (default cases: 33 100 333 pep20 scl30; a
#                                                          number is the carbon count of an alkane,
#                                                          pepN the helix of N residues, sclN the
#                                                          thioether chain of N repeats; 667 is the
#                                                          alkane of 2003 atoms)
set -uo pipefail
dir=${1:-build-bench}
shift || true
sizes=${*:-33 100 333 pep20 scl30}
rounds=${VORN_BENCH_ROUNDS:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
vorn=$(realpath "$dir/vorn" 2>/dev/null)
timer=$(realpath "$dir/bench/dsygvd_time" 2>/dev/null)
[ -x "$vorn" ] || { echo "no $dir/vorn"; exit 0; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-alkanes.XXXXXX")
trap 'rm -rf "$work"' EXIT
export OPENBLAS_NUM_THREADS=1 VORN_WORKERS=1
pin=()
[ -n "${VORN_BENCH_CORE:-}" ] && pin=(taskset -c "$VORN_BENCH_CORE")
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The peak of the bare process (program, libraries, buffers of the linear algebra): the bundled
# water, whose arrays are a few kilobytes. peak/tally compares the peak above it with the tally.
mkdir -p "$work/base" && cp "$top/examples/coord" "$work/base/"
( cd "$work/base" && /usr/bin/time -f "%M" -o kb.txt env VORNHOME="$top/examples/" HOME="$work/base" "$vorn" > /dev/null 2>&1 )
base_kb=$(cat "$work/base/kb.txt" 2>/dev/null || echo 0)
echo "peak of the bare process: $((base_kb / 1000)) MB; CPU times (user + system) as min/median of $rounds runs"
printf "%6s %6s %11s %11s %11s %5s %9s %9s %9s %8s %10s %12s\n" atoms AOs "vorn (s)" "MOPAC (s)" vorn/MOPAC iter \
  "peak (MB)" "MOPAC MB" "tally (MB)" "peak/tally" "DSYGVD (s)" "vorn/(it*gvd)"
for nc in $sizes; do
  d="$work/c$nc"
  mkdir -p "$d"
  if [[ $nc == pep* ]]; then
    /usr/bin/python3 "$top/bench/peptide_helix.py" "${nc#pep}" "$d/coord"
    /usr/bin/python3 "$top/bench/peptide_helix.py" "${nc#pep}" "$d/alkane.mop"
  elif [[ $nc == scl* ]]; then
    /usr/bin/python3 "$top/bench/sulfur_chain.py" "${nc#scl}" "$d/coord"
    /usr/bin/python3 "$top/bench/sulfur_chain.py" "${nc#scl}" "$d/alkane.mop"
  else
  # Zigzag all-trans CnH(2n+2): C-C 1.54, C-H 1.09 Angstrom, tetrahedral angles, the chain in the xy
  # plane along x (the geometry of bench_scf), as coord (Bohr) and as a MOPAC input (Angstrom).
  /usr/bin/python3 - "$nc" "$d" <<'PY'
import math, sys
nc, d = int(sys.argv[1]), sys.argv[2]
half = math.acos(-1.0 / 3.0) / 2.0
a, b, ch = 1.54 * math.sin(half), 1.54 * math.cos(half), 1.09
carbon = lambda i: (i * a, b if i % 2 else 0.0)
atoms = [("C", *carbon(i), 0.0) for i in range(nc)]
for i in range(nc):
    c = carbon(i)
    s = 1.0 if i % 2 else -1.0
    for z in (1.0, -1.0):
        atoms.append(("H", c[0], c[1] + s * ch * math.cos(half), z * ch * math.sin(half)))
    for end in (-1, nc):
        if (end == -1 and i != 0) or (end == nc and i != nc - 1):
            continue
        e = carbon(1 if end < 0 else nc - 2)
        g = (2 * c[0] - e[0], e[1])
        l = math.hypot(g[0] - c[0], g[1] - c[1])
        atoms.append(("H", c[0] + ch * (g[0] - c[0]) / l, c[1] + ch * (g[1] - c[1]) / l, 0.0))
with open(f"{d}/coord", "w") as f:
    f.write("$coord\n" + "".join("%20.14f %20.14f %20.14f %s\n" % (x / 0.52917726, y / 0.52917726, z / 0.52917726,
                                                                    s.lower()) for s, x, y, z in atoms) + "$end\n")
with open(f"{d}/alkane.mop", "w") as f:
    f.write("PM7 1SCF THREADS=1\nalkane\n\n" + "".join("%s %.8f 1 %.8f 1 %.8f 1\n" % at for at in atoms))
PY
  fi
  # Interleaved rounds, each from a cold start: "user system peak-kB" of each run.
  : > "$d/vorn.txt"
  : > "$d/mopac.txt"
  for ((r = 1; r <= rounds; r++)); do
    rm -f "$d/vornrestart"
    ( cd "$d" && "${pin[@]}" /usr/bin/time -f "%U %S %M" -o time.txt env VORNHOME="$top/examples/" HOME="$d" "$vorn" > out 2> err )
    cat "$d/time.txt" >> "$d/vorn.txt"
    if command -v mopac > /dev/null; then
      rm -f "$d/alkane.out"
      ( cd "$d" && "${pin[@]}" /usr/bin/time -f "%U %S %M" -o mtime.txt mopac alkane.mop > /dev/null 2>&1 )
      grep -q "JOB ENDED NORMALLY" "$d/alkane.out" 2> /dev/null && cat "$d/mtime.txt" >> "$d/mopac.txt"
    fi
  done
  it=$(awk '/ scf iterations/ {print $1}' "$d/out")
  ndim=$(awk '$1 == "nsao" {print $2}' "$d/out")
  natoms=$(($(wc -l < "$d/coord") - 2))
  # The arrays held at once (8-byte reals), as the program's own tally counts them
  # (src/scf/scf_memory.cpp) for a closed shell of carbon and hydrogen above 256 AOs, without its
  # rounding of large arrays to whole 2 MB pages: per n = AO count, n^2 times 6 (the overlap, the
  # dipole and second-moment integrals as packed triangles, packed overlap) + 0.5 (the main program's
  # density) + 16.25 (the SCF: core Hamiltonian 0.5, AO-pair lists 2, the density, its exchange and
  # one-centre terms, the Fock matrix, the previous one, the DIIS error vector and newest input
  # matrix 3, orbitals 1, the DIIS histories in single precision, 7 residuals and the 6 older input
  # matrices, 3.25, the exchange term's three n x n matrices, which the diagonalisation borrows,
  # with its scaled orbitals and packed kept factor 4.5, S C and its scaled columns where the
  # overlap is dense 2; of S P a closed shell keeps the on-site blocks) + 0.75 (the three packed shell kernels of this basis, about 2/3
  # shell per AO), and per atom pair 2 (four packed multipole kernels) + 2 (the charge model's
  # matrices) + 2 (pair damping, C6), the weights per atom and partner element being of lower order.
  tally=$(/usr/bin/python3 -c "n, m = $ndim, $natoms; print('%.0f' % (8 * (23.5 * n * n + 6.0 * m * m) / 1e6))")
  tg=nan
  [ -x "$timer" ] && tg=$("$timer" "$ndim")
  /usr/bin/python3 - "$d" "$natoms" "$ndim" "${it:-0}" "$tally" "$tg" "$base_kb" <<'PY'
import statistics, sys
d, natoms, ndim, it, tally, tg, base_kb = sys.argv[1], *map(int, sys.argv[2:5]), float(sys.argv[5]), float(sys.argv[6]), int(sys.argv[7])
def runs(name):
    rows = [l.split() for l in open(f"{d}/{name}.txt") if len(l.split()) == 3]
    return [float(u) + float(s) for u, s, _ in rows], [int(k) for *_, k in rows]
tv, kv = runs("vorn")
tm, km = runs("mopac")
def mm(t):
    return (min(t), statistics.median(t)) if t else (float("nan"), float("nan"))
(v0, v1), (m0, m1) = mm(tv), mm(tm)
kb, mkb = max(kv), (max(km) if km else float("nan"))
print("%6d %6d %5.2f/%5.2f %5.2f/%5.2f %5.2f/%5.2f %5d %9.0f %9.0f %9.0f %8.2f %10.3f %12.2f" % (
    natoms, ndim, v0, v1, m0, m1, v0 / m0, v1 / m1, it, kb / 1000, mkb / 1000, tally, (kb - base_kb) / 1000 / tally,
    tg, v1 / (it * tg)))
PY
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
