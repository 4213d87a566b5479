#!/usr/bin/env bash
# Copies the fixture files a fuzz target reads into its corpus directory.
# usage: fuzz/seeds.sh TARGET CORPUS_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
t=$1 dir=$2
fx=tests/fixtures
seed() { for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/seed-$(basename "$f")"; done; return 0; }
case $t in
  scanner) head -n 40 $fx/TZ/control > "$dir/seed-lines"; seed $fx/molecules/water.coord ;;
  coord) seed $fx/molecules/*.coord $fx/molecules/*.xyz ;;
  params) seed $fx/params/.vorn ;;
  basis) seed $fx/params/.basisq ;;
  eeq) seed $fx/params/.eeq ;;
  control) printf -- '-tel\n300\n\n@@\n0\n@@\n2\n' > "$dir/seed-uhf"; printf -- '-fit\n\n@@\n-1\n@@\n1\n@@\n$energy\n 1 -5.0 12.0\n$end\n' > "$dir/seed-fit" ;;
  reference)
    { cat $fx/TZ/control; printf '\n@@\n'; cat $fx/TZ/gradient; printf '\n@@\n'; cat $fx/TZ/hessian; printf '\n@@\n'; cat $fx/TZ/dipgrad; } > "$dir/seed-tz" ;;
esac
