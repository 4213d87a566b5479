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
  nlohmann-json3-dev
  python3-mpmath
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
