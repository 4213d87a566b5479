"""make install's CMake layer: the binary into PREFIX/bin and the bundled parameter files into
PREFIX/share/vorn, where the installed binary finds them from a directory without parameter files
and with VORNHOME and HOME holding none; the uninstall removes every file it put there."""
import os
import shutil
import subprocess
import unittest

from vorn_run import PARAM_FILES, VORN, VornTestCase

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(TOP, "examples")
BUILD = os.path.dirname(os.path.abspath(VORN))
MANIFEST = os.path.join(BUILD, "install_manifest_vorn.txt")


def total_energy(stdout):
    return [line for line in stdout.splitlines() if line.startswith("total ")]


class Install(VornTestCase):
    def run_binary(self, binary, vornhome):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": vornhome}
        return subprocess.run([binary], cwd=self.work, env=env, capture_output=True, text=True,
                              timeout=120, stdin=subprocess.DEVNULL)

    def test_the_installed_binary_finds_the_installed_set_and_uninstall_removes_it(self):
        prefix = os.path.join(self.dir, "prefix")
        install = subprocess.run(["cmake", "--install", BUILD, "--component", "vorn", "--prefix", prefix],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        share = os.path.join(prefix, "share", "vorn")
        for name in PARAM_FILES:
            with open(os.path.join(share, name), "rb") as f, open(os.path.join(EXAMPLES, name), "rb") as g:
                self.assertEqual(f.read(), g.read(), name)
        binary = os.path.join(prefix, "bin", "vorn")
        self.assertTrue(os.access(binary, os.X_OK))

        shutil.copy(os.path.join(EXAMPLES, "coord"), self.work)
        empty = os.path.join(self.dir, "empty")
        os.makedirs(empty)
        run = self.run_binary(binary, empty)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn(" reading Vorn parameter file " + share + "/.vorn", run.stdout)
        self.assertIn(" reading EEQ BC parameter file " + share + "/.eeq", run.stdout)
        # the same result as the build's binary with VORNHOME naming the bundled set
        bundled = self.run_binary(VORN, EXAMPLES)
        self.assertEqual(total_energy(run.stdout), total_energy(bundled.stdout))
        self.assertTrue(total_energy(run.stdout))
        # a directory that holds the files keeps its precedence
        for name in PARAM_FILES:
            shutil.copy(os.path.join(EXAMPLES, name), self.home)
        own = self.run_binary(binary, self.home)
        self.assertIn(" reading Vorn parameter file " + self.home + "/.vorn", own.stdout)

        uninstall = subprocess.run(["cmake", "-DMANIFEST=" + MANIFEST, "-P",
                                    os.path.join(TOP, "cmake", "Uninstall.cmake")],
                                   capture_output=True, text=True, timeout=60)
        self.assertEqual(uninstall.returncode, 0, uninstall.stdout + uninstall.stderr)
        left = [os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists(share))


if __name__ == "__main__":
    unittest.main()
