"""The bundled parameter files of examples/ are the ones the fit script writes from its stored
result (examples/fit/result.json), so that the committed set and its fit stay one thing; and
their coordination-number radii count a bond and not a second neighbour."""
import json
import os
import sys
import tempfile
import unittest

import numpy as np
from scipy.special import erf

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "fit"))
import params  # noqa: E402


class BundledParameters(unittest.TestCase):
    def test_files_are_written_from_the_stored_fit_result(self):
        with tempfile.TemporaryDirectory() as out:
            params.write_bundled(directory=out)
            for name in (".vorn", ".basisq", ".eeq"):
                with open(os.path.join(EXAMPLES, name)) as f, open(os.path.join(out, name)) as g:
                    self.assertEqual(f.read(), g.read(), name + " differs from the fit's output")

    def test_coordination_numbers_count_the_bonds(self):
        # The SCF counts a pair 0.5 (1 + erf(k (R - R0) / R0)), R0 the mean of the two radii of
        # the bundled set: at the reference minima every atom's count is its number of bonds
        # (radii as small as the covalent radii count nothing, and every slope on the count is
        # dead; radii too large count the 1,3 pairs of a ring or a cage).
        with open(os.path.join(EXAMPLES, ".vorn")) as f:
            lines = f.read().splitlines()
        k = float(lines[1].split()[0])
        # after the two lines of globals, ten lines per element: Z, then the line whose sixth
        # value is the radius
        rads = {int(lines[i]): float(lines[i + 1].split()[5]) for i in range(2, len(lines), 10)}
        z = {s: n for n, s in params.SYMBOL.items()}
        reference = os.path.join(EXAMPLES, "fit", "reference")
        cases = [("C2H6.json", {"C": 4, "H": 1}), ("C6H6.json", {"C": 3, "H": 1}),
                 ("reactions/cyclopropane.json", {"C": 4, "H": 1}),
                 ("reactions/cubane.json", {"C": 4, "H": 1}),
                 ("reactions/HCN.json", {"C": 2, "N": 1, "H": 1}),
                 ("reactions/water.json", {"O": 2, "H": 1}),
                 ("elements/molecules/SF6.json", {"S": 6, "F": 1}),
                 ("elements/molecules/PCl3.json", {"P": 3, "Cl": 1}),
                 ("elements/molecules/CH3Br.json", {"C": 4, "Br": 1, "H": 1}),
                 ("elements/molecules/disiloxane.json", {"Si": 4, "O": 2, "H": 1})]
        for name, bonds in cases:
            with self.subTest(name):
                with open(os.path.join(reference, name)) as f:
                    record = json.load(f)
                xyz = np.array(record["points"][0]["xyz"] if "points" in record else record["xyz"])
                rad = np.array([rads[z[s]] for s in record["symbols"]])
                r = np.linalg.norm(xyz[:, None] - xyz[None], axis=2)
                r0 = 0.5 * (rad[:, None] + rad[None])
                count = 0.5 * (1 + erf(k * (r - r0) / r0))
                cn = count.sum(axis=1) - np.diag(count)
                expect = [bonds[s] for s in record["symbols"]]
                np.testing.assert_allclose(cn, expect, atol=0.3)


if __name__ == "__main__":
    unittest.main()
