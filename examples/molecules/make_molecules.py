#!/usr/bin/python3
"""Writes the bundled molecules of this directory as Turbomole coord files (Bohr) with ASE, from
the experimental geometries of ASE's G2 collection (ase.build.molecule)."""
import os

from ase.build import molecule
from ase.io import write

here = os.path.dirname(os.path.abspath(__file__))
for name, formula in [("ethane", "C2H6"), ("ethylene", "C2H4"), ("acetylene", "C2H2"),
                      ("ammonia", "NH3"), ("formaldehyde", "H2CO")]:
    write(os.path.join(here, f"{name}.coord"), molecule(formula), format="turbomole")
