"""What a run reports as a user follows it: lines that appear as they are printed when standard
output is a pipe, the symmetry probe's size line, and the fragment charges of the main SCF after a
polarizability run."""
import os
import select
import subprocess
import time
import unittest

from vorn_run import FIXTURES, VORN, VornTestCase

# Two water molecules 3 Angstrom apart: two fragments.
WATER_PAIR = """6
two water molecules
O    0.000   0.000   0.000
H    0.757   0.586   0.000
H   -0.757   0.586   0.000
O    0.300  -0.200   3.000
H    1.057   0.386   3.000
H   -0.457   0.386   3.000
"""


class OutputStream(VornTestCase):
    def test_a_line_leaves_through_a_pipe_as_soon_as_it_is_printed(self):
        """The option line comes through the pipe while the run still waits for its coordinate file,
        a named pipe that nothing writes yet."""
        self.copy_params()
        with open(os.path.join(FIXTURES, "molecules", "water.coord")) as f:
            water = f.read()
        fifo = os.path.join(self.work, "coord")
        os.mkfifo(fifo)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/"}
        proc = subprocess.Popen([VORN, "-tel", "300"], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            seen, deadline = b"", time.monotonic() + 60
            while b"electronic temperature (K) set to" not in seen and time.monotonic() < deadline:
                ready, _, _ = select.select([proc.stdout], [], [], 1.0)
                if ready:
                    chunk = os.read(proc.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    seen += chunk
            self.assertIn(b" electronic temperature (K) set to ", seen)
            self.assertIsNone(proc.poll(), "the run did not wait for its coordinate file")
            with open(fifo, "w") as f:
                f.write(water)
            out, err = proc.communicate(timeout=300)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 0, (seen + out + err).decode()[-2000:])
        self.assertIn(b"wall time for total", out)


class Reports(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def test_the_symmetry_probe_prints_the_gradient_size_as_a_free_format_line(self):
        # Water: C2v, four operations; 3 / 4 + 1 = 1.
        self.copy_fixture("molecules/water.coord", "coord")
        r = self.run_vorn("-desy")
        self.assertEqual(r.status, 0, r.stdout + r.stderr)
        self.assertIn("  gradsize            1", r.lines)

    def test_fragment_charges_after_the_polarizability_are_those_of_the_main_scf(self):
        self.write("pair.xyz", WATER_PAIR)

        def fragment_line(*options):
            r = self.run_vorn("-c", "pair.xyz", *options)
            self.assertEqual(r.status, 0, r.stdout[-2000:] + r.stderr)
            found = [l for l in r.lines if l.startswith("fragment charges      :")]
            self.assertEqual(len(found), 1, found)
            return found[0]

        # The finite fields of the polarizability move charge between the two molecules (0.0006 in
        # the last field); the line shows the charges without a field.
        self.assertEqual(fragment_line("-raman"), fragment_line())


if __name__ == "__main__":
    unittest.main()
