"""The long Gauss-Newton step of examples/fit/step.py: the linear model of a stored Jacobian under
the present weights, with held values and extra rows (water's bend) joining it."""
import os
import sys
import unittest

import numpy as np

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "fit"))
import step  # noqa: E402


class LinearStep(unittest.TestCase):
    # Two residuals of weight 1 (spin populations), each the change of one of three values, the
    # first off by 0.5; the third value moves neither. Bounds wide, the penalty on the step small.
    FITTED = [(("glob", 1), -10.0, 10.0), (("glob", 2), -10.0, 10.0), (("glob", 3), -10.0, 10.0)]
    STORED = {"f": np.array([0.5, 0.0]), "J": np.array([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]),
              "x": np.array([1.0, 1.0, 1.0]), "weights": np.array([1.0, 1.0])}
    ROWS = [("spin", "a"), ("spin", "b")]

    def solve(self, held=None, extra=None, weights=(1.0, 1.0)):
        stored = dict(self.STORED, weights=np.array(weights))
        return step.linear_step(stored, self.ROWS, 100.0, held or {}, self.FITTED, extra)

    def test_the_model_its_weights_held_values_and_extra_rows(self):
        cases = [
            # (what, held, extra, stored weights, expected point)
            ("the residual's minimum", None, None, (1.0, 1.0), [0.5, 1.0, 1.0]),
            # a row stored with twice today's weight counts half as much: the same minimum
            ("rescaled rows", None, None, (2.0, 2.0), [0.5, 1.0, 1.0]),
            ("a held value stays at its value", {0: 2.0}, None, (1.0, 1.0), [2.0, 1.0, 1.0]),
            # an extra row 10 (x2 - 1) + 5 pulls the second value, which no stored row moves
            ("an extra row", None, (np.array([5.0]), np.array([[0.0, 10.0, 0.0]])), (1.0, 1.0),
             [0.5, 0.5, 1.0]),
        ]
        for what, held, extra, weights, expected in cases:
            with self.subTest(what):
                np.testing.assert_allclose(self.solve(held, extra, weights), expected, atol=1e-2)


if __name__ == "__main__":
    unittest.main()
