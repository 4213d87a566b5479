"""Prints the primitive rocksalt cell that ASE builds for edge a (first argument): three lines
with the lattice vectors, then one line per atom with its atomic number and position, in the
units of a."""
import sys

from ase.build import bulk

atoms = bulk("NaCl", "rocksalt", a=float(sys.argv[1]))
for v in atoms.cell:
    print(*(repr(float(c)) for c in v))
for z, p in zip(atoms.numbers, atoms.positions):
    print(z, *(repr(float(c)) for c in p))
