#!/usr/bin/env bash
# Runs each named fuzz target of the build directory for the given seconds, one after the other.
# Seeds: the files of tests/fixtures that the reader takes (fuzz/seeds.sh); the corpus grows in
# fuzz/corpus/<target>, crashes and their inputs land in fuzz/findings/<target>.
# usage: fuzz/run.sh BUILD_DIR SECONDS TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "$1") seconds=$2
shift 2
for t in "$@"; do
  corpus=$root/fuzz/corpus/$t findings=$root/fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  bash fuzz/seeds.sh "$t" "$corpus"
  echo "== fuzz_$t for ${seconds}s"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus"
done
