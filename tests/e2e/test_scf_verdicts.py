"""Runs whose main SCF goes wrong, and what they leave behind: every case checks the exit status, the
files of the working directory and the line that says what happened.

- A trapped start: with the project's first fit (tests/fixtures/params_trap), pyrrole from the guess
  converges to a charge-separated state (a hydrogen population below zero). The SCF is run again from
  a Fermi-smeared start and keeps the physical solution, the one a user reaches by hand with a run at
  5000 K and a cold run from its restart file.
- No physical solution: the same trapped state read from a restart file, with too few iterations
  allowed for the smeared start to converge: the run ends as one that did not converge, exit 2.
- An SCF that does not converge: no derivative step runs, the results of an earlier run go, exit 2.
- Words that are not options: each is named in one line and skipped.
- Restart files that cannot be used: one line says why, and the run gives the cold run's energy.
"""
import math
import os
import shutil
import struct
import unittest

from vorn_run import FIXTURES, PARAM_FILES, VornTestCase

TRAP = os.path.join(FIXTURES, "params_trap")
TEST_SET = os.path.join(FIXTURES, "params")
HEADER = "SCF iter         E             dE                dP               gap(eV)"
EARLIER_RESULTS = ("energy", "gradient", "vibspec", "g98.out", "ramanspec")


def fixture_text(*path):
    with open(os.path.join(FIXTURES, *path)) as f:
        return f.read()


WATER = fixture_text("molecules", "water.coord")
METHANE = fixture_text("molecules", "methane.coord")


def total_energy(lines):
    """The total energy of the printout's decomposition, None when there is none."""
    totals = [l for l in lines if l.startswith("total                    ")]
    return float(totals[-1][25:43]) if totals else None


