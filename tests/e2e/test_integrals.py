"""The integral steps of the set-up as a user meets them: after the charge-adaptive basis a run
prints the projector-basis count, whether it is spin-unrestricted, and the set-up time."""
import os
import unittest

from vorn_run import VornTestCase



class IntegralSetUp(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def set_up_lines(self, r):
        """The lines from the electron counts to the set-up time, in the order they must come."""
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        lines = r.lines
        first = next(i for i, l in enumerate(lines) if l.startswith(" Tel(K) "))
        return lines[first + 1:first + 4]

    def test_water_prints_the_projector_count_and_a_closed_shell(self):
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn()
        acp, uks, time = self.set_up_lines(r)
        # s, p and d projector shells on each of the three atoms: 1 + 3 + 5 functions
        self.assertEqual(acp, " acpsao           27")
        self.assertEqual(uks, " UKS ?   F")
        self.assertTrue(time.startswith("wall time for setup, EEQ and integrals"), time)
        self.assertEqual(sum(l.startswith(" acpsao ") for l in r.lines), 1)

    def test_methane_counts_five_atoms_of_projectors(self):
        self.copy_fixture("molecules/methane.coord", "coord")
        acp, uks, _ = self.set_up_lines(self.run_vorn())
        self.assertEqual(acp, " acpsao           45")
        self.assertEqual(uks, " UKS ?   F")

    def test_odd_electron_count_runs_two_spin_channels(self):
        self.copy_fixture("molecules/water.coord", "coord")
        self.write(".CHRG", "1\n")
        _, uks, _ = self.set_up_lines(self.run_vorn())
        self.assertEqual(uks, " UKS ?   T")


if __name__ == "__main__":
    unittest.main()
