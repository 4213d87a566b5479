#!/usr/bin/python3
"""Published CCSD(T)/CBS interaction energies of non-covalent dimers, as reference dimers of the
third fit, from the database modules Debian's psi4 ships (/usr/share/psi4/databases):

- S66x8 (Rezac, Riley and Hobza, J. Chem. Theory Comput. 7, 2427 (2011)): 66 dimers, each at
  eight points of a dissociation curve (0.9 to 2.0 times the equilibrium distance, monomers
  rigid), hydrogen-bonded (1-23), dispersion-bound (24-46) and mixed (47-66);
- S22 (Jurecka, Sponer, Cerny and Hobza, 2006; the revised CCSD(T)/CBS values of Marshall, Burns
  and Sherrill, J. Chem. Phys. 135, 194102 (2011), psi4's default): 22 dimers at their minima.

Each set becomes one file reference/benchmarks/<set>.json in the layout of reference/dimers/
(symbols, monomer atom counts, points with the factor, Cartesian coordinates in Bohr and the
interaction energy in Hartree), written once by this script; the fit and validate.py read the
files. Usage: /usr/bin/python3 benchmarks.py [DATABASE_DIRECTORY]
"""
import json
import os
import sys
import types

import vornrun

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "reference", "benchmarks")
BOHR = 0.52917721067  # Angstrom (CODATA 2014, psi4's value)
KCAL = vornrun.HARTREE_KCAL
# The points of each S66x8 curve that enter (the two nearest the minimum on either side are left
# out: they add little beside 1.0 and 1.1).
S66_FACTORS = ("0.9", "1.0", "1.1", "1.25", "1.5", "2.0")


def load(directory, name):
    """The variables of one psi4 database module, its molecules kept as their input text."""
    class Text(str):  # a molecule as its input text; the fragments the module derives are unused
        def extract_fragments(self, *args):
            return None
    fake = types.ModuleType("qcdb")
    fake.Molecule = Text
    sys.modules["qcdb"] = fake
    scope = {}
    with open(os.path.join(directory, name + ".py")) as f:
        exec(compile(f.read(), name, "exec"), scope)
    return scope


def parse(text):
    """Symbols, coordinates (Bohr) and the atom count of monomer A of a two-fragment molecule."""
    symbols, xyz, na = [], [], None
    for line in text.split("\n"):
        words = line.split()
        if words == ["--"]:
            na = len(symbols)
        elif len(words) == 4 and words[0].isalpha():
            symbols.append(words[0].capitalize())
            xyz.append([round(float(v) / BOHR, 10) for v in words[1:]])
    assert "units angstrom" in text.lower() and na is not None
    return symbols, xyz, na


KINDS = {"HB": "hydrogen-bonded", "DD": "dispersion-bound", "MX": "mixed"}


def s66x8(directory):
    db = load(directory, "S66by8")
    groups = {"hydrogen-bonded": range(1, 24), "dispersion-bound": range(24, 47),
              "mixed": range(47, 67)}
    out = {}
    for n in range(1, 67):
        tag = " ".join(db["TAGL"]["S66by8-%d-1.0" % n].split())
        record = None
        for factor in S66_FACTORS:
            symbols, xyz, na = parse(db["GEOS"]["S66by8-%d-%s-dimer" % (n, factor)])
            if record is None:
                record = {"symbols": symbols, "monomer_atoms": [na, len(symbols) - na],
                          "tag": tag, "points": [],
                          "kind": next(k for k, members in groups.items() if n in members)}
            assert symbols == record["symbols"]
            value = db["BIND"]["S66by8-%d-%s" % (n, factor)] / KCAL
            record["points"].append({"factor": float(factor), "xyz": xyz,
                                     "interaction_cp": value, "interaction_nocp": value})
        out["S66-%d" % n] = record
    return out


def s22(directory):
    db = load(directory, "S22")
    out = {}
    for n in range(1, 23):
        tag = " ".join(db["TAGL"]["S22-%d" % n].split())
        symbols, xyz, na = parse(db["GEOS"]["S22-%d-dimer" % n])
        value = db["BIND_S22B"]["S22-%d" % n] / KCAL
        out["S22-%d" % n] = {"symbols": symbols, "monomer_atoms": [na, len(symbols) - na],
                             "tag": tag, "kind": KINDS[tag.split("-")[0]],
                             "points": [{"factor": 1.0, "xyz": xyz, "interaction_cp": value,
                                         "interaction_nocp": value}]}
    return out


SOURCES = {
    "S66x8": (s66x8, "CCSD(T)/CBS, Rezac, Riley and Hobza, J. Chem. Theory Comput. 7, 2427 (2011)"),
    "S22": (s22, "CCSD(T)/CBS of the S22 geometries (Jurecka et al. 2006), revised values of "
                 "Marshall, Burns and Sherrill, J. Chem. Phys. 135, 194102 (2011)"),
}


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/psi4/databases"
    os.makedirs(OUT, exist_ok=True)
    for name, (reader, source) in SOURCES.items():
        data = {"reference": source, "from": "psi4's database module", "dimers": reader(directory)}
        with open(os.path.join(OUT, name + ".json"), "w") as f:
            json.dump(data, f, indent=0)
            f.write("\n")
        print(name, len(data["dimers"]), "dimers")


if __name__ == "__main__":
    main()
