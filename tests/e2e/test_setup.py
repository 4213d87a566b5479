"""Reading and set-up as a user meets them: the parameter, basis and coordinate files, the messages of
broken input, and the fit mode's early end."""
import os
import re
import shutil
import unittest

from vorn_run import FIT_DIR, FIXTURES, VornTestCase

PARAMS = (".vorn", ".basisq", ".eeq")


class SetupTest(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in PARAMS:
            shutil.copy(os.path.join(FIXTURES, "params", name), self.home)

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
        # 7e-7 Angstrom is 1.3e-6 Bohr: apart in Angstrom, "cold fusion!" if taken as Bohr.
        self.write("pair.xyz", "2\n\nH 0 0 0\nH 0 0 7e-7\n")
        r = self.run_vorn("-c", "pair.xyz")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertIn(" reading ... pair.xyz", r.lines)
        self.write("pair", "$coord\n 0 0 0 h\n 0 0 7e-7 h\n$end\n")
        self.assertIn(" cold fusion!", self.run_vorn("-c", "pair").lines)
        self.molecule("water.xyz", "water.xyz")
        self.assertEqual(self.run_vorn("-c", "water.xyz").status, 0)

    def test_coinciding_atoms_stop_with_cold_fusion(self):
        self.molecule("coinciding.coord")
        r = self.run_vorn()
        self.assertEqual(r.status, 1)
        self.assertEqual(r.lines[-1], " cold fusion!")

    def test_an_element_missing_from_the_parameter_file_warns_and_goes_on(self):
        self.molecule("hf.coord")
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout)
        self.assertInOrder(r.lines, [" reading ... coord", " parameters missing, atom, OZ:            2           9"])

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

    @unittest.skipUnless(FIT_DIR, "the build's fit directory is not known")
    def test_fit_mode_ends_early_when_the_checksum_is_unchanged(self):
        os.makedirs(FIT_DIR, exist_ok=True)
        for name in PARAMS:
            shutil.copy(os.path.join(FIXTURES, "params", name), FIT_DIR)
        self.molecule("water.coord")
        # An energy file of another parameter set: the run prints both checksums and goes on.
        self.write("energy", "$energy\n  1   -5.12345678901234   12.00000000000000  99.9 99.9 99.9\n$end\n")
        r = self.run_vorn("-fit")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertIn(f" reading Vorn parameter file {FIT_DIR}.vorn", r.lines)
        found = [l for l in r.lines if "found energy file. checksum:" in l]
        self.assertEqual(len(found), 1, r.stdout)
        stored, current = (float(v) for v in found[0].split(":")[1].split())
        self.assertEqual(stored, 12.0)
        self.assertNotIn("no parameter change => exit", r.stdout)

        # The same checksum: the run ends before the basis set-up, with status 0 and the total time.
        self.write("energy", f"$energy\n  1   -5.12345678901234 {current:24.14f}  99.9 99.9 99.9\n$end\n")
        self.write(".data0", "left by an earlier run\n")
        r = self.run_vorn("-fit")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertInOrder(r.lines, [" no parameter change => exit", " remove energy to avoid this"])
        self.assertTrue(re.match(r"wall time for total +\d", r.lines[-1]), r.lines[-1])
        # Only a fit-data file that this run wrote is passed on as ".data".
        self.assertTrue(os.path.exists(os.path.join(self.work, ".data0")))
        self.assertFalse(os.path.exists(os.path.join(self.work, ".data")))


if __name__ == "__main__":
    unittest.main()
