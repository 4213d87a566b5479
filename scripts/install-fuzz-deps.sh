#!/usr/bin/env bash
# Installs Debian's clang and its sanitizer and libFuzzer runtimes for `make fuzz`, only when
# missing. `make check` does not need them. Idempotent; runs as root (no sudo) and never prompts.
set -euo pipefail

packages=(clang-14 libclang-rt-14-dev)

exec bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
