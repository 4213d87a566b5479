#!/usr/bin/env bash
# Installs the independent programs that the fixture generators and the benchmarks compare against
# (psi4, MOPAC, pymatgen), only those that are missing. Not needed by `make check`: the tests read the
# fixtures these programs produced, which are committed. Idempotent; runs as root, never prompts.
set -euo pipefail

packages=(psi4 mopac python3-pymatgen)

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
