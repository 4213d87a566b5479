"""Reads a Turbomole gradient file with ASE and prints the energy in Hartree, then per atom the
symbol, the position in Bohr and the gradient dE/dx in Hartree/Bohr (minus the forces)."""
import sys

import ase.io
from ase.units import Bohr, Hartree

atoms = ase.io.read(sys.argv[1], format="turbomole-gradient")
print(repr(atoms.get_potential_energy() / Hartree))
for symbol, position, force in zip(atoms.get_chemical_symbols(), atoms.get_positions(), atoms.get_forces()):
    print(symbol, *(repr(x / Bohr) for x in position), *(repr(-f * Bohr / Hartree) for f in force))
