"""The bundled parameter files of examples/ are the ones the fit script writes from its stored
result (examples/fit/result.json), so that the committed set and its fit stay one thing."""
import os
import sys
import tempfile
import unittest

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


if __name__ == "__main__":
    unittest.main()
