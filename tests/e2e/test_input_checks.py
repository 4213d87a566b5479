"""Input that is read as the user meant it: coord files in Angstrom, a molecule's coord file as
structure writers put it out (with "$periodic 0"), and start occupations of one spin channel."""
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
        # Read as Bohr the molecule would be a third of its size, squeezed so far that its SCF finds
        # no physical solution (hydrogens of more than two electrons).
        self.write("coord", "$coord\n" + atoms + "$end\n")
        r = self.run_vorn()
        self.assertEqual(r.status, 2, r.stdout[-2000:])
        self.assertIn("unphysical SCF solution", r.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.work, "energy")))


class StartOccupations(VornTestCase):
    def test_one_spin_channel_puts_both_populations_of_a_record_into_the_shell(self):
        # A neutral O atom, whose start density is its final one: records "1 1" (s) and "2 2" (p)
        # hold its six valence electrons, two in s and four in p.
        self.copy_params()
        self.write("coord", "$coord\n 0 0 0 o\n$end\n")
        self.write(".zr3_shell_occ", "1 1\n2 2\n")
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout[-2000:] + r.stderr)
        rows = [l for l in r.lines if l.startswith("##     1 O")]
        self.assertEqual(len(rows), 1, r.stdout)
        self.assertEqual(rows[0].split()[5:8], ["6.0000", "2.000", "4.000"])


if __name__ == "__main__":
    unittest.main()
