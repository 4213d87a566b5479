"""The reaction, dimer and gap classes of the fit (examples/fit/classes.py) against their stored
reference data, and the gap the fit reads from the program's printout."""
import os
import sys
import tempfile
import unittest

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "fit"))
import classes  # noqa: E402
import energies  # noqa: E402
import vornrun  # noqa: E402


def formula(name):
    """{element: count} of a species: from its reference data, the stored minimum it starts from,
    or its SMILES string (with Open Babel's hydrogens)."""
    ref = energies.species_reference(name)
    start = classes.SPECIES[name][0]
    if ref is None and start.startswith("ref:"):
        ref = vornrun.reference(start[4:])
    elif ref is None and start.startswith("survey:"):
        ref = vornrun.load(os.path.join(vornrun.REFERENCE, "survey", start[7:] + ".json"))
    if ref is not None:
        symbols = ref["symbols"]
    else:
        from openbabel import pybel
        mol = pybel.readstring("smi", start)
        mol.addh()
        symbols = [str(a.atomicnum) for a in mol.atoms]
        symbols = [{"1": "H", "6": "C", "7": "N", "8": "O"}[s] for s in symbols]
    count = {}
    for s in symbols:
        count[s] = count.get(s, 0) + 1
    return count


class ReferenceData(unittest.TestCase):
    def test_every_reaction_conserves_the_elements(self):
        for part in (classes.REACTIONS, classes.VALIDATION):
            for cls, reactions in part.items():
                for reaction in reactions:
                    count = {}
                    for name, c in reaction.items():
                        for s, k in formula(name).items():
                            count[s] = count.get(s, 0) + c * k
                    self.assertEqual({k: v for k, v in count.items() if v}, {}, (cls, reaction))

    def test_dimer_curves_weaken_outward_and_counterpoise_weakens_the_binding(self):
        for name in classes.DIMERS:
            ref = energies.dimer_reference(name)
            if ref is None:
                continue
            self.assertEqual(sum(ref["monomer_atoms"]), len(ref["symbols"]), name)
            points = sorted(ref["points"], key=lambda p: p["factor"])
            minimum = next(p for p in points if p["factor"] == 1.0)
            self.assertLess(minimum["interaction_cp"], 0.0, name)
            for p in points:
                # the basis-set superposition error only ever lowers the uncorrected energy
                self.assertLessEqual(p["interaction_nocp"], p["interaction_cp"] + 1e-6, name)
            if len(points) > 1:
                self.assertLess(abs(points[-1]["interaction_cp"]),
                                0.5 * abs(minimum["interaction_cp"]), name)


@unittest.skipUnless(os.environ.get("VORN_BIN"), "needs the program (VORN_BIN)")
class PrintedGap(unittest.TestCase):
    def test_gap_read_from_the_printout_is_the_difference_of_the_orbital_energies(self):
        ref = vornrun.reference("H2O")
        record = {"name": "water", "symbols": ref["symbols"], "charge": 0, "multiplicity": 1}
        with tempfile.TemporaryDirectory() as work:
            r = energies.run(os.environ["VORN_BIN"], EXAMPLES, os.path.join(work, "w"), record,
                             ref["points"][0])
            out = open(os.path.join(work, "w", "vorn.out")).read()
        janak = {line.split(":")[0].split()[-1]: float(line.split(":")[1])
                 for line in out.split("\n") if line.startswith("Janaks theorem")}
        self.assertIsNotNone(r["energy"])
        # -eps(HOMO) - (-eps(LUMO)), both printed in eV
        self.assertAlmostEqual(r["gap"], janak["IP"] - janak["EA"], places=5)


if __name__ == "__main__":
    unittest.main()
