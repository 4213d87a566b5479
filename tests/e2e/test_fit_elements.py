"""The element fit of F to Br (examples/fit/element_fit.py): a changed value reruns exactly the jobs
of the molecules that contain its element, fit.py --weights and a stored Jacobian reach it, and the survey's charge
limit of the central atoms of their fluorides and oxoacids."""
import argparse
import json
import os
import runpy
import sys
import tempfile
import unittest

import numpy as np

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "fit"))
import element_fit  # noqa: E402
import fit  # noqa: E402
import params  # noqa: E402
import survey  # noqa: E402


class JobsOfAChangedValue(unittest.TestCase):
    def test_a_changed_value_reruns_the_jobs_with_its_element_only(self):
        held = element_fit.held_values()
        serial = element_fit.vornrun.parallel_processes
        element_fit.vornrun.parallel_processes = lambda function, jobs: [function(j) for j in jobs]
        self.addCleanup(setattr, element_fit.vornrun, "parallel_processes", serial)
        with tempfile.TemporaryDirectory() as work:
            problem = element_fit.ElementProblem("/nonexistent/vorn", work, held, with_survey=False)
            ran = []
            problem.run_job = lambda task: ran.append(task[1]) or {"params": task[0]}
            problem.residuals_from = lambda results: results
            x = element_fit.start_values(held)
            problem.evaluate([x])
            self.assertEqual(len(ran), len(problem.jobs))
            for column, symbol in ((("eeq", 17, 0), "Cl"), ((14, "lev", 2), "Si"), ((9, "rep", 0), "F")):
                with self.subTest(value=column):
                    i = [key for key, _, _ in params.ELEMENT_FITTED].index(column)
                    moved = np.array(x)
                    moved[i] += 0.01
                    del ran[:]
                    # the unchanged vector beside it takes every result from the stored run
                    unchanged, changed = problem.evaluate([x, moved])
                    want = [job for job in problem.jobs if job[0] == "atoms"
                            or symbol in problem.job_symbols(*job[:3])]
                    self.assertEqual(sorted(map(str, ran)), sorted(map(str, want)))
                    self.assertGreater(len(want), 1)
                    self.assertLess(len(want), len(problem.jobs))
                    self.assertEqual(len(changed), len(problem.jobs))
                    self.assertEqual(len({r["params"] for r in unchanged}), 1)


class Weights(unittest.TestCase):
    def test_weights_file_reaches_the_element_fit(self):
        # fit.py as the script it is run as (a module __main__ of its own beside the module fit
        # that element_fit.py imports), with the element fit replaced by a look at its weights
        saved = {k: getattr(fit, k) for k in ("W_DIPOLE", "W_VERTICAL")}
        self.addCleanup(lambda: [setattr(fit, k, v) for k, v in saved.items()])
        seen = {}
        run = element_fit.main
        element_fit.main = lambda args: seen.update(dipole=element_fit.fit.W_DIPOLE,
                                                    vertical=element_fit.fit.W_VERTICAL)
        self.addCleanup(setattr, element_fit, "main", run)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "w.json")
            with open(path, "w") as f:
                json.dump({"W_DIPOLE": 9.0, "W_VERTICAL": 2.5}, f)
            argv = sys.argv
            sys.argv = ["fit.py", "--elements", "--weights", path]
            self.addCleanup(setattr, sys, "argv", argv)
            with self.assertRaises(SystemExit):
                runpy.run_path(os.path.join(EXAMPLES, "fit", "fit.py"), run_name="__main__")
        self.assertEqual(seen, {"dipole": 9.0, "vertical": 2.5})


class StoredJacobian(unittest.TestCase):
    """fit.py --jacobian-out / --jacobian-in with --elements: a round stores its Jacobian, and a
    fit from the round's result takes it instead of computing one (a run of every column)."""

    class Linear(element_fit.ElementProblem):
        # residuals x - 1 in two labelled groups, without runs of vorn
        def __init__(self, vorn, work, held, with_survey=True, log=None):
            self.log, self.count, self.J, self.jac_calls = None, 0, None, 0
            self.jacobian_every, self.jacobian_in, self.jacobian_out = 3, None, None
            self.failed, self.survey_failures, self.vectors = [], [], 0

        def evaluate(self, xs):
            self.vectors += len(xs)
            n = len(params.ELEMENT_FITTED)
            self.labels = {"dipole": [""] * (n // 2), "reaction": ["r%d" % i for i in range(n - n // 2)]}
            self.rows = [(k, label) for k in self.labels for label in self.labels[k]]
            out = []
            for x in xs:
                r = np.asarray(x) - 1.0
                parts = {"dipole": list(r[:n // 2]), "reaction": list(r[n // 2:])}
                out.append((r, parts, np.ones(n, dtype=bool)))
            return out

    def test_a_stored_jacobian_is_written_and_taken(self):
        problem_class = element_fit.ElementProblem
        self.addCleanup(setattr, element_fit, "ElementProblem", problem_class)
        made = []
        element_fit.ElementProblem = lambda *a, **k: made.append(self.Linear(*a, **k)) or made[-1]
        n = len(params.ELEMENT_FITTED)
        with tempfile.TemporaryDirectory() as work:
            jacobian = os.path.join(work, "j.npz")
            out = os.path.join(work, "not", "there")  # the result's directory is made when missing
            args = argparse.Namespace(vorn="vorn", evaluate=None, start=None, log=None, rounds=1,
                                      nfev=2, jacobian_every=10, out=out, jacobian_in=None,
                                      jacobian_out=jacobian)
            element_fit.main(args)
            self.assertTrue(os.path.exists(jacobian))
            self.assertEqual(np.load(jacobian)["J"].shape, (n, n))
            self.assertGreaterEqual(made[-1].vectors, n)  # it computed the columns
            # the file holds the Jacobian of the round's last point, where its result stands
            args.jacobian_in, args.jacobian_out = jacobian, None
            args.start = os.path.join(out, "result_elements.json")
            element_fit.main(args)
            self.assertLess(made[-1].vectors, n)  # it took the stored one


class ChargeLimit(unittest.TestCase):
    def test_charge_limit_of_each_element(self):
        # population lines as the program prints them: ord, element, CN, Z, electrons, s p d f
        for symbol, z, electrons, physical in (("Si", 4.0, 2.2, True), ("Cl", 7.0, 5.4, True),
                                               ("Si", 4.0, 1.9, False), ("C", 4.0, 2.3, False),
                                               ("F", 7.0, 8.6, False), ("C", 4.0, 2.6, True)):
            with self.subTest(symbol=symbol, charge=z - electrons):
                s = min(electrons, 2.0)
                stdout = "##     1 %s   4.00  %.1f  %.4f  %.3f  %.3f  0.000  0.000   a+b dens\n" % (
                    symbol, z, electrons, s, electrons - s)
                with tempfile.TemporaryDirectory() as work:
                    found = survey.solution(work, 1, stdout)
                self.assertEqual(found["unphysical"] == "", physical, found["unphysical"])


if __name__ == "__main__":
    unittest.main()
