#!/usr/bin/env bash
# Installs the independent programs that the fixture generators and the benchmarks compare against
# (psi4, MOPAC, pymatgen), only those that are missing. Not needed by `make check`: the tests read the
# fixtures these programs produced, which are committed. Idempotent; runs as root, never prompts.
set -euo pipefail

packages=(psi4 mopac python3-pymatgen)

exec bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
