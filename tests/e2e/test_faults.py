"""Runs under faults.

- A result file that cannot be written whole stops the run naming it, with status 1, the earlier
  file of that name untouched, no temporary file and no ".data0" left behind; the files of the
  derivative steps are the exception: theirs went before the first derivative step, so that no file
  of an earlier run stays beside this run's "energy", and none is left of the one that failed. A file-size limit
  (RLIMIT_FSIZE, as `ulimit -f` sets it, with SIGXFSZ at its default action, which would kill the
  process: the program ignores it so that the write fails with EFBIG) stands in for a full disk,
  which cannot be mounted here; it is set between the largest file the run writes before the one
  under test and that file's size, so the file under test is the first write that fails.
- Standard output that cannot be written (/dev/full, a file-size limit that cuts the report
  mid-line, a reader that closes its pipe during a derivative run) ends the run with status 1 and
  one line on standard error.
- A coordinate file that can be read only once (a named pipe, standard input) is read.
- Values of the charge-model parameter file beyond their bounds stop the run naming the file, the
  record and the line."""
import os
import resource
import signal
import subprocess
import threading
import time
import unittest

import numpy as np

from vorn_run import FIXTURES, VORN, VornTestCase

TIMEOUT = 300
H2 = "$coord\n 0.0 0.0 0.0 h\n 0.0 0.0 1.45 h\n$end\n"
WATER_XYZ = "3\nwater\nO 0.0 0.0 0.0\nH 0.0 0.757 0.587\nH 0.0 -0.757 0.587\n"
EARLIER = b"the earlier file of this name\n"


