"""Input that is read as the user meant it: coord files in Angstrom and a molecule's coord file as
structure writers put it out (with "$periodic 0")."""
import os
import unittest

from vorn_run import FIXTURES, VornTestCase


def water_atoms():
    """The atoms of the water fixture: (symbol, x, y, z in Angstrom)."""
    with open(os.path.join(FIXTURES, "molecules", "water.xyz")) as f:
        lines = f.read().splitlines()
    return [(l.split()[0], *l.split()[1:4]) for l in lines[2:2 + int(lines[0])]]


class CoordUnits(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def energy_file(self, *options):
        r = self.run_vorn(*options)
        self.assertEqual(r.status, 0, r.stdout[-2000:] + r.stderr)
        with open(os.path.join(self.work, "energy")) as f:
            text = f.read()
        for name in ("energy", "vornrestart", ".data"):
            os.remove(os.path.join(self.work, name))
        return text

    def test_a_coord_file_in_angstrom_gives_the_energy_of_the_same_xyz_file(self):
        self.copy_fixture("molecules/water.xyz", "water.xyz")
        xyz = self.energy_file("-c", "water.xyz")
        # The same numbers after "$coord angs", followed by the "$periodic 0" of a molecule.
        atoms = "".join("%s %s %s %s\n" % (x, y, z, s.lower()) for s, x, y, z in water_atoms())
        self.write("coord", "$coord angs\n" + atoms + "$periodic 0\n$end\n")
        self.assertEqual(self.energy_file(), xyz)
        # Read as Bohr the molecule would be a third of its size, with another energy.
        self.write("coord", "$coord\n" + atoms + "$end\n")
        self.assertNotEqual(self.energy_file(), xyz)


if __name__ == "__main__":
    unittest.main()
