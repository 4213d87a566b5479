#!/usr/bin/python3
"""Writes vdwrad.dat, the packed element-pair radii (Bohr) for elements 1 to 103.

Stated values (kept exactly): every pair of the elements H to Ne, the homonuclear values of
Fe, I, Xe, Au, Rn, Pu, Am, Fm and Lr, and the largest value Fr-Cs. Every other value is derived:

  homonuclear r(Z,Z) = a + b R(Z), R the published van der Waals radius of vdwrad_radii.txt,
      a and b a least-squares line through the stated homonuclear values of the elements that
      have a published radius; Md and No, which have none, are interpolated linearly in Z
      between the stated Fm and Lr values;
  heteronuclear r(Z1,Z2) = s (r(Z1,Z1) + r(Z2,Z2)) / 2, s the least-squares factor of the stated
      heteronuclear pairs (H to Ne);
  every derived value is rounded to four decimals and clamped into the stated range
      [1.7347 (He-He), 5.8571 (Fr-Cs)], so the stated extremes stay the extremes.

Run it from this directory (/usr/bin/python3 vdwrad_gen.py); it rewrites vdwrad.dat.
Only the standard library is used.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
NEL = 103
RMIN, RMAX = 1.7347, 5.8571

# Rows H to Ne, the row element first, partners in order of atomic number.
STATED_ROWS = [
    [2.1823],
    [1.8547, 1.7347],
    [2.9086, 2.5732, 3.4956],
    [2.3550, 2.5095, 2.9802, 3.0982],
    [2.5141, 2.3917, 2.9977, 2.9484, 3.2160],
    [2.4492, 2.2527, 3.1933, 3.0214, 2.9531, 2.9103],
    [2.3667, 2.1328, 2.8784, 2.7660, 2.7776, 2.7063, 2.6225],
    [2.1768, 2.0625, 2.6395, 2.6648, 2.6482, 2.5697, 2.4846, 2.4817],
    [2.0646, 1.9891, 2.5086, 2.6908, 2.6233, 2.4770, 2.3885, 2.3511, 2.2996],
    [1.9892, 1.9251, 2.4190, 2.5473, 2.4994, 2.4091, 2.3176, 2.2571, 2.1946, 2.1374],
]
STATED_HOMO = {26: 3.4421, 53: 3.7380, 54: 3.5889, 79: 3.2564, 86: 3.7216,
               94: 4.4286, 95: 4.2571, 100: 4.2857, 103: 4.1429}
STATED_PAIRS = {(87, 55): 5.8571}


def lin(i, j):
    i, j = max(i, j), min(i, j)
    return i * (i - 1) // 2 + j


def read_radii():
    radii, symbols = {}, {}
    with open(os.path.join(HERE, "vdwrad_radii.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            z, sym, r, _src = line.split()
            symbols[int(z)] = sym
            if r != "-":
                radii[int(z)] = float(r)
    return radii, symbols


def main():
    radii, symbols = read_radii()
    stated = {}
    for i, row in enumerate(STATED_ROWS, start=1):
        for j, v in enumerate(row, start=1):
            stated[(i, j)] = v
    for z, v in STATED_HOMO.items():
        stated[(z, z)] = v
    stated.update(STATED_PAIRS)

    # Line r(Z,Z) = a + b R(Z) through the stated homonuclear values with a published radius.
    pts = [(radii[z], stated[(z, z)]) for z in range(1, NEL + 1) if (z, z) in stated and z in radii]
    n = len(pts)
    mx = sum(x for x, _ in pts) / n
    my = sum(y for _, y in pts) / n
    b = sum((x - mx) * (y - my) for x, y in pts) / sum((x - mx) ** 2 for x, _ in pts)
    a = my - b * mx

    homo = {}
    for z in range(1, NEL + 1):
        if (z, z) in stated:
            homo[z] = stated[(z, z)]
        elif z in radii:
            homo[z] = a + b * radii[z]
    for z in (101, 102):
        t = (z - 100) / 3.0
        homo[z] = stated[(100, 100)] + t * (stated[(103, 103)] - stated[(100, 100)])

    # Factor s of the stated heteronuclear pairs against the mean of their homonuclear values.
    hetero = [(0.5 * (homo[i] + homo[j]), v) for (i, j), v in stated.items() if i != j and i <= 10]
    s = sum(m * v for m, v in hetero) / sum(m * m for m, _ in hetero)

    table = [0.0] * (NEL * (NEL + 1) // 2)
    for i in range(1, NEL + 1):
        for j in range(1, i + 1):
            if (i, j) in stated:
                v = stated[(i, j)]
            else:
                v = homo[i] if i == j else s * 0.5 * (homo[i] + homo[j])
                v = min(RMAX, max(RMIN, round(v, 4)))
            table[lin(i, j) - 1] = v

    with open(os.path.join(HERE, "vdwrad.dat"), "w") as f:
        f.write("# Element-pair radii, Bohr, for the elements H (1) to Lr (103).\n")
        f.write("# Packed lower triangle, 5356 values: pair (i, j) with i >= j at position i(i-1)/2 + j;\n")
        f.write("# one line per row element i, holding the pairs (i, 1) ... (i, i).\n")
        f.write("# Stated (exact): all pairs of H to Ne; the homonuclear values of Fe, I, Xe, Au, Rn, Pu,\n")
        f.write("# Am, Fm, Lr; Fr-Cs 5.8571 (the largest value); He-He 1.7347 is the smallest.\n")
        f.write("# Derived by vdwrad_gen.py from the published radii R of vdwrad_radii.txt (Angstrom):\n")
        f.write(f"#   homonuclear r = {a:.6f} + {b:.6f} R (least squares on {n} stated homonuclear values);\n")
        f.write("#   Md and No interpolated in Z between Fm and Lr;\n")
        f.write(f"#   heteronuclear r = {s:.6f} x (r(i,i) + r(j,j)) / 2 (least squares on the stated pairs);\n")
        f.write(f"#   rounded to 4 decimals and clamped into [{RMIN}, {RMAX}].\n")
        f.write("# Derived values are not those of any fitted parametrisation.\n")
        for i in range(1, NEL + 1):
            row = table[lin(i, 1) - 1:lin(i, i)]
            f.write(f"# {i} {symbols[i]}\n")
            for k in range(0, len(row), 10):
                f.write(" ".join(f"{v:.4f}" for v in row[k:k + 10]) + "\n")


if __name__ == "__main__":
    main()