def file_size_limit(nbytes):
    """preexec_fn: no file of the child grows beyond nbytes, as under `ulimit -f` in a shell: SIGXFSZ
    keeps its default action (ending the process), which the program itself must ignore."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (nbytes, nbytes))
    return apply


def listing(top):
    """Every file and directory below top, as paths relative to it."""
    found = set()
    for root, dirs, files in os.walk(top):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), top))
    return found


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class FaultTestCase(VornTestCase):
    def setUp(self):
        super().setUp()
        self.copy_params()

    def env(self, **extra):
        e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "VORNHOME": self.home + "/"}
        e.update(extra)
        return e

    def run_in(self, work, *args, limit=None, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text_in=None):
        return subprocess.run([VORN, *args], cwd=work, env=self.env(), stdout=stdout, stderr=subprocess.PIPE,
                              stdin=None if text_in is not None else stdin, input=text_in, text=True,
                              timeout=TIMEOUT, preexec_fn=file_size_limit(limit) if limit is not None else None)


# Reference data in "TZ" for H2 (the -hess runs of the reference Raman branch): a reference Hessian
# and polarizability derivatives, as in Turbomole's files.
def h2_reference(write, polgrad):
    a = np.random.default_rng(5).normal(size=(6, 6))
    h = np.round(a @ a.T * 0.05 + np.eye(6) * 0.2, 10)
    rows = ["%2d%3d" % (i + 1, k + 1) + "".join("%15.10f" % v for v in h[i, s:s + 5])
            for i in range(6) for k, s in enumerate(range(0, 6, 5))]
    write("TZ/control", "$title\n$atoms\nh  1-2\n$charge from ridft\n          0.000\n"
          "$dipole from ridft\n  x     0.0    y     0.0    z     0.0    a.u.\n"
          "$subenergy  Etot\n-1.17   -1.0  1.0  0.0\n$end\n")
    write("TZ/hessian", "$hessian (projected)\n" + "\n".join(rows) + "\n$end\n")
    if polgrad:
        pol = ["$polgrad", "  cartesian polarizability derivatives"]
        for c in range(6):
            pol.append("component %d" % (c + 1))
            pol += ["".join("%22.12f" % (0.1 * np.sin(c + k)) for k in range(s, s + 3)) for s in range(0, 6, 3)]
        write("TZ/polgrad", "\n".join(pol) + "\n$end\n")


# (file under test, options, molecule and reference data, the files the run writes before it in
# that order). ".data0" of a run without reference data is written by the SCF (its size is that of
# the ".data" it becomes); with reference data it stays open to the end and is written last.
FILE_CASES = [
    ("vornrestart", (), "h2", ()),
    ("molden.input", ("-molden",), "h2", ("vornrestart",)),
    ("energy", (), "h2", ("vornrestart", ".data0")),
    ("gradient", ("-grad",), "h2", ("vornrestart", ".data0", "energy")),
    ("vibspec", ("-hess",), "h2", ("vornrestart", ".data0", "energy")),
    ("ramanspec", ("-hess", "-raman"), "h2", ("vornrestart", ".data0", "energy", "vibspec")),
    ("g98.out", ("-hess", "-raman"), "h2", ("vornrestart", ".data0", "energy", "vibspec", "ramanspec")),
    ("g98_TM_RAMAN.out", ("-hess",), "h2 reference raman",
     ("vornrestart", "energy", "vibspec", "ramanspec", "g98.out", "TZ/ramanspectrum")),
    (".data", (), "water reference gradient", ("vornrestart", "energy", "gradient")),
]


# The files of the derivative steps, in the order a run writes them.
DERIVATIVE_FILES = ("gradient", "vibspec", "ramanspec", "g98.out", "TZ/ramanspectrum", "g98_TM_RAMAN.out")


class ResultFiles(FaultTestCase):
    def prepare(self, setup):
        """The working directory of one case, with its molecule and reference data."""
        if setup.startswith("water"):
            # A long directory name: the fit data's first line carries it (up to 80 characters),
            # which makes ".data" the largest file of this run.
            work = os.path.join(self.work, "fit-data-of-a-water-molecule-with-a-reference-gradient")
            os.makedirs(os.path.join(work, "TZ"))
            self.copy_fixture("molecules/water.coord", os.path.relpath(os.path.join(work, "coord"), self.work))
            for name in ("control", "gradient"):
                self.copy_fixture("TZ/" + name, os.path.relpath(os.path.join(work, "TZ", name), self.work))
            return work

        def write(name, text):
            self.write(name, text)
        self.write("coord", H2)
        if "reference" in setup:
            h2_reference(write, polgrad="raman" in setup)
        return self.work

    def test_a_file_that_cannot_be_written_whole_leaves_the_earlier_one_and_nothing_else(self):
        for target, options, setup, before in FILE_CASES:
            with self.subTest(file=target):
                self.tearDown()
                self.setUp()
                work = self.prepare(setup)
                clean = self.run_in(work, *options)
                self.assertEqual(clean.returncode, 0, clean.stdout[-2000:] + clean.stderr)
                size = {n: os.path.getsize(os.path.join(work, ".data" if n == ".data0" else n)) for n in before}
                limit = max(size.values(), default=0)
                target_path = os.path.join(work, target)
                self.assertGreater(os.path.getsize(target_path), limit, "the case cannot be made")
                if target == "vornrestart":
                    earlier = read_bytes(target_path)  # a restart file the run reads back
                else:
                    earlier = EARLIER
                    with open(target_path, "wb") as f:
                        f.write(earlier)
                files = listing(work)

                r = self.run_in(work, *options, limit=limit)
                self.assertEqual(r.returncode, 1, r.stdout[-2000:] + r.stderr)
                self.assertIn(f"cannot write the file {target}", r.stdout)
                self.assertIn("File too large", r.stdout.splitlines()[-1])
                if target in DERIVATIVE_FILES:
                    # Those of the earlier run that this run had not written anew when it stopped are gone.
                    gone = {n for n in files if n in DERIVATIVE_FILES and n not in before}
                    self.assertIn(target, gone)
                    self.assertEqual(listing(work), files - gone)  # no temporary, no ".data0"
                else:
                    self.assertEqual(read_bytes(target_path), earlier)
                    self.assertEqual(listing(work), files)  # no temporary, no ".data0"
                self.assertFalse(os.path.exists(os.path.join(work, ".data0")))
                if target == "vornrestart":
                    self.assertNotIn(" restart written", r.stdout.splitlines())

    def test_an_existing_marker_that_cannot_be_copied_whole_stays_as_it_was(self):
        # The marker of a failed SCF is created as touch does, keeping what it holds: its copy with
        # the old content fails under the limit, and the marker stays as it was.
        self.write("coord", H2)
        self.write("NOT_CONVERGED", EARLIER.decode())
        r = self.run_in(self.work, "-maxiter", "2", limit=len(EARLIER) - 1)
        self.assertEqual(r.returncode, 1, r.stdout[-2000:] + r.stderr)
        self.assertIn("cannot write the file NOT_CONVERGED: File too large", r.stdout)
        self.assertEqual(read_bytes(os.path.join(self.work, "NOT_CONVERGED")), EARLIER)
        self.assertEqual(listing(self.work), {"coord", "NOT_CONVERGED"})

    def test_a_directory_in_the_way_of_the_reference_raman_spectrum_stops_the_run_naming_it(self):
        self.write("coord", H2)
        h2_reference(self.write, polgrad=True)
        os.makedirs(os.path.join(self.work, "TZ", "ramanspectrum"))
        files = listing(self.work)
        r = self.run_in(self.work, "-hess")
        self.assertEqual(r.returncode, 1, r.stdout[-2000:] + r.stderr)
        self.assertEqual(r.stdout.splitlines()[-1], " cannot write the file TZ/ramanspectrum: Is a directory")
        # Written before it: the run's own spectra; no temporary, no ".data0", no ".data".
        self.assertEqual(listing(self.work) - files, {"vornrestart", "energy", "vibspec", "ramanspec", "g98.out"})


class StandardOutput(FaultTestCase):
    def setUp(self):
        super().setUp()
        self.write("coord", H2)

    def assert_write_error(self, r, reason):
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, f"vorn: cannot write the standard output: {reason}\n")

    def test_a_report_to_dev_full_ends_with_status_1_and_a_line_on_standard_error(self):
        with open("/dev/full", "w") as full:
            r = self.run_in(self.work, stdout=full)
        self.assert_write_error(r, "No space left on device")
        self.assertEqual(listing(self.work), {"coord"})

    def test_a_report_cut_mid_line_by_a_full_disk_ends_with_status_1(self):
        report = os.path.join(self.dir, "report")
        with open(report, "w") as f:
            r = self.run_in(self.work, "-grad", stdout=f, limit=1000)
        self.assert_write_error(r, "File too large")
        self.assertEqual(os.path.getsize(report), 1000)
        self.assertEqual(listing(self.work), {"coord"})

    def test_a_reader_that_closes_its_pipe_during_a_derivative_run_ends_it_with_status_1(self):
        self.write("coord", "$coord\n 0.11 0.03 0.22 o\n 1.50 0.10 -0.82 h\n -1.38 0.05 -0.95 h\n$end\n")
        proc = subprocess.Popen([VORN, "-grad", "-hess"], cwd=self.work, env=self.env(VORN_WORKERS="2"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                text=True)
        try:
            for line in proc.stdout:
                if "V o r n   g r a d i e n t" in line:
                    break
            proc.stdout.close()
            status = proc.wait(timeout=TIMEOUT)
            err = proc.stderr.read()
        finally:
            proc.kill()
            proc.wait()
            proc.stderr.close()
        self.assertEqual(status, 1, err)
        self.assertEqual(err, "vorn: cannot write the standard output: Broken pipe\n")
        self.assertFalse({"vibspec", "g98.out", ".data0", ".data"} & listing(self.work))
        self.assertTrue(all(not name.endswith(".tmp") for name in listing(self.work)))


class CoordinatesReadOnce(FaultTestCase):
    def charges_run(self, name, text, writer_stays_open):
        """Runs -eeq on a named pipe `name` fed with `text` by a writer that closes it at once or
        keeps it open until the run has ended."""
        fifo = os.path.join(self.work, name)
        os.mkfifo(fifo)
        done = threading.Event()

        def feed():
            with open(fifo, "w") as f:
                f.write(text)
                f.flush()
                if writer_stays_open:
                    done.wait(TIMEOUT)
        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        try:
            return self.run_in(self.work, "-c", name, "-eeq")
        finally:
            done.set()
            writer.join(TIMEOUT)

    def assert_charges_of_three_atoms(self, r, name):
        self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
        self.assertIn(f" reading ... {name}", r.stdout.splitlines())
        atoms = [l.split()[0] for l in r.stdout.splitlines() if l[:5].strip() in {"1", "2", "3"} and len(l) > 40]
        self.assertEqual(atoms, ["1", "2", "3"])

    def test_a_named_pipe_is_read_once_for_coord_and_xyz_files(self):
        with open(os.path.join(FIXTURES, "molecules/water.coord")) as f:
            coord = f.read()
        for name, text in (("coord.pipe", coord), ("water.xyz", WATER_XYZ)):
            for stays_open in (False, True):
                with self.subTest(file=name, writer_stays_open=stays_open):
                    self.tearDown()
                    self.setUp()
                    self.assert_charges_of_three_atoms(self.charges_run(name, text, stays_open), name)

    def test_standard_input_is_read_as_the_coordinate_file(self):
        with open(os.path.join(FIXTURES, "molecules/water.coord")) as f:
            r = self.run_in(self.work, "-c", "/dev/stdin", "-eeq", text_in=f.read())
        self.assert_charges_of_three_atoms(r, "/dev/stdin")


class ChargeModelBounds(FaultTestCase):
    def with_value(self, record, column, value):
        """The test parameter set's ".eeq" with one value replaced (record and column from 1)."""
        path = os.path.join(self.home, ".eeq")
        with open(os.path.join(FIXTURES, "params/.eeq")) as f:
            lines = f.read().splitlines()
        fields = lines[record - 1].split()
        fields[column - 1] = value
        lines[record - 1] = "  ".join(fields)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def test_values_beyond_their_bounds_stop_the_run_naming_file_record_and_line(self):
        self.copy_fixture("molecules/water.coord", "coord")
        cases = [
            (1, 1, "1e20", "record 1 (H), line 1: the electronegativity xi of 1e+20 (it must be at most 1000 in "
             "magnitude)"),
            (8, 2, "-1001", "record 8 (O), line 8: the hardness gam2 of -1001 (it must be at most 1000 in magnitude)"),
            (8, 3, "-0.5", "record 8 (O), line 8: the charge width alp of -0.5 (it must be positive and at most 1000)"),
            (1, 5, "0", "record 1 (H), line 1: the radius rad of 0 (it must be positive and at most 1000)"),
            (8, 6, "1e20", "record 8 (O), line 8: the hardness charge slope gamq of 1e+20"),
            (1, 8, "-1", "record 1 (H), line 1: the bond capacity boca of -1 (it must be at least 0 and at most "
             "1000)"),
            # An element the molecule does not hold: the whole file is checked as it is read.
            (103, 7, "-2e3", "record 103 (Lr), line 103: the q_CN coefficient cn2 of -2000"),
        ]
        for record, column, value, message in cases:
            with self.subTest(record=record, column=column, value=value):
                path = self.with_value(record, column, value)
                r = self.run_in(self.work, "-eeq")
                self.assertEqual(r.returncode, 1, r.stdout[-2000:])
                self.assertTrue(r.stdout.splitlines()[-1].startswith(f" EEQ BC parameter file {path}, {message}"),
                                r.stdout.splitlines()[-1])

    def test_values_at_their_bounds_are_taken(self):
        self.copy_fixture("molecules/water.coord", "coord")
        # The sign rules hold for the elements of the molecule: another element's record may be empty.
        for record, column, value in ((8, 8, "0"), (8, 1, "1000"), (1, 3, "1e-3"), (103, 3, "0"), (92, 5, "0"),
                                      (103, 8, "-1")):
            with self.subTest(record=record, column=column, value=value):
                self.with_value(record, column, value)
                r = self.run_in(self.work, "-eeq")
                self.assertEqual(r.returncode, 0, r.stdout[-2000:])


if __name__ == "__main__":
    unittest.main()
