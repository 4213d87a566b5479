"""The bundled example run the way the README tells a user to: each option set writes exactly the
files that the README's table of written files names for it, and nothing else; asking for Raman
activities as well leaves the frequencies and IR intensities of a Hessian run as they were."""
import os
import re
import shutil
import unittest

import numpy as np

from vorn_run import PARAM_FILES, VornTestCase

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLES = os.path.join(TOP, "examples")
FIXTURES = os.environ.get("VORN_FIXTURES", "")


def readme_written_files():
    """The file names (in back quotes) of the first column of the README's "Files it writes" table."""
    with open(os.path.join(TOP, "README.md")) as f:
        section = f.read().split("### Files it writes", 1)[1]
    names = set()
    for line in section.splitlines()[2:]:
        if not line.startswith("|"):
            if names:
                break
            continue
        names.update(re.findall(r"`([^`]+)`", line.split("|")[1]))
    return names


SINGLE_POINT = {"energy", "vornrestart", ".data"}
HESSIAN = SINGLE_POINT | {"vibspec", "g98.out"}
# (options, control files written before the run, files the run adds to the working directory)
CASES = [
    ((), {}, SINGLE_POINT),
    (("-grad",), {}, SINGLE_POINT | {"gradient"}),
    ((), {".GRAD": ""}, SINGLE_POINT | {"gradient"}),
    (("-molden",), {}, SINGLE_POINT | {"molden.input"}),
    (("-raman",), {}, SINGLE_POINT),
    (("-hess",), {}, HESSIAN),
    (("-hess", "-raman"), {}, HESSIAN | {"ramanspec"}),
    (("-tel", "3000", "-diisgen", "4"), {".CHRG": "0\n", ".UHF": "2\n"}, SINGLE_POINT),
    (("-eeq",), {}, set()),
    (("-desy",), {}, set()),
    (("-maxiter", "3"), {}, {"NOT_CONVERGED"}),
    # Reference data with a gradient and a Hessian run both without an option.
    ((), {"TZ": None}, HESSIAN | {"gradient"}),
]


class WrittenFiles(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EXAMPLES, name), self.home)

    def test_every_option_set_writes_the_files_the_readme_lists_for_it(self):
        listed = readme_written_files()
        self.assertIn("energy", listed)
        for options, control, expected in CASES:
            with self.subTest(options=options, control=sorted(control)):
                shutil.rmtree(self.work)
                os.makedirs(self.work)
                # The reference data of the fixtures belong to the fixtures' water.
                coord = (os.path.join(FIXTURES, "molecules", "water.coord") if "TZ" in control
                         else os.path.join(EXAMPLES, "coord"))
                shutil.copy(coord, os.path.join(self.work, "coord"))
                for name, text in control.items():
                    if text is None:
                        self.copy_fixture(name)
                    else:
                        self.write(name, text)
                before = set(os.listdir(self.work))
                r = self.run_vorn(*options)
                # A main SCF that does not converge ends the run with status 2.
                status = 2 if "NOT_CONVERGED" in expected else 0
                self.assertEqual(r.status, status, r.stdout[-2000:] + r.stderr)
                written = set(os.listdir(self.work)) - before
                self.assertEqual(written, expected)
                self.assertLessEqual(written, listed, "written but not in the README's table")


class Spectra(VornTestCase):
    def setUp(self):
        super().setUp()
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EXAMPLES, name), self.home)

    def vibspec(self, *options):
        # The bundled coord is water at the minimum of the bundled parameter set (found by ASE's
        # BFGS on the program's own gradient, examples/fit/validate.py). At a minimum the force
        # constants are small, so errors of the displaced SCFs show.
        shutil.rmtree(self.work)
        os.makedirs(self.work)
        shutil.copy(os.path.join(EXAMPLES, "coord"), self.work)
        r = self.run_vorn(*options)
        self.assertEqual(r.status, 0, r.stdout[-2000:] + r.stderr)
        return np.loadtxt(os.path.join(self.work, "vibspec"))

    def test_raman_activities_leave_the_frequencies_and_ir_intensities_unchanged(self):
        plain = self.vibspec("-hess")
        raman = self.vibspec("-hess", "-raman")
        self.assertTrue(os.path.exists(os.path.join(self.work, "ramanspec")))
        # The three vibrations (the six rigid-body modes come first): wavenumber and IR intensity.
        self.assertTrue(np.all(plain[6:, 0] > 500.0), plain)
        np.testing.assert_allclose(raman[6:], plain[6:], atol=0.05)


if __name__ == "__main__":
    unittest.main()
