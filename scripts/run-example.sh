#!/usr/bin/env bash
# Runs vorn on the bundled example molecule in a scratch copy of examples/, with the bundled
# parameter files as its parameter directory.
set -euo pipefail
vorn=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-example.XXXXXX")
cp -r "$top/examples/." "$scratch/"
cd "$scratch"
echo "running vorn in $scratch"
set +e
VORNHOME="$scratch/" "$vorn"
status=$?
set -e
echo "vorn exited with status $status"
exit $status
