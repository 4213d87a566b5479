"""Runs whose SCF goes wrong, and what they leave behind, as one table of cases: each case checks the
exit status, the files of the working directory and the line that says what happened.

- Trapped starts: with the project's first fit (tests/fixtures/params_trap), pyrrole and imidazole
  from the guess converge to charge-separated states (a hydrogen population below zero). The SCF is
  run again from a Fermi-smeared start (imidazole's falls into its trap again, and a hotter start
  cooled in two steps is tried) and keeps the physical solution, the one a user reaches by hand
  with runs at those temperatures, each from the restart file of the one before.
- No physical solution: the trapped state of pyrrole read from a restart file, with too few
  iterations allowed for the smeared starts to converge: the run ends as one that did not converge.
- A main SCF that runs out of iterations: a smeared start cooled to 0 K converges to the solution
  that more iterations reach (water with a stretched bond); when none converges (the bond broken)
  no derivative step runs, the results of an earlier run go (the Molden file and the fit data
  among them), exit 2, at any number of workers.
- Finite-field SCFs of formaldehyde in a general orientation that converge from neither their start
  nor the main density with the first fit: a smeared start rescues them and the Hessian with Raman
  activities finishes.
- The level shift of ".UHF": the gradient and the printout of the formaldehyde cation are the same
  for 1, 3 and 8 workers.
- A displaced SCF that breaks down: the run stops naming the displacement, without a gradient.
- Words that are not options: each is named in one line and skipped.
- Restart files that cannot be used: one line says why, and the run gives the cold run's results.
"""
import math
import os
import shutil
import struct
import unittest
from dataclasses import dataclass
from typing import Callable

import numpy as np
from ase.build import molecule

from test_derivatives import coord_text
from test_rotation_invariance import random_rotation
from test_scf_paths import TABLE_LINE
from vorn_run import FIXTURES, PARAM_FILES, VornTestCase

TRAP = os.path.join(FIXTURES, "params_trap")
BUNDLED = os.path.join(FIXTURES, "..", "..", "examples")
TEST_SET = os.path.join(FIXTURES, "params")
HEADER = "SCF iter         E             dE                dP               gap(eV)"
EARLIER_RESULTS = ("energy", "gradient", "vibspec", "g98.out", "ramanspec")
ANGSTROM = 1.0 / 0.52917726
STOP_TAIL = "; the derivatives were not computed and no derivative file was written"
BREAKDOWN = (" the SCF of atom 1 displaced by -0.0075 Bohr along z did not converge, neither from the main density nor "
             "from a Fermi-smeared solution (the SCF energy is not finite at iteration 1: the parameters or the geometry "
             "are outside what the calculation can take)" + STOP_TAIL)


def fixture(*path, mode="r"):
    with open(os.path.join(FIXTURES, *path), mode) as f:
        return f.read()


WATER = fixture("molecules", "water.coord")
METHANE = fixture("molecules", "methane.coord")
PYRROLE = {"pyrrole.xyz": fixture("params_trap", "pyrrole.xyz")}
IMIDAZOLE = {"imidazole.xyz": fixture("params_trap", "imidazole.xyz")}


def formaldehyde(seed):
    """Formaldehyde (coord text) in the general orientation of random_rotation(seed)."""
    m = molecule("H2CO")
    x = m.positions * ANGSTROM
    x -= x.mean(axis=0)
    return coord_text(m.numbers, x @ random_rotation(np.random.default_rng(seed)).T)


def total_energy(lines):
    """The total energy of the printout's decomposition, None when there is none."""
    totals = [l for l in lines if l.startswith("total                    ")]
    return float(totals[-1][25:43]) if totals else None


def untimed(lines):
    return [l for l in lines if "time" not in l]


def overflowing_hydrogen_repulsion(directory):
    """The test set with a hydrogen repulsion that grows with the distance (a negative exponent
    scale, no coordination dependence) and overflows just beyond H2's bond length of 1.4 Bohr:
    exp(143.36 (R + 1.5)^1.5) is e^708 at R = 1.4 and beyond the largest double at R = 1.4075."""
    path = os.path.join(directory, ".vorn")
    with open(path) as f:
        lines = f.read().split("\n")
    h = lines.index("1") + 1  # the first line of hydrogen's block: repulsion terms 1 to 5, ...
    values = lines[h].split()
    values[0], values[3] = "-143.36", "0.0"
    lines[h] = " ".join(values)
    with open(path, "w") as f:
        f.write("\n".join(lines))


