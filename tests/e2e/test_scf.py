"""The single-point SCF as a user meets it with the bundled example: the iteration table and the
total energy, the restart file of a second run, the files of a failed SCF, the energy file read
back by a parser of its own, and the reference block with its -tmocc stop."""
import math
import os
import re
import shutil
import unittest

from vorn_run import PARAM_FILES, VornTestCase

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
TABLE_LINE = re.compile(r"^( {0,3}\d{1,4})( {0,17}-?\d*\.\d{8}){4}( {0,3}\d{1,4})(    [TF])$")


def read_energy_file(path):
    """The energy file as its fixed layout says: "$energy", then "  1 " and two F24.14 fields and
    "  99.9 99.9 99.9", then "$end". Returns (energy, checksum)."""
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[0] == "$energy" and lines[2] == "$end" and lines[3:] == [""], lines
    line = lines[1]
    assert line[:4] == "  1 " and line[52:] == "  99.9 99.9 99.9", line
    fields = line[4:28], line[28:52]
    for field in fields:
        assert re.fullmatch(r" *-?\d+\.\d{14}", field), field
    return float(fields[0]), float(fields[1])


class ScfTest(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EXAMPLES, name), self.home)
        shutil.copy(os.path.join(EXAMPLES, "coord"), self.work)

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))

    @staticmethod
    def table(lines):
        start = lines.index("SCF iter         E             dE                dP               gap(eV)")
        rows = []
        for line in lines[start + 1:]:
            if not TABLE_LINE.match(line):
                break
            rows.append(line)
        return rows

    @staticmethod
    def total(lines):
        totals = [l for l in lines if l.startswith("total                    ")]
        return float(totals[0][25:])

    def test_a_converged_scf_prints_its_table_and_total_energy_and_a_second_run_restarts(self):
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout)
        rows = self.table(r.lines)
        self.assertGreater(len(rows), 3)
        # Iteration 1 prints dE equal to E and a gap of zero.
        first = rows[0].split()
        self.assertEqual(first[1], first[2])
        self.assertEqual(first[4], "0.00000000")
        count = [l for l in r.lines if l.endswith(" scf iterations")]
        self.assertEqual(count, [f" {len(rows):11d}  scf iterations"])
        energy = self.total(r.lines)
        self.assertAlmostEqual(float(rows[-1].split()[1]), energy, places=7)
        self.assertIn(" restart written", r.lines)
        e, checksum = read_energy_file(os.path.join(self.work, "energy"))
        self.assertAlmostEqual(e, energy, places=8)
        self.assertGreater(checksum, 0.0)
        with open(os.path.join(self.work, ".data")) as f:
            self.assertEqual(f.read(), " 0.0 0.0\n")
        self.assertFalse(self.exists(".data0"))
        after_scf = r.lines[r.lines.index(" restart written"):]
        dip = after_scf[after_scf.index("dipole moment  X         Y          Z") + 1].split()
        self.assertGreater(float(dip[2]), 0.0)  # from O to the H atoms

        again = self.run_vorn()
        self.assertEqual(again.status, 0, again.stdout)
        self.assertIn(" reading vornrestart", again.lines)
        self.assertLess(len(self.table(again.lines)), len(rows))
        self.assertAlmostEqual(self.total(again.lines), energy, places=6)

    def test_running_out_of_iterations_removes_the_results_and_marks_the_directory(self):
        self.assertEqual(self.run_vorn().status, 0)
        self.assertTrue(self.exists("energy") and self.exists("vornrestart"))
        r = self.run_vorn("-maxiter", "3")
        self.assertEqual(r.status, 2, r.stdout)
        self.assertEqual(len(self.table(r.lines)), 3)
        self.assertIn(" no SCF convergence", r.lines)
        after_scf = r.lines[r.lines.index("SCF iter         E             dE                dP               gap(eV)"):]
        self.assertNotIn("dipole moment  X         Y          Z", after_scf)
        self.assertFalse(self.exists("energy"))
        self.assertFalse(self.exists("vornrestart"))
        self.assertTrue(self.exists("NOT_CONVERGED"))
        self.assertFalse(self.exists("tmpvrn"))

    @staticmethod
    def dipole(lines):
        """The dipole header and the three components of the printout (atomic units)."""
        i = [k for k, l in enumerate(lines) if l.startswith("dipole moment  X")][-1]
        return lines[i], [float(lines[i + 1][16 * k:16 * (k + 1)]) for k in range(3)]

    def test_the_dipole_of_an_ion_is_taken_about_its_centre_of_mass(self):
        """Nitrate in its D3h geometry has no dipole about its centre of mass (the nitrogen), wherever
        the molecule lies; a neutral molecule's dipole is the same about any origin, and its header
        has no note."""
        r_no = 1.25 / 0.52917726
        nitrate = [("n", 0.0, 0.0)] + [("o", r_no * math.cos(a), r_no * math.sin(a))
                                       for a in (0.0, 2 * math.pi / 3, 4 * math.pi / 3)]
        with open(os.path.join(self.work, "coord")) as f:
            water = [l.split() for l in f.read().splitlines()[1:-1]]
        shift = 10.0 / 0.52917726
        for name, atoms, charge in (("nitrate", [(s, x, y, 0.0) for s, x, y in nitrate], "-1"),
                                    ("water", [(a[3], *map(float, a[:3])) for a in water], None)):
            runs = []
            for d in (0.0, shift):
                with self.subTest(molecule=name, shift=d):
                    self.write("coord", "$coord\n" + "".join(f" {x + d:.10f} {y - d:.10f} {z + d:.10f} {s}\n"
                                                               for s, x, y, z in atoms) + "$end\n")
                    for f in ("vornrestart", ".CHRG"):
                        if self.exists(f):
                            os.remove(os.path.join(self.work, f))
                    if charge:
                        self.write(".CHRG", charge + "\n")
                    r = self.run_vorn()
                    self.assertEqual(r.status, 0, r.stdout[-2000:])
                    runs.append((self.dipole(r.lines), self.total(r.lines)))
            (header, mu), energy = runs[0]
            (header_shifted, mu_shifted), energy_shifted = runs[1]
            self.assertAlmostEqual(energy, energy_shifted, delta=1e-7)
            for a, b in zip(mu, mu_shifted):
                self.assertAlmostEqual(a, b, delta=2e-5)
            self.assertEqual(header, header_shifted)
            if charge:
                self.assertTrue(header.endswith("(charged molecule: about the centre of mass)"), header)
                for a in mu:
                    self.assertAlmostEqual(a, 0.0, delta=2e-5)
            else:
                self.assertEqual(header, "dipole moment  X         Y          Z")
                self.assertGreater(max(abs(a) for a in mu), 0.1)

    def test_reference_data_print_the_reference_dipole_and_tmocc_stops_before_the_scf(self):
        shutil.copy(os.path.join(EXAMPLES, "..", "tests", "fixtures", "molecules", "water.coord"),
                    os.path.join(self.work, "coord"))
        self.copy_fixture("TZ")
        r = self.run_vorn("-tmocc")
        self.assertEqual(r.status, 0, r.stdout)
        # The reference block is the last dipole line of the run (the charges print their own).
        i = len(r.lines) - 1 - r.lines[::-1].index("dipole moment  X         Y          Z")
        self.assertEqual(r.lines[i + 1], "        0.000000        0.000000        0.800000"
                                         "  total     (au/Debye)      :     0.8000     2.0334")
        self.assertEqual(r.lines[i + 2], "-" * 21 + " " * 6 + "END" + " " * 10 + "-" * 17)
        self.assertEqual(r.lines[-1], r.lines[i + 2])
        self.assertNotIn("SCF iter", r.stdout)

    def test_reference_data_give_fit_pairs_tagged_with_the_working_directory(self):
        shutil.copy(os.path.join(EXAMPLES, "..", "tests", "fixtures", "molecules", "water.coord"),
                    os.path.join(self.work, "coord"))
        self.copy_fixture("TZ")
        r = self.run_vorn()
        self.assertEqual(r.status, 0, r.stdout)
        # The total line compares with the reference energy, in milli-Hartree per atom.
        total = [l for l in r.lines if l.startswith("total                   :")][0]
        e, eref, per_atom = float(total[25:43]), float(total[43:61]), float(total[61:69])
        self.assertEqual(eref, -76.41234568)
        self.assertAlmostEqual(per_atom, 1000 * abs(e - eref) / 3, places=1)
        self.assertIn(" fit on dipole? T", r.lines)
        with open(os.path.join(self.work, ".data")) as f:
            first = f.readline()
        self.assertAlmostEqual(float(first[:22]), 20 * -76.4123456789, places=9)
        self.assertAlmostEqual(float(first[22:44]), 20 * e, places=5)
        self.assertEqual(first[44:].rstrip("\n"), "  " + os.path.realpath(self.work)[:80])


if __name__ == "__main__":
    unittest.main()
