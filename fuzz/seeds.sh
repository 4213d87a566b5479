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
  restart)
    # Restart files as the SCF writes them (gfortran's sequential records, framed by 4-byte lengths),
    # each behind the byte that picks the run reading it: water's 6 basis functions in one and in
    # two spin channels, and 3 functions with every record split into 16-byte subrecords.
    /usr/bin/python3 - "$dir" <<'PY'
import struct, sys
def record(data, limit):
    out, done, first = b"", 0, True
    while True:
        part = data[done:done + limit]
        more = done + len(part) < len(data)
        out += struct.pack("<i", -len(part) if more else len(part)) + part
        out += struct.pack("<i", len(part) if first else -len(part))
        done, first = done + len(part), False
        if not more:
            return out
for ndim, nspin, limit in [(6, 1, 2**31 - 9), (6, 2, 2**31 - 9), (3, 1, 16)]:
    npk = ndim * (ndim + 1) // 2
    p = struct.pack("<%dd" % (npk * nspin), *[0.1 * k for k in range(npk * nspin)])
    c = struct.pack("<%dd" % (ndim * ndim * nspin), *[(-1) ** k / (k + 1) for k in range(ndim * ndim * nspin)])
    with open("%s/seed-%d-%d-%d" % (sys.argv[1], ndim, nspin, limit), "wb") as f:
        f.write(bytes([(ndim - 1) | (nspin - 1) << 3]) + record(p, limit) + record(c, limit))
PY
    ;;
esac
