"""Runs under an address-space limit (RLIMIT_AS, which `ulimit -v` sets) never hang: each ends
normally, or stops with status 1 and "not enough memory" saying what the memory was for, before it
writes a result file. Not in the sanitizer build, whose shadow memory needs an unlimited address
space."""
import math
import os
import re
import resource
import shutil
import subprocess
import unittest

from vorn_run import VORN, VornTestCase

MIB = 1 << 20
WATER = "$coord\n 0 0 0 o\n 0 1.43 1.11 h\n 0 -1.43 1.11 h\n$end\n"


def alkane(carbons):
    """All-trans CnH(2n+2), C-C 1.54 and C-H 1.09 Angstrom, as a coord file (Bohr)."""
    half = math.acos(-1.0 / 3.0) / 2.0
    a, b, ch = 1.54 * math.sin(half), 1.54 * math.cos(half), 1.09
    carbon = [(i * a, b if i % 2 else 0.0) for i in range(carbons)]
    atoms = [("c", x, y, 0.0) for x, y in carbon]
    for i, (x, y) in enumerate(carbon):
        s = 1.0 if i % 2 else -1.0
        for z in (1.0, -1.0):
            atoms.append(("h", x, y + s * ch * math.cos(half), z * ch * math.sin(half)))
    atoms.append(("h", -ch, 0.0, 0.0))
    atoms.append(("h", carbon[-1][0] + ch, carbon[-1][1], 0.0))
    bohr = 0.52917726
    return "$coord\n" + "".join(f" {x / bohr:.8f} {y / bohr:.8f} {z / bohr:.8f} {e}\n" for e, x, y, z in atoms) + "$end\n"


def shared_openblas():
    """Whether the binary loads OpenBLAS as a shared library; a binary with a static copy of it maps
    less address space before its start (VORN_STATIC_RUNTIME)."""
    binary = shutil.which(VORN) or VORN
    return "libopenblas" in subprocess.run(["ldd", binary], capture_output=True, text=True).stdout


# The smallest limit in MiB under which the water starts (measured by bisection).
START_MIB = 190 if shared_openblas() else 176

# (what, molecule, options, limit in MiB, workers, expected status, text the output holds)
CASES = [
    ("water below the library's buffer", WATER, (), 50, 1, 1,
     "not enough memory to start: the linear-algebra library's work buffer and the program's start need"),
    ("water just above the program itself", WATER, (), 100, 1, 1, "not enough memory to start"),
    ("water a mebibyte short of the start", WATER, (), START_MIB - 1, 1, 1, "not enough memory to start"),
    ("water with room for one thread", WATER, (), 250, 1, 0, "wall time for total"),
    ("water with room for a few threads", WATER, (), 1000, 1, 0, "wall time for total"),
    ("water's gradient in two workers", WATER, ("-grad",), 400, 2, 0, "wall time for total"),
    ("a 362-atom alkane whose arrays exceed the limit", alkane(120), (), 250, 1, 1,
     "not enough memory for the calculation of 362 atoms with 722 basis functions: it needs"),
    # The distance table alone (144 MB) would exceed the limit: the tally of the whole calculation
    # refuses the run before the table is sized.
    ("a 6002-atom alkane whose distance table exceeds the limit", alkane(2000), (), 300, 1, 1,
     "not enough memory for the calculation of 6002 atoms with 12002 basis functions: it needs"),
    # The charge-only run allocates the integral matrices without the tally's check: the refused
    # allocation itself names its step.
    ("the integral matrices of a 1001-atom alkane", alkane(333), ("-eeq",), 300, 1, 1,
     "not enough memory for the set-up: an array of"),
]


@unittest.skipIf(os.environ.get("VORN_SANITIZED") == "1", "the address sanitizer needs an unlimited address space")
class MemoryLimits(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def run_limited(self, options, limit_mib, workers):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (limit_mib * MIB, limit_mib * MIB))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/",
               "VORN_WORKERS": str(workers)}
        return subprocess.run([VORN, *options], cwd=self.work, env=env, capture_output=True, text=True,
                              timeout=300, preexec_fn=limit, stdin=subprocess.DEVNULL)

    def test_a_run_under_a_memory_limit_ends_or_says_what_it_lacked(self):
        for what, molecule, options, limit_mib, workers, status, text in CASES:
            with self.subTest(what, limit_mib=limit_mib):
                for name in os.listdir(self.work):
                    os.remove(os.path.join(self.work, name))
                self.write("coord", molecule)
                proc = self.run_limited(options, limit_mib, workers)
                self.assertEqual(proc.returncode, status, proc.stdout[-1500:] + proc.stderr[-1500:])
                self.assertIn(text, proc.stdout)
                self.assertNotIn("internal error", proc.stdout + proc.stderr)
                if status != 0:
                    self.assertFalse(os.path.exists(os.path.join(self.work, "energy")))
                    self.assertEqual(proc.stdout.count("not enough memory"), 1, proc.stdout[-1500:])
                    self.assert_figures_show_the_lack(proc.stdout)

    def assert_figures_show_the_lack(self, out):
        """The figures of a refusal show what was lacking: the need is rounded up, the room a limit
        leaves and the available memory down, so the need exceeds one of them as printed."""
        line = next(l for l in out.splitlines() if "not enough memory" in l)
        need = re.search(r"needs? (\d+) MiB", line)
        if need is None:
            return  # a refused allocation: its size alone
        left = [int(v) for v in re.findall(r"leaves (\d+) MiB", line)]
        left += [int(v) for v in re.findall(r"(\d+) MiB of memory are available", line)]
        self.assertTrue(left, line)
        self.assertGreater(int(need.group(1)), min(left), line)


if __name__ == "__main__":
    unittest.main()
