"""Runs the vorn binary the way a user does: in a fresh temporary directory of its own, with
VORNHOME and HOME set by the test, so no parameter file of the machine is read."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

VORN = os.environ.get("VORN_BIN", "vorn")
FIXTURES = os.environ.get("VORN_FIXTURES", "")
# The bundled test parameter set: the three files every full run reads.
PARAM_FILES = (".vorn", ".basisq", ".eeq")


def worker_processes(proc, timeout=120):
    """The process ids of the worker processes of the running vorn `proc`, once it has started any
    (an empty list when it ends or `timeout` seconds pass first)."""
    children = []
    deadline = time.time() + timeout
    while not children and time.time() < deadline and proc.poll() is None:
        try:
            with open(f"/proc/{proc.pid}/task/{proc.pid}/children") as f:
                children = [int(c) for c in f.read().split()]
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    return children


class Result:
    def __init__(self, proc, workdir):
        self.status = proc.returncode
        self.stdout = proc.stdout
        self.stderr = proc.stderr
        self.lines = proc.stdout.splitlines()
        self.workdir = workdir


class VornTestCase(unittest.TestCase):
    """A test case whose every test gets an empty working directory and an empty home."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorn-e2e-")
        self.home = os.path.join(self.dir, "home")
        self.work = os.path.join(self.dir, "work")
        os.makedirs(self.home)
        os.makedirs(self.work)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def copy_fixture(self, name, target=None):
        """Copies tests/fixtures/<name> into the working directory (as <target>)."""
        src = os.path.join(FIXTURES, name)
        dst = os.path.join(self.work, target or os.path.basename(name))
        if os.path.isdir(src):
            shutil.copytree(src, dst)
        else:
            shutil.copy(src, dst)
        return dst

    def copy_params(self, directory=None, fixture="params"):
        """Copies the test parameter set (tests/fixtures/params, or another set of the fixtures) into
        `directory`, by default the test's home, which VORNHOME names."""
        directory = directory or self.home
        for name in PARAM_FILES:
            shutil.copy(os.path.join(FIXTURES, fixture, name), directory)
        return directory

    def run_vorn(self, *args, env=None, timeout=300):
        e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/"}
        if env is not None:
            e.update(env)
            e = {k: v for k, v in e.items() if v is not None}
        proc = subprocess.run([VORN, *args], cwd=self.work, env=e, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)
        return Result(proc, self.work)
