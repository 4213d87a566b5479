#!/usr/bin/env bash
# Installs Debian's clang and its sanitizer and libFuzzer runtimes for `make fuzz`, only when
# missing. `make check` does not need them. Idempotent; runs as root (no sudo) and never prompts.
set -euo pipefail

packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