@dataclass
class Case:
    name: str
    params: str  # directory of the parameter files
    files: dict  # working-directory files: name -> text, bytes, or a function of the test giving them
    args: tuple
    status: int
    printed: list  # texts each found in a printed line
    present: tuple = ()
    absent: tuple = ()
    earlier: tuple = ()  # result files of an earlier run, planted before the run
    workers: tuple = (None,)  # runs at these worker counts must give the same files and printout
    change_params: Callable = None  # applied to the copied parameter files
    check: Callable = None  # further checks: check(test, result)


def by_hand(*temperatures):
    """The route of the smeared start done by hand: runs at each temperature (0 for none), each from
    the restart file of the one before, in the directory of the case; the last run's energy must be
    that of the case, within the convergence of two SCFs whose DIIS histories differ."""
    def check(test, r):
        kept = total_energy(r.lines)
        for name in ("vornrestart", "energy"):
            os.remove(os.path.join(test.work, name))
        for t in temperatures:
            hand = test.run_vorn(*test.case.args, *(("-tel", str(t)) if t else ()))
            test.assertEqual(hand.status, 0)
            test.assertNotIn("unphysical", hand.stdout)
        test.assertAlmostEqual(total_energy(hand.lines), kept, delta=2e-6)
        # The kept solution is the one printed: one iteration table (of the first SCF), its results
        # and its restart file.
        test.assertEqual(r.lines.count(HEADER), 1)
        test.assertIn(" restart written", r.lines)
        test.assertEqual(len([l for l in r.lines if "unphysical" in l]), 1)
    return check


def water_with_a_stretched_bond(r_oh):
    """The bundled example's water with one O-H bond stretched to r_oh Angstrom (coord text)."""
    y, z = 1.4596947435, 1.0843930419
    f = r_oh * ANGSTROM / math.hypot(y, z)
    return (f"$coord\n 0 0 0 o\n 0.0 {y * f:.10f} {z * f:.10f} h\n 0.0 -1.4596947435 1.0843930419 h\n$end\n")


def same_as_the_run_with_more_iterations(test, r):
    """The kept solution is the one the SCF reaches from the guess when it may iterate long enough;
    its results, and only its, are printed."""
    kept = total_energy(r.lines)
    for name in ("vornrestart", "energy"):
        os.remove(os.path.join(test.work, name))
    cold = test.run_vorn()
    test.assertEqual(cold.status, 0)
    test.assertAlmostEqual(total_energy(cold.lines), kept, delta=2e-7)
    test.assertEqual(r.lines.count(HEADER), 1)
    test.assertEqual(len([l for l in r.lines if "SCF not converged" in l]), 1)
    test.assertEqual(len([l for l in r.lines if l.startswith("## ")]), 3)


def prints_its_own_iterations_before_the_verdict(test, r):
    """No start converged: the orbital energies and the iteration count are those of the SCF's own
    1000 iterations, and the run ends at the verdict."""
    line = next(i for i, l in enumerate(r.lines) if "SCF not converged" in l)
    test.assertLess(line, r.lines.index("        1001  scf iterations"))
    ends_at_the_verdict(test, r)


def reads_the_trapped_restart(test, r):
    test.assertIn(" reading vornrestart", r.lines)
    test.assertNotIn("vornrestart was", r.stdout)


def ends_at_the_verdict(test, r):
    """The run ends right after the verdict: no point group, no derivative, no alpha."""
    tail = r.lines[r.lines.index(" no SCF convergence"):]
    test.assertEqual(tail[1:2], [""])
    test.assertTrue(tail[2].startswith("wall time for total"), tail)
    test.assertEqual(len(tail), 3, tail)


def level_shift_on_then_off(test, r):
    table = [l for l in r.lines if TABLE_LINE.match(l)]
    test.assertTrue(table[0].endswith("T") and table[-1].endswith("F"), table)


