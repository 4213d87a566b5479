#!/usr/bin/env bash
# The point-group benchmark (bench_symmetry.py) on the benchmark build's vorn. A figure only: a
# missing binary skips it.
set -uo pipefail
dir=${1:-build-bench}
[ -x "$dir/vorn" ] || { echo "no $dir/vorn"; exit 0; }
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 "$(dirname "$0")/bench_symmetry.py" "$dir/vorn"
