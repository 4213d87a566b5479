"""The starts and options of the reference runner (examples/fit/make_reference.py, elements.py) for
optimisations that Open Babel's structure leads astray: vorn's own minimum as the start, Cartesian
coordinates for P=O compounds, the finer grid for floppy molecules, the survey's probe geometry
kept as Open Babel's structure whatever psi4 starts from, a dihedral angle set where Open Babel's
structure is a saddle point, hydrogen bonds to a terminal acceptor started off its bond's axis, the
last geometry of an unconverged psi4 optimisation stored, and an unconverged or failed
optimisation run again in Cartesian coordinates, from the first run's last geometry."""
import json
import os
import shutil
import sys
import tempfile
import unittest
from unittest import mock

import numpy as np

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "fit"))
import elements  # noqa: E402
import make_reference as mr  # noqa: E402
import validate  # noqa: E402

BOHR = 0.52917721067


def bond_lengths(symbols, xyz, bonds):
    return np.array([np.linalg.norm(xyz[i] - xyz[j]) for i, j in bonds])


def python_part(text):
    """The Python after the psi4 options of a runner input."""
    return text[text.index("import json"):]


class VornStart(unittest.TestCase):
    def test_vorn_minimum_is_nearer_the_reference_minimum_than_open_babel(self):
        vorn = os.environ.get("VORN_BIN", mr.VORN)
        if not os.path.exists(vorn):
            self.skipTest("no vorn binary")
        ref = elements.molecule_record("trimethylphosphine oxide")
        symbols = ref["symbols"]
        minimum = np.asarray(ref["points"][0]["xyz"]) * BOHR
        obabel = np.asarray(ref["start_angstrom"])
        with mock.patch.object(mr, "VORN", vorn):
            start = mr.vorn_minimum(symbols, obabel)
        bonds = mr._bonds(symbols, minimum)
        self.assertEqual(mr._bonds(symbols, start), bonds)
        want = bond_lengths(symbols, minimum, bonds)
        rms = {label: float(np.sqrt(np.mean((bond_lengths(symbols, xyz, bonds) - want) ** 2)))
               for label, xyz in (("vorn", start), ("obabel", obabel))}
        self.assertLess(rms["vorn"], 0.03, rms)
        self.assertLess(rms["vorn"], rms["obabel"], rms)

    def test_the_structure_stays_when_vorn_fails_or_breaks_a_bond(self):
        symbols = ["O", "H", "H"]
        xyz = np.array([[0.0, 0.0, 0.0], [0.96, 0.0, 0.0], [-0.24, 0.93, 0.0]])
        apart = {"converged": True, "xyz_bohr": (xyz * [[1.0], [3.0], [1.0]] / BOHR).tolist()}
        for label, study in (("no binary", None),
                             ("no SCF", mock.Mock(side_effect=RuntimeError("no SCF convergence"))),
                             ("not converged", mock.Mock(return_value=dict(apart, converged=False))),
                             ("bond broken", mock.Mock(return_value=apart))):
            with self.subTest(label), mock.patch.object(mr, "VORN", "/nonexistent/vorn"):
                with mock.patch.object(validate, "study", study or validate.study):
                    start = mr.vorn_minimum(symbols, xyz)
                np.testing.assert_array_equal(start, xyz)