class ScfVerdicts(VornTestCase):
    def use_params(self, directory):
        for name in PARAM_FILES:
            shutil.copy(os.path.join(directory, name), self.home)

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

    def restart_of(self, files, *args):
        """The restart file a converged run of `files` writes."""
        self.fresh_work(files)
        r = self.run_vorn(*args)
        self.assertEqual(r.status, 0, r.stdout[-1500:])
        return self.read("vornrestart", "rb")

    def check_after_scf(self, r, status, printed, present=(), absent=()):
        self.assertEqual(r.status, status, r.stdout[-2500:] + r.stderr)
        for text in printed:
            self.assertTrue(any(text in l for l in r.lines), "%r not printed:\n%s" % (text, r.stdout[-2500:]))
        for name in present:
            self.assertTrue(self.exists(name), name)
        for name in absent:
            self.assertFalse(self.exists(name), name)

    def test_a_trapped_start_is_run_again_from_a_smeared_start_and_keeps_the_physical_solution(self):
        self.use_params(TRAP)
        pyrrole = {"pyrrole.xyz": fixture_text("params_trap", "pyrrole.xyz")}
        # The way out by hand: a converged run at 5000 K, then a cold run from its restart file.
        self.fresh_work(pyrrole)
        self.assertEqual(self.run_vorn("-c", "pyrrole.xyz", "-tel", "5000").status, 0)
        by_hand = self.run_vorn("-c", "pyrrole.xyz")
        self.assertEqual(by_hand.status, 0)
        physical = total_energy(by_hand.lines)
        self.assertLess(physical, -18.0)

        self.fresh_work(pyrrole)
        r = self.run_vorn("-c", "pyrrole.xyz")
        self.check_after_scf(r, 0, ["unphysical SCF solution (E = -14.400", ", lower, which is kept"],
                             present=("energy", "vornrestart"), absent=("NOT_CONVERGED",))
        guard = [l for l in r.lines if "unphysical" in l]
        self.assertEqual(len(guard), 1, guard)
        self.assertIn("s shell population -0.22", guard[0])  # a hydrogen of the trapped state
        self.assertIn("below 0", guard[0])
        # The smeared start is converged and cooled as by hand: the same solution, within the
        # convergence of the two SCFs (their DIIS histories differ).
        self.assertAlmostEqual(total_energy(r.lines), physical, delta=2e-6)
        self.assertAlmostEqual(float(self.read("energy").split("\n")[1].split()[1]), physical, delta=2e-6)
        # The kept solution is the one printed: one iteration table (of the first SCF), then the results.
        self.assertEqual(r.lines.count(HEADER), 1)
        self.assertIn(" restart written", r.lines)

        # The trapped state itself, from a restart file written before the guard existed. With eight
        # DIIS generations its SCF converges in 23 iterations, while the smeared start from the guess
        # needs 31: allowed 27, the smeared start does not converge and no physical solution is found.
        with open(os.path.join(TRAP, "vornrestart_trapped"), "rb") as f:
            self.fresh_work(dict(pyrrole, vornrestart=f.read()))
        for name in EARLIER_RESULTS:
            self.write(name, "an earlier run\n")
        r = self.run_vorn("-c", "pyrrole.xyz", "-diisgen", "8", "-maxiter", "27", "-grad")
        self.check_after_scf(r, 2, ["unphysical SCF solution (E = -14.400",
                                    "did not converge at 5000 K: no physical solution found", "no SCF convergence"],
                             present=("NOT_CONVERGED",), absent=("vornrestart",) + EARLIER_RESULTS)
        self.assertIn(" reading vornrestart", r.lines)
        self.assertNotIn("vornrestart was", r.stdout)

    def test_a_main_scf_that_does_not_converge_runs_no_derivative_step_and_ends_with_status_2(self):
        self.use_params(TEST_SET)
        cases = [
            # (options, earlier results planted)
            (("-maxiter", "3", "-grad"), ("energy", "gradient", "vibspec")),
            (("-maxiter", "3", "-hess", "-raman"), EARLIER_RESULTS),
            (("-maxiter", "3",), ()),
        ]
        for options, earlier in cases:
            with self.subTest(options=options):
                self.fresh_work({"coord": WATER})
                for name in earlier:
                    self.write(name, "an earlier run\n")
                r = self.run_vorn(*options)
                self.check_after_scf(r, 2, [" no SCF convergence"], present=("NOT_CONVERGED",),
                                     absent=("vornrestart", ".data", "molden.input") + EARLIER_RESULTS)
                # The run ends right after the verdict: no point group, no derivative, no alpha.
                tail = r.lines[r.lines.index(" no SCF convergence"):]
                self.assertEqual(tail[1], "")
                self.assertTrue(tail[2].startswith("wall time for total"), tail)
                self.assertEqual(len(tail), 3, tail)

    def test_a_word_that_is_not_an_option_is_named_and_skipped(self):
        self.use_params(TEST_SET)
        cases = [
            # (words, lines about skipped words, files the run writes besides the single point's)
            (("urea.xyz",), ['"urea.xyz" is not an option and was skipped; coordinate files are given with -c'], ()),
            (("--grad",), ['"--grad" is not an option and was skipped'], ()),
            # Option values are no stray words, though "coord" names a file and "300" no option.
            (("-c", "coord", "-tel", "300", "grad", "-grad"), ['"grad" is not an option and was skipped'],
             ("gradient",)),
        ]
        for words, skipped, written in cases:
            with self.subTest(words=words):
                self.fresh_work({"coord": WATER, "urea.xyz": "8\nnot read\n"})
                r = self.run_vorn(*words)
                self.check_after_scf(r, 0, [], present=("energy",) + written,
                                     absent=("gradient",) if not written else ())
                self.assertEqual([l[1:] for l in r.lines if "is not an option" in l], skipped)
                self.assertTrue(all(l.startswith(" \"") for l in r.lines if "is not an option" in l))
                # The coord molecule (water, 3 atoms) was computed.
                self.assertEqual(len([l for l in r.lines if l.startswith("## ")]), 3)

    def test_a_restart_file_that_cannot_be_used_is_named_and_the_run_starts_from_the_guess(self):
        self.use_params(TEST_SET)
        water = self.restart_of({"coord": WATER})
        methane = self.restart_of({"coord": METHANE})
        nan = bytearray(water)
        nan[4:12] = struct.pack("<d", math.nan)  # the first density element
        cases = [
            # (name, control files, restart file, the reason printed)
            ("another molecule", {}, methane,
             "was written for another basis size or spin state (record 1 holds 36 numbers, this run needs 21)"),
            ("another spin state", {".UHF": "2\n"}, water,
             "was written for another basis size or spin state (record 1 holds 21 numbers, this run needs 42)"),
            ("cut short by a crash", {}, water[:len(water) // 2], "is incomplete (the file ends inside record 2)"),
            ("not a restart file", {}, b"restart of the day before, not a restart file\n" * 3,
             "is not a restart file (record 1 is not framed by its length)"),
            ("a value that is not finite", {}, bytes(nan), "holds a value that is not a finite number (record 1)"),
            ("another electron count", {".CHRG": "2\n"}, water, "holds 8.0000 electrons, not those of this molecule"),
        ]
        for name, control, restart, why in cases:
            with self.subTest(name):
                # The cold run: the same molecule without a restart file.
                self.fresh_work(dict(control, coord=WATER))
                cold = self.run_vorn()
                self.assertEqual(cold.status, 0, cold.stdout[-1500:])
                cold_energy = self.read("energy")

                self.fresh_work(dict(control, coord=WATER, vornrestart=restart))
                r = self.run_vorn()
                self.check_after_scf(r, 0, [], present=("energy", "vornrestart"), absent=("NOT_CONVERGED",))
                at = r.lines.index(" reading vornrestart")
                self.assertEqual(r.lines[at + 1], " vornrestart " + why + ": it is not used")
                self.assertEqual(self.read("energy"), cold_energy)
                # From the iteration table on, the run is the cold one.
                untimed = lambda lines: [l for l in lines if not l.startswith("wall time")]
                self.assertEqual(untimed(r.lines[at + 2:]), untimed(cold.lines[cold.lines.index(HEADER) - 1:]))
                # The restart file now written is this run's and is read by the next one.
                again = self.run_vorn()
                self.assertEqual(again.status, 0)
                self.assertIn(" reading vornrestart", again.lines)
                self.assertNotIn("it is not used", again.stdout)


if __name__ == "__main__":
    unittest.main()
