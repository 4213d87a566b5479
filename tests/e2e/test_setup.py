"""Reading and set-up as a user meets them: the parameter, basis and coordinate files, the messages of
broken input. The fit mode's early end, whose parameter directory is fixed for users, is tested
in-process (tests/program/test_run.cpp) with a directory of the test's own."""
import os
import unittest

from vorn_run import VornTestCase


class SetupTest(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def molecule(self, name, target="coord"):
        return self.copy_fixture(os.path.join("molecules", name), target)

    def assertInOrder(self, lines, expected):
        """Each expected line occurs, in this order."""
        pos = 0
        for line in expected:
            self.assertIn(line, lines[pos:], f"missing or out of order: {line!r}")
            pos = lines.index(line, pos) + 1

    def test_a_new_user_with_coord_and_the_three_parameter_files(self):
        self.molecule("water.coord")
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout)
        self.assertInOrder(r.lines, [f" reading Vorn parameter file {self.home}/.vorn", " basis read.",
                                     " reading ... coord", f" reading EEQ BC parameter file {self.home}/.eeq"])
        self.assertNotIn("parameters missing", r.stdout)

    def test_an_xyz_file_is_read_in_angstrom(self):
        # 0.74 Angstrom is the bond of H2; the same number in a coord file is Bohr, too close, and the
        # line says that the file's numbers look like Angstrom.
        self.write("pair.xyz", "2\n\nH 0 0 0\nH 0 0 0.74\n")
        r = self.run_vorn("-c", "pair.xyz")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertIn(" reading ... pair.xyz", r.lines)
        self.assertNotIn("too close", r.stdout)
        self.write("pair", "$coord\n 0 0 0 h\n 0 0 0.74 h\n$end\n")
        r = self.run_vorn("-c", "pair")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertIn(" atoms 1 H and 2 H are too close: 0.740000 Bohr (0.391591 Angstrom), below half the sum of "
                      "their covalent radii, 0.789905 Bohr; the file's nearest-neighbour distances are bond lengths "
                      "in Angstrom, and Angstrom coordinates need \"$coord angs\"", r.lines)
        self.write("pair", "$coord angs\n 0 0 0 h\n 0 0 0.74 h\n$end\n")
        self.assertNotIn("too close", self.run_vorn("-c", "pair").stdout)
        self.write("pair", "$coord\n 0 0 0 h\n 0 0 7e-7 h\n$end\n")
        self.assertIn(" cold fusion!", self.run_vorn("-c", "pair").lines)
        # The restart file of the two-atom run does not fit water: start water afresh.
        os.remove(os.path.join(self.work, "vornrestart"))
        self.molecule("water.xyz", "water.xyz")
        self.assertEqual(self.run_vorn("-c", "water.xyz").status, 0)

    def test_atoms_on_top_of_each_other_stop_below_their_too_close_line(self):
        self.write("coord", "$coord\n 0 0 0 o\n 0 1.43 1.11 h\n 0 -1.43 1.11 h\n 0 -1.43 1.113 h\n$end\n")
        r = self.run_vorn()
        self.assertEqual(r.status, 1, r.stdout)
        self.assertEqual(r.lines[-2:], [
            " atoms 3 H and 4 H are too close: 0.003000 Bohr (0.001588 Angstrom), below half the sum of their "
            "covalent radii, 0.789905 Bohr",
            " atoms 3 H and 4 H are 0.003000 Bohr (0.001588 Angstrom) apart, closer than a quarter of the sum of "
            "their covalent radii (0.394953 Bohr): no molecule holds such a pair, and the calculation cannot "
            "describe it"])
        self.assertFalse(os.path.exists(os.path.join(self.work, "energy")))

    def test_coinciding_atoms_stop_with_cold_fusion(self):
        self.molecule("coinciding.coord")
        r = self.run_vorn()
        self.assertEqual(r.status, 1)
        self.assertEqual(r.lines[-1], " cold fusion!")

    def test_an_element_missing_from_the_parameter_file_warns_and_its_zero_kernel_stops_the_scf(self):
        self.molecule("hf.coord")
        r = self.run_vorn()
        self.assertEqual(r.status, 1, r.stdout)
        self.assertInOrder(r.lines, [" reading ... coord", " parameters missing, atom, OZ:            2           9"])
        self.assertIn("F", r.lines[-1])
        self.assertNotIn("SCF iter", r.stdout)

    def test_broken_input_stops_with_a_message_naming_it(self):
        cases = [
            ("missing coordinate file", {}, ("-c", "nothing"), "nothing"),
            ("empty coordinate file", {"coord": ""}, (), "coord"),
            ("line that is not an atom", {"coord": "$coord\n 0 0 0 o\n o h 1 2\n$end\n"}, (), "coord, line 3"),
            ("unknown element", {"coord": "$coord\n 0 0 0 o\n 0 0 1.8 q\n$end\n"}, (), "'q' of atom 2"),
            ("short xyz file", {"w.xyz": "3\n\nO 0 0 0\n"}, ("-c", "w.xyz"), "w.xyz ends after 1 of 3 atoms"),
            ("more charge than electrons", {".CHRG": "20\n"}, (), "negative number of electrons"),
            ("too many unpaired electrons", {".UHF": "6\n"}, (), "cannot place 7 electrons of one spin in 6"),
            ("missing basis file", {}, ("-b", "none.basisq"), "Cannot find basis set file 'none.basisq'"),
            ("broken parameter file", {"p.vorn": "1 2 3\n"}, ("-p", "p.vorn"), "p.vorn, line 1"),
        ]
        for what, files, args, message in cases:
            with self.subTest(what):
                for f in os.listdir(self.work):
                    os.remove(os.path.join(self.work, f))
                self.molecule("water.coord")
                for name, text in files.items():
                    self.write(name, text)
                r = self.run_vorn(*args)
                self.assertEqual(r.status, 1, r.stdout)
                self.assertIn(message, r.stdout)


if __name__ == "__main__":
    unittest.main()