class RemediedInputs(unittest.TestCase):
    def test_phosphoryl_is_a_terminal_oxygen_on_phosphorus(self):
        for smiles, want in (("COP(=O)(OC)OC", True), ("ClP(Cl)(Cl)=O", True),
                             ("COP(OC)OC", False), ("CS(C)=O", False), ("CP(C)C", False)):
            with self.subTest(smiles):
                self.assertEqual(elements.phosphoryl(*mr.obabel_xyz(smiles)), want)

    def test_inputs_of_the_remedied_jobs(self):
        shifted = lambda symbols, xyz, charge=0, mult=1: np.asarray(xyz) + 0.01
        with mock.patch.object(mr, "vorn_minimum", side_effect=shifted):
            phosphate = elements.molecule_input("trimethyl phosphate")
        with mock.patch.object(mr, "vorn_minimum", side_effect=lambda symbols, xyz, *a: xyz):
            phosphate_without_vorn = elements.molecule_input("trimethyl phosphate")
        with mock.patch.object(mr, "vorn_minimum", side_effect=shifted):
            silane = elements.molecule_input("tetramethylsilane")
            plain = elements.molecule_input("CH3F")
            survey = elements.survey_input("dimethyl methylphosphonate")
            species = mr.species_input("dipeptide C7eq")
            proline = mr.survey_input("proline")
            pyridazine = mr.survey_input("pyridazine")
        for label, text in (("phosphate", phosphate), ("phosphate without vorn", phosphate_without_vorn),
                            ("silane", silane), ("plain", plain), ("survey", survey),
                            ("species", species), ("proline", proline)):
            with self.subTest(label):
                compile(python_part(text), label, "exec")
        # P=O: Cartesian coordinates only where vorn gives no start
        self.assertNotIn("cartesian", phosphate)
        self.assertIn("set opt_coordinates cartesian", phosphate_without_vorn)
        for text in (phosphate, phosphate_without_vorn):
            self.assertIn("set dft_spherical_points 590", text)
            self.assertIn('grid="99/590"', text)
        self.assertNotIn("cartesian", silane)
        self.assertIn("set dft_radial_points 99", silane)
        self.assertIn("set dft_radial_points 75", plain)
        self.assertIn('grid="75/302"', plain)
        self.assertIn('grid="99/590 (optimisation)"', proline)
        self.assertNotIn("dft_spherical_points", pyridazine)
        for text in (survey, species, proline):  # the finer grid for the optimisation, the default after it
            fine, run = text.index("'dft_spherical_points': 590"), text.index("optimize('")
            default = text.index("'dft_spherical_points': 302")
            self.assertLess(fine, run)
            self.assertLess(run, default)
        self.assertLess(species.index("'dft_spherical_points': 302"), species.index("energy('"))
        self.assertIn("(99/590 grid)", species)
        # halogen and chalcogen bonds optimise in Cartesian coordinates, hydrogen bonds do not
        self.assertIn("set opt_coordinates cartesian", elements.dimer_input("CF3Br ammonia"))
        self.assertNotIn("cartesian", elements.dimer_input("HF dimer"))
        # the survey keeps Open Babel's structure as its probe geometry, psi4 starts from vorn's
        for text in (survey, proline):
            probe = np.array(json.loads(text.split("start = ")[1].split("\n")[0])) * BOHR
            block = text[text.index("0 1\n") + 4:text.index("symmetry c1")].strip().split("\n")
            given = np.array([[float(v) for v in line.split()[1:]] for line in block])
            np.testing.assert_allclose(given - probe, 0.01, atol=2e-6)


    def test_disulfane_starts_gauche_not_at_the_planar_saddle(self):
        from ase import Atoms
        text = elements.molecule_input("H2S2")
        block = text[text.index("0 1\n") + 4:text.index("}")].strip().split("\n")
        symbols = [line.split()[0] for line in block]
        xyz = np.array([[float(v) for v in line.split()[1:]] for line in block])
        self.assertEqual(symbols, ["S", "S", "H", "H"])
        self.assertAlmostEqual(Atoms(symbols, positions=xyz).get_dihedral(2, 0, 1, 3), 90.0, places=3)
        np.testing.assert_allclose(json.loads(text.split("start_angstrom\": ")[1].split("}")[0]), xyz)


class DimerStarts(unittest.TestCase):
    def test_hydrogen_points_at_the_acceptor_off_a_terminal_acceptors_axis(self):
        # (dimer, acceptor's bond angles to the donor hydrogen): a terminal acceptor near the
        # tetrahedral angle, one with two bonds symmetric between them
        for name, want in (("water CH3Cl", [109.5]), ("HF dimer", [109.5]),
                           ("water CH3F", [109.5]), ("HF water", [128.0, 128.0])):
            with self.subTest(name):
                _, _, how, _ = elements.DIMERS[name]
                sa, xa, sb, xb = mr.build_dimer(elements.DIMERS[name])
                donor, acceptor, distance = how[1], how[2], how[4]
                h = min((k for k in mr._neighbours(sa, xa)[donor] if sa[k] == "H"),
                        key=lambda k: np.linalg.norm(xa[k] - xb[acceptor]))
                to_h = xa[h] - xb[acceptor]
                self.assertAlmostEqual(np.linalg.norm(to_h), distance, places=6)
                self.assertAlmostEqual(validate.angle(np.vstack([xa, xb]), donor, h,
                                                      len(sa) + acceptor), 180.0, places=4)
                angles = [validate.angle(np.vstack([xb, xa[h:h + 1]]), k, acceptor, len(sb))
                          for k in mr._neighbours(sb, xb)[acceptor]]
                np.testing.assert_allclose(sorted(angles), want, atol=0.5)


