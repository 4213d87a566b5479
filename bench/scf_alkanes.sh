#!/usr/bin/env bash
# Whole single-point runs of the vorn binary on all-trans n-alkanes of about 100, 300 and 1000
# atoms, from a cold start (a fresh directory: no restart file), beside MOPAC (Debian's mopac,
# PM7 1SCF) on the same geometry and one LAPACK DSYGVD of the same order, each with one thread.
# Prints per size: wall time, SCF iterations, peak memory and the tally of the arrays the
# calculation holds at once (peak/tally: the peak above that of the bare process), MOPAC's time, the DSYGVD time, and the ratios vorn/MOPAC and
# vorn/(iterations x DSYGVD). A figure only: a missing MOPAC or binary skips that column.
#
#   bash bench/scf_alkanes.sh build-bench [carbons ...]     (default carbons: 33 100 333)
set -uo pipefail
dir=${1:-build-bench}
shift || true
sizes=${*:-33 100 333}
top=$(cd "$(dirname "$0")/.." && pwd)
vorn=$(realpath "$dir/vorn" 2>/dev/null)
timer=$(realpath "$dir/bench/dsygvd_time" 2>/dev/null)
[ -x "$vorn" ] || { echo "no $dir/vorn"; exit 0; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-alkanes.XXXXXX")
trap 'rm -rf "$work"' EXIT
export OPENBLAS_NUM_THREADS=1 VORN_WORKERS=1
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The peak of the bare process (program, libraries, buffers of the linear algebra): the bundled
# water, whose arrays are a few kilobytes. peak/tally compares the peak above it with the tally.
mkdir -p "$work/base" && cp "$top/examples/coord" "$work/base/"
( cd "$work/base" && /usr/bin/time -f "%M" -o kb.txt env VORNHOME="$top/examples/" HOME="$work/base" "$vorn" > /dev/null 2>&1 )
base_kb=$(cat "$work/base/kb.txt" 2>/dev/null || echo 0)
echo "peak of the bare process: $((base_kb / 1000)) MB"
printf "%6s %6s %9s %5s %9s %9s %8s %11s %10s %11s %12s\n" atoms AOs "vorn (s)" iter "peak (MB)" "tally (MB)" "peak/tally" \
  "MOPAC (s)" "DSYGVD (s)" vorn/MOPAC "vorn/(it*gvd)"
for nc in $sizes; do
  d="$work/c$nc"
  mkdir -p "$d"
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
  ( cd "$d" && /usr/bin/time -f "%e %M" -o time.txt env VORNHOME="$top/examples/" HOME="$d" "$vorn" > out 2> err )
  read -r tv kb < "$d/time.txt"
  it=$(awk '/ scf iterations/ {print $1}' "$d/out")
  ndim=$(awk '$1 == "nsao" {print $2}' "$d/out")
  natoms=$(($(wc -l < "$d/coord") - 2))
  # The arrays held at once (8-byte reals), as the program's own tally counts them
  # (src/scf/scf_memory.cpp) for a closed shell of carbon and hydrogen, without its rounding of large
  # arrays to whole 2 MB pages: per n = AO count, n^2 times 10.5 (the overlap, dipole and
  # second-moment integrals, packed overlap) + 0.5 (the main program's density) + 24.5 (the SCF:
  # core Hamiltonian 0.5, AO-pair kernel 1, AO-pair lists 2, densities, Fock matrices and terms 4,
  # S P 1, orbitals 1, two DIIS histories of 7 generations 7, the exchange term's four and the
  # diagonalisation's four n x n matrices 8) + 0.5 (the two packed shell kernels of this basis,
  # about 2/3 shell per AO), and per atom pair 4 (multipole kernels) + 2 (the charge model's matrices) + 3
  # (coordination-number derivatives) + 4 x 7 (pair-resolved reference weights, their two
  # derivatives and the set-up's weights, 7 references of carbon) + 2 (pair damping, C6).
  tally=$(/usr/bin/python3 -c "n, m = $ndim, $natoms; print('%.0f' % (8 * (36.0 * n * n + 39.0 * m * m) / 1e6))")
  tm=nan
  if command -v mopac > /dev/null; then
    t0=$(date +%s.%N)
    ( cd "$d" && mopac alkane.mop > /dev/null 2>&1 )
    t1=$(date +%s.%N)
    grep -q "JOB ENDED NORMALLY" "$d/alkane.out" 2> /dev/null && tm=$(echo "$t1 - $t0" | bc -l)
  fi
  tg=nan
  [ -x "$timer" ] && tg=$("$timer" "$ndim")
  /usr/bin/python3 -c "
tv, kb, it, tally, tm, tg = $tv, $kb, ${it:-0}, $tally, float('$tm'), float('$tg')
print('%6d %6d %9.2f %5d %9.0f %9.0f %8.2f %11.2f %10.3f %11.2f %12.2f' % ($natoms, $ndim, tv, it, kb / 1000, tally,
      (kb - $base_kb) / 1000 / tally, tm, tg, tv / tm, tv / (it * tg)))"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
