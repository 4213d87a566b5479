"""What a run reports: the symmetry probe's size line, and the fragment charges of the main SCF after
a polarizability run."""
import unittest

from vorn_run import VornTestCase

# Two water molecules 3 Angstrom apart: two fragments.
WATER_PAIR = """6
two water molecules
O    0.000   0.000   0.000
H    0.757   0.586   0.000
H   -0.757   0.586   0.000
O    0.300  -0.200   3.000
H    1.057   0.386   3.000
H   -0.457   0.386   3.000
"""


class Reports(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def test_the_symmetry_probe_prints_the_gradient_size_as_a_free_format_line(self):
        # Water: C2v, four operations; 3 / 4 + 1 = 1.
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn("-desy")
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        self.assertIn("  gradsize            1", r.lines)

    def test_fragment_charges_after_the_polarizability_are_those_of_the_main_scf(self):
        self.write("pair.xyz", WATER_PAIR)

        def fragment_line(*options):
            r = self.run_vorn("-c", "pair.xyz", *options)
            self.assertEqual(r.status, 0, r.stdout[-2000:] + r.stderr)
            found = [l for l in r.lines if l.startswith("fragment charges      :")]
            self.assertEqual(len(found), 1, found)
            return found[0]

        # The finite fields of the polarizability move charge between the two molecules (0.0006 in
        # the last field); the line shows the charges without a field.
        self.assertEqual(fragment_line("-raman"), fragment_line())


if __name__ == "__main__":
    unittest.main()