class UnconvergedOptimisation(unittest.TestCase):
    def test_the_last_geometry_is_stored_not_the_start(self):
        if shutil.which("psi4") is None:
            self.skipTest("no psi4")
        start = np.array([[0.0, 0.0, 0.0], [1.2, 0.0, 0.0], [-0.3, 1.16, 0.0]])  # O-H 1.2 A
        text = mr.SURVEY_TEMPLATE.format(atoms=mr.atom_lines(["O", "H", "H"], start),
                                         basis="sto-3g", method="hf", smiles='"O"')
        # (in Cartesian coordinates already: an unconverged run in internal ones is run again)
        text = mr.cartesian(text).replace("set geom_maxiter 200", "set geom_maxiter 2")
        with tempfile.TemporaryDirectory() as work:
            target = os.path.join(work, "water.json")
            with mock.patch.dict(os.environ, {"PSI4_PROCESSES": "1"}):
                self.assertEqual(mr.compute("survey", "water", text, target)[2], "done")
            data = json.load(open(target))
        self.assertFalse(data["optimised"])
        oh = [np.linalg.norm(np.subtract(data[k][1], data[k][0])) * BOHR for k in ("obabel", "minimum")]
        self.assertAlmostEqual(oh[0], 1.2, places=5)
        self.assertLess(oh[1], 1.15)

    def test_an_unconverged_or_failed_optimisation_runs_again_in_cartesian_coordinates(self):
        # (first run, Cartesian run, input, the run whose result is stored or None); a run is
        # "yes" (converged), "no" (at its step limit), either with the energy of its last
        # geometry where its kind stores one, or "crash" (no result)
        internal = mr.SURVEY_TEMPLATE.format(atoms="O 0 0 0", basis="sto-3g", method="hf",
                                             smiles='"O"')
        dimer = internal.replace("import json", "for factor in (1.0,):\n    pass\nimport json")
        cartesian = mr.cartesian(internal)
        cases = [("yes", "yes", internal, 1), ("no", "yes", internal, 2), ("crash", "no", internal, 2),
                 ("no", "crash", internal, 1), ("crash", "crash", internal, None),
                 ("no", "no", internal, 2), (("no", -2.0), ("no", -1.0), internal, 1),
                 (("no", -1.0), ("no", -2.0), internal, 2), (("yes", -1.0), ("no", -2.0), internal, 1),
                 ("no", "yes", dimer, 1), ("no", "yes", cartesian, 1)]
        for first, second, text, stored in cases:
            label = {id(dimer): "dimer", id(cartesian): "cartesian"}.get(id(text), "")
            with self.subTest(first=first, second=second, text=label):
                made = []

                def psi4(args, cwd, **kwargs):
                    made.append("opt_coordinates cartesian" in open(os.path.join(cwd, "input.dat")).read())
                    outcome = (first, second)[len(made) - 1]
                    outcome, energy = outcome if isinstance(outcome, tuple) else (outcome, None)
                    if outcome != "crash":
                        result = {"optimised": outcome == "yes", "run": len(made)}
                        if energy is not None:
                            result["points"] = [{"energy": energy}]
                        with open(os.path.join(cwd, "result.json"), "w") as f:
                            json.dump(result, f)
                    return mock.Mock(returncode=0 if outcome != "crash" else 1, stderr="")
                with tempfile.TemporaryDirectory() as work, \
                        mock.patch.object(mr.subprocess, "run", side_effect=psi4):
                    target = os.path.join(work, "w.json")
                    status = mr.compute("survey", "w", text, target)[2]
                    data = json.load(open(target)) if os.path.exists(target) else None
                retried = label == "" and (first[0] if isinstance(first, tuple) else first) != "yes"
                self.assertEqual(made, [False, True] if retried else [label == "cartesian"])
                if stored is None:
                    self.assertTrue(status.startswith("FAILED"))
                    self.assertIsNone(data)
                    continue
                self.assertEqual(data["run"], stored)
                self.assertEqual(data.get("coordinates"), "cartesian" if stored == 2 else None)

    def test_the_cartesian_run_starts_from_the_first_runs_last_geometry(self):
        # A table of the result each kind leaves (the last geometry under its key) and of the
        # first run's outcome; the retry's input sets that geometry just before its optimize(),
        # after what the input records of its start, and compiles.
        last = [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0], [-0.5, 1.9, 0.0]]
        start = mr.atom_lines(["O", "H", "H"], np.array([[0.0, 0.0, 0.0], [1.2, 0.0, 0.0],
                                                          [-0.3, 1.16, 0.0]]))
        survey = mr.SURVEY_TEMPLATE.format(atoms=start, basis="sto-3g", method="hf", smiles='"O"')
        molecule = mr.TEMPLATE.format(mulliken_spin=mr.MULLIKEN_SPIN, charge=0, mult=1,
                                      atoms=start, basis="sto-3g", method="hf", reference="rks",
                                      seed=1, shifts="[-0.05, 0.06]", freq=False, start="[]")
        species = mr.fine_grid(mr.SPECIES_TEMPLATE.format(
            mult_line="0 1", units="angstrom", mult=1, geometry="", atoms=start, optimise=True,
            opt_basis="sto-3g", basis="sto-3g", method="hf", reference="rks"))
        cases = [("survey", survey, {"optimised": False, "minimum": last}, last),
                 ("molecule", molecule, {"optimised": False, "points": [{"xyz": last}]}, last),
                 ("species", species, {"optimised": False, "xyz": last}, last),
                 ("crash", survey, None, None)]
        for label, text, first, want in cases:
            with self.subTest(label):
                inputs = []

                def psi4(args, cwd, **kwargs):
                    inputs.append(open(os.path.join(cwd, "input.dat")).read())
                    if len(inputs) == 1 and first is None:
                        return mock.Mock(returncode=1, stderr="")
                    with open(os.path.join(cwd, "result.json"), "w") as f:
                        json.dump(first if len(inputs) == 1 else {"optimised": True}, f)
                    return mock.Mock(returncode=0, stderr="")
                with tempfile.TemporaryDirectory() as work, \
                        mock.patch.object(mr.subprocess, "run", side_effect=psi4):
                    mr.compute("survey", "w", text, os.path.join(work, "w.json"))
                self.assertEqual(len(inputs), 2)
                retry = inputs[1]
                self.assertIn("set opt_coordinates cartesian", retry)
                compile(python_part(retry), label, "exec")
                if want is None:
                    self.assertNotIn("set_geometry(core.Matrix", retry)
                    continue
                given = retry.index("m.set_geometry(core.Matrix.from_array(np.array(")
                self.assertEqual(json.loads(retry[given:].split("np.array(")[1].split(")")[0]), want)
                self.assertLess(given, retry.index("optimize('"))
                if label == "survey":
                    self.assertLess(retry.index("start = np.asarray(m.geometry())"), given)

    def test_psi4_continues_from_the_last_geometry(self):
        # Water (HF/STO-3G) from O-H 1.2 A, stopped after two internal steps; the Cartesian run's
        # first geometry in psi4's output has the bond lengths the first run ended with, and the
        # stored records keep the start that each kind records.
        if shutil.which("psi4") is None:
            self.skipTest("no psi4")
        symbols = ["O", "H", "H"]
        start = np.array([[0.0, 0.0, 0.0], [1.2, 0.0, 0.0], [-0.3, 1.16, 0.0]])
        survey = mr.SURVEY_TEMPLATE.format(atoms=mr.atom_lines(symbols, start), basis="sto-3g",
                                           method="hf", smiles='"O"')
        molecule = mr.TEMPLATE.format(mulliken_spin=mr.MULLIKEN_SPIN, charge=0, mult=1,
                                      atoms=mr.atom_lines(symbols, start), basis="sto-3g",
                                      method="hf", reference="rks", seed=1,
                                      shifts="[-0.05, 0.06]", freq=False,
                                      start=json.dumps(start.tolist()))
        real = mr._psi4
        for kind, text in (("survey", survey.replace("geom_maxiter 150", "geom_maxiter 2")),
                           ("molecule", molecule.replace("geom_maxiter 100", "geom_maxiter 2"))):
            with self.subTest(kind):
                runs = []

                def psi4(work, text, env):
                    proc, data = real(work, text, env)
                    runs.append((data, open(os.path.join(work, "output.dat")).read()))
                    return proc, data
                with tempfile.TemporaryDirectory() as work, mock.patch.object(mr, "_psi4", psi4):
                    target = os.path.join(work, "water.json")
                    self.assertEqual(mr.compute(kind, "water", text, target)[2], "done")
                    stored = json.load(open(target))
                self.assertEqual(len(runs), 2)
                first = np.asarray(mr.last_geometry(runs[0][0])) * BOHR
                self.assertFalse(runs[0][0]["optimised"])
                self.assertTrue(stored["optimised"])
                self.assertEqual(stored["coordinates"], "cartesian")
                block = runs[1][1].split("Geometry (in Angstrom)")[1].split("-----\n")[1]
                given = np.array([[float(v) for v in line.split()[1:4]]
                                  for line in block.strip().split("\n")[:3]])
                lengths = lambda xyz: bond_lengths(symbols, xyz, [(0, 1), (0, 2), (1, 2)])
                np.testing.assert_allclose(lengths(given), lengths(first), atol=1e-6)
                self.assertGreater(abs(lengths(first)[0] - 1.2), 0.01)
                recorded = np.asarray(stored["obabel"]) * BOHR if kind == "survey" else \
                    np.asarray(stored["start_angstrom"])
                np.testing.assert_allclose(lengths(recorded), lengths(start), atol=1e-6)


if __name__ == "__main__":
    unittest.main()
