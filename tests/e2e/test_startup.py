"""Start-up as a user meets it: the option lines, the banner, the fit mode and bad option values."""
import os
import resource
import subprocess
import time
import unittest

from vorn_run import VORN, VornTestCase

BANNER = [
    " " + "=" * 64,
    " preliminary Vorn(EEQ BC) version: Tue Aug 12 10:30:12 CEST 2025",
    " reference: range-separated hybrid density functional, augmented triple-zeta basis",
    " " + "=" * 64,
]


class StartupTest(VornTestCase):
    def test_number_options_are_clamped_and_truncated_before_the_banner(self):
        r = self.run_vorn("-tel", "-5", "-maxiter", "2.9", "-diisgen", "-3")
        self.assertEqual(r.lines[0].split()[:5], ["electronic", "temperature", "(K)", "set", "to"])
        self.assertEqual(float(r.lines[0].split()[-1]), 0.0)
        self.assertEqual(r.lines[1], " maximum iterations set to            2")
        self.assertEqual(r.lines[2], " Max diis generations set to            0")
        self.assertEqual(r.lines[3:7], BANNER)
        # An empty home holds no parameter file: the run stops naming it.
        self.assertEqual(r.status, 1)
        self.assertIn(os.path.join(self.home, ".vorn"), r.lines[-1])

    def test_fit_mode_prints_after_the_parameter_file_line(self):
        r = self.run_vorn("-p", "x.par", "-fit", env={"VORNHOME": "/opt/par/"})
        self.assertEqual(r.lines[0], " parameter file:x.par")
        self.assertEqual(r.lines[1], " !!! FIT MODE !!!")
        self.assertEqual(r.lines[2:6], BANNER)

    def test_an_option_word_is_taken_as_the_value_of_the_option_before_it(self):
        r = self.run_vorn("-c", "-grad")
        self.assertEqual(r.lines[0], " coord file:-grad")

    def test_a_number_option_without_a_number_stops_with_status_1(self):
        for option in ("-tel", "-maxiter", "-diisgen", "-symthr"):
            with self.subTest(option=option):
                r = self.run_vorn(option, "abc")
                self.assertEqual(r.status, 1)
                self.assertIn(option, r.stdout)
                self.assertNotIn("=" * 64, r.stdout)

    def test_control_file_without_a_number_stops_naming_the_file(self):
        for name in (".CHRG", ".UHF"):
            with self.subTest(file=name):
                self.write(name, "none\n")
                r = self.run_vorn()
                self.assertEqual(r.status, 1)
                self.assertIn(name, r.stdout)
                os.remove(f"{self.work}/{name}")

    def test_unknown_options_are_named_and_skipped_and_wrwbo_is_accepted(self):
        r = self.run_vorn("-nosuch", "-wrwbo")
        self.assertEqual(r.lines[0], ' "-nosuch" is not an option and was skipped')
        self.assertEqual(r.lines[1:5], BANNER)


def huge_pages_on_request():
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            return "[madvise]" in f.read()
    except OSError:
        return False


class HeapPagesTest(VornTestCase):
    """The C library's tunables the program runs with, read from /proc while it waits for its coord
    file (a named pipe that nothing writes yet). The C library splits the tunables' text in place
    when it reads them, so the environment is searched for each tunable."""

    def running_environment(self, tunables, limit_mib=None):
        coord = os.path.join(self.work, "coord")
        if os.path.exists(coord):
            os.remove(coord)
        os.mkfifo(coord)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/"}
        if tunables is not None:
            env["GLIBC_TUNABLES"] = tunables
        limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (limit_mib << 20, limit_mib << 20))) if limit_mib else None
        proc = subprocess.Popen([VORN], cwd=self.work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=limit)
        try:
            # The program has started for good once it waits in the pipe's opening for a writer.
            for _ in range(1000):
                with open(f"/proc/{proc.pid}/wchan") as f:
                    if f.read() in ("wait_for_partner", "fifo_open"):
                        break
                time.sleep(0.01)
            else:
                self.fail("the program did not come to read its coord file")
            with open(f"/proc/{proc.pid}/environ", "rb") as f:
                return f.read().decode()
        finally:
            proc.kill()
            proc.wait()

    def test_the_heap_asks_for_huge_pages_where_the_system_gives_them_on_request(self):
        self.copy_params()
        asked = huge_pages_on_request()
        # (the user's tunables, the address-space limit in MiB, whether the program asks for huge
        # pages); the user's own tunables are kept in every case.
        cases = [
            (None, None, asked),
            ("glibc.malloc.tcache_count=0", None, asked),
            ("glibc.malloc.hugetlb=0", None, False),
        ]
        # The address sanitizer's shadow memory needs an unlimited address space.
        if os.environ.get("VORN_SANITIZED") != "1":
            cases.append((None, 2000, False))
        for tunables, limit, expected in cases:
            with self.subTest(tunables=tunables, limit=limit):
                env = self.running_environment(tunables, limit)
                self.assertEqual("glibc.malloc.hugetlb=1" in env, expected)
                if tunables:
                    self.assertIn(tunables, env)


if __name__ == "__main__":
    unittest.main()
