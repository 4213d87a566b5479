#!/usr/bin/env bash
# Installs the independent programs that the fixture generators and the benchmarks compare against
# (psi4, MOPAC, pymatgen), and SciPy for the fit of the bundled parameters (examples/fit/fit.py),
# only those that are missing. Not needed by `make check`: the tests read the
# fixtures these programs produced, which are committed. Idempotent; runs as root, never prompts.
set -euo pipefail

packages=(psi4 mopac python3-pymatgen python3-scipy)

exec bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