def skipped_words(*lines):
    """Only these words are named as skipped, and the coord molecule (water, 3 atoms) was computed."""
    def check(test, r):
        test.assertEqual([l[1:] for l in r.lines if "is not an option" in l], list(lines))
        test.assertTrue(all(l.startswith(" \"") for l in r.lines if "is not an option" in l))
        test.assertEqual(len([l for l in r.lines if l.startswith("## ")]), 3)
    return check


def restart_file(files, *args):
    """The restart file that a converged run of `files` writes (made when the case runs)."""
    def make(test):
        test.fresh_work(files)
        r = test.run_vorn(*args)
        test.assertEqual(r.status, 0, r.stdout[-1500:])
        return test.read("vornrestart", "rb")
    return make


def water_restart_cut_short(test):
    whole = restart_file({"coord": WATER})(test)
    return whole[:len(whole) // 2]


def water_restart_with_nan(test):
    nan = bytearray(restart_file({"coord": WATER})(test))
    nan[4:12] = struct.pack("<d", math.nan)  # the first density element
    return bytes(nan)


def same_as_cold_run(test, r):
    """From the iteration table on the run is the cold one, and the restart file it writes is read
    by the next run."""
    restart = r.lines.index(" reading vornrestart")
    energy = test.read("energy")
    files = {k: v for k, v in test.case_files.items() if k != "vornrestart"}
    test.fresh_work(files)
    cold = test.run_vorn()
    test.assertEqual(cold.status, 0, cold.stdout[-1500:])
    test.assertEqual(energy, test.read("energy"))
    test.assertEqual(untimed(r.lines[restart + 2:]), untimed(cold.lines[cold.lines.index(HEADER) - 1:]))
    again = test.run_vorn()
    test.assertEqual(again.status, 0)
    test.assertIn(" reading vornrestart", again.lines)
    test.assertNotIn("it is not used", again.stdout)


def restart_case(name, restart, why, control=None):
    return Case("restart file: " + name, TEST_SET, dict(control or {}, coord=WATER, vornrestart=restart), (), 0,
                [" vornrestart " + why + ": it is not used"], present=("energy", "vornrestart"),
                absent=("NOT_CONVERGED",), check=same_as_cold_run)


CATION = {"coord": formaldehyde(4), ".CHRG": "1\n", ".UHF": "1 0.5\n"}

CASES = [
    Case("a trapped start rescued from 5000 K", TRAP, PYRROLE, ("-c", "pyrrole.xyz"), 0,
         ["unphysical SCF solution (E = -14.400", "(H), s shell population -0.22", "below 0): the SCF from a "
          "Fermi-smeared start (5000 K, cooled to 0 K) found the physical solution E = -18.0173", ", lower, which is kept"],
         present=("energy", "vornrestart"), absent=("NOT_CONVERGED",), check=by_hand(5000, 0)),
    Case("a trapped start rescued from 20000 K cooled in two steps", TRAP, IMIDAZOLE, ("-c", "imidazole.xyz"), 0,
         ["unphysical SCF solution (E = -16.829", "the SCF from a Fermi-smeared start (5000 K, cooled to 0 K) converged "
          "with atom 9 (H), s shell population -0.0085 below 0; from a start at 20000 K, cooled through 5000 K to 0 K, "
          "it found the physical solution E = -18.3026", ", lower, which is kept"],
         present=("energy", "vornrestart"), absent=("NOT_CONVERGED",), check=by_hand(20000, 5000, 0)),
    # The trapped state from a restart file written before the guard existed. With eight DIIS
    # generations its SCF converges in 23 iterations, the smeared starts need 31 (from 5000 K) and 26
    # (from 20000 K): allowed 25, neither converges and no physical solution is found.
    Case("no physical solution", TRAP, dict(PYRROLE, vornrestart=fixture("params_trap", "vornrestart_trapped", mode="rb")),
         ("-c", "pyrrole.xyz", "-diisgen", "8", "-maxiter", "25", "-grad"), 2,
         ["unphysical SCF solution (E = -14.400", "did not converge at 5000 K; from a start at 20000 K, cooled through "
          "5000 K to 0 K, it did not converge at 20000 K: no physical solution found", " no SCF convergence"],
         present=("NOT_CONVERGED",), absent=("vornrestart",) + EARLIER_RESULTS, earlier=EARLIER_RESULTS,
         check=reads_the_trapped_restart),
    Case("no convergence: -grad", TEST_SET, {"coord": WATER}, ("-maxiter", "3", "-grad"), 2, [" no SCF convergence"],
         present=("NOT_CONVERGED",), absent=("vornrestart", ".data") + EARLIER_RESULTS,
         earlier=("energy", "gradient", "vibspec"), check=ends_at_the_verdict),
    Case("no convergence: -hess -raman", TEST_SET, {"coord": WATER}, ("-maxiter", "3", "-hess", "-raman"), 2,
         [" no SCF convergence"], present=("NOT_CONVERGED",), absent=("vornrestart", ".data") + EARLIER_RESULTS,
         earlier=EARLIER_RESULTS, check=ends_at_the_verdict),
    Case("no convergence: -molden", TEST_SET, {"coord": WATER}, ("-maxiter", "3", "-molden"), 2,
         [" no SCF convergence"], present=("NOT_CONVERGED",), absent=("vornrestart", ".data", "molden.input", "energy"),
         earlier=("molden.input", ".data", "energy"), check=ends_at_the_verdict),
    Case("no convergence: the formaldehyde cation with a level shift, -grad", TEST_SET, CATION,
         ("-grad", "-maxiter", "4"), 2, [" no SCF convergence"], present=("NOT_CONVERGED",),
         absent=("vornrestart", "gradient", "energy"), workers=(1, 3, 8), check=ends_at_the_verdict),
    # Water with an O-H bond of 3.00 A oscillates from the guess without converging; allowed 500
    # iterations, the smeared start, cooled to 0 K, converges (the path of such an oscillating SCF
    # depends on the rounding of the linear algebra and on the parameter set, so the bond length is
    # one at which this holds with the bundled set, on one BLAS thread and on several).
    Case("a main SCF out of iterations rescued by a smeared start", BUNDLED, {"coord": water_with_a_stretched_bond(3.00)},
         ("-maxiter", "500"), 0,
         ["SCF not converged in 500 iterations (E = -", "): the SCF from a Fermi-smeared start (5000 K, cooled to "
          "0 K) found the physical solution E = -7.26278290, which is kept"],
         present=("energy", "vornrestart"), absent=("NOT_CONVERGED",), check=same_as_the_run_with_more_iterations),
    # At 8 A the bond is broken: the closed shell converges at 5000 K but not once cooled to 0 K.
    Case("a main SCF out of iterations that no smeared start rescues", BUNDLED,
         {"coord": water_with_a_stretched_bond(8.0)}, ("-molden",), 2,
         ["SCF not converged in 1000 iterations (E = ", "): the SCF from a Fermi-smeared start (5000 K, cooled to 0 K) "
          "did not converge after cooling; from a start at 20000 K, cooled through 5000 K to 0 K, it did not converge "
          "after cooling: no physical solution found", " no SCF convergence"],
         present=("NOT_CONVERGED",), absent=("vornrestart", "energy", ".data", "molden.input"),
         earlier=("molden.input", ".data", "energy"), check=prints_its_own_iterations_before_the_verdict),
    # The first fit: some finite-field SCFs of formaldehyde in this orientation converge from neither
    # their start nor the main density (the run used to stop there); the printout counts them.
    Case("finite-field SCFs rescued by a smeared start", TRAP, {"coord": formaldehyde(1)}, ("-hess", "-raman"), 0,
         ["silent SCF runs converged only on a start from a Fermi-smeared solution"],
         present=("energy", "vibspec", "g98.out", "ramanspec"), absent=("NOT_CONVERGED",),
         check=lambda test, r: test.assertNotIn(" did not converge", r.stdout)),
    Case("the level shift stays with the main SCF: the same gradient at 1, 3 and 8 workers", TEST_SET, CATION,
         ("-grad",), 0, [], present=("energy", "gradient"), absent=("NOT_CONVERGED",), workers=(1, 3, 8),
         check=level_shift_on_then_off),
    # The main SCF converges with a huge but finite repulsion energy; the SCF of the geometry stretched
    # by the gradient's step finds its energy infinite at its first iteration from every start.
    Case("a displaced SCF that breaks down", TEST_SET, {"coord": "$coord\n 0 0 0 h\n 0 0 1.4 h\n$end\n"}, ("-grad",), 1,
         [BREAKDOWN], present=("energy",), absent=("gradient", "NOT_CONVERGED"),
         change_params=overflowing_hydrogen_repulsion, check=lambda test, r: test.assertEqual(r.lines[-1], BREAKDOWN)),
    Case("a stray word that names a file", TEST_SET, {"coord": WATER, "urea.xyz": "8\nnot read\n"}, ("urea.xyz",), 0,
         ['"urea.xyz" is not an option and was skipped; coordinate files are given with -c'], present=("energy",),
         absent=("gradient",),
         check=skipped_words('"urea.xyz" is not an option and was skipped; coordinate files are given with -c')),
    Case("a stray word", TEST_SET, {"coord": WATER}, ("--grad",), 0, ['"--grad" is not an option and was skipped'],
         present=("energy",), absent=("gradient",), check=skipped_words('"--grad" is not an option and was skipped')),
    # Option values are no stray words, though "coord" names a file and "300" no option.
    Case("a stray word among options and their values", TEST_SET, {"coord": WATER},
         ("-c", "coord", "-tel", "300", "grad", "-grad"), 0, ['"grad" is not an option and was skipped'],
         present=("energy", "gradient"), check=skipped_words('"grad" is not an option and was skipped')),
    restart_case("of another molecule", restart_file({"coord": METHANE}),
                 "was written for another basis size or spin state (record 1 holds 36 numbers, this run needs 21)"),
    restart_case("of another spin state", restart_file({"coord": WATER}),
                 "was written for another basis size or spin state (record 1 holds 21 numbers, this run needs 42)",
                 {".UHF": "2\n"}),
    restart_case("cut short by a crash", water_restart_cut_short, "is incomplete (the file ends inside record 2)"),
    restart_case("not a restart file", b"restart of the day before, not a restart file\n" * 3,
                 "is not a restart file (record 1 is not framed by its length)"),
    restart_case("holding a value that is not finite", water_restart_with_nan,
                 "holds a value that is not a finite number (record 1)"),
    restart_case("of another electron count", restart_file({"coord": WATER}),
                 "holds 8.0000 electrons, not those of this molecule", {".CHRG": "2\n"}),
]


class ScfVerdicts(VornTestCase):
    def fresh_work(self, files):
        """An empty working directory holding `files` (name: text, or bytes)."""
        shutil.rmtree(self.work)
        os.makedirs(self.work)
        for name, content in files.items():
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(os.path.join(self.work, name), mode) as f:
                f.write(content)

    def read(self, name, mode="r"):
        with open(os.path.join(self.work, name), mode) as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))

    def run_case(self, case, workers):
        shutil.rmtree(self.home)
        os.makedirs(self.home)
        for name in PARAM_FILES:
            shutil.copy(os.path.join(case.params, name), self.home)
        # Files made by runs of their own (restart files) come first, in the same home.
        self.case_files = {name: content(self) if callable(content) else content for name, content in case.files.items()}
        self.fresh_work(self.case_files)
        if case.change_params:
            case.change_params(self.home)
        for name in case.earlier:
            self.write(name, "an earlier run\n")
        r = self.run_vorn(*case.args, env={"VORN_WORKERS": str(workers) if workers else None})
        self.assertEqual(r.status, case.status, r.stdout[-2500:] + r.stderr)
        for text in case.printed:
            self.assertTrue(any(text in l for l in r.lines), "%r not printed:\n%s" % (text, r.stdout[-2500:]))
        for name in case.present:
            self.assertTrue(self.exists(name), name)
        for name in case.absent:
            self.assertFalse(self.exists(name), name)
        outcome = ({name: self.read(name, "rb") for name in sorted(os.listdir(self.work))},
                   [l for l in untimed(r.lines) if not l.startswith(" worker processes:")])
        if case.check:
            case.check(self, r)
        return outcome

    def test_cases(self):
        for case in CASES:
            with self.subTest(case.name):
                self.case = case
                outcomes = {w: self.run_case(case, w) for w in case.workers}
                first = outcomes[case.workers[0]]
                for w in case.workers[1:]:
                    self.assertEqual(outcomes[w][0], first[0], "the files at %d workers" % w)
                    self.assertEqual(outcomes[w][1], first[1], "the printout at %d workers" % w)


if __name__ == "__main__":
    unittest.main()
