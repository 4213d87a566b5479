"""The rerun of the fit (examples/fit/rerun.py): the stored values give the bundled parameter
files byte for byte, every step's command is one its script accepts and names files that exist or
that an earlier step makes, and no script writes the bundled files unless told so by --bundle."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
FIT = os.path.join(EXAMPLES, "fit")
sys.path.insert(0, FIT)
import fit  # noqa: E402
import params  # noqa: E402
import rerun  # noqa: E402
import step  # noqa: E402
import validate  # noqa: E402

BUNDLED = (".vorn", ".basisq", ".eeq")


def bundled_files():
    return {name: pathlib.Path(EXAMPLES, name).read_bytes() for name in BUNDLED}


def script(name, *arguments):
    return subprocess.run([sys.executable, os.path.join(FIT, name), *arguments], cwd=FIT,
                          capture_output=True, text=True, timeout=120)


class Rerun(unittest.TestCase):
    def test_the_stored_values_give_the_bundled_files_and_nothing_bundled_moves(self):
        before = bundled_files()
        with tempfile.TemporaryDirectory() as out:
            run = script("rerun.py", "--out", out)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("byte for byte", run.stdout)
            for name in BUNDLED:
                with open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(f.read(), before[name], name)
        self.assertEqual(bundled_files(), before)

    def test_every_step_is_a_command_of_its_script_on_files_that_exist_or_come_before(self):
        parsers = {"fit.py": fit.argument_parser(), "step.py": step.argument_parser(),
                   "params.py": params.argument_parser(), "validate.py": validate.argument_parser()}
        with tempfile.TemporaryDirectory() as out:
            files = rerun.Files(out, bundle=False)
            made = set()
            for s in rerun.steps("vorn", bundle=False):
                with self.subTest(s.name):
                    arguments = s.arguments(files)
                    args = parsers[s.script].parse_args(arguments)
                    self.assertFalse(getattr(args, "bundle", False))
                    for name in s.needs:
                        self.assertTrue(name in made or os.path.exists(files(name)), name)
                    # everything a step writes lies in the rerun's directory
                    for option in ("--out", "--jacobian-out", "--classes", "--elements"):
                        if option in arguments and arguments.index(option) + 1 < len(arguments):
                            written = arguments[arguments.index(option) + 1]
                            if not written.startswith("-"):
                                self.assertTrue(os.path.abspath(written).startswith(out), written)
                    made.add(s.makes)

    def test_the_bundled_files_are_written_only_when_told(self):
        for name in ("fit.py", "step.py", "params.py", "validate.py", "rerun.py"):
            with self.subTest(name):
                self.assertIn("--bundle", script(name, "--help").stdout)
        with tempfile.TemporaryDirectory() as out:
            for arguments in (["params.py"], ["params.py", "--out", out, "--bundle"],
                              ["fit.py", "--out", out, "--bundle"],
                              ["step.py", "j.npz", "--weights", "w.json", "--out", out, "--bundle"]):
                with self.subTest(" ".join(arguments)):
                    run = script(*arguments)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn("--bundle" if len(arguments) > 1 else "--out", run.stderr)
            self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main()
