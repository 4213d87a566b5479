"""Derivative runs in worker processes (VORN_WORKERS): the gradient, Hessian and Raman files are the
same byte for byte for any number of workers, a worker that dies stops the run naming the geometry
it was computing and leaves no result file, a run ended by a signal ends with its workers and leaves
no temporary file (and one killed outright leaves temporaries that the next run removes), and a
worker count that is not a number from 1 to 4096 is refused."""
import os
import re
import resource
import signal
import subprocess
import time
import unittest

from vorn_run import VORN, VornTestCase, worker_processes

RESULT_FILES = ("gradient", "vibspec", "ramanspec", "g98.out", "energy")
# Water in no particular orientation, so that the gradient computes every coordinate (Bohr).
WATER = """$coord
    0.11 0.03 0.22 o
    1.50 0.10 -0.82 h
   -1.38 0.05 -0.95 h
$end
"""
# Benzene (Bohr): enough displaced geometries that the workers are still busy when one is killed.
BENZENE = "$coord\n" + "".join(
    f" {x:.8f} {y:.8f} 0.0 {s}\n"
    for s, x, y in [("c", 0.0, 2.6412), ("c", 2.2874, 1.3206), ("c", 2.2874, -1.3206), ("c", 0.0, -2.6412),
                    ("c", -2.2874, -1.3206), ("c", -2.2874, 1.3206), ("h", 0.0, 4.6972), ("h", 4.0679, 2.3486),
                    ("h", 4.0679, -2.3486), ("h", 0.0, -4.6972), ("h", -4.0679, -2.3486), ("h", -4.0679, 2.3486)]
) + "$end\n"


def without_timings(text):
    return "\n".join(l for l in text.splitlines() if "time" not in l)


class Workers(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def run_in(self, name, workers, *options):
        """One run in a fresh working directory `name` with VORN_WORKERS = workers."""
        work = os.path.join(self.dir, name)
        os.makedirs(work)
        with open(os.path.join(work, "coord"), "w") as f:
            f.write(WATER)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/",
               "VORN_WORKERS": str(workers)}
        proc = subprocess.run([VORN, *options], cwd=work, env=env, capture_output=True, text=True, timeout=600)
        self.assertEqual(proc.returncode, 0, proc.stdout[-2000:])
        files = {}
        for f in RESULT_FILES:
            path = os.path.join(work, f)
            if os.path.exists(path):
                with open(path, "rb") as fh:
                    files[f] = fh.read()
        return without_timings(proc.stdout), files

    def test_results_are_the_same_for_any_number_of_workers(self):
        serial_out, serial_files = self.run_in("serial", 1, "-grad", "-hess", "-raman")
        self.assertEqual(set(serial_files), set(RESULT_FILES))
        for workers in (2, 3):
            with self.subTest(workers=workers):
                out, files = self.run_in(f"workers{workers}", workers, "-grad", "-hess", "-raman")
                self.assertEqual(out, serial_out)
                for name in RESULT_FILES:
                    self.assertEqual(files[name], serial_files[name], name)

    def start_hessian_with_workers(self, preexec_fn=None):
        """A Hessian of benzene with two workers, returned once its workers run (with their ids)."""
        self.write("coord", BENZENE)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/",
               "VORN_WORKERS": "2"}
        proc = subprocess.Popen([VORN, "-hess"], cwd=self.work, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
        children = worker_processes(proc)
        self.assertTrue(children, "the Hessian started no worker process")
        return proc, children

    def test_a_killed_worker_stops_the_run_naming_its_geometry_and_leaves_no_results(self):
        proc, children = self.start_hessian_with_workers()
        time.sleep(0.2)  # let the worker take a task
        os.kill(children[0], signal.SIGKILL)
        out, err = proc.communicate(timeout=600)
        self.assertEqual(proc.returncode, 1, out[-2000:])
        self.assertRegex(out, r"a worker process was killed by signal 9 while computing atom \d+ displaced by "
                              r"[+-]0\.0100 Bohr along [xyz]")
        for name in ("vibspec", "g98.out", "ramanspec"):
            self.assertFalse(os.path.exists(os.path.join(self.work, name)), name)

    def test_a_run_ended_by_a_signal_ends_by_it_and_leaves_no_temporary(self):
        # Every signal that ends a run from outside; quit and the CPU-time limit would leave a core
        # dump, which the test's limit forbids.
        no_core = lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2,
                    signal.SIGALRM, signal.SIGXCPU):
            with self.subTest(signal=sig.name):
                for name in os.listdir(self.work):
                    os.remove(os.path.join(self.work, name))
                proc, children = self.start_hessian_with_workers(no_core)
                time.sleep(0.2)
                proc.send_signal(sig)
                proc.communicate(timeout=60)
                # Ended by the signal itself: a shell reports 128 + its number.
                self.assertEqual(proc.returncode, -sig)
                left = set(os.listdir(self.work))
                self.assertEqual({n for n in left if n.endswith(".tmp") or n.startswith(".data")}, set(), left)
                self.assertNotIn("core", left)
                self.assertFalse({"vibspec", "g98.out"} & left)
                # The workers end with it.
                deadline = time.time() + 5
                alive = set(children)
                while alive and time.time() < deadline:
                    for c in list(alive):
                        try:
                            with open(f"/proc/{c}/stat") as f:
                                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                                    alive.discard(c)
                        except FileNotFoundError:
                            alive.discard(c)
                    time.sleep(0.05)
                self.assertEqual(alive, set(), "workers still running after the run ended")

    def test_a_signal_ignored_from_the_start_stays_ignored(self):
        # As nohup starts a run (a hang-up does not end it), and a shell without job control a
        # background job (nor does an interrupt).
        def ignore():
            for sig in (signal.SIGHUP, signal.SIGINT):
                signal.signal(sig, signal.SIG_IGN)
        proc, _ = self.start_hessian_with_workers(ignore)
        time.sleep(0.2)
        for sig in (signal.SIGHUP, signal.SIGINT):
            proc.send_signal(sig)
        out, _ = proc.communicate(timeout=600)
        self.assertEqual(proc.returncode, 0, out[-2000:])
        self.assertTrue(os.path.exists(os.path.join(self.work, "vibspec")))

    def test_the_temporaries_of_a_run_killed_outright_go_at_the_next_run(self):
        proc, _ = self.start_hessian_with_workers()
        time.sleep(0.2)
        proc.kill()
        proc.communicate(timeout=60)
        left = {n for n in os.listdir(self.work) if n.endswith(".tmp")}
        self.assertTrue(any(n.startswith(f"..data.{proc.pid}-") for n in left), left)
        # A temporary of a run that is still going (this test's process stands in for it) stays.
        live = f".molden.input.{os.getpid()}-1.tmp"
        self.write(live, "[Molden Format]\n")
        r = self.run_vorn("-eeq")
        self.assertEqual(r.status, 0, r.stdout)
        self.assertEqual({n for n in os.listdir(self.work) if n.endswith(".tmp")}, {live})

    def test_a_worker_count_that_is_not_a_number_is_refused(self):
        self.write("coord", WATER)
        for value in ("abc", "0", "-2", "4097"):
            with self.subTest(value=value):
                r = self.run_vorn("-grad", env={"VORN_WORKERS": value})
                self.assertEqual(r.status, 1)
                self.assertIn(f'VORN_WORKERS must be a whole number of worker processes from 1 to 4096, not "{value}"',
                              r.stdout)
                self.assertFalse(os.path.exists(os.path.join(self.work, "gradient")))


if __name__ == "__main__":
    unittest.main()
