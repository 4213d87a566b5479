#!/usr/bin/env bash
# Runs every benchmark binary of a benchmark build; benchmarks print figures and never fail the build.
set -uo pipefail
dir=${1:-build-bench}
for b in "$dir"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || echo "(benchmark $(basename "$b") exited with $?)"
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  bash "$s" "$dir" || echo "(benchmark script $(basename "$s") exited with $?)"
done
exit 0
