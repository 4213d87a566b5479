"""The charge steps as a user meets them: `vorn -eeq` prints the EEQ-BC charges and ends; an
ordinary run goes on to the charge-adaptive basis and the set-up lines."""
import os
import re
import unittest

from vorn_run import FIXTURES, VornTestCase

DASHES = " " + " " * 21 + "-" * 31
ATOM_LINE = re.compile(r"^ {0,4}(\d+) ([ A-Z][a-z ])(( *-?\d+\.\d{4}){4})$")

# A water molecule hydrogen-bonded to a hydroxide ion, Angstrom.
WATER_HYDROXIDE = """5
water and hydroxide
O    0.000   0.000   0.000
H    0.957   0.000   0.000
H   -0.240   0.927   0.000
O    2.650   0.150   0.000
H    3.000  -0.750   0.000
"""


class ChargeOnlyRuns(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def charges_run(self, coord, *args):
        r = self.run_vorn("-eeq", "-c", coord, *args)
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        return r

    def report(self, r):
        """The report after the banner: dipole, per-atom rows (number, symbol, CN, q_CN, CN(basis),
        q) and fragment charges, checked in the order they must come."""
        lines = r.lines
        top = lines.index("                          E E Q (BC)  c h a r g e s")
        self.assertEqual(lines[top - 2:top + 3],
                         ["", DASHES, "                          E E Q (BC)  c h a r g e s",
                          "                        Sun Dec 15 12:18:58 CET 2024", DASHES])
        k = top + 3
        self.assertEqual(lines[k:k + 2], ["", "dipole moment  X         Y          Z"])
        self.assertIn("  total     (au/Debye)      :", lines[k + 2])
        self.assertEqual(lines[k + 3:k + 5], ["", "           CN       q_CN    CN(basis)   q"])
        rows, k = [], k + 5
        while ATOM_LINE.match(lines[k]):
            m = ATOM_LINE.match(lines[k])
            rows.append((int(m.group(1)), m.group(2).strip(), *map(float, m.group(3).split())))
            k += 1
        fragments = []
        if lines[k] == "" and lines[k + 1].startswith("fragment charges       :"):
            k += 1
            while lines[k].startswith("fragment charges       :"):
                fragments += [float(v) for v in lines[k][24:].split()]
                k += 1
        self.assertEqual(lines[k:k + 2], ["", ""])
        self.assertTrue(lines[k + 2].startswith("wall time for total"), lines[k + 2])
        self.assertNotIn("V o r n   e n e r g y", r.stdout)
        return rows, fragments

    def test_water(self):
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn("-eeq")
        self.assertEqual(r.status, 0, r.stdout)
        rows, fragments = self.report(r)
        self.assertEqual([(a, s) for a, s, *_ in rows], [(1, "O"), (2, "H"), (3, "H")])
        q = [row[5] for row in rows]
        self.assertAlmostEqual(sum(q), 0.0, delta=3 * 5e-5)  # printed to four decimals
        self.assertLess(q[0], 0.0)
        self.assertEqual(q[1], q[2])
        self.assertEqual(fragments, [])
        self.assertFalse(os.path.exists(os.path.join(self.work, ".data")))

    def test_methane(self):
        rows, _ = self.report(self.charges_run(os.path.join(FIXTURES, "molecules/methane.coord")))
        q = [row[5] for row in rows]
        self.assertEqual(rows[0][1], "C")
        self.assertLess(q[0], 0.0)  # carbon is the more electronegative partner
        self.assertEqual(len(set(q[1:])), 1)
        self.assertAlmostEqual(sum(q), 0.0, delta=5 * 5e-5)

    def test_hydroxide_ion(self):
        self.write(".CHRG", "-1\n")
        rows, _ = self.report(self.charges_run(os.path.join(FIXTURES, "molecules/hydroxide.coord")))
        q = [row[5] for row in rows]
        self.assertAlmostEqual(sum(q), -1.0, delta=2 * 5e-5)
        self.assertLess(q[0], q[1])

    def test_cluster_prints_fragment_charges(self):
        self.write("cluster.xyz", WATER_HYDROXIDE)
        self.write(".CHRG", "-1\n")
        rows, fragments = self.report(self.charges_run("cluster.xyz"))
        q = [row[5] for row in rows]
        self.assertEqual(len(fragments), 2)
        self.assertAlmostEqual(sum(fragments), -1.0, delta=2 * 5e-4)
        self.assertAlmostEqual(fragments[0], sum(q[:3]), delta=3 * 5e-5 + 5e-4)
        self.assertAlmostEqual(sum(q), -1.0, delta=5 * 5e-5)

    def test_missing_parameter_file_stops(self):
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn("-eeq", "-e", "missing.eeq")
        self.assertEqual(r.status, 1)
        self.assertEqual(r.lines[-1].strip(), "cannot open EEQ BC parameter file missing.eeq")

    def test_short_parameter_file_says_how_many_records_it_holds(self):
        self.copy_fixture("molecules/water.coord", "coord")
        with open(os.path.join(FIXTURES, "params/.eeq")) as f:
            self.write("short.eeq", "".join(f.readlines()[:40]))
        r = self.run_vorn("-eeq", "-e", "short.eeq")
        self.assertEqual(r.status, 1)
        self.assertIn("short.eeq: the file ends after 40 records", r.stdout)


class OrdinaryRun(VornTestCase):
    def test_basis_setup_follows_the_charges(self):
        self.copy_params()
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn()
        lines = r.lines
        e = lines.index("                           V o r n   e n e r g y")
        self.assertGreater(e, lines.index("           CN       q_CN    CN(basis)   q"))
        self.assertEqual(lines[e - 1], DASHES)
        self.assertEqual(lines[e + 1], DASHES)
        self.assertEqual(lines[e + 2], " q-dRYL AO setup (q+aq^2+bCN^0.5+cqCN) :")
        self.assertEqual(lines[e + 3], " at        q          CN       q change    CN change  qCN change    total ")
        table = lines[e + 4:e + 7]
        self.assertEqual([t[:4] for t in table], ["   8", "   1", "   1"])
        for t in table:
            self.assertEqual(len(t), 4 + 6 * 12)
        k = e + 7
        self.assertTrue(lines[k].startswith(" ncao "))
        self.assertTrue(lines[k + 1].startswith(" nsao "))
        self.assertTrue(lines[k + 2].startswith(" npr "))
        self.assertEqual(lines[k + 3:k + 10],
                         [" basis setup done.", " charge            0", " nel               8",
                          " nalpha            4", " nbeta             4", " nopen             0",
                          " Tel(K)        0.0"])


if __name__ == "__main__":
    unittest.main()
