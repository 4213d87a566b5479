#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vorn needs, only those that are missing.
# Idempotent; runs as root (no sudo) and never prompts.
set -euo pipefail

packages=(
  build-essential cmake ninja-build gfortran
  libopenblas-dev
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libint2-dev libeigen3-dev libboost-dev
  python3 python3-numpy python3-ase python3-openbabel openbabel python3-cclib
  python3-pymatgen
  jmol
  nlohmann-json3-dev
  python3-mpmath
)

exec bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
