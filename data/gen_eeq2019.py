#!/usr/bin/env python3
"""Writes the four EEQ-2019 charge-model parameter tables eeq2019_chi.dat, eeq2019_eta.dat,
eeq2019_kcn.dat and eeq2019_rad.dat (elements H to Rn, 86 values each). Run from this directory:
    python3 gen_eeq2019.py

Stated rows are kept exact. Every other element gets a straight line, fitted by least squares on
the stated rows (the shared lanthanide row counted once, at Ce), of a published atomic property:
  chi  against the Pauling electronegativity of the dispersion model (d4_pauling_en.dat),
  eta  against the atomic hardness com::gam (com_gam.dat),
  rad  against the single-bond covalent radius of 2009 in Angstrom (d4_covrad_2009.dat),
  kcn  against the Pauling electronegativity (the stated rows show kcn rising with it: negative
       for the alkali metals and iron, largest for fluorine).
Each derived value is clamped into the stated extremes of its table and rounded to eight decimals.
The hardness is then raised where needed so that the molecular diagonal element
eta + sqrt(2/pi)/rad is at least the smallest one of the stated rows.
"""
import math

from table_io import read_values, write_table

N = 86
LANTHANIDES = range(58, 72)
SQRT_2_OVER_PI = 0.7978845608028654

# Stated rows: Z -> (chi, eta, kcn, rad), decimals as stated.
STATED = {
    1: ("1.23695041", "-0.35015861", "0.0491611", "0.55159092"),
    2: ("1.26590957", "1.04121227", "0.10937243", "0.66205886"),
    3: ("0.54341808", "0.09281243", "-0.12349591", "0.90529132"),
    6: ("1.40028282", "0.19408787", "0.06005196", "1.88862966"),
    7: ("1.55819364", "0.05317918", "0.09279548", "1.3225029"),
    8: ("1.5686644", "0.03151644", "0.11689703", "1.23166285"),
    9: ("1.57540015", "0.32275132", "0.15704746", "1.77503721"),
    10: ("1.15056627", "1.30996037", "0.07987901", "1.11955204"),
    26: ("1.04025281", "-0.15270393", "-0.04163215", "1.02766713"),
    53: ("1.4034", "0.09547417", "0.08967527", "3.80138135"),
    55: ("0.34125098", "0.64913257", "-0.02129476", "1.75505957"),
    86: ("1.27465977", "0.10500484", "0.05849285", "2.82773085"),
}
LANTHANIDE_ROW = ("0.56999999", "0.11", "-0.11", "1.63999999")

NAMES = ("chi", "eta", "kcn", "rad")
DESCRIPTION = {
    "chi": ("electronegativity", "Hartree"),
    "eta": ("chemical hardness", "Hartree"),
    "kcn": ("coefficient of the coordination-number term", "Hartree"),
    "rad": ("charge-width radius", "Bohr"),
}
PROPERTY = {
    "chi": "the Pauling electronegativity (d4_pauling_en.dat)",
    "eta": "the atomic hardness com::gam (com_gam.dat)",
    "kcn": "the Pauling electronegativity (d4_pauling_en.dat)",
    "rad": "the single-bond covalent radius in Angstrom (d4_covrad_2009.dat)",
}


def stated_row(z):
    if z in LANTHANIDES:
        return LANTHANIDE_ROW
    return STATED.get(z)


def line_fit(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    slope = sxy / sxx
    return slope, my - slope * mx


def main():
    pen = read_values("d4_pauling_en.dat")[:N]
    gam = read_values("com_gam.dat")[:N]
    covrad = read_values("d4_covrad_2009.dat")[:N]
    predictor = {"chi": pen, "eta": gam, "kcn": pen, "rad": covrad}
    fit_rows = sorted(STATED) + [58]  # the lanthanide row once
    tables, fits, extremes = {}, {}, {}
    for k, name in enumerate(NAMES):
        xs = [predictor[name][z - 1] for z in fit_rows]
        ys = [float(stated_row(z)[k]) for z in fit_rows]
        slope, intercept = line_fit(xs, ys)
        lo, hi = min(ys), max(ys)
        fits[name], extremes[name] = (slope, intercept), (lo, hi)
        column = []
        for z in range(1, N + 1):
            row = stated_row(z)
            if row is not None:
                column.append(row[k])
            else:
                value = min(hi, max(lo, slope * predictor[name][z - 1] + intercept))
                column.append(f"{value:.8f}")
        tables[name] = column

    # The diagonal element of every derived row stays at or above the smallest stated one.
    floor = min(float(stated_row(z)[1]) + SQRT_2_OVER_PI / float(stated_row(z)[3]) for z in fit_rows)
    raised = []
    for z in range(1, N + 1):
        if stated_row(z) is not None:
            continue
        eta, rad = float(tables["eta"][z - 1]), float(tables["rad"][z - 1])
        if eta + SQRT_2_OVER_PI / rad < floor:
            tables["eta"][z - 1] = f"{math.ceil((floor - SQRT_2_OVER_PI / rad) * 1e8) / 1e8:.8f}"
            raised.append(z)

    stated_list = ", ".join(str(z) for z in sorted(STATED)) + " and 58-71 (one shared row)"
    for k, name in enumerate(NAMES):
        what, unit = DESCRIPTION[name]
        slope, intercept = fits[name]
        lo, hi = extremes[name]
        negatives = sum(1 for v in tables[name] if float(v) < 0)
        header = [
            f"EEQ-2019 charge-model parameter eeq_{name}: {what} of the elements H (1) to Rn (86), {unit}.",
            "Shape (86), indexed by the atomic number; ten values to a line.",
            "",
            f"Stated entries, exact: Z = {stated_list}.",
            f"The stated extremes of the table are {lo:.8f} and {hi:.8f}.",
            "",
            f"Derived entries: {slope:.6f} * x {'+' if intercept >= 0 else '-'} {abs(intercept):.6f}, x {PROPERTY[name]},",
            "a least-squares line through the stated rows (the lanthanide row counted once), clamped",
            "into the stated extremes and rounded to eight decimals.",
        ]
        if name == "eta":
            header += [
                f"Raised afterwards so that eta + sqrt(2/pi)/rad >= {floor:.8f}, the smallest diagonal element",
                "of the stated rows: Z = " + (", ".join(str(z) for z in raised) if raised else "none") + ".",
            ]
        if name in ("eta", "kcn"):
            published = {"eta": 18, "kcn": 57}[name]
            header += [
                f"The published table has {published} negative entries; this one has {negatives}. The count",
                "belongs to values that are not known here and is not forced.",
            ]
        header += ["", "Generated by gen_eeq2019.py; rerun it after changing the rule. The derived values",
                   "are not those of any fitted parameter set."]
        rows = []
        for start in range(0, N, 10):
            end = min(start + 10, N)
            rows.append((tables[name][start:end], f"{start + 1}-{end}"))
        write_table(f"eeq2019_{name}.dat", header, rows)


if __name__ == "__main__":
    main()
