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
    elif start.startswith("xyz:"):
        symbols = [a[0] for a in classes.XYZ[start[4:]]]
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

    def test_published_dimers_keep_their_tables(self):
        """The S66x8 curves and S22 minima as benchmarks.py stored them: whole sets, monomers that
        stay rigid along a curve, published values at their places, no system in both parts."""
        for names, points in ((classes.BENCHMARK_TRAINING, 6), (classes.BENCHMARK_VALIDATION, 1)):
            for name in names:
                ref = energies.dimer_reference(name)
                self.assertEqual(len(ref["points"]), points, name)
                na = ref["monomer_atoms"][0]
                self.assertEqual(sum(ref["monomer_atoms"]), len(ref["symbols"]), name)
                first = ref["points"][0]["xyz"]
                for p in ref["points"]:
                    for part in (slice(0, na), slice(na, None)):
                        a, b = first[part], p["xyz"][part]
                        shift = [b[0][k] - a[0][k] for k in range(3)]
                        for u, v in zip(a, b):
                            for k in range(3):
                                self.assertAlmostEqual(v[k] - u[k], shift[k], places=5, msg=name)
                if points > 1:  # bound at the minimum, weakened far out
                    e = {p["factor"]: p["interaction_cp"] for p in ref["points"]}
                    self.assertLess(e[1.0], 0.0, name)
                    self.assertLess(abs(e[2.0]), 0.5 * abs(e[1.0]), name)
        kcal = energies.KCAL
        published = {"S66-1": (1.0, -4.89), "S66-1 x2": (2.0, -0.87), "S22-2": (1.0, -4.989), "S22-5": (1.0, -20.641),
                     "S22-11": (1.0, -2.654)}
        for name, (factor, value) in published.items():
            ref = energies.dimer_reference(name.split()[0])
            got = next(p["interaction_cp"] for p in ref["points"] if p["factor"] == factor)
            self.assertAlmostEqual(kcal * got, value, delta=0.03, msg=name)
        tags = lambda names: {energies.dimer_reference(n)["tag"].split(",")[0] for n in names}
        self.assertEqual(energies.dimer_kind("S22-2"), "hydrogen-bonded")
        self.assertEqual(energies.dimer_kind("S66-30"), "dispersion-bound")
        self.assertEqual(len(tags(classes.BENCHMARK_TRAINING)), 60)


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
